#pragma once
// The play scene: brings the play-screen controller to life, drives it from the engine's frame,
// physics step and late update (not while the skin screen is open), and owns the scene stack
// through which the reward screens and the skin screen open on top of the play screen. The
// small routines the level-end sequence waits on live here.
#include <memory>

#include "engine/core.h"
#include "engine/routine.h"
#include "common/co_ret_val.h"

namespace Engine {
class Canvas;
class Camera;
}  // namespace Engine

namespace Merrow::SceneManagement {
class SceneManager;
}

namespace Bayline {

class GameSceneManager;
class Level;
class LevelScenery;

class GameScene final : public Engine::Component {
 public:
  /// The plane offset of the play scene's canvas in front of the main camera.
  static constexpr float kCanvasPlaneOffset = 10;
  /// The shadow reach while the skin screen shows its car.
  static constexpr float kSkinSceneShadowDistance = 150;

  GameSceneManager* _manager = nullptr;
  Engine::Object* _skinButtonRoot = nullptr;
  Engine::Canvas* _canvas = nullptr;

  GameScene();
  ~GameScene() override;

  /// The start sequence: canvas on the camera, scene stack, controller, the player's level.
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;

  void ShowSkinButton();
  void HideSkinButton();
  Engine::Routine CoWillCompleteLevel(Engine::Ref<Level> level, int coins, int keys);
  Engine::Routine CoPointReward();
  Engine::Routine CoCoinReward(Engine::Ref<Level> level, int coins);
  Engine::Routine CoKeyReward();
  // The reward screens themselves, without the conditions of a level end (which the routines
  // above check first); a screen opened directly from the command line uses them too.
  Engine::Routine CoShowCoinReward(int coins);
  Engine::Routine CoShowKeyReward();
  Engine::Routine CoShowSurpriseReward();
  Engine::Routine CoRequestNextLevel();
  Engine::Routine CoRequestSkip(std::shared_ptr<Quillon::CoRetVal<bool>> ret);
  void OpenSkinScene(int selectedIndex);
  void OnClickSkin() { OpenSkinScene(-1); }
  void UpdateCarSkin();

  bool paused() const { return _paused; }
  Merrow::SceneManagement::SceneManager* sceneManager() const { return _sceneManager.get(); }

  /// Builds the play scene's objects in the active scene file: the controller with its level
  /// root and templates, the banner, effects, backdrop and sun, and the play screen's canvas
  /// with its buttons and counters. The main camera is the core's (a fresh one without core).
  /// Its Start runs in the first frame.
  static GameScene& Build();

 private:
  bool _paused = false;
  std::unique_ptr<Merrow::SceneManagement::SceneManager> _sceneManager;
  std::unique_ptr<LevelScenery> _scenery;
  uint32_t _cullingMaskBackup = 0xFFFFFFFFu;
  Engine::Transform* _coinCounterLanding = nullptr;  // handed to the core while the scene lives
};


}  // namespace Bayline
