#pragma once
// What a level needs from the object that owns it: the play-screen controller in the game,
// a small host in tests and tools. The level holds a plain pointer to it; the owner outlives
// the level (it destroys the level before it goes).
#include <cstdint>

#include "engine/core.h"
#include "level/level_types.h"

namespace Engine {
class Camera;
class Object;
struct Collision;
}  // namespace Engine

namespace Bayline {

/// The play screen's undo button.
class IUndoButton {
 public:
  virtual ~IUndoButton() = default;
  /// Back to its resting look.
  virtual void ToDefault() = 0;
  /// Calls for the player's attention (every car is done and the run was no good).
  virtual void PlayAttension() = 0;
};

/// The coin burst shown where a coin is picked up and along a hint.
class ICoinGetEffectManager {
 public:
  virtual ~ICoinGetEffectManager() = default;
  virtual void Play(const Engine::Vec3& position) = 0;
};

class ILevelOwner {
 public:
  enum class State { None = 0, Game = 1, GameOver = 2 };

  virtual ~ILevelOwner() = default;

  /// The 3D camera whose rays turn a pointer into a ground point.
  virtual Engine::Camera* camera() const = 0;
  /// Physics layers on which lines may be drawn.
  virtual uint32_t drawableLayerMask() const = 0;
  /// Shared by reference with every vehicle; may change while the level runs.
  virtual CrashDeformationParams& crashDeformationParams() = 0;
  /// May be null (no coin bursts).
  virtual ICoinGetEffectManager* coinGetEffectManager() = 0;
  virtual State state() const = 0;
  /// May be null (no undo button on screen).
  virtual IUndoButton* undoButton() = 0;

  // What the owner does about a moment of play. The moment itself is raised on
  // Level::events() first, for whoever watches (the event log).
  virtual void OnFirstGoal() = 0;
  virtual void OnFirstFailure() = 0;
  /// A car crashed; isAutoVehicle for automatic and bulldozer cars (no camera shake).
  virtual void OnContactCars(const Engine::Collision& collision, bool isAutoVehicle) = 0;
  /// The level is over; isSkip false when it was cleared.
  virtual void GameOver(bool isSkip, int coins, int keys, const LevelEvaluation& evaluation) = 0;
  virtual void ShowTemporaryCoinCount() = 0;
  virtual void ShowTemporaryKeyCount() = 0;

  /// The remote tuning values (animation speed, collider scale, crash restore, undo).
  virtual const LevelTuning& levelTuning() const = 0;
  /// The template of the player's chosen car skin, or null for the built-in model.
  virtual const Engine::Object* selectedCarSkinTemplate() const { return nullptr; }
};

}  // namespace Bayline
