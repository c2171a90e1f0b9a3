#pragma once
// What surrounds the level on the play screen: the sun, the background picture with its
// lighting preset, the coin bursts of pick-ups and the gravel a finger kicks up while it draws
// (level/scenery_looks.h, which also gives the ground pieces their asphalt). None of it
// changes the puzzle; it is made once when the screen starts and follows every level.
#include <memory>

#include "level/level_owner.h"

namespace Engine {
class Camera;
class Light;
class Object;
class Transform;
}  // namespace Engine

namespace Bayline {

class Background;
class CoinGetEffectManager;
class Level;

class LevelScenery {
 public:
  /// Levels per background when the bundle sets no interval of its own.
  static constexpr int kDefaultBackgroundSwitchInterval = 5;

  /// Builds everything under `parent`; the background hangs in front of `camera`. Pieces whose
  /// pictures are not shipped (a test's resource folder) are left out with a log line.
  LevelScenery(Engine::Camera& camera, Engine::Transform& parent);
  ~LevelScenery();
  LevelScenery(const LevelScenery&) = delete;
  LevelScenery& operator=(const LevelScenery&) = delete;

  /// The normal background of the level at `levelIndex`: every `switchInterval` levels the
  /// next picture, round the `normalCount` pictures (an interval below 1 is the default).
  static int BackgroundIndex(int levelIndex, int switchInterval, int normalCount);

  /// Shows the background (and with it the lighting preset) of a level; bonus levels get the
  /// bonus picture.
  void ShowBackground(int levelIndex, bool bonus, int switchInterval);

  /// Handed to the level as its owner's coin-burst effect.
  ICoinGetEffectManager* coinEffects();
  /// The template the level copies once per car for the gravel behind the finger.
  const Engine::Object* gravelEffectPrefab() const { return gravelPrefab_; }
  Background* background() const { return background_; }
  Engine::Light* sun() const { return sun_; }
  CoinGetEffectManager* coinGetEffectManager() const { return coins_; }

 private:
  class CoinEffects;
  Engine::Light* sun_ = nullptr;
  Background* background_ = nullptr;
  CoinGetEffectManager* coins_ = nullptr;
  std::unique_ptr<ICoinGetEffectManager> coinEffects_;
  Engine::Object* gravelPrefab_ = nullptr;
};

}  // namespace Bayline
