#pragma once
// The game's own facts, which the engine is told at start: the data folder's name, the version
// and the application id. Development builds carry "dev" in the id.
#include "engine/platform.h"
#include "engine/render.h"

namespace Bayline {

inline constexpr const char* kGameName = "bayline";
inline constexpr const char* kGameVersion = BAYLINE_VERSION;
#if BAYLINE_DEVELOPMENT
inline constexpr const char* kGameIdentifier = "com.quillon.bayline.dev";
#else
inline constexpr const char* kGameIdentifier = "com.quillon.bayline";
#endif

/// The shapes of screen the game is laid out for: portrait, from 9:21 to 3:4. A narrower or
/// wider portrait window is boxed to the nearest of them; a landscape or square window shows a
/// 9:16 portrait area in its middle, with bars at the sides.
inline constexpr Engine::Camera::AreaRule kScreenShapes{9.0f / 21.0f, 3.0f / 4.0f, 9.0f / 16.0f};

/// Tells the engine who it runs (before anything reads the data folder or logs the version)
/// and the shapes of screen it keeps.
inline void ApplyGameInfo() {
  Engine::Platform::name = kGameName;
  Engine::Platform::version = kGameVersion;
  Engine::Platform::identifier = kGameIdentifier;
  Engine::Camera::areaRule = kScreenShapes;
}

}  // namespace Bayline
