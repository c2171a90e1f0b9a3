#pragma once
// Frame and physics clocks. Read anywhere; written only by the app loop.
#include <cstdint>

namespace Engine {

struct Time {
  static inline float time = 0;            // scaled seconds since start (fixed time inside a fixed step)
  static inline float deltaTime = 0;       // scaled frame time (fixedDeltaTime inside a fixed step)
  static inline float unscaledTime = 0;
  static inline float unscaledDeltaTime = 0;
  static inline float realtimeSinceStartup = 0;
  static inline float fixedTime = 0;
  static inline float fixedDeltaTime = 0.02f;
  static inline float timeScale = 1;
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  static inline int64_t frameCount = 0;
  static inline bool inFixedTimeStep = false;
  /// Every field back to its initial value (each app starts its clocks afresh).
  static void Reset() {
    time = deltaTime = unscaledTime = unscaledDeltaTime = realtimeSinceStartup = fixedTime = 0;
    fixedDeltaTime = 0.02f;
    timeScale = 1;
    maximumDeltaTime = 1.0f / 3.0f;
    frameCount = 0;
    inFixedTimeStep = false;
  }
};

}  // namespace Engine
