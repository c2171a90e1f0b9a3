#pragma once
// Small records the level shares with its owner, the stored results and the tools.
#include <string>
#include <vector>

#include "engine/core.h"

namespace Bayline {

/// How hard crashes push and dent cars. One record, held by the owner and shared by reference
/// with every vehicle. The template values below are chosen by playing: a push that lifts a
/// car at 16.5 units per second into a short tumble, a dent you can see from the camera.
struct CrashDeformationParams {
  static constexpr float kDefaultForce = 450.0f;      // push acceleration, units/s^2 (one step)
  static constexpr float kDefaultStrength = 0.6f;     // 1 flattens onto the contact plane
  static constexpr float kDefaultRandomness = 0.04f;  // jitter relative to the mesh's scale

  float force = kDefaultForce;
  float strength = kDefaultStrength;
  float randomness = kDefaultRandomness;
};

/// What the level hands to its owner when it is cleared.
struct LevelEvaluation {
  float runLength = 0;      // world units driven by the player's cars
  float hintLength = 0;     // length of the hint lines of the player's cars
  bool itemCompleted = false;

  /// "{ runLength:12.5, hintLength:11 itemCompleted:True}" (no comma before itemCompleted).
  std::string ToString() const;
};

/// A solution line authored in the template: point.x is the level x, point.y the level z.
struct LevelHintLine {
  Engine::Color color{1, 1, 1, 1};
  std::vector<Engine::Vec2> points;
};

enum class LevelType : int { Normal = 0, Bonus = 1 };

/// The remote tuning values the level reads (the owner fills them from the remote settings;
/// the defaults are the settings' own defaults).
struct LevelTuning {
  float animationSpeed = 1.1f;
  float carColliderScale = 0.9f;
  float autoCrashRestoreTime = 99999.0f;
  bool undoEnabled = false;
};

/// Formats a float the way the engine's log does: shortest round-trip text ("12.5", "0", "1E-05").
std::string FormatFloat(float value);

}  // namespace Bayline
