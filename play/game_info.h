#pragma once
// The game's own facts, which the engine is told at start: the data folder's name, the version
// and the application id. Development builds carry "dev" in the id.
#include "engine/platform.h"

namespace Bayline {

inline constexpr const char* kGameName = "bayline";
inline constexpr const char* kGameVersion = BAYLINE_VERSION;
#if BAYLINE_DEVELOPMENT
inline constexpr const char* kGameIdentifier = "com.quillon.bayline.dev";
#else
inline constexpr const char* kGameIdentifier = "com.quillon.bayline";
#endif

/// Tells the engine who it runs (before anything reads the data folder or logs the version).
inline void ApplyGameInfo() {
  Engine::Platform::name = kGameName;
  Engine::Platform::version = kGameVersion;
  Engine::Platform::identifier = kGameIdentifier;
}

}  // namespace Bayline
