#pragma once
// A small owner for levels: everything a level needs from the play screen (camera, drawable
// layers, crash parameters, undo button, game-over hand-off) and nothing more. The tools and
// tests drive levels with it: `bayline levels play`, `bayline levels validate`, headless
// autoplay.
//
// Its level runner (play/level_runner.h) drives the level, frames the camera and writes the
// game's event log, exactly as the play screen's does; the host starts each level at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "level/level_owner.h"
#include "level/level_template.h"
#include "level/level_types.h"
#include "play/level_runner.h"
#include "play/play_screen_layout.h"

namespace Engine {
class App;
class Camera;
class Object;
class Transform;
struct PointerEventData;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Quillon {
class CameraController;
}

namespace Bayline {

class Level;
class LevelManager;
class LevelHostDriver;
class LevelScenery;

class LevelHost final : public ILevelOwner {
 public:
  /// What a cleared level reports.
  struct Result {
    int index = 0;
    std::string name;
    int coins = 0;
    int keys = 0;
    LevelEvaluation evaluation;
    float time = 0;
    int undoCount = 0;
  };

  /// `camera` may be null: the host then makes its own camera and rig.
  explicit LevelHost(Engine::Camera* camera = nullptr);
  ~LevelHost() override;
  LevelHost(const LevelHost&) = delete;
  LevelHost& operator=(const LevelHost&) = delete;

  /// Levels come from a bundle (falls back to "55C"; throws LevelBundleError when even that fails).
  void UseBundle(const std::string& bundleName);
  /// Or from one template, played again and again (authoring).
  void UseTemplate(const LevelTemplate& levelTemplate, const std::string& name);

  /// Destroys the current level and builds, initialises and starts the level of `index`.
  /// nullptr when no level can be made (one template that failed to build).
  Level* Prepare(int index);
  Level* level() const;
  int levelIndex() const { return index_; }
  const std::string& levelName() const { return name_; }
  const LevelManager* levelManager() const { return manager_.get(); }

  /// After a clear, the next level is prepared this many seconds later (negative: never).
  float advanceDelay = 1.0f;
  /// Called when a level is cleared, before the next one is prepared.
  std::function<void(const Result&)> onCleared;
  /// Keys of levels played before turn into coins.
  std::function<bool(int index, const std::string& name)> replaceKeys;
  int clearedCount() const { return clearedCount_; }
  const std::optional<Result>& lastResult() const { return lastResult_; }

  /// The undo button: restores, and a second press removes the last line.
  bool Undo();

  /// The player's chosen car skin, a catalogue id; every player car of the next level wears it
  /// (UpdateCarSkin re-dresses the level on screen). An unknown id falls back to the default.
  void SetCarSkinId(int32_t id);
  int32_t carSkinId() const { return carSkinId_; }
  void UpdateCarSkin();

  /// The camera's vertical field of view, the play screen's, so a level looks the same here.
  static constexpr float kFieldOfView = PlayScreenLayout::kFieldOfView;

  // ILevelOwner.
  Engine::Camera* camera() const override { return camera_; }
  uint32_t drawableLayerMask() const override;
  CrashDeformationParams& crashDeformationParams() override { return crash_; }
  ICoinGetEffectManager* coinGetEffectManager() override;
  State state() const override { return state_; }
  IUndoButton* undoButton() override { return undoButton_.get(); }
  void OnFirstGoal() override;
  void OnFirstFailure() override;
  void OnContactCars(const Engine::Collision& collision, bool isAutoVehicle) override;
  void GameOver(bool isSkip, int coins, int keys, const LevelEvaluation& evaluation) override;
  void ShowTemporaryCoinCount() override {}
  void ShowTemporaryKeyCount() override {}
  const LevelTuning& levelTuning() const override { return tuning_; }
  const Engine::Object* selectedCarSkinTemplate() const override;

  LevelTuning& tuning() { return tuning_; }
  Quillon::CameraController& cameraController() { return *runner_.cameraController(); }
  LevelScenery& scenery() { return *scenery_; }
  LevelRunner& runner() { return runner_; }

  // Called by the host's driver component.
  void ManualUpdate(float deltaTime);
  void ManualFixedUpdate();
  /// Touches reach the level while it is played.
  void Forward(LevelRunner::Pointer kind, Engine::PointerEventData& eventData);

 private:
  void BuildLevelLabel();

  Engine::Object* root_ = nullptr;       // the host's own objects: driver, templates, camera rig
  Engine::Object* levelRoot_ = nullptr;  // the play screen's level root
  Engine::Object* routeLinePrefab_ = nullptr;
  Engine::Object* coinPrefab_ = nullptr;
  Engine::Object* startLinePrefab_ = nullptr;
  Engine::Camera* camera_ = nullptr;
  Engine::Object* rig_ = nullptr;
  std::unique_ptr<LevelScenery> scenery_;
  Engine::UI::Text* levelLabel_ = nullptr;
  int32_t carSkinId_;
  mutable const Engine::Object* carSkinTemplate_ = nullptr;
  mutable bool carSkinResolved_ = false;
  std::unique_ptr<IUndoButton> undoButton_;
  std::unique_ptr<LevelManager> manager_;
  std::optional<LevelTemplate> single_;
  std::string name_;
  int index_ = -1;
  State state_ = State::None;
  CrashDeformationParams crash_;
  LevelTuning tuning_;
  float advanceTimer_ = -1;
  int clearedCount_ = 0;
  std::optional<Result> lastResult_;
  bool framed_ = false;  // a level was framed before: later ones are glided to
  LevelRunner runner_;
};

}  // namespace Bayline
