/*
 * Drives the play screen from one level to the next, with _state deciding whether touches, skips
 * and ends count. Init wires camera, input and level bundle and passes through the title or
 * straight on. Prepare then builds a level, GameStart slides it in, OnLevelSlidedIn opens play,
 * and GameOver closes it, writes the result to the user record and starts CoGameOver. That routine
 * shows what was recorded and calls Prepare and GameStart again, so the cycle feeds itself.
 * Prepare must run before GameStart, which works on the level the runner holds. During play, the
 * pointer handlers and the update calls pass through to the runner.
 */
#include "presentation/localization_manager.h"
#include "play/game_scene_manager.h"

#include "play/drawing_tutorial.h"

#include <algorithm>
#include <cmath>

#include "data/date_time.h"
#include "data/file_writer.h"
#include "data/reward.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/physics.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "level/background.h"
#include "looks/car_skin.h"
#include "level/coin_get_effect_manager.h"
#include "common/game_events.h"
#include "level/layers.h"
#include "level/car.h"
#include "level/level.h"
#include "level/level_presentation.h"
#include "presentation/se.h"
#include "core/coin_counter.h"
#include "presentation/vibration.h"
#include "services/analytics_manager.h"
#include "services/notification_manager.h"
#include "services/remote_settings.h"
#include "services/system_service.h"
#include "services/ad_policy.h"
#include "services/ingame_immersive_ad_manager.h"
#include "common/common.h"
#include "common/const.h"
#include "core/core.h"
#include "play/game_scene.h"
#include "level/level_manager.h"
#if BAYLINE_DEVELOPMENT
#include "debug/debug_command_manager.h"
#endif

namespace Bayline {

namespace {

// Null when there is no core or it has no settings yet, so callers test the result and fall back
// to a value of their own.
const RemoteSettings* Remote() { return Core::instance ? Core::instance->remoteSettings.get() : nullptr; }

float AnimationSpeed() {
  const RemoteSettings* r = Remote();
  // The level end divides its waits by this speed: at 1.1 a one-second pause lasts about 0.91
  // seconds. NaN fails the first comparison, and infinity, which would shrink the waits to
  // nothing, fails the second.
  float s = r ? r->animationSpeed() : 1.1f;
  // A broken remote value must not stall or flash the level end.
  return s > 0.01f && std::isfinite(s) ? s : 1.1f;
}

// The level asks for coin bursts through a small interface; the play scene's effect pool
// answers it.
class CoinBurstRelay final : public ICoinGetEffectManager {
 public:
  explicit CoinBurstRelay(CoinGetEffectManager* m) : manager(m) {}
  void Play(const Engine::Vec3& position) override {
    // The reference is asked at each burst, so a burst requested when the effect pool is gone is
    // dropped.
    if (auto* m = manager.get()) m->Play(position);
  }
  Engine::Ref<CoinGetEffectManager> manager;
};

// What the visible counters read when a level starts, so a check can hold them against the
// record. The coin counter is the game-wide one, the one on top.
void EmitHud(const CoinCounter* fallbackCoins, const KeyCounter* keys) {
  // Leaves before the strings are built, so a normal run without events pays nothing for them.
  if (!GameEvents::enabled()) return;
  const CoinCounter* coins = CoinCounter::Main() ? CoinCounter::Main() : fallbackCoins;
  // A missing counter is reported as an empty string, which keeps it apart from a counter that
  // shows 0.
  GameEvents::Emit("hud", {{"coins", coins && coins->_amount ? coins->_amount->text() : std::string()},
                           {"keys", keys ? std::to_string(keys->shownKeys()) : std::string()}});
}

}  // namespace

GameSceneManager::GameSceneManager() = default;

GameSceneManager::~GameSceneManager() {
  // The handler is withdrawn only if it is still this object; one that another screen has set
  // since then stays in place.
  if (auto* app = Engine::App::current())
    if (app->events().fallbackHandler() == &gameObject()) app->events().SetFallbackHandler(nullptr);
  // The core's thumbnail camera outlives the play screen; it must not keep our target.
  if (Core* core = Core::instance; core && _thumbnailTarget)
    if (Engine::Camera* thumb = core->thumbnailCamera(); thumb && thumb->targetTexture == _thumbnailTarget.get())
      thumb->targetTexture = nullptr;
}

// Both start hidden: the banner comes on in CoGameOver, the undo button in OnLevelSlidedIn when
// the remote settings allow it.
void GameSceneManager::Awake() {
  if (_levelCompleteAnimation) _levelCompleteAnimation->gameObject().SetActive(false);
  if (_undoButton) _undoButton->gameObject().SetActive(false);
}

// --- start-up --------------------------------------------------------------------------------

void GameSceneManager::Init(GameScene* gameScene, Engine::Camera* camera) {
  if (camera) _runner.UseCamera(*camera, camera->transform().forward());
  ApplyTuning();
  ApplyAbTestUi();
  // Stays off until OnTitleEnd or the replay lesson wants it; TryShowReplayLesson takes an active
  // tutorial to mean that a lesson is already running.
  if (_tutorial) _tutorial->SetActive(false);
  _camera = camera;
  if (_background && camera) _background->Init(camera);
  _gameScene = gameScene;
  if (auto* app = Engine::App::current()) {
    // Pointer events that fall through to the fallback arrive at this object's OnPointerDown and
    // its siblings. The mask below limits the event camera to the car touch and start line layers.
    app->events().SetFallbackHandler(&gameObject());
    app->events().SetEventCamera(camera);
    app->events().eventMask = Layers::Bit(Layers::CarTouch) | Layers::Bit(Layers::StartLine);
    Layers::SetupCollisionMatrix(app->physics());
  }
  // GetLevelBundle dereferences the level manager without a test, so this has to run before the
  // first Prepare and before the title gets hold of this object.
  InitializeLevelBundle();
  // After enough levels the play screen asks whether the game may send reminders.
  if (!requestNotificationAuthorization)
    requestNotificationAuthorization = [] {
      // The core is looked up when the request is made, not when the callback is stored. A
      // callback set before Init is kept instead of this one.
      if (Core::instance && Core::instance->_notificationManager) Core::instance->_notificationManager->RequestAuthorization();
    };
  // A development build opens its debug console from a tap on the level label.
#if BAYLINE_DEVELOPMENT
  if (Common::IsDevelopment()) CommandDebug::DebugCommandManager::Init(_levelLabel, CommandDebug::LinkPlayScreen(this));
#endif

  const RemoteSettings* remote = Remote();
  // Missing remote settings count like a version of 252 or lower: the title is skipped and the
  // flow goes on at once. From 253 on it is shown, and alwaysShow overrides both cases.
  if (!titleOptions.alwaysShow && (!remote || remote->titleVersion() <= 252)) {
    OnTitleEnd();
    return;
  }
  ShowTitle();
}

void GameSceneManager::ShowTitle() {
  auto& user = Common::user();
  const Data::DateTime last = user.GetLastBootTime();
  const Data::DateTime now = Data::DateTime::Now();
  // Read before the boot stamp is renewed below, since the stamp is what makes a bonus no longer
  // due.
  const bool due = user.IsLoginBonusDue(now);
  // The boot stamp is what uses the day's bonus up. With a bonus due it is stamped when the
  // bonus is taken (OnLoginBonusGet), in the same save as the count: a game closed on the title
  // keeps the bonus for its next launch, and a taken one is never offered twice in a day.
  if (!due) {
    user.GetAndUpdateLastBootTime();
    Common::SaveUserData();
  }
  Engine::Log::Info("LoginBonusCheck: " + now.ToString() + " <-> " + last.ToString());
  Engine::Transform* parent = _frontCanvas ? &_frontCanvas->transform() : nullptr;
  Engine::Object* o = Engine::Resources::Instantiate("Prefabs/Title", parent);
  _title = o ? o->GetComponent<Title>() : nullptr;
  if (Title* t = _title.get()) {
    t->headlessTapSeconds = titleOptions.headlessTap ? Title::kHeadlessTapSeconds : -1;
    // The bonus day runs from 1 to 7 and starts over: a count of 0 gives day 1, 6 gives day 7, and
    // 7 gives day 1 again. offerBonus makes the title offer a bonus even when none is due.
    t->Init(this, user.loginBonusGetCount() % 7 + 1, due || titleOptions.offerBonus);
  } else {
    // With no title there is nobody to report its end, so the flow continues from here.
    OnTitleEnd();
  }
}

void GameSceneManager::ApplyTuning() {
  // Without remote settings the tuning keeps the values it already has.
  if (const RemoteSettings* r = Remote()) {
    _tuning.animationSpeed = r->animationSpeed();
    _tuning.carColliderScale = r->carColliderScale();
    _tuning.autoCrashRestoreTime = r->autoCrashRestoreTime();
    _tuning.undoEnabled = r->undoEnabled();
  }
}

void GameSceneManager::InitializeLevelBundle() {
  const std::string& name = Common::user().levelBundleName();
  // Replaces any earlier level manager. After a bundle change, call GetLevelBundle again rather
  // than keep a reference from before.
  _levelManager = std::make_unique<LevelManager>(name, "55C");
  _levelManager->reportError = [](const std::string& message) {
    Engine::Log::Error(message);
    if (Core::instance && Core::instance->analytics) Core::instance->analytics->OnError(message);
  };
}

LevelBundle& GameSceneManager::GetLevelBundle() { return _levelManager->levelBundle(); }

int GameSceneManager::GetActualLatestLevelIndexInBundle() {
  // The completed count can run past the end of the bundle; the bundle maps it back to a level it
  // really has.
  return GetLevelBundle().GetActualLevelIndex(Common::user().levelCompleteCount());
}

void GameSceneManager::OnTitleEnd() {
  if (Title* t = _title.get()) {
    // The reference is cleared before the object is destroyed, so later tests of _title, such as
    // the one in GameStart, no longer see a title.
    _title.Reset();
    Engine::Destroy(&t->gameObject());
  }
  const RemoteSettings* remote = Remote();
  // The first level teaches its first line: with the instruction's text, or, when the
  // instruction is switched off, with the hand alone, once.
  if (_tutorial && Common::user().levelCompleteCount() == 0) {
    // With the lesson component present, it runs whether or not the instruction is enabled.
    // Without it, the plain tutorial object is switched on only when the instruction is.
    if (auto* tutorial = _tutorial->GetComponent<DrawingTutorial>())
      tutorial->ShowFirstLine(remote && remote->instructionEnabled(), remote && remote->instructionEnabled() ? 0 : 1);
    else if (remote && remote->instructionEnabled())
      _tutorial->SetActive(true);
  }
  // GameStart leaves the instruction out while the title is up, so it is made up for here.
  ShowInstruction();
}

// Built on first use and then reused. withResult picks the parent only at creation; a gauge that
// already exists is returned wherever it stands. A prefab that fails to load gives null, and the
// next call tries again.
PointGauge* GameSceneManager::EnsurePointGauge(bool withResult) {
  if (!_pointGauge) {
    Engine::Object* o =
        Engine::Resources::Instantiate("Prefabs/PointGauge", withResult ? _pointGaugeRootWithResult : _pointGaugeRoot);
    _pointGauge = o ? o->GetComponent<PointGauge>() : nullptr;
  }
  return _pointGauge.get();
}

ResultUi* GameSceneManager::EnsureResultUi() {
  if (!_resultUi) {
    Engine::Object* o = Engine::Resources::Instantiate("Prefabs/ResultUi", _resultUiRoot);
    _resultUi = o ? o->GetComponent<ResultUi>() : nullptr;
    // Runs once for each panel created, before anyone can show it.
    if (ResultUi* r = _resultUi.get()) r->Init();
  }
  return _resultUi.get();
}

Engine::Routine GameSceneManager::CoShowResults() {
  const int points = Common::user().point();
  // Start and end are the same, so the gauge shows the current points without gaining any: 40
  // points give Show(40, 40, 100).
  if (PointGauge* g = EnsurePointGauge(true)) g->Show(points, points, 100);
  if (ResultUi* r = EnsureResultUi()) co_await r->CoShow();
}

void GameSceneManager::OnLoginBonusGet() {
  auto& user = Common::user();
  user.IncrementLoginBonusGetCount();
  user.GetAndUpdateLastBootTime();  // the day's bonus is used up (see ShowTitle)
  Common::SaveUserData();
}

void GameSceneManager::ShowInstruction() {
  const RemoteSettings* remote = Remote();
  // Missing remote settings count as a disabled instruction.
  if (!remote || !remote->instructionEnabled()) return;
  // HideInstruction leaves the object in place, so a later level shows the same one again.
  if (!_instruction) {
    Engine::Object* o =
        Engine::Resources::Instantiate("Prefabs/Instruction", _frontCanvas ? &_frontCanvas->transform() : nullptr);
    _instruction = o ? o->GetComponent<Instruction>() : nullptr;
  }
  if (Instruction* i = _instruction.get()) i->Show(true);
}

void GameSceneManager::HideInstruction() {
  if (Instruction* i = _instruction.get()) i->Hide(true);
}

// Called from Init and again in every level end once the test group is known, so each step here
// must bear repetition.
void GameSceneManager::ApplyAbTestUi() {
  if (_skipButton) {
    _skipButton->gameObject().SetActive(true);
    // The click handler holds a checked reference instead of a bare this, so a tap that arrives
    // after the manager is gone does nothing.
    Engine::Ref<GameSceneManager> self(this);
    _skipButton->SetOnClick([self] {
      if (auto* m = self.get()) m->OnClickSkipButton();
    });
  }
  const RemoteSettings* remote = Remote();
  const float force = remote ? remote->crashForce() : 1.0f;
  const float deformation = remote ? remote->crashDeformation() : 1.0f;
  // Computed from the untouched base parameters rather than scaled in place. A factor of 1.2
  // applied on two calls therefore still gives 1.2 times the base, not 1.44.
  _crashDeformation.force = _crashDeformationParams.force * force;
  _crashDeformation.strength = _crashDeformationParams.strength * deformation;
  _crashDeformation.randomness = _crashDeformationParams.randomness * deformation;
}

// --- one level -------------------------------------------------------------------------------

Level* GameSceneManager::level() const { return _runner.level(); }

float GameSceneManager::gameTime() const {
  Level* l = level();
  return l ? l->time : 0.0f;
}

std::string GameSceneManager::LevelName() const {
  Level* l = level();
  return l ? l->gameObject().name() : std::string();
}

ICoinGetEffectManager* GameSceneManager::coinGetEffectManager() {
  if (!_coinGetEffectManager) return nullptr;
  // Made on the first request and owned here; the level gets a bare pointer that it must not
  // delete. Without an effect pool the result is null.
  if (!_coinEffectRelay) _coinEffectRelay = std::make_unique<CoinBurstRelay>(_coinGetEffectManager);
  return _coinEffectRelay.get();
}

const Engine::Object* GameSceneManager::selectedCarSkinTemplate() const {
  CarSkin* skin = Const::GetCarSkinPrefab(Common::user().carSkinId());
  return skin ? &skin->gameObject() : nullptr;
}

// Builds the level and puts it in place but does not open play: that waits for GameStart and the
// end of its slide. The index is a progress position and may lie past the end of the bundle.
void GameSceneManager::Prepare(int levelIndexInBundle, bool fromLevelSelection) {
  HideInstruction();
  // A level replaced while it was being played (picked in the level selection) takes no
  // touches, skips or ends until its successor has slid in.
  if (_state == State::Game) _state = State::None;
  // So does the offer of a level replaced before it was answered.
  if (ChallengeUi* offer = _challengeUi.get()) offer->Close();
  _levelIndexInBundle = levelIndexInBundle;
  _fromLevelSelection = fromLevelSelection;
  auto& user = Common::user();

  // The coin offer grows with the cube root of the completed levels plus one: 0 completed gives
  // 50, 7 completed gives 2 times 50, or 100, before GetNicePrice rounds it. It follows the
  // player's progress, not the index of the level being prepared, and RecordLevelEnd pays this
  // same amount on a clear.
  const float cube = std::cbrt(float(user.levelCompleteCount() + 1));
  _levelOffer = Data::Reward::GetNicePrice(int(std::floor(cube * 50.0f)), false);
  if (_coinCounter) _coinCounter->SetGetAmount(_levelOffer);

  Engine::Resources::UnloadUnusedAssets();

  if (_levelLabel) {
    _levelLabel->SetText(Localization::LevelNumberText(levelIndexInBundle + 1));
    _levelLabel->color.a = 1;
  }
  // Both counters go back to the record, dropping the temporary totals that pick-ups put on them
  // during play.
  if (_keyCounter) _keyCounter->SetAmount(user.keys());
  if (_coinCounter) _coinCounter->SetAmount(user.coins());
  if (_levelCompleteAnimation) _levelCompleteAnimation->gameObject().SetActive(false);

  // Must be read before DestroyLevel; afterwards there is no old level to tell the first one apart
  // by.
  const bool first = !level();
  // The billboard goes before the level it stands in.
  if (!first && ingameImmersiveAdManager) ingameImmersiveAdManager->ClearAdObjects();
  _runner.DestroyLevel();

  Level* l = _levelManager->InstantiateLevel(_levelRoot, levelIndexInBundle);
  l->transform().SetLocalPosition({0, 0, 0});
  // Keys turn into coins exactly where the clear will not count as a first end.
  const int resultIndex = GetLevelBundle().FindIndex(GetLevelBundle().GetPrefabName(levelIndexInBundle));
  l->Init(this, _startLinePrefab, _chalkLinePrefab, _gravelEffectPrefab, _autoGoalSprite, _coinPrefab,
          user.HasClearedProgressPosition(levelIndexInBundle, resultIndex));
  // Handed to the runner only after Init has given the level its prefabs and its link to this
  // manager.
  _runner.Begin(*l, levelIndexInBundle, l->gameObject().name());

  // The first level has no predecessor to slide after, so the camera settles on it at once. Later
  // ones start one transition interval away on positive x; the previous level left towards
  // negative x, and GameStart brings the root back to 0.
  if (first) {
    SetDefaultCamera();
    _runner.Converge();
  } else if (_levelRoot) {
    Engine::Vec3 p = _levelRoot->localPosition();
    _levelRoot->SetLocalPosition({_levelTransitionXInterval, p.y, p.z});
  }
  if (_crashParticles) _crashParticles->SetActive(false);
  if (l->IsAutoSetImmersiveAds() && ingameImmersiveAdManager) ingameImmersiveAdManager->Setup(_camera, l);
}

void GameSceneManager::GameStart() {
  Level* l = level();
  if (!l) return;
  Engine::Resources::UnloadUnusedAssets();
  auto& user = Common::user();
  const std::string name = l->gameObject().name();
  if (Core::instance && Core::instance->analytics)
    Core::instance->analytics->OnLevelStart(name, _levelIndexInBundle + 1, _fromLevelSelection, user.playTime());
  if (Core::instance && Core::instance->SystemService()) Core::instance->SystemService()->LoadRewarded();
  // Counted per level: the first drag of each level hides the instruction and stops the skin
  // button's pulse.
  _draggedOnce = false;

  if (_background) {
    if (l->type() == Level::Type::Bonus) {
      _background->SetBonus();
    } else {
      // A switch interval below 1 from the level manager gives way to this object's own, and max
      // keeps the division from hitting zero if that is below 1 too. The last texture is left out
      // of the rotation: with 4 textures and an interval of 5, level index 17 gives 17 / 5 = 3,
      // and 3 % 3 = 0. With a single texture the background is left alone, which also avoids a
      // remainder by zero.
      int interval = _levelManager->backgroundSwitchInterval();
      if (interval < 1) interval = _backgroundSwitchInterval;
      const int normal = int(_background->thumbnailTextures.size()) - 1;
      if (normal > 0) _background->Set((_levelIndexInBundle / std::max(1, interval)) % normal);
    }
  }

  if (l->isChallenge) {
    // A challenge bought earlier is played straight away, without an offer.
    if (user.IsLevelBought(name)) {
      SetDefaultCamera();
    } else {
      if (_background) _background->SetSpotEnabled(true);
      // The price grows with the square root of the completed levels: 25 completed and a factor of
      // 100 give 5 * 100 = 500 before GetNicePrice rounds it.
      const float root = std::sqrt(float(user.levelCompleteCount()));
      const float product = root * float(GetLevelBundle().challengePriceFactor());
      const int price = Data::Reward::GetNicePrice(int(std::nearbyint(product)), false);
      if (!_challengeUi) {
        Engine::Object* o =
            Engine::Resources::Instantiate("Prefabs/ChallengeUi", _frontCanvas ? &_frontCanvas->transform() : nullptr);
        _challengeUi = o ? o->GetComponent<ChallengeUi>() : nullptr;
      }
      // A player who cannot pay is shown a price of 0: with 300 coins against a price of 500, Show
      // gets 0. The answer comes back through a checked reference, as the panel may call after
      // this object is gone.
      if (ChallengeUi* ui = _challengeUi.get())
        ui->Show(
            [self = Engine::Ref<GameSceneManager>(this)](bool accepted) {
              if (auto* m = self.get()) m->OnChallengeUiComplete(accepted);
            },
            user.coins() < price ? 0 : price);
      // Frames the level along the camera's present direction while the offer stands;
      // OnChallengeUiComplete returns to the default framing.
      if (_camera) _runner.FrameLevel(_camera->transform().forward(), true);
    }
  } else {
    // Under an open title the instruction would be covered, so OnTitleEnd shows it later.
    if (!_title) ShowInstruction();
    SetDefaultCamera();
  }

  GameEvents::Emit("level_slide_in", {{"index", _levelIndexInBundle}, {"level", name}});
  if (_levelRoot) {
    // The slide that carried the last level out moves the same x; left running, it would pull the
    // root against the new slide.
    _slide.Kill();
    Engine::Ref<GameSceneManager> self(this);
    _slide = Engine::Tween::LocalMoveX(*_levelRoot, 0, kSlideInDuration).OnComplete([self] {
      if (auto* m = self.get()) m->OnLevelSlidedIn();
    });
  } else {
    // With no root to slide, play opens at once.
    OnLevelSlidedIn();
  }
}

void GameSceneManager::SetDefaultCamera() { _runner.FrameLevel(); }

void GameSceneManager::OnLevelSlidedIn() {
  const RemoteSettings* remote = Remote();
  SetSkipButtonMode();
  // With hintAfterFail on, the skip button stays away until OnFirstFailure brings it.
  if (!(remote && remote->hintAfterFail())) SetSkipButtonVisible(true);
  if (_skinButton) _skinButton->gameObject().SetActive(true);
  if (_undoButton && remote && remote->undoEnabled()) _undoButton->gameObject().SetActive(true);
  if (_undoButton) _undoButton->ToDefault();
  if (_gameScene) _gameScene->ShowSkinButton();
  // From here on touches, skips and ends are accepted; until now CanTouchVehicle,
  // OnClickSkipButton and GameOver turned them away.
  _state = State::Game;
  _runner.Start();
  // A restore wait left over from the previous level must not block touches in this one.
  _isWaitingRestore = false;
  if (_skinButton) _skinButton->SetEnlargeAnimationEnabled(true);
  // Emitted last, when the counters have had their values since Prepare.
  EmitHud(_coinCounter, _keyCounter);
}

void GameSceneManager::SetSkipButtonMode() {
  if (!_skipButton) return;
  Level* l = level();
  // The challenge test comes first, so a challenge level that also has a hint still offers the
  // skip without a movie.
  if (l && l->isChallenge) _skipButton->SetMode(SkipButton::Mode::SkipWithoutMovie);
  else if (l && l->hasHint()) _skipButton->SetMode(SkipButton::Mode::Hint);
  else _skipButton->SetMode(SkipButton::Mode::SkipWithMovie);
}

void GameSceneManager::SetSkipButtonVisible(bool enable) {
  if (_skipButton) _skipButton->SetVisible(enable);
}

void GameSceneManager::SetUiVisible(bool visible) {
  if (_frontCanvas) _frontCanvas->gameObject().SetActive(visible);
}

void GameSceneManager::UpdateCarSkin() {
  if (Level* l = level()) l->UpdateCarSkin();
}

void GameSceneManager::UpdateParkingSkin() {
  if (Level* l = level()) l->UpdateParkingSkin();
}

void GameSceneManager::OnFirstGoal() {
  if (Core::instance && Core::instance->analytics)
    Core::instance->analytics->OnLevelFirstGoal(LevelName(), _levelIndexInBundle + 1, Common::user().playTime());
}

void GameSceneManager::OnFirstFailure() {
  const RemoteSettings* remote = Remote();
  if (remote && remote->hintAfterFail()) SetSkipButtonVisible(true);
}

void GameSceneManager::OnChallengeUiComplete(bool accepted) {
  if (_background) _background->SetSpotEnabled(false);
  // Applies to both answers, accepted or refused.
  AdPolicy().SkipNextInterstitial();
  if (accepted) {
    auto& user = Common::user();
    const int price = _challengeUi ? _challengeUi->price() : 0;
    if (price > 0) {
      // The coins and the purchase go into the record before the one save below, so neither is
      // stored without the other. The counter then runs to the reduced total.
      user.UseCoins(price);
      if (_coinCounter) _coinCounter->PlayTo(user.coins(), 0.5f);
    }
    // Stored under the name that GameStart passes to IsLevelBought, so the next visit to this
    // level makes no offer.
    user.BuyLevel(LevelName());
    Engine::Log::Info("Buy Level: " + LevelName());
    Common::SaveUserData();
    ShowInstruction();
  } else {
    GameOver(true, 0, 0, LevelEvaluation{});
  }
  SetDefaultCamera();
}

// --- every frame -----------------------------------------------------------------------------

void GameSceneManager::ManualUpdate(float deltaTime) {
  if (_skinButton) _skinButton->SetNewBadge(Common::user().hasNewCar());
  // The runner goes first because it may move the camera; the banner is pinned to the camera below
  // and would otherwise trail it by a frame.
  _runner.Update(deltaTime);
  TryShowReplayLesson();
  if (_levelCompleteAnimation && _camera) {
    Engine::Transform& cam = _camera->transform();
    _levelCompleteAnimation->transform().SetPositionAndRotation(
        cam.TransformPoint(_levelCompleteAnimation->OffsetToCamera()), cam.rotation());
  }
}

void GameSceneManager::ManualFixedUpdate() { _runner.FixedUpdate(); }

PlayScreenLayout::ClearBannerPlace GameSceneManager::PlaceClearBanner() {
  if (!_levelCompleteAnimation || !_camera) return {};
  namespace Layout = PlayScreenLayout;
  const float h = Layout::CanvasHeight(_camera->pixelSize());
  // The gauge rides above the banner, unless it stands above the results panel.
  const RemoteSettings* remote = Remote();
  // From version 253 the gauge belongs to the results panel. It then counts as an occupied strip
  // that the banner must avoid, instead of a companion riding above it.
  const bool withResult = remote && remote->resultVersion() >= 253;
  std::vector<Layout::Span> occupied;
  if (withResult) {
    const Engine::Rect gauge = Layout::PointGaugeRect(h);
    occupied.push_back({gauge.y, gauge.y + gauge.height});
  }
  // Each car adds the vertical span its box covers on the canvas, so the banner can look for a
  // place clear of the cars where they stopped.
  if (Level* l = level())
    for (const Car* car : l->cars())
      occupied.push_back(Layout::CanvasSpan(*_camera, h, Layout::BoxCorners(car->gameObject())));
  const Layout::ClearBannerPlace place = Layout::PlaceClearBanner(h, occupied, !withResult);
  // Turns a y counted along the canvas height into an offset from its middle: with a height of
  // 1920, a centre at 1200 becomes 240.
  if (_pointGaugeRoot)
    Engine::GetRectTransform(_pointGaugeRoot->gameObject())
        .SetAnchoredPosition({0, Layout::PointGaugeRect(place).center().y - h * 0.5f});
  const Layout::ClearBannerPose pose = Layout::PoseClearBanner(h, _camera->fieldOfView, place);
  // Only stored here; ManualUpdate applies the offset every frame, so the banner keeps its place
  // while the camera moves.
  _levelCompleteAnimation->_offsetToCamera = pose.offsetToCamera;
  _levelCompleteAnimation->transform().SetLocalScale(Engine::Vec3(pose.scale));
  return place;
}

void GameSceneManager::TryShowReplayLesson() {
  // Runs every frame, so the cheap tests come first. An active tutorial means another lesson is
  // still showing, and this one waits for it.
  if (_replayLessonGiven || !_tutorial || _tutorial->activeSelf() || _state != State::Game || !level()) return;
  Engine::App* app = Engine::App::current();
  if (!app) return;
  if (app->prefs().HasKey(DrawingTutorial::kReplayLessonPrefKey)) {
    // Remembered in memory, so the preferences are not asked again on every frame.
    _replayLessonGiven = true;
    return;
  }
  Car* car = DrawingTutorial::ReplayLessonCar(*level());
  auto* tutorial = car ? _tutorial->GetComponent<DrawingTutorial>() : nullptr;
  // Without a suitable car nothing is marked as given, and the next frame tries again.
  if (!tutorial) return;
  _replayLessonGiven = true;
  tutorial->ShowReplay(*car, 2);
  // Noted as soon as the lesson is shown, so later runs skip it. If saving fails, the flag above
  // still prevents a repeat in this run.
  app->prefs().SetInt(DrawingTutorial::kReplayLessonPrefKey, 1);
  if (!app->prefs().Save()) Engine::Log::Warning("GameSceneManager: the replay lesson's note could not be saved");
}

void GameSceneManager::ManualLateUpdate() {
  // OnContactCars only takes notes; the effect is played here. Several contacts before one late
  // update thus give one sound and one burst, at the last point recorded.
  if (!_willCrashEffect) return;
  if (_crashParticles) _crashParticles->transform().SetPosition(_crashEffectPoint);
  if (_crashContainsManual) {
    // A crash involving a car the player drives sounds at level 0 and vibrates; one between
    // automatic cars plays at -12 without vibration.
    Sound::Play(Sound::Se::CarContact, 0);
    Vibration::Strong();
  } else {
    Sound::Play(Sound::Se::CarContact, -12);
  }
  // OnContactCars switched the particles off, so switching them on here restarts the burst even if
  // the last one was still playing.
  if (_crashParticles) _crashParticles->SetActive(true);
  _willCrashEffect = false;
  _crashContainsManual = false;
}

void GameSceneManager::OnContactCars(const Engine::Collision& collision, bool isAutoVehicle) {
  if (!isAutoVehicle && _camera) {
    Engine::Transform& cam = _camera->transform();
    // Ends a shake still in progress, so quick crashes do not pile their offsets on the camera.
    Engine::Tween::Kill(&cam);
    const Engine::Vec3 up = cam.localRotation() * Engine::Vec3(0, 1, 0);
    // Shakes along the camera's up axis alone. The absolute value is taken because a strength is a
    // size without direction: an up of (0, 0, -1) gives (0, 0, 0.5).
    const Engine::Vec3 strength = glm::abs(up) * 0.5f;
    Engine::Ref<Engine::Camera> camRef(_camera);
    // The camera rests at local zero. A shake that was killed halfway can leave an offset behind,
    // and the end of the following one clears it.
    _shake = Engine::Tween::ShakePosition(cam, 0.5f, strength, 50, 90, true).OnComplete([camRef] {
      if (auto* c = camRef.get()) c->transform().SetLocalPosition({0, 0, 0});
    });
  }
  if (_crashParticles) _crashParticles->SetActive(false);
  // A collision without contact points keeps the last known position.
  if (!collision.contacts.empty()) _crashEffectPoint = collision.contacts.front().point;
  _willCrashEffect = true;
  // Only ever set here, so an automatic contact later in the same frame does not mute the player's
  // crash; ManualLateUpdate resets it.
  if (!isAutoVehicle) _crashContainsManual = true;
}

// --- touches ---------------------------------------------------------------------------------

bool GameSceneManager::CanTouchVehicle() const { return _state == State::Game && !_isWaitingRestore; }

// The five pointer handlers all come through here, so a touch refused by the state, a restore wait
// or an open offer reaches neither the level nor the play screen.
void GameSceneManager::ForwardPointer(LevelRunner::Pointer kind, Engine::PointerEventData& e) {
  using Pointer = LevelRunner::Pointer;
  if (!CanTouchVehicle() || !level()) return;
  // A challenge level is played only once its offer is answered.
  if (ChallengeUi* offer = _challengeUi.get(); offer && offer->waiting()) return;
  if (kind == Pointer::Down && _undoButton) _undoButton->ToDefault();
  _runner.Forward(kind, e);
  // What the play screen around the level does about the touch.
  switch (kind) {
    case Pointer::Down:
      if (_coinCounter) _coinCounter->HidePopup();
      break;
    case Pointer::BeginDrag:
      if (!_draggedOnce) {
        _draggedOnce = true;
        HideInstruction();
        if (_skinButton) _skinButton->SetEnlargeAnimationEnabled(false);
      }
      break;
    case Pointer::EndDrag:
      // The tutorial goes after the first completed drag, not at the first touch, so it stays
      // visible while the line is drawn.
      if (_tutorial && _tutorial->activeSelf()) _tutorial->SetActive(false);
      break;
    default: break;
  }
}

void GameSceneManager::OnPointerDown(Engine::PointerEventData& e) { ForwardPointer(LevelRunner::Pointer::Down, e); }
void GameSceneManager::OnPointerUp(Engine::PointerEventData& e) { ForwardPointer(LevelRunner::Pointer::Up, e); }
void GameSceneManager::OnBeginDrag(Engine::PointerEventData& e) {
  ForwardPointer(LevelRunner::Pointer::BeginDrag, e);
}
void GameSceneManager::OnDrag(Engine::PointerEventData& e) { ForwardPointer(LevelRunner::Pointer::Drag, e); }
void GameSceneManager::OnEndDrag(Engine::PointerEventData& e) { ForwardPointer(LevelRunner::Pointer::EndDrag, e); }

void GameSceneManager::ShowTemporaryCoinCount() {
  Level* l = level();
  // Pick-ups enter the record only when the level ends, so they are added for display: 120 saved
  // coins and 3 collected show 123.
  if (_coinCounter) _coinCounter->SetAmount(Common::user().coins() + (l ? l->acquiredCoins : 0));
}

void GameSceneManager::ShowTemporaryKeyCount() {
  Level* l = level();
  if (_keyCounter) _keyCounter->SetAmount(Common::user().keys() + (l ? l->acquiredKeys : 0));
}

// --- undo, skip, hint ------------------------------------------------------------------------

void GameSceneManager::Undo() {
  // The button is reset even when the undo itself is refused below.
  if (_undoButton) _undoButton->ToDefault();
  if (!level() || !CanTouchVehicle()) return;
  _runner.Undo();
  // Touches are held back for a moment after an undo. The counters are refreshed after the
  // runner's undo, so they show whatever pick-ups the level still holds.
  WaitRestore();
  ShowTemporaryCoinCount();
  ShowTemporaryKeyCount();
}

void GameSceneManager::WaitRestore() {
  _isWaitingRestore = true;
  // An earlier timer is dropped first, or it would end the new wait too soon.
  CancelInvoke();
  Invoke([this] { CancelRestoreWaiting(); }, kRestoreWaitDuration);
}

void GameSceneManager::CancelRestoreWaiting() {
  CancelInvoke();
  _isWaitingRestore = false;
}

void GameSceneManager::OnClickSkipButton() {
  if (_state != State::Game) return;
  Level* l = level();
  // Challenge levels are skipped directly, without going through the skip request or a hint.
  if (l && l->isChallenge) {
    GameOver(true, 0, 0, LevelEvaluation{});
    return;
  }
  const RemoteSettings* remote = Remote();
  if (remote && remote->freeHintEnabled()) ShowHintOrSkip();
  else StartRoutine(CoRequestSkip());
}

Engine::Routine GameSceneManager::CoRequestSkip() {
  if (!_gameScene) co_return;
  // The result is shared between this routine and the one it waits on, so it lives as long as
  // either needs it.
  auto ret = std::make_shared<Quillon::CoRetVal<bool>>();
  co_await _gameScene->CoRequestSkip(ret);
  // A request that ends without an answer leaves isDone false and counts as a refusal.
  if (ret->isDone && ret->value) ShowHintOrSkip();
}

void GameSceneManager::ShowHintOrSkip() {
  Level* l = level();
  if (!l || !l->hasHint()) {
    GameOver(true, 0, 0, LevelEvaluation{});
    return;
  }
  // A hint does not end the level: play goes on and the button goes away.
  l->ShowHint();
  GameEvents::Emit("hint", {{"level", LevelName()}});
  SetSkipButtonVisible(false);
}

// --- the end of a level ----------------------------------------------------------------------

void GameSceneManager::GameOver(bool isSkip, int coins, int keys, const LevelEvaluation& evaluation) {
  // The first end wins. The state changes to GameOver below, so a skip tapped just as the level is
  // cleared cannot record or reward it twice.
  if (_state != State::Game) return;
  Level* l = level();
  HideInstruction();
  // However the level ended, an unanswered challenge offer goes with it.
  if (ChallengeUi* offer = _challengeUi.get()) offer->Close();
  if (_skinButton) _skinButton->gameObject().SetActive(false);
  SetSkipButtonVisible(false);
  if (_undoButton) _undoButton->gameObject().SetActive(false);
  _state = State::GameOver;

  LevelBundle& bundle = GetLevelBundle();
  // The position may lie past the end of the bundle, so the bundle translates it to a template
  // name. The result is then stored under that template's index, found by the live level's own
  // name when there is one.
  const std::string levelName = bundle.GetPrefabName(_levelIndexInBundle);
  const int index = bundle.FindIndex(l ? l->gameObject().name() : levelName);
  LevelEvaluation e = evaluation;
  if (isSkip) {
    // The evaluation is a copy, so a skip can void the items and the run length without touching
    // the caller's.
    e.itemCompleted = false;
    e.runLength = 99999;
  }
  auto& user = Common::user();
  // Decided by the progress position, not by the template: past the bundle's end the looped
  // tail replays templates cleared long ago, and each of those levels is still new.
  const bool firstEnd = !user.HasClearedProgressPosition(_levelIndexInBundle, index);
  // Stored only after firstEnd was read: this and RecordLevelEnd change the record, and asking
  // later could make every end look like a repeat.
  user.SetLevelResult(index, levelName, e.runLength, e.hintLength, e.itemCompleted);

  if (isSkip) {
    GameEvents::Emit("level_skip", {{"index", _levelIndexInBundle}, {"level", LevelName()}});
    coins = keys = 0;
  }
  RecordLevelEnd(isSkip, coins, keys, firstEnd, e.itemCompleted);
  if (!isSkip && l) {
    ++_clearedCount;
  }
  StartRoutine(CoGameOver(isSkip, coins, keys, firstEnd, e.itemCompleted));
}

// Everything the end gives goes into the record and is saved here, at the end itself: the
// sequence that shows it runs for seconds, and a player who quits meanwhile (or a run that
// stops right after a clear) must not find the level unplayed at the next start. The
// sequence then only shows what was recorded.
void GameSceneManager::RecordLevelEnd(bool isSkip, int coins, int keys, bool firstEnd, bool itemCompleted) {
  // The progress test comes before the skip test, so skipping the current level moves the player
  // on just as clearing it does.
  auto& user = Common::user();
  // Replaying an older level from the level selection does not advance the progress.
  if (_levelIndexInBundle == user.levelCompleteCount()) user.CompleteLevel();
  // Emptied at every end, so CoGameOver does not replay the gain of an earlier level.
  _pointGain = {};
  if (!isSkip) {
    // A new day resets the daily missions before this level counts for them.
    Common::TrySaveUserDataIfDateChanged();
    // The coin counter's popup promised this level's coins: a clear pays them with the pick-ups.
    user.AddCoins(coins, false);
    // Paid on repeat clears too: 3 coins picked up and an offer of 50 add 53. The countdown, the
    // missions and the points below are for first ends only.
    user.AddCoins(_levelOffer, false);
    user.AddKeys(keys);
    if (firstEnd) {
      user.CountDownSurpriseReward();
      user.IncrementDailyMissionLevelComplete();
      if (Level* l = level()) user.AddDailyMissionCarPark(l->CountManualCar());
      if (itemCompleted) user.IncrementDailyMissionAllItems();
    }
    const int p = Const::reward().GetLevelCompletePoint(user.pointUseCount());
    if (p > 0 && firstEnd) {
      // A full gauge is spent when the gauge shows it (CoGameOver): a run that stops before
      // that keeps the full gauge, and the next first end pays it out.
      _pointGain.from = user.point();
      // The points are read from the record on both sides of the addition, so the gauge later
      // shows exactly what the record took.
      user.AddPoint(p);
      _pointGain.end = user.point();
      _pointGain.gained = true;
    }
  }
  // One save covers the level result, the progress and all the rewards.
  Common::SaveUserData();
}

Engine::Routine GameSceneManager::CoGameOver(bool isSkip, int coins, int keys, bool firstEnd, bool itemCompleted) {
  const float speed = AnimationSpeed();
  if (Core::instance) Core::instance->TryShowNoConnectionWindow();
  // Holds the sequence while the no-connection window is up; without a core the wait is over at
  // once.
  co_await Engine::While([] { return Core::instance && Core::instance->NoConnectionWindowVisible(); });
  if (_gameScene) _gameScene->HideSkinButton();
  if (!isSkip) co_await Engine::Seconds(1.0f / speed);

  co_await CoSaveThumbnail();

  // The progress, coins, keys, countdown, missions and points went into the record at the end
  // itself (RecordLevelEnd); from here on the sequence shows them.
  (void)itemCompleted;
  // The interface and crash values depend on the test group, so they are applied again once it has
  // been assigned. The sequence waits here until then.
  co_await Engine::Until([] { return Common::user().testGroupAssigned(); });
  ApplyAbTestUi();

  if (!isSkip) {
    auto& user = Common::user();
    GameEvents::Emit("level_reward", {{"level", LevelName()},
                                      {"coins", coins},
                                      {"keys", keys},
                                      {"offer", _levelOffer},
                                      {"firstEnd", firstEnd},
                                      {"userCoins", user.coins()},
                                      {"userKeys", user.keys()}});
    // The counter counts up to the new total: pick-ups and the level's coins.
    if (_coinCounter) _coinCounter->PlayTo(user.coins(), 0.5f);

    if (_gameScene) co_await _gameScene->CoWillCompleteLevel(Engine::Ref<Level>(level()), coins, keys);

    if (_levelCompleteAnimation) {
      // Placed before it is switched on, so the animation starts at its final size and height.
      PlaceClearBanner();
      _levelCompleteAnimation->gameObject().SetActive(true);
      _levelCompleteAnimation->PlayStart(speed);
    }
    co_await Engine::Seconds(1.25f / speed);

    if (_pointGain.gained) {
      auto& u = Common::user();
      const int from = _pointGain.from;
      const int end = _pointGain.end;
      const int max = 100;
      // The full gauge is spent before it is drawn. The gauge still fills correctly, because its
      // start and end were kept in _pointGain.
      if (u.IsPointMax()) u.UseAllPoint();
      const RemoteSettings* remote = Remote();
      const bool withResult = remote && remote->resultVersion() >= 253;
      Engine::Sequence fill;
      // The fill is started before the results panel and awaited after it, so the two play
      // together and the sequence goes on once both are done.
      if (PointGauge* g = EnsurePointGauge(withResult)) fill = g->Show(from, end, max);
      if (withResult)
        if (ResultUi* r = EnsureResultUi()) co_await r->CoShow();
      co_await fill;
      // A partly filled gauge just hides. At 100 or more it flashes, and the point reward follows.
      if (end < max) {
        if (PointGauge* g = _pointGauge.get()) co_await g->PlayHide();
      } else {
        if (PointGauge* g = _pointGauge.get()) co_await g->PlayFlashAndFade();
        if (_gameScene) co_await _gameScene->CoPointReward();
      }
      if (PointGauge* g = _pointGauge.get()) g->HideImmediate();
    }

    if (_gameScene) co_await _gameScene->CoKeyReward();

    // Skips are not counted, and the equality holds once per session, so the permission is asked
    // for a single time.
    if (++_levelCompleteCountInSession == kNotificationRequestLevelCount) {
      Engine::Log::Info("GameSceneManager: asking for the notification permission");
      if (requestNotificationAuthorization) requestNotificationAuthorization();
    }
    if (_levelCompleteAnimation) _levelCompleteAnimation->PlayEnd(speed);
  }

  // A second save, for what changed during the sequence, such as the points spent above.
  Common::SaveUserData();
  if (Core::instance && Core::instance->analytics)
    if (Level* l = level())
      Core::instance->analytics->OnLevelEnd(l->gameObject().name(), _levelIndexInBundle, l->time, l->undoCount,
                                            l->inputTime, isSkip, Common::user().playTime());

  if (_levelRoot) {
    _slide.Kill();
    _slide = Engine::Tween::LocalMoveX(*_levelRoot, -_levelTransitionXInterval, kSlideInDuration / speed);
  }
  if (_gameScene) co_await _gameScene->CoRequestNextLevel();
  // Counted from the end of the next-level request, so the level has surely slid out before it is
  // replaced, however quickly the request returned.
  co_await Engine::Seconds(kSlideInDuration / speed);

  if (_levelCompleteAnimation) {
    _levelCompleteAnimation->transform().SetLocalPosition({0, 0, 0});
    _levelCompleteAnimation->gameObject().SetActive(false);
  }
  // A level picked in the selection leads back to that screen. The call is not awaited, so the
  // next level is prepared underneath.
  if (_fromLevelSelection && _gameScene)
    _gameScene->OpenSkinScene(GetLevelBundle().GetActualLevelIndex(_levelIndexInBundle));
  ++_levelEndCount;
  // Continues from the player's progress, not from the level just ended: replaying index 3 with 20
  // levels completed leads on to index 20.
  Prepare(Common::user().levelCompleteCount(), false);
  GameStart();
}

Engine::Routine GameSceneManager::CoSaveThumbnail() {
  Core* core = Core::instance;
  Engine::Camera* thumb = core ? core->thumbnailCamera() : nullptr;
  Level* l = level();
  // The picture is taken a frame after the end, whether or not it is wanted, so the sequence
  // keeps the same timing either way.
  const bool wanted = !Engine::Platform::headless || headlessThumbnails;
  if (!wanted || _thumbnailRenderFailed || !thumb || !l || !_camera) {
    co_await Engine::NextFrame();
    co_return;
  }
  // The path is worked out before the frame passes, because the level may be gone afterwards; that
  // is also why level and camera are tested again below.
  const std::string path = Data::User::MakeThumbnailPathFromLevelPrefabName(l->gameObject().name());
  co_await Engine::NextFrame();
  if (!level() || !_camera) co_return;
  // A target of our own is supplied only when the camera has none, and the destructor takes it
  // back.
  if (!thumb->targetTexture) {
    if (!_thumbnailTarget)
      _thumbnailTarget = std::make_unique<Engine::RenderTexture>(kThumbnailWidth, kThumbnailHeight);
    thumb->targetTexture = _thumbnailTarget.get();
  }
  // The picture is the player's view of the level at the moment it ended. The camera stays
  // disabled and is drawn once, here: a window that draws only changed frames (or is hidden)
  // would otherwise not draw it.
  thumb->transform().SetPositionAndRotation(_camera->transform().position(), _camera->transform().rotation());
  thumb->fieldOfView = _camera->fieldOfView;
  thumb->nearClipPlane = _camera->nearClipPlane;
  thumb->farClipPlane = _camera->farClipPlane;
  thumb->backgroundColor = _camera->backgroundColor;
  if (!thumb->Render()) {
    // One failed draw switches the pictures off for the life of this object, so the warning does
    // not return at every level end.
    _thumbnailRenderFailed = true;
    Engine::Log::Warning("GameSceneManager.CoSaveThumbnail: no picture without a GL context; thumbnails are off");
    co_return;
  }
  Engine::RenderTexture* target = thumb->targetTexture;
  Engine::Image image = target ? target->ReadImage() : Engine::Image();
  if (image.empty()) {
    Engine::Log::Warning("GameSceneManager.CoSaveThumbnail: nothing to read back for " + path);
    co_return;
  }
  std::vector<uint8_t> jpeg = image.EncodeToJPG(80);
  if (!core->fileWriter || jpeg.empty()) co_return;
  // The save may finish after the play screen is gone, so the callback checks its reference. Only
  // pictures written without an error are counted.
  Engine::Ref<GameSceneManager> self(this);
  core->fileWriter->SaveAsync(path, std::move(jpeg), [self, path](const Quillon::MaybeError& error) {
    if (error) {
      Engine::Log::Exception("GameSceneManager.CoSaveThumbnail: " + path + ": " + error->message);
      return;
    }
    if (auto* m = self.get()) ++m->_thumbnailsWritten;
  });
}

// --- debug jumps -----------------------------------------------------------------------------

void GameSceneManager::JumpToLevelForDebug(int levelIndexFrom1) {
  if (levelIndexFrom1 < 1) {
    Engine::Log::Warning("JUMP: level " + std::to_string(levelIndexFrom1) + " does not exist");
    return;
  }
  if (ChallengeUi* ui = _challengeUi.get()) {
    // Destroyed rather than merely closed, with the reference cleared first, so GameStart builds a
    // fresh offer if the target is a challenge.
    _challengeUi.Reset();
    Engine::Destroy(&ui->gameObject());
  }
  _state = State::None;
  Prepare(levelIndexFrom1 - 1, false);
  auto& user = Common::user();
  const int target = std::min(levelIndexFrom1, GetLevelBundle().levelCount());
  Engine::Log::Info("JUMP: " + std::to_string(user.levelCompleteCount()) + " to " + std::to_string(target));
  for (int i = user.levelCompleteCount(); i < target - 1; ++i) user.SetLevelResult(i, "unknown", 999, 1, false);
  user.CompleteLevelForDebug(levelIndexFrom1 - 1);
  Common::SaveUserData();
  GameStart();
}

// The index counts from 0 and the jump from 1: from index 4, which is level 5, this goes to level
// 6.
void GameSceneManager::JumpToNextLevelForDebug() { JumpToLevelForDebug(_levelIndexInBundle + 2); }

// The level on screen stays; the new bundle takes effect with the next Prepare.
void GameSceneManager::ApplyLevelBundleChangeForDebug() { InitializeLevelBundle(); }

}  // namespace Bayline
