// The play screen end to end: the first level snaps into view and every later one slides in,
// touches reach the level only while it is being played, a level end records the result,
// grants what was picked up once and moves on, skips and undo, the thumbnail, the reward
// screens that are missing or present, and crash feedback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "data/file_writer.h"
#include "data/level_result.h"
#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/tween/tween.h"
#include "level/car.h"
#include "common/game_events.h"
#include "level/level.h"
#include "level/vehicle.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "presentation/localization_manager.h"
#include "tests/support/booted_core.h"
#include "play/camera_controller.h"
#include "services/ad_policy.h"
#include "common/common.h"
#include "core/coin_counter.h"
#include "core/core.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "play/headless_play.h"
#include "play/title.h"
#include "rewards/login_bonus.h"
#include "data/date_time.h"
#include "level/level_bundle.h"
#include "data/reward.h"
#include "rewards/reward_scenes.h"
#include "common/scene_manager.h"

using namespace Bayline;
namespace fs = std::filesystem;
using State = ILevelOwner::State;

namespace {

// Ads that answer as the test says and count what was asked.
class FakeAds final : public IAdPolicy {
 public:
  void SkipNextInterstitial() override { ++skips; }
  bool CanShowRewarded() override { return rewardedLoaded; }
  Engine::Routine CoShowInterstitial(float) override {
    ++interstitials;
    co_return;
  }
  Engine::Routine CoShowRewardedSkipLevel() override {
    ++rewardedShown;
    co_await Engine::NextFrame();
  }
  bool lastSucceeded() const override { return rewardedSucceeds; }
  bool rewardedLoaded = false;
  bool rewardedSucceeds = false;
  int skips = 0, interstitials = 0, rewardedShown = 0;
};

// A key reward screen that records its opening and closes after a few frames.
class FakeKeyRewardManager final : public Engine::Component, public IKeyRewardScreen {
 public:
  void Show(std::function<void(bool)> onComplete) override {
    ++shown;
    StartRoutine(CoClose(std::move(onComplete)));
  }
  Engine::Routine CoClose(std::function<void(bool)> onComplete) {
    co_await Engine::NextFrame();
    co_await Engine::NextFrame();
    onComplete(false);
  }
  static inline int shown = 0;
};

// A skin screen that keeps its close action for the test to call.
class FakeSkinManager final : public Engine::Component, public ISkinScreen {
 public:
  void Show(int, const LevelBundle* bundle) override { ++shown, hadBundle = bundle != nullptr; }
  void OpenLevelSelection(int index) override { selection = index; }
  void Prepare(std::function<void()> onClosed) override { close = std::move(onClosed); }
  int selectedLevelIndexInBundle() const override { return picked; }
  int picked = -1;
  static inline int shown = 0;
  static inline bool hadBundle = false;
  static inline int selection = -1;
  static inline std::function<void()> close;
  static inline FakeSkinManager* last = nullptr;
};

struct PlayScreen : ::testing::Test {
  TestSupport::BootedCore game{"bl-play"};
  std::string& dir = game.dir;
  std::unique_ptr<Engine::App>& app = game.app;
  GameScene* scene = nullptr;
  GameSceneManager* manager = nullptr;
  FakeAds ads;
  std::vector<std::string> events;

  void SetUp() override {
    ASSERT_NE(game.Boot(3), nullptr);
    SetAdPolicy(&ads);
    GameEvents::SetSink([this](const std::string& line) { events.push_back(line); });
    scene = &GameScene::Build();
    manager = scene->_manager;
  }
  void TearDown() override {
    GameEvents::SetSink({});
    SetAdPolicy(nullptr);
    game.Shutdown();
  }

  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      app->Frame();
    }
    return done();
  }
  bool UntilPlaying(int maxFrames = 2000) {
    return RunUntil([&] { return manager->state() == State::Game; }, maxFrames);
  }
  // What the level does when it is cleared: it raises the clear, then hands the end over.
  void ClearAsTheLevelDoes(int coins, int keys, const LevelEvaluation& e) {
    manager->level()->events().cleared.Invoke(coins, keys, e);
    manager->GameOver(false, coins, keys, e);
  }
  int Count(const std::string& event) const {
    int n = 0;
    for (auto& l : events) n += l.find("\"event\":\"" + event + "\"") != std::string::npos;
    return n;
  }
  Car* FirstPlayerCar() const {
    for (Car* c : manager->level()->cars())
      if (c->vehicle() && !c->vehicle()->isAuto()) return c;
    return nullptr;
  }
  bool AnyDragging() const {
    Level* l = manager->level();
    for (Car* c : l->cars())
      if (const auto* s = l->GetCarState(c); s && s->dragging) return true;
    return false;
  }
  // A finger down on the car and a short pull forward.
  void Drag(int pointer, Car* car) {
    Engine::Vec3 p = car->transform().position();
    auto& ev = app->events();
    ev.InjectPointerDownAtWorld(pointer, {p.x, 0, p.z});
    app->Frame();
    for (int i = 1; i <= 4; ++i) {
      ev.InjectPointerMoveAtWorld(pointer, {p.x, 0, p.z + 0.5f * float(i)});
      app->Frame();
    }
  }
};

TEST_F(PlayScreen, FirstLevelSnapsInEveryLaterLevelSlidesFromTheRight) {
  app->Frame();
  ASSERT_NE(manager->level(), nullptr);
  EXPECT_EQ(manager->level()->gameObject().name(), "Level_001");
  EXPECT_EQ(manager->_levelRoot->localPosition().x, 0.0f);
  EXPECT_EQ(manager->state(), State::None);
  ASSERT_TRUE(UntilPlaying(30));
  EXPECT_TRUE(manager->level()->inGame());
  EXPECT_EQ(manager->_levelLabel->text(), Bayline::Localization::LevelNumberText(1));
  EXPECT_FALSE(manager->_levelLabel->Layout(1).empty());  // it fits its rectangle

  // The camera snapped at once: the rig is already where it is going.
  auto* rig = manager->cameraController();
  ASSERT_NE(rig, nullptr);
  EXPECT_LT(glm::length(rig->position() - rig->PositionGoal()), 1e-3f);

  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }));
  // The next level waits 80 units to the right, untouchable, then slides to 0.
  EXPECT_EQ(manager->level()->gameObject().name(), "Level_002");
  // It started from 80 in this very frame's tween pass.
  EXPECT_GT(manager->_levelRoot->localPosition().x, 0.8f * manager->_levelTransitionXInterval);
  EXPECT_EQ(manager->state(), State::GameOver);  // until it has arrived
  int frames = 0;
  ASSERT_TRUE(RunUntil([&] { return ++frames, manager->state() == State::Game; }, 60));
  EXPECT_LE(frames, 20);  // 0.25 s at 60 fps, give or take the frame it starts in
  EXPECT_NEAR(manager->_levelRoot->localPosition().x, 0.0f, 1e-3f);
  EXPECT_EQ(manager->_levelLabel->text(), Bayline::Localization::LevelNumberText(2));
}

TEST_F(PlayScreen, TheOneCoinCounterIsTheCoresAndAlwaysShowsTheRecord) {
  CoinCounter* counter = Core::instance->coinCounter();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(manager->_coinCounter, counter);
  EXPECT_EQ(CoinCounter::Main(), counter);
  // No second counter under (or over) it.
  EXPECT_TRUE(scene->gameObject().GetComponentsInChildren<CoinCounter>(true).empty());
  EXPECT_EQ(Core::instance->gameObject().GetComponentsInChildren<CoinCounter>(true).size(), 1u);

  auto& user = Common::user();
  user.AddCoins(823);
  ASSERT_TRUE(UntilPlaying());
  manager->Prepare(0, false);
  manager->GameStart();
  ASSERT_TRUE(UntilPlaying());
  EXPECT_EQ(counter->_amount->text(), "823");
  // A pick-up shows at once, before it reaches the record.
  manager->level()->acquiredCoins = 2;
  manager->ShowTemporaryCoinCount();
  EXPECT_EQ(counter->_amount->text(), "825");
  // The popup offers this level's coins.
  const int offer = Data::Reward::GetNicePrice(int(std::floor(std::cbrt(1.0f) * 50.0f)), false);
  EXPECT_EQ(counter->getAmount, offer);
  counter->OnPointerOpen();
  app->RunFrames(30);
  EXPECT_TRUE(counter->popupOpened());
  ASSERT_NE(counter->_getAmountText, nullptr);
  EXPECT_EQ(counter->_getAmountText->text(), "+" + std::to_string(offer));
}

TEST_F(PlayScreen, TouchesReachTheLevelOnlyWhileItIsPlayed) {
  app->Frame();
  ASSERT_EQ(manager->state(), State::None);
  // Still sliding in: the drag is dropped.
  Drag(0, FirstPlayerCar());
  EXPECT_FALSE(AnyDragging());
  app->events().InjectPointerUp(0, {0, 0});
  ASSERT_TRUE(UntilPlaying());
  app->Frame();

  Drag(1, FirstPlayerCar());
  EXPECT_TRUE(AnyDragging());
  EXPECT_TRUE(manager->draggedOnce());
  app->events().InjectPointerUp(1, {0, 0});
  app->Frame();

  // Once the level is over, touches are dropped again.
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_EQ(manager->state(), State::GameOver);
  Level* ended = manager->level();
  size_t touched = ended->touchedVehicles().size();
  Drag(2, FirstPlayerCar());
  EXPECT_FALSE(AnyDragging());
  EXPECT_EQ(ended->touchedVehicles().size(), touched);
}

// The coin counter opens its popup at a tap where it is drawn, and a touch on the ground
// closes it.
TEST_F(PlayScreen, ATouchOnTheGroundClosesTheCoinPopupThePlayerOpened) {
  ASSERT_TRUE(UntilPlaying());
  CoinCounter* shown = manager->_coinCounter;
  ASSERT_NE(shown, nullptr);
  Engine::Canvas::ForceUpdateCanvases();
  const Engine::Vec2 at = shown->ScreenPoint();
  app->events().InjectPointerDown(5, at);
  app->events().InjectPointerUp(5, at);
  app->Frame();
  ASSERT_TRUE(shown->popupOpened());
  const Engine::Vec3 ground{0, 0, 4};
  app->events().InjectPointerDownAtWorld(6, ground);
  app->events().InjectPointerUpAtWorld(6, ground);
  app->Frame();
  EXPECT_FALSE(shown->popupOpened());
}

TEST_F(PlayScreen, LevelEndGrantsPickUpsOnceRecordsTheResultAndAdvances) {
  ASSERT_TRUE(UntilPlaying());
  auto& user = Common::user();
  const int coins = user.coins(), keys = user.keys(), points = user.point();
  LevelEvaluation e;
  e.runLength = 12.5f;
  e.hintLength = 11;
  e.itemCompleted = true;
  // The counter's popup offers the level's coins; the clear pays them with the pick-ups.
  const int offer = manager->levelOffer();
  EXPECT_EQ(offer, 50);
  EXPECT_EQ(manager->_coinCounter->getAmount, offer);
  ClearAsTheLevelDoes(4, 2, e);
  ClearAsTheLevelDoes(4, 2, e);  // a second end while the first runs is ignored
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }));
  EXPECT_EQ(user.coins(), coins + 4 + offer);
  EXPECT_EQ(user.GetDailyMission().earnCoinCount, 4 + offer);
  EXPECT_EQ(manager->_coinCounter->amount(), user.coins());
  EXPECT_EQ(user.keys(), keys + 2);
  EXPECT_GT(user.point(), points);
  EXPECT_EQ(user.levelCompleteCount(), 1);
  EXPECT_EQ(manager->levelIndexInBundle(), 1);
  EXPECT_EQ(Count("level_clear"), 1);
  EXPECT_EQ(ads.interstitials, 1);
  const auto& results = user.levelResults();
  ASSERT_EQ(results.count("Level_001"), 1u);
  EXPECT_EQ(results.at("Level_001").runLengthCm, 1250);
  EXPECT_TRUE(results.at("Level_001").itemCompleted);

  // The save on disk holds the new progress.
  Core::instance->fileWriter->Flush();
  Common::ResetForTests();
  EXPECT_EQ(Common::user().levelCompleteCount(), 1);
  EXPECT_EQ(Common::user().coins(), coins + 4 + offer);
}

TEST_F(PlayScreen, TheClearIsOnDiskBeforeTheLevelEndIsShown) {
  ASSERT_TRUE(UntilPlaying());
  manager->GameOver(false, 4, 1, manager->level()->Evaluate());
  // The process may end now (the player quits during the banner): the record already has it.
  Core::instance->fileWriter->Flush();
  std::ifstream in(fs::path(dir) / Data::User::kFileName, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto saved = Merrow::Stowage::SaveData<>::Parse<Data::User>(text);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->levelCompleteCount(), 1);
  EXPECT_EQ(saved->coins(), Common::user().coins());
  EXPECT_GE(saved->coins(), 4);
  EXPECT_EQ(saved->keys(), 1);
  EXPECT_GT(saved->point(), 0);
  EXPECT_EQ(saved->GetDailyMission().levelCompleteCount, 1);
  EXPECT_EQ(manager->levelEndCount(), 0);  // the sequence has not even begun to show it
}

TEST_F(PlayScreen, ReplayingAnEarlierLevelNeitherAdvancesNorGivesPointsAgain) {
  ASSERT_TRUE(UntilPlaying());
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1 && manager->state() == State::Game; }));
  auto& user = Common::user();
  const int points = user.point(), coins = user.coins();
  manager->Prepare(0, true);  // picked in the level selection
  manager->GameStart();
  ASSERT_TRUE(UntilPlaying());
  const int offer = manager->levelOffer();
  manager->GameOver(false, 3, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 2; }));
  EXPECT_EQ(user.levelCompleteCount(), 1);
  EXPECT_EQ(user.point(), points);
  EXPECT_EQ(user.coins(), coins + 3 + offer);  // pick-ups and the shown offer still count
  // Back to the player's current level.
  EXPECT_EQ(manager->levelIndexInBundle(), 1);
  EXPECT_FALSE(manager->fromLevelSelection());
}

TEST_F(PlayScreen, EveryNewLevelOfTheLoopedTailIsAFirstEnd) {
  // Every entry of the bundle cleared, the progress past its end: the next levels replay
  // templates from the loop, yet each is a level the player has not finished before.
  auto& user = Common::user();
  const LevelBundle bundle(user.levelBundleName(), "55C");
  const int n = bundle.levelCount();
  for (int i = 0; i < n; ++i) user.SetLevelResult(i, bundle.GetPrefabName(i), 10, 10, false);
  user.CompleteLevelForDebug(n);
  user.AddSurpriseRewardCount(5 - user.remainSurpriseRewardCount());
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(UntilPlaying());
    ASSERT_EQ(manager->levelIndexInBundle(), n + k);
    EXPECT_TRUE(user.HasClearedResult(bundle.FindIndex(manager->level()->gameObject().name())));
    const int points = user.point(), surprise = user.remainSurpriseRewardCount();
    const int missions = user.GetDailyMission().levelCompleteCount;
    manager->GameOver(false, 0, 0, manager->level()->Evaluate());
    ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == k + 1; }));
    EXPECT_GT(user.point(), points) << "level " << n + k + 1;
    EXPECT_EQ(user.remainSurpriseRewardCount(), surprise - 1);
    EXPECT_EQ(user.GetDailyMission().levelCompleteCount, missions + 1);
  }
  EXPECT_EQ(Count("level_reward"), 2);
  for (auto& l : events)
    if (l.find("\"level_reward\"") != std::string::npos) EXPECT_NE(l.find("\"firstEnd\":true"), std::string::npos) << l;

  // A passed position replayed is a repeat; a skipped one cleared later is a first end.
  EXPECT_TRUE(user.HasClearedProgressPosition(n, bundle.GetActualLevelIndex(n)));
  user.SetLevelResult(3, bundle.GetPrefabName(3), 99999, 10, false);
  EXPECT_FALSE(user.HasClearedProgressPosition(3, 3));
  EXPECT_TRUE(user.HasClearedProgressPosition(4, 4));
}

TEST_F(PlayScreen, SkipAdvancesWithoutCoinsAndStoresTheSkipRun) {
  ASSERT_TRUE(UntilPlaying());
  auto& user = Common::user();
  const int points = user.point();
  manager->GameOver(true, 9, 3, LevelEvaluation{});
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }));
  EXPECT_EQ(user.levelCompleteCount(), 1);
  EXPECT_EQ(user.coins(), 0);
  EXPECT_EQ(user.keys(), 0);
  EXPECT_EQ(user.point(), points);
  EXPECT_EQ(Count("level_clear"), 0);
  EXPECT_EQ(Count("level_skip"), 1);
  ASSERT_EQ(user.levelResults().count("Level_001"), 1u);
  EXPECT_EQ(user.levelResults().at("Level_001").runLengthCm, 9999900);
  EXPECT_FALSE(user.HasClearedResult(0));
}

TEST_F(PlayScreen, SkipButtonAsksForAnAdAndShowsTheHintOnlyWhenItWasWatched) {
  ASSERT_TRUE(UntilPlaying());
  SkipButton* skip = manager->_skipButton;
  ASSERT_TRUE(manager->level()->hasHint());
  EXPECT_EQ(skip->mode(), SkipButton::Mode::Hint);
  EXPECT_TRUE(skip->visible());

  // Declined or failed: the button comes back, the level goes on.
  ads.rewardedSucceeds = false;
  skip->Click();
  RunUntil([&] { return false; }, 5);
  EXPECT_EQ(ads.rewardedShown, 1);
  EXPECT_TRUE(skip->visible());
  EXPECT_EQ(Count("hint"), 0);
  EXPECT_EQ(manager->state(), State::Game);

  // Watched: the hint is drawn and the button goes away; the level is not ended.
  ads.rewardedSucceeds = true;
  skip->Click();
  RunUntil([&] { return false; }, 5);
  EXPECT_EQ(ads.rewardedShown, 2);
  EXPECT_EQ(Count("hint"), 1);
  EXPECT_FALSE(skip->visible());
  EXPECT_EQ(manager->state(), State::Game);
}

TEST_F(PlayScreen, UndoLocksTouchesForHalfASecondAndOnlyWorksInGame) {
  app->Frame();
  manager->Undo();  // still sliding in
  EXPECT_EQ(Count("undo"), 0);
  EXPECT_FALSE(manager->isWaitingRestore());
  ASSERT_TRUE(UntilPlaying());

  manager->Undo();
  EXPECT_EQ(Count("undo"), 1);
  EXPECT_TRUE(manager->isWaitingRestore());
  EXPECT_FALSE(manager->CanTouchVehicle());
  manager->Undo();  // ignored while waiting
  EXPECT_EQ(Count("undo"), 1);
  Drag(0, FirstPlayerCar());
  EXPECT_FALSE(AnyDragging());
  app->events().InjectPointerUp(0, {0, 0});
  ASSERT_TRUE(RunUntil([&] { return !manager->isWaitingRestore(); }, 40));
  EXPECT_GE(Engine::Time::time, 0.5f);
  EXPECT_TRUE(manager->CanTouchVehicle());
}

// Headless runs (as here) draw nothing unless asked: no thumbnail without --thumbnails.
TEST_F(PlayScreen, HeadlessLevelEndWritesNoThumbnailUnlessAsked) {
  ASSERT_TRUE(Engine::Platform::headless);
  ASSERT_TRUE(UntilPlaying());
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }));
  Core::instance->fileWriter->Flush();
  EXPECT_EQ(manager->thumbnailsWritten(), 0);
  EXPECT_FALSE(fs::exists(Data::User::MakeThumbnailPathFromLevelPrefabName("Level_001")));
}

TEST_F(PlayScreen, LevelEndWritesTheThumbnailOfTheLevel) {
  GameSceneManager::headlessThumbnails = true;
  struct Restore {
    ~Restore() { GameSceneManager::headlessThumbnails = false; }
  } restore;
  ASSERT_TRUE(UntilPlaying());
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }));
  Core::instance->fileWriter->Flush();
  const std::string path = Data::User::MakeThumbnailPathFromLevelPrefabName("Level_001");
  EXPECT_EQ(fs::path(path).filename().string(), "thumbnail_Level_001.jpg");
  if (!fs::exists(path)) GTEST_SKIP() << "no GL context for the thumbnail camera here";
  EXPECT_EQ(manager->thumbnailsWritten(), 1);
  auto image = Engine::Image::Load(path);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, GameSceneManager::kThumbnailWidth);
  EXPECT_EQ(image->height, GameSceneManager::kThumbnailHeight);
  // A picture of something, not one flat colour.
  Engine::Color a = image->GetPixel(image->width / 2, image->height / 2);
  Engine::Color b = image->GetPixel(5, image->height - 5);
  EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 0.05f);
}

TEST_F(PlayScreen, MissingRewardScreensAreSkippedAndPresentOnesAreWaitedFor) {
  ASSERT_TRUE(UntilPlaying());
  // Three keys make the key reward due; no scene file of it exists: the level end goes on.
  manager->GameOver(false, 0, 3, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }, 1200));
  ASSERT_TRUE(UntilPlaying());

  // A scene file under that name without the screen in it: skipped too.
  app->scenes().Register("KeyRewardScene", [](Engine::SceneFile& f) { Engine::Object::CreateIn(f, "Empty"); });
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 2; }, 1200));
  ASSERT_TRUE(UntilPlaying());
}

TEST_F(PlayScreen, PresentKeyRewardScreenOpensOnceAndTheLevelEndWaitsForIt) {
  FakeKeyRewardManager::shown = 0;
  app->scenes().Register("KeyRewardScene", [](Engine::SceneFile& f) {
    Engine::Object* o = Engine::Object::CreateIn(f, "KeyRewardScene");
    auto& s = o->AddComponent<KeyRewardScene>();
    s.manager = &o->AddComponent<FakeKeyRewardManager>();
  });
  ASSERT_TRUE(UntilPlaying());
  manager->GameOver(false, 0, 2, manager->level()->Evaluate());  // two keys: not yet due
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }, 1200));
  EXPECT_EQ(FakeKeyRewardManager::shown, 0);
  ASSERT_TRUE(UntilPlaying());
  manager->GameOver(false, 0, 1, manager->level()->Evaluate());  // the third key
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 2; }, 1200));
  EXPECT_EQ(FakeKeyRewardManager::shown, 1);
}

TEST_F(PlayScreen, CrashShakesTheCameraOnlyWhenAPlayerCarTookPart) {
  ASSERT_TRUE(UntilPlaying());
  Engine::Transform& cam = manager->camera()->transform();
  Engine::Collision c;
  Engine::ContactPoint p;
  p.point = {1, 0.5f, 2};
  c.contacts.push_back(p);

  manager->OnContactCars(c, true);  // two automatic cars
  EXPECT_FALSE(Engine::Tween::IsTweening(&cam));
  app->Frame();
  EXPECT_TRUE(manager->_crashParticles->activeSelf());
  EXPECT_EQ(manager->_crashParticles->transform().position(), p.point);

  manager->OnContactCars(c, false);  // a player's car
  EXPECT_FALSE(manager->_crashParticles->activeSelf());  // restarts in the late update
  EXPECT_TRUE(Engine::Tween::IsTweening(&cam));
  app->Frame();
  EXPECT_TRUE(manager->_crashParticles->activeSelf());
  for (int i = 0; i < 40; ++i) app->Frame();
  EXPECT_FALSE(Engine::Tween::IsTweening(&cam));
  EXPECT_EQ(cam.localPosition(), Engine::Vec3(0));
}

TEST_F(PlayScreen, AutoplayerClearsLevelsThroughThePlayScreen) {
  Autoplayer autoplay(*manager, 3);
  for (int f = 0; f < 4000 && !autoplay.done(); ++f) {
    autoplay.BeforeFrame();
    app->Frame();
  }
  EXPECT_TRUE(autoplay.done());
  EXPECT_FALSE(autoplay.failed()) << autoplay.failure();
  EXPECT_EQ(autoplay.cleared(), 3);
  EXPECT_EQ(Count("level_clear"), 3);
}

TEST_F(PlayScreen, EveryLevelStartLogsWhatTheCountersShowAndItIsTheRecord) {
  auto& user = Common::user();
  user.AddCoins(823);
  user.AddKeys(1);
  struct Seen {
    std::string line, coins, keys;
  };
  std::vector<Seen> huds;
  GameEvents::SetSink([&](const std::string& line) {
    events.push_back(line);
    if (line.find("\"event\":\"hud\"") != std::string::npos)
      huds.push_back({line, std::to_string(user.coins()), std::to_string(std::min(user.keys(), 3))});
  });
  Autoplayer autoplay(*manager, 5);
  for (int f = 0; f < 6000 && !autoplay.done(); ++f) {
    autoplay.BeforeFrame();
    app->Frame();
  }
  ASSERT_TRUE(autoplay.done());
  ASSERT_FALSE(autoplay.failed()) << autoplay.failure();
  ASSERT_EQ(int(huds.size()), Count("level_start"));
  ASSERT_GE(huds.size(), 5u);
  EXPECT_NE(huds.front().line.find("\"coins\":\"823\",\"keys\":\"1\""), std::string::npos) << huds.front().line;
  for (const Seen& h : huds) {
    EXPECT_NE(h.line.find("\"coins\":\"" + h.coins + "\""), std::string::npos) << h.line << " record " << h.coins;
    EXPECT_NE(h.line.find("\"keys\":\"" + h.keys + "\""), std::string::npos) << h.line << " record " << h.keys;
  }
}

TEST_F(PlayScreen, ChallengeOfferCostsCoinsOrAnAdAndDecliningSkipsTheLevel) {
  ASSERT_TRUE(UntilPlaying());
  LevelBundle& bundle = manager->GetLevelBundle();
  std::vector<int> challenges;
  for (int i = 0; i < bundle.levelCount(); ++i)
    if (bundle.IsChallenge(i)) challenges.push_back(i);
  ASSERT_GE(challenges.size(), 2u);
  auto& user = Common::user();

  // No coins: the offer is an ad offer; declining skips the level.
  user.CompleteLevelForDebug(challenges[0]);
  manager->Prepare(challenges[0], false);
  manager->GameStart();
  ASSERT_TRUE(UntilPlaying());
  ChallengeUi* ui = manager->challengeUi();
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(ui->visible());
  EXPECT_EQ(ui->price(), 0);
  EXPECT_EQ(manager->_skipButton->mode(), SkipButton::Mode::SkipWithoutMovie);
  ui->Decline();
  EXPECT_EQ(ads.skips, 1);
  EXPECT_EQ(Count("level_skip"), 1);
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }));
  EXPECT_EQ(user.levelCompleteCount(), challenges[0] + 1);  // a skip moves on too

  // Enough coins: the price is paid on accepting and the level is the player's for good.
  user.AddCoins(1000);
  manager->Prepare(challenges[1], false);
  manager->GameStart();
  ASSERT_TRUE(UntilPlaying());
  const int expected = Data::Reward::GetNicePrice(
      int(std::nearbyint(std::sqrt(float(user.levelCompleteCount())) * float(bundle.challengePriceFactor()))), false);
  ASSERT_TRUE(ui->visible());
  EXPECT_EQ(ui->price(), expected);
  EXPECT_GT(expected, 0);
  ui->Accept();
  EXPECT_EQ(user.coins(), 1000 - expected);
  const std::string name = manager->level()->gameObject().name();
  EXPECT_TRUE(user.IsLevelBought(name));
  EXPECT_EQ(manager->state(), State::Game);

  // Bought: played again without an offer.
  manager->Prepare(challenges[1], false);
  manager->GameStart();
  ASSERT_TRUE(UntilPlaying());
  EXPECT_FALSE(ui->visible());
  EXPECT_EQ(user.coins(), 1000 - expected);
}

// An offer left unanswered: the lot waits for the answer, and the level's end, by a clear or
// by the skip button, takes the offer away, so it can neither buy nor skip a later level.
TEST_F(PlayScreen, AnUnansweredChallengeOfferHoldsTouchesAndEndsWithItsLevel) {
  ASSERT_TRUE(UntilPlaying());
  LevelBundle& bundle = manager->GetLevelBundle();
  std::vector<int> challenges;
  for (int i = 0; i < bundle.levelCount(); ++i)
    if (bundle.IsChallenge(i)) challenges.push_back(i);
  ASSERT_GE(challenges.size(), 2u);
  auto& user = Common::user();
  user.CompleteLevelForDebug(challenges[0]);  // far enough for the offer to cost coins
  user.AddCoins(1000);

  struct Ending {
    const char* name;
    std::function<void()> end;
  };
  const Ending endings[] = {
      {"clear", [&] { manager->GameOver(false, 0, 0, manager->level()->Evaluate()); }},
      {"skip button", [&] { manager->OnClickSkipButton(); }},
  };
  int ends = manager->levelEndCount();
  for (size_t k = 0; k < std::size(endings); ++k) {
    SCOPED_TRACE(endings[k].name);
    manager->Prepare(challenges[k], false);
    manager->GameStart();
    ASSERT_TRUE(UntilPlaying());
    ChallengeUi* ui = manager->challengeUi();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->visible());
    ASSERT_GT(ui->price(), 0);

    Drag(0, FirstPlayerCar());
    EXPECT_FALSE(AnyDragging()) << "the lot took a touch while the offer waited";
    app->events().InjectPointerUp(0, {0, 0});
    app->Frame();
    EXPECT_TRUE(manager->level()->touchedVehicles().empty());

    const int skipsBefore = Count("level_skip");
    endings[k].end();
    EXPECT_FALSE(ui->waiting());
    ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == ends + 1 && manager->state() == State::Game; }));
    ++ends;
    EXPECT_FALSE(ui->visible());
    EXPECT_FALSE(ui->_viewRoot->activeSelf());
    // The next, normal level: a press on the old offer buys nothing and skips nothing (the
    // clear itself pays what the level offered).
    ASSERT_FALSE(manager->level()->isChallenge);
    const int coins = user.coins();
    ui->OnClickAccept();
    ui->OnClickDecline();
    app->RunFrames(5);
    EXPECT_EQ(user.coins(), coins);
    EXPECT_EQ(Count("level_skip"), skipsBefore + (k == 1 ? 1 : 0));
    EXPECT_EQ(manager->state(), State::Game);
  }
}

TEST_F(PlayScreen, DueSurpriseWaitsForALoadedAdAndRestartsItsCountdownWhenOffered) {
  ASSERT_TRUE(UntilPlaying());
  auto& user = Common::user();
  user.AddSurpriseRewardCount(-user.remainSurpriseRewardCount());  // due after this level
  ads.rewardedLoaded = false;
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1 && manager->state() == State::Game; }));
  EXPECT_EQ(user.remainSurpriseRewardCount(), -1);  // counted down, still due
  EXPECT_TRUE(user.IsAppearSurpriseReward());

  ads.rewardedLoaded = true;  // the screen itself is not shipped yet: skipped, not waited for
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 2; }));
  EXPECT_EQ(user.remainSurpriseRewardCount(), -2 + 11);
  EXPECT_FALSE(user.IsAppearSurpriseReward());
}

// The skin screen opened while the cars drive: the level stands still until it closes, and
// then goes on from there.
TEST_F(PlayScreen, SkinScreenOpenedMidRunFreezesTheCarsWhereTheyAre) {
  app->scenes().Register("SkinScene", [](Engine::SceneFile& f) {
    Engine::Object* o = Engine::Object::CreateIn(f, "SkinScene");
    auto& s = o->AddComponent<SkinScene>();
    s.manager = FakeSkinManager::last = &o->AddComponent<FakeSkinManager>();
  });
  FakeSkinManager::shown = 0;
  ASSERT_TRUE(UntilPlaying());
  Level* level = manager->level();
  auto strokes = Autoplayer::PlanStrokes(*level);
  ASSERT_FALSE(strokes.empty());
  auto& ev = app->events();
  for (auto& st : strokes) ev.InjectPointerDownAtWorld(st.pointerId, st.points.front());
  app->Frame();
  size_t longest = 0;
  for (auto& st : strokes) longest = std::max(longest, st.points.size());
  for (size_t i = 1; i < longest; ++i) {
    for (auto& st : strokes) ev.InjectPointerMoveAtWorld(st.pointerId, st.points[std::min(i, st.points.size() - 1)]);
    app->Frame();
  }
  for (auto& st : strokes) ev.InjectPointerUpAtWorld(st.pointerId, st.points.back());
  auto moving = [&] {
    for (Car* c : level->cars())
      if (c->vehicle() && c->vehicle()->IsMoving()) return true;
    return false;
  };
  ASSERT_TRUE(RunUntil(moving, 120));
  app->RunFrames(3);
  ASSERT_TRUE(moving());

  auto poses = [&] {
    std::vector<Engine::Vec3> out;
    for (Car* c : level->cars()) out.push_back(c->transform().position());
    return out;
  };
  scene->OnClickSkin();
  const auto before = poses();
  ASSERT_TRUE(RunUntil([&] { return FakeSkinManager::shown == 1; }, 10));
  app->RunFrames(90);
  EXPECT_EQ(poses(), before) << "the cars moved behind the skin screen";
  FakeSkinManager::last->picked = -1;
  FakeSkinManager::close();
  EXPECT_EQ(poses(), before);
  EXPECT_TRUE(app->physics().simulationEnabled());
  // And the run goes on where it stopped.
  ASSERT_TRUE(RunUntil([&] { return manager->clearedCount() == 1; }, 900));
}

TEST_F(PlayScreen, LevelPickedInTheSkinScreenReplacesTheLevelAndItsEndReturnsToTheSelection) {
  FakeSkinManager::shown = 0;
  FakeSkinManager::selection = -1;
  app->scenes().Register("SkinScene", [](Engine::SceneFile& f) {
    Engine::Object* o = Engine::Object::CreateIn(f, "SkinScene");
    auto& s = o->AddComponent<SkinScene>();
    s.manager = FakeSkinManager::last = &o->AddComponent<FakeSkinManager>();
  });
  ASSERT_TRUE(UntilPlaying());
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1 && manager->state() == State::Game; }));

  scene->OnClickSkin();
  EXPECT_TRUE(scene->paused());
  ASSERT_TRUE(RunUntil([&] { return FakeSkinManager::shown == 1; }, 10));
  EXPECT_TRUE(FakeSkinManager::hadBundle);
  EXPECT_EQ(FakeSkinManager::selection, -1);
  EXPECT_TRUE(Core::instance->cameraMoved());
  EXPECT_FALSE(manager->_frontCanvas->gameObject().activeSelf());
  const float levelTime = manager->level()->time;
  app->RunFrames(10);
  EXPECT_EQ(manager->level()->time, levelTime);  // not driven while the screen is open

  FakeSkinManager::last->picked = 0;
  FakeSkinManager::close();
  EXPECT_FALSE(scene->paused());
  EXPECT_FALSE(Core::instance->cameraMoved());
  EXPECT_TRUE(manager->_frontCanvas->gameObject().activeSelf());
  EXPECT_EQ(manager->levelIndexInBundle(), 0);
  EXPECT_TRUE(manager->fromLevelSelection());
  EXPECT_NE(manager->state(), State::Game);  // slides in first
  ASSERT_TRUE(UntilPlaying());

  // The replayed level ends: the skin screen opens again at that level, then the player's
  // current level comes back.
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return FakeSkinManager::shown == 2; }, 1200));
  EXPECT_EQ(FakeSkinManager::selection, 0);
  EXPECT_EQ(manager->levelIndexInBundle(), 1);
  EXPECT_FALSE(manager->fromLevelSelection());
  EXPECT_EQ(Common::user().levelCompleteCount(), 1);
  FakeSkinManager::last->picked = -1;
  FakeSkinManager::close();
  EXPECT_EQ(manager->levelIndexInBundle(), 1);
}

// --- the login bonus over launches ---------------------------------------------------------

// Launches of the game on one data folder, each on the day the test says: the title decides
// from the record what is due, the test taps or quits.
struct Launches : ::testing::Test {
  TestSupport::BootedCore game{"bl-login"};
  FakeAds ads;
  GameSceneManager* manager = nullptr;
  std::vector<std::string> events;
  static inline Data::DateTime now;

  void SetUp() override {
    Data::DateTime::SetClock([] { return now; });
    GameEvents::SetSink([this](const std::string& line) { events.push_back(line); });
  }
  void TearDown() override {
    GameEvents::SetSink({});
    SetAdPolicy(nullptr);
    game.Shutdown();
    Data::DateTime::SetClock({});
  }
  // Boots on `day` and runs until the title is up; `headlessTap` as the executable has it.
  Title* Launch(Data::DateTime day, bool headlessTap = false) {
    game.Shutdown();
    now = day;
    if (!game.Boot(4)) return nullptr;
    SetAdPolicy(&ads);
    manager = GameScene::Build()._manager;
    manager->titleOptions = {.alwaysShow = true, .headlessTap = headlessTap};
    for (int i = 0; i < 10 && !manager->title(); ++i) game.app->Frame();
    return manager->title();
  }
  static bool Due(const Title* title) {
    for (const LoginBonusItem* item : title->_loginBonusItems)
      if (item->IsActive()) return true;
    return false;
  }
};

TEST_F(Launches, ABonusIsTakenOnceADayAndKeptWhenTheGameClosesOnTheTitle) {
  const auto day1 = Data::DateTime::FromLocal(2024, 12, 30, 9);
  // A new player's first day: the record was made today, so no bonus yet.
  Title* title = Launch(day1);
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(Due(title));

  // The next day the first tile is due; the game is closed on the title without a tap.
  const auto day2 = Data::DateTime::FromLocal(2024, 12, 31, 8);
  title = Launch(day2);
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(Due(title));
  EXPECT_TRUE(title->_loginBonusItems[0]->IsActive());

  // Later that day it is still due. Taken, it is counted and saved with the claim's time.
  title = Launch(day2.AddSeconds(3600));
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->_loginBonusItems[0]->IsActive());
  title->Tap();
  const int coins = Title::CalcCoins(1);
  EXPECT_EQ(Common::user().coins(), coins);
  EXPECT_EQ(Common::user().loginBonusGetCount(), 1);
  EXPECT_FALSE(Common::user().IsLoginBonusDue(day2.AddSeconds(3600)));

  // Relaunched the same day: nothing more, and nothing lost.
  title = Launch(day2.AddSeconds(7200));
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(Due(title));
  EXPECT_EQ(Common::user().coins(), coins);
  EXPECT_EQ(Common::user().loginBonusGetCount(), 1);

  // New Year's Day: the second tile.
  title = Launch(Data::DateTime::FromLocal(2025, 1, 1, 0, 5));
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->_loginBonusItems[1]->IsActive());
}

TEST_F(Launches, AHeadlessRunTakesTheDueBonusAsATapWouldAndTheTitleCloses) {
  Title* title = Launch(Data::DateTime::FromLocal(2024, 5, 1, 12));
  ASSERT_NE(title, nullptr);
  title = Launch(Data::DateTime::FromLocal(2024, 5, 2, 12), /*headlessTap=*/true);
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(Due(title));
  for (int i = 0; i < 600 && manager->title(); ++i) game.app->Frame();
  EXPECT_EQ(manager->title(), nullptr);
  EXPECT_EQ(Common::user().loginBonusGetCount(), 1);
  EXPECT_EQ(Common::user().coins(), Title::CalcCoins(1));
  int claims = 0;
  for (const auto& line : events) claims += line.find("\"event\":\"login_bonus\"") != std::string::npos;
  EXPECT_EQ(claims, 1);
}

}  // namespace
