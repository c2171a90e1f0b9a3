#pragma once
// The play screen's controller: prepares and starts each level and slides it in, lets the
// player's touches through to it while a level is being played, gives crash feedback, runs
// undo, skip and hint, and runs the level-end sequence (results, coins, keys and points, the
// reward screens, an interstitial, the save, and the next level sliding in). Its level runner
// (play/level_runner.h) keeps the level, drives it, frames the camera and writes the event log,
// as the tools' level host does.
//
// It is the event system's play area: touches no UI element took reach it.
#include <functional>
#include <memory>
#include <string>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "level/level_owner.h"
#include "level/level_types.h"
#include "play/level_runner.h"
#include "play/challenge_ui.h"
#include "play/instruction.h"
#include "play/menu_button.h"
#include "play/point_gauge.h"
#include "play/result_ui.h"
#include "play/skin_button.h"
#include "play/skip_button.h"
#include "play/title.h"

namespace Engine {
class Camera;
class Canvas;
class RenderTexture;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Quillon {
class CameraController;
class IngameImmersiveAdManager;
}

namespace Bayline {

class Background;
class CoinCounter;
class KeyCounter;
class CoinGetEffectManager;
class GameScene;
class Level;
class LevelBundle;
class LevelCompleteAnimation;
class LevelManager;

class GameSceneManager final : public Engine::Component,
                               public ILevelOwner,
                               public Engine::IPointerDownHandler,
                               public Engine::IPointerUpHandler,
                               public Engine::IBeginDragHandler,
                               public Engine::IDragHandler,
                               public Engine::IEndDragHandler {
 public:
  using State = ILevelOwner::State;

  // Room left for the challenge offer.
  static constexpr float kChallengeTopMargin = 0.17230769f;
  static constexpr float kChallengeBottomMargin = 0.28923076f;
  static constexpr float kSlideInDuration = 0.25f;
  static constexpr float kRestoreWaitDuration = 0.5f;
  static constexpr int kNotificationRequestLevelCount = 12;

  // Set in the play scene.
  Engine::Camera* _camera = nullptr;
  Engine::Transform* _levelRoot = nullptr;
  Engine::Object* _startLinePrefab = nullptr;
  Engine::Object* _chalkLinePrefab = nullptr;
  const Engine::Object* _gravelEffectPrefab = nullptr;
  Engine::Object* _coinPrefab = nullptr;
  Engine::SpritePtr _autoGoalSprite;
  uint32_t _drawableLayerMask = 0;
  /// Places a display-ad billboard in the levels that ask for one.
  Quillon::IngameImmersiveAdManager* ingameImmersiveAdManager = nullptr;
  LevelCompleteAnimation* _levelCompleteAnimation = nullptr;
  Engine::Object* _crashParticles = nullptr;
  CoinCounter* _coinCounter = nullptr;
  KeyCounter* _keyCounter = nullptr;
  Engine::UI::Text* _levelLabel = nullptr;
  SkipButton* _skipButton = nullptr;
  MenuButton* _undoButton = nullptr;
  Engine::Object* _tutorial = nullptr;
  Background* _background = nullptr;
  int _backgroundSwitchInterval = 5;
  float _levelTransitionXInterval = 80;
  CoinGetEffectManager* _coinGetEffectManager = nullptr;
  CrashDeformationParams _crashDeformationParams;
  SkinButton* _skinButton = nullptr;
  Engine::Canvas* _frontCanvas = nullptr;
  Engine::Transform* _pointGaugeRoot = nullptr;
  Engine::Transform* _pointGaugeRootWithResult = nullptr;
  Engine::Transform* _resultUiRoot = nullptr;

  /// How the title comes up; the defaults are the game's. Set before the first frame.
  struct TitleOptions {
    /// The title shows whatever the title variant of the A/B tests (a screen opened directly).
    bool alwaysShow = false;
    /// The day's bonus is offered whatever the date (the login bonus opened directly).
    bool offerBonus = false;
    /// Headless runs tap the title as a player would (a screen opened for its picture does not).
    bool headlessTap = true;
  };
  TitleOptions titleOptions;

  GameSceneManager();
  ~GameSceneManager() override;

  /// Deactivates the banner and the undo button, as the play scene is made.
  void Awake() override;

  // From the play scene.
  void Init(GameScene* gameScene, Engine::Camera* camera);
  void Prepare(int levelIndexInBundle, bool fromLevelSelection);
  void GameStart();
  void ManualUpdate(float deltaTime);
  void ManualFixedUpdate();
  void ManualLateUpdate();
  void UpdateCarSkin();
  /// The spots of the level on screen put on the player's parking skin.
  void UpdateParkingSkin();
  void SetUiVisible(bool visible);
  void SetSkipButtonVisible(bool enable);
  LevelBundle& GetLevelBundle();
  int GetActualLatestLevelIndexInBundle();
  void InitializeLevelBundle();

  // ILevelOwner: what the level asks of its owner.
  Engine::Camera* camera() const override { return _camera; }
  uint32_t drawableLayerMask() const override { return _drawableLayerMask; }
  CrashDeformationParams& crashDeformationParams() override { return _crashDeformation; }
  ICoinGetEffectManager* coinGetEffectManager() override;
  State state() const override { return _state; }
  IUndoButton* undoButton() override { return _undoButton; }
  void OnFirstGoal() override;
  void OnFirstFailure() override;
  void OnContactCars(const Engine::Collision& collision, bool isAutoVehicle) override;
  void GameOver(bool isSkip, int coins, int keys, const LevelEvaluation& evaluation) override;
  void ShowTemporaryCoinCount() override;
  void ShowTemporaryKeyCount() override;
  const LevelTuning& levelTuning() const override { return _tuning; }
  const Engine::Object* selectedCarSkinTemplate() const override;

  // From the play screen's UI.
  void Undo();
  void OnClickSkipButton();
  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void OnPointerUp(Engine::PointerEventData& eventData) override;
  void OnBeginDrag(Engine::PointerEventData& eventData) override;
  void OnDrag(Engine::PointerEventData& eventData) override;
  void OnEndDrag(Engine::PointerEventData& eventData) override;
  /// Decides whether the day's login bonus is due and puts the title up with its calendar.
  void ShowTitle();
  void OnTitleEnd();
  /// Counts the bonus taken and stamps the boot time, which uses the day's bonus up; saves.
  void OnLoginBonusGet();
  /// The point gauge at the player's points and the results screen with the day's missions, as
  /// a cleared level shows them, granting nothing (the results screen opened directly).
  Engine::Routine CoShowResults();
  void OnChallengeUiComplete(bool accepted);

  // Debug jumps.
  void JumpToLevelForDebug(int levelIndexFrom1);
  void JumpToNextLevelForDebug();
  void ApplyLevelBundleChangeForDebug();

  // Supporting operations.
  bool CanTouchVehicle() const;
  void SetDefaultCamera();
  void SetSkipButtonMode();
  void ShowHintOrSkip();
  Engine::Routine CoRequestSkip();
  void WaitRestore();
  void CancelRestoreWaiting();
  void ShowInstruction();
  void HideInstruction();
  void ApplyAbTestUi();
  Engine::Routine CoGameOver(bool isSkip, int coins, int keys, bool firstEnd, bool itemCompleted);
  Engine::Routine CoSaveThumbnail();

  // Properties.
  Level* level() const;
  float gameTime() const;
  int levelIndexInBundle() const { return _levelIndexInBundle; }
  /// The coins a clear of the level on screen pays besides its pick-ups (the counter's "+N").
  int levelOffer() const { return _levelOffer; }
  bool fromLevelSelection() const { return _fromLevelSelection; }
  bool isWaitingRestore() const { return _isWaitingRestore; }
  bool draggedOnce() const { return _draggedOnce; }
  int levelCompleteCountInSession() const { return _levelCompleteCountInSession; }
  const Engine::Vec3& defaultCameraForward() const { return _runner.defaultForward(); }
  Quillon::CameraController* cameraController() const { return _runner.cameraController(); }
  Title* title() const { return _title.get(); }
  Instruction* instruction() const { return _instruction.get(); }
  ChallengeUi* challengeUi() const { return _challengeUi.get(); }
  PointGauge* pointGauge() const { return _pointGauge.get(); }
  ResultUi* resultUi() const { return _resultUi.get(); }
  /// Level-end sequences that have run to the next level since start-up (skips included).
  int levelEndCount() const { return _levelEndCount; }
  /// Levels cleared since start-up (skips do not count).
  int clearedCount() const { return _clearedCount; }
  /// How many thumbnails were written (tests; a failed write does not count).
  int thumbnailsWritten() const { return _thumbnailsWritten; }
  /// The thumbnails' size in pixels (portrait, like the level selection's pictures).
  static constexpr int kThumbnailWidth = 270;
  static constexpr int kThumbnailHeight = 480;
  /// Headless runs write the level-end thumbnail only when this is set (--thumbnails); runs in
  /// a window always write it.
  static inline bool headlessThumbnails = false;
  /// Asks the player to allow notifications (the notification manager plugs in here).
  std::function<void()> requestNotificationAuthorization;

 private:
  void OnLevelSlidedIn();
  void RecordLevelEnd(bool isSkip, int coins, int keys, bool firstEnd, bool itemCompleted);
  void ForwardPointer(LevelRunner::Pointer kind, Engine::PointerEventData& eventData);
  std::string LevelName() const;
  void ApplyTuning();

  State _state = State::None;
  std::unique_ptr<LevelManager> _levelManager;
  GameScene* _gameScene = nullptr;
  int _levelIndexInBundle = 0;
  int _levelOffer = 0;
  bool _fromLevelSelection = false;
  bool _isWaitingRestore = false;
  bool _draggedOnce = false;
  bool _willCrashEffect = false;
  bool _crashContainsManual = false;
  Engine::Vec3 _crashEffectPoint{0};
  int _levelCompleteCountInSession = 0;
  PointGauge* EnsurePointGauge(bool withResult);
  ResultUi* EnsureResultUi();
  Engine::Ref<Title> _title;
  Engine::Ref<Instruction> _instruction;
  Engine::Ref<ChallengeUi> _challengeUi;
  Engine::Ref<PointGauge> _pointGauge;
  Engine::Ref<ResultUi> _resultUi;

  // The deformation every car reads: the play scene's values scaled by the remote settings.
  CrashDeformationParams _crashDeformation;
  LevelTuning _tuning;
  LevelRunner _runner;
  std::unique_ptr<ICoinGetEffectManager> _coinEffectRelay;
  Engine::Tweener _slide;
  Engine::Tweener _shake;
  std::unique_ptr<Engine::RenderTexture> _thumbnailTarget;
  // The points the level end in progress added (shown by its gauge).
  struct PointGain {
    bool gained = false;
    int from = 0;
    int end = 0;
  } _pointGain;
  int _levelEndCount = 0;
  int _clearedCount = 0;
  int _thumbnailsWritten = 0;
  bool _thumbnailRenderFailed = false;
};

}  // namespace Bayline
