// The point and surprise reward screens: what they offer, what taking and leaving them does to
// the player record, their free and paid controls, and how they look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "data/reward.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/ui.h"
#include "level/goal.h"
#include "level/level.h"
#include "core/coin_counter.h"
#include "rewards/movie_button.h"
#include "rewards/point_reward_scene_manager.h"
#include "rewards/reward_controller.h"
#include "rewards/surprise_reward_scene_manager.h"
#include "services/ad_policy.h"
#include "common/const.h"
#include "rewards/reward_scenes.h"
#include "rewards/screen_kit.h"
#include "presentation/localization_key.h"
#include "skins_fixture.h"

using namespace Bayline;

namespace {

// Drives the two reward screens headlessly and then checks the player record, the callbacks and
// the number of ads. Some tests end a real level with GameOver and let the level end open the
// screen; the others fetch the controller with Load and call Show themselves. Either way RunUntil
// waits for a control to be ready, Tap presses it, and the outcome is read through Common::user().
// The ad policy and the free count source are global state, so a test that replaces one needs it
// put back before the next test runs.
struct RewardScreens : SkinsTest::Screens {
  void TearDown() override {
    // The source is static, so a lambda set by one test would otherwise still decide what is free
    // in the next.
    SurpriseRewardSceneManager::freeSurpriseRewardCountSource = nullptr;
    Screens::TearDown();
  }
  /// The screen of scene S, as its controller M.
  template <class S, class M>
  M* Load() {
    // Written by the load callback through a reference, so the wait below must finish before this
    // local is returned. It stays null if the scene fails to load or its manager is not an M,
    // which is why callers assert on the result.
    M* found = nullptr;
    if (!scene->sceneManager()) app->Frame();  // the play scene makes its stack when it starts
    scene->sceneManager()->FindOrLoadAsync<S>([&found](S* s) { found = s ? dynamic_cast<M*>(s->manager) : nullptr; });
    // EXPECT rather than ASSERT, because a gtest ASSERT returns void and this function returns a
    // pointer.
    EXPECT_TRUE(RunUntil([&] { return found != nullptr; }, 10));
    return found;
  }
  bool PlayUntilPlaying() {
    return RunUntil([&] { return manager->state() == ILevelOwner::State::Game; });
  }
  // The picture is optional: without a renderer, or with an empty capture, nothing is written and
  // the test goes on.
  void Shot(const char* file) {
    if (!Engine::Renderer::Acquire()) return;
    Engine::Image img = Engine::CaptureScreen();
    if (!img.empty()) img.SavePNG(file);
  }
};

TEST_F(RewardScreens, AFullGaugeOffersAnotherParkingLookAndIsEmptied) {
  ASSERT_TRUE(PlayUntilPlaying());
  Data::User& user = Common::user();
  // One point short of a full gauge, so the level end below has to supply the last one.
  user.AddPoint(Data::User::kRequirePointReward - 1);
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  PointRewardSceneManager* point = nullptr;
  // The scene is looked up again on each pass because the level end loads it in its own time. The
  // checks short-circuit, so a missing scene or manager is not dereferenced, and point keeps the
  // controller for the steps after the wait.
  ASSERT_TRUE(RunUntil([&] {
    auto* s = scene->sceneManager()->Find<PointRewardScene>();
    point = s ? dynamic_cast<PointRewardSceneManager*>(s->manager) : nullptr;
    return point && point->visible() && point->_claimButton->gameObject().activeSelf();
  }, 1500));
  // Checked before the claim is tapped: the gauge is emptied by the offer itself, whatever the
  // player answers.
  EXPECT_EQ(user.point(), 0);
  const int offered = point->newParkingSkinIndex();
  EXPECT_NE(offered, user.parkingSkinIndex());
  app->RunFrames(40);
  Shot(std::getenv("BAYLINE_POINT_PNG") ? std::getenv("BAYLINE_POINT_PNG") : "/tmp/point_reward.png");
  Tap(point->_claimButton->gameObject());
  EXPECT_EQ(adsShown, 1);
  // Taken once the presentation has ended.
  EXPECT_TRUE(RunUntil([&] { return user.parkingSkinIndex() == offered; }, 60));
  // The celebration, then the level end goes on.
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }, 400));
  EXPECT_FALSE(point->visible());
  EXPECT_FALSE(Core::instance->cameraMoved());
}

// The look bought with the ad is the player's for good: the record keeps it, the spots of the
// level just cleared put it on as the screen closes, and the next level's spots wear it too.
TEST_F(RewardScreens, AClaimedParkingLookIsKeptAndWornByTheSpotsOfThisLevelAndTheNext) {
  ASSERT_TRUE(PlayUntilPlaying());
  Data::User& user = Common::user();
  user.AddPoint(Data::User::kRequirePointReward - 1);
  // Held from before the level end, because manager->level() returns the next level later on.
  Engine::Ref<Level> cleared(manager->level());
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  PointRewardSceneManager* point = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    auto* s = scene->sceneManager()->Find<PointRewardScene>();
    point = s ? dynamic_cast<PointRewardSceneManager*>(s->manager) : nullptr;
    return point && point->visible() && point->_claimButton->gameObject().activeSelf();
  }, 1500));
  const int offered = point->newParkingSkinIndex();
  const auto& sprites = Const::reward().GetParkingSkin(offered).sprites();
  // An ASSERT, since the lambda below indexes this list with colours 0 to 3.
  ASSERT_EQ(sprites.size(), 4u);
  // Compares the mark of each fixed-colour spot with the offered look's sprite for that colour,
  // skipping colours outside 0 to 3 and auto-coloured spots. It returns how many were compared, so
  // that callers can demand more than zero; a level with no such spots would otherwise pass
  // without testing anything.
  auto wears = [&](Level& level) {
    int painted = 0;
    for (Goal* g : level.goals()) {
      const int c = int(g->color());
      if (c < 0 || c >= 4 || g->_autoColored) continue;
      EXPECT_EQ(g->_mark->sprite, sprites[size_t(c)]) << "a " << c << " spot";
      ++painted;
    }
    return painted;
  };
  Tap(point->_claimButton->gameObject());
  ASSERT_TRUE(RunUntil([&] { return !point->visible(); }, 200));
  app->RunFrames(2);  // the level end hears that the screen has closed
  EXPECT_EQ(user.parkingSkinIndex(), offered);
  ASSERT_TRUE(cleared.get()) << "the cleared level is still on screen";
  {
    SCOPED_TRACE("the level cleared");
    EXPECT_GT(wears(*cleared), 0);
  }
  // The count is tested first, so the wait for play starts only after the level end is over and
  // cannot be met by the cleared level.
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1 && PlayUntilPlaying(); }, 1500));
  ASSERT_NE(manager->level(), cleared.get());
  {
    SCOPED_TRACE("the next level");
    EXPECT_GT(wears(*manager->level()), 0);
  }
  // Read back from the saved file.
  Core::instance->fileWriter->Flush();
  // Must follow the flush: the record in memory is dropped here, and the next Common::user() has
  // only the file to go by.
  Common::ResetForTests();
  EXPECT_EQ(Common::user().parkingSkinIndex(), offered);
}

TEST_F(RewardScreens, DecliningKeepsTheLookAndASecondShowIsIgnored) {
  auto* point = Load<PointRewardScene, PointRewardSceneManager>();
  ASSERT_NE(point, nullptr);
  Data::User& user = Common::user();
  int first = 0, second = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // Wears looks 0 to 7 in turn, so the offer is compared with a different current look in each
    // round.
    user.SetParkSkinId(round % 8);
    point->Show([&] { ++first; });
    // Comes before any frame has run, while the first Show is still under way. Its callback must
    // stay unused: after eight rounds first is 8 and second is 0.
    point->Show([&] { ++second; });
    EXPECT_NE(point->newParkingSkinIndex(), user.parkingSkinIndex());
    ASSERT_TRUE(RunUntil([&] { return point->_declineButton->gameObject().activeSelf(); }, 200));
    Tap(point->_declineButton->gameObject());
    // The next round's Show would be ignored like the second one above if the screen were still
    // running.
    ASSERT_TRUE(RunUntil([&] { return !point->running(); }, 60));
    EXPECT_EQ(user.parkingSkinIndex(), round % 8);
  }
  EXPECT_EQ(first, 8);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(adsShown, 0);
}

// A second Show while the screen waits for an answer leaves its claim and decline controls
// where they are, so the player can still leave.
TEST_F(RewardScreens, ASecondShowWhileWaitingKeepsTheWayOut) {
  auto* point = Load<PointRewardScene, PointRewardSceneManager>();
  ASSERT_NE(point, nullptr);
  int first = 0, second = 0;
  point->Show([&] { ++first; });
  ASSERT_TRUE(RunUntil([&] { return point->_declineButton->gameObject().activeSelf(); }, 200));
  app->RunFrames(40);  // the decline has faded in: the screen waits
  point->Show([&] { ++second; });
  app->Frame();
  EXPECT_TRUE(point->_claimButton->gameObject().activeSelf());
  // Scale and alpha are checked besides the active flag, because a button can be active and still
  // be shrunk or faded out.
  EXPECT_NEAR(point->_claimButton->transform().localScale().x, 1, 1e-3f);
  ASSERT_TRUE(point->_declineButton->gameObject().activeSelf());
  EXPECT_GT(point->_declineButton->color.a, 0.99f);
  Tap(point->_declineButton->gameObject());
  ASSERT_TRUE(RunUntil([&] { return !point->running(); }, 60));
  EXPECT_FALSE(point->visible());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST_F(RewardScreens, AFreeSurpriseIsASkinNotYetReceivedTakenWithoutAnAd) {
  auto* surprise = Load<SurpriseRewardScene, SurpriseRewardSceneManager>();
  ASSERT_NE(surprise, nullptr);
  surprise->_headlessContinueSeconds = 1e9f;  // this test taps itself
  Data::User& user = Common::user();
  // Index 0 is already received, so the offer has to be one of the others.
  user.CompleteSurpriseCarSkin(0);
  int calls = 0;
  bool watched = false;
  surprise->Show([&](bool w) { ++calls, watched = w; });
  ASSERT_TRUE(surprise->IsFree());  // the default free count is the largest 32-bit value
  EXPECT_TRUE(surprise->isRewardSkin());
  EXPECT_NE(surprise->surpriseSkinIndex(), 0);
  // The log line says that of 6 surprise skins 5 are still locked: 6 in the list less the one
  // received above.
  EXPECT_TRUE(Logged("6個のサプライズリワードスキンのうち、5個が未開放"));
  EXPECT_FALSE(surprise->_getButton->gameObject().activeSelf());
  // While the box shakes and bursts, there is nothing to take and the prize has no name yet.
  app->RunFrames(40);
  EXPECT_FALSE(surprise->prizeShown());
  EXPECT_FALSE(surprise->_continueRoot->activeSelf());
  EXPECT_FALSE(surprise->_prizeNameRoot->activeSelf());
  // The handler is called directly because its control is still hidden.
  surprise->OnClickContinue();
  EXPECT_EQ(calls, 0) << "the free prize is not taken before the box has opened";
  EXPECT_FALSE(user.IsCompletedSurpriseCarSkin(surprise->surpriseSkinIndex()));
  ASSERT_TRUE(RunUntil([&] { return surprise->prizeShown(); }, 200));
  EXPECT_TRUE(surprise->_reward3dPopup->opened());
  EXPECT_TRUE(surprise->_continueRoot->activeSelf());
  EXPECT_TRUE(surprise->_prizeNameRoot->activeSelf());
  // surpriseSkinIndex() is a position in this list, not a skin id. The record is checked with
  // both: the position for surprises received, the id for cars owned.
  const int32_t prizeId = Const::reward().surpriseCarSkinIds()[size_t(surprise->surpriseSkinIndex())];
  EXPECT_EQ(surprise->_prizeName->text(), Rewards::Kit::Text(Localization::LocalizationKey::SkinName(prizeId)));
  app->RunFrames(30);
  Shot(std::getenv("BAYLINE_SURPRISE_PNG") ? std::getenv("BAYLINE_SURPRISE_PNG") : "/tmp/surprise_reward.png");
  Tap(*surprise->_continueRoot);
  EXPECT_EQ(calls, 1);
  // True means that the prize was taken, not that an ad ran: adsShown is still 0.
  EXPECT_TRUE(watched);
  EXPECT_EQ(adsShown, 0);
  const int index = surprise->surpriseSkinIndex();
  const int32_t id = Const::reward().surpriseCarSkinIds()[size_t(index)];
  EXPECT_TRUE(user.IsCompletedSurpriseCarSkin(index));
  EXPECT_TRUE(user.HasCarSkin(id));
  EXPECT_TRUE(user.hasNewCar());
  // Given twice, it is still counted once.
  user.CompleteSurpriseCarSkin(index);
  // Two entries: index 0 from the setup and the prize.
  EXPECT_EQ(user.completedSurpriseCarSkinIndexes().size(), 2u);
  EXPECT_FALSE(surprise->visible());
}

TEST_F(RewardScreens, OnceTheFreeCountIsUsedUpTheSurpriseCostsAnAdOrIsLost) {
  // With two free surprises allowed and two received below, the next one is no longer free.
  SurpriseRewardSceneManager::freeSurpriseRewardCountSource = [] { return 2; };
  auto* surprise = Load<SurpriseRewardScene, SurpriseRewardSceneManager>();
  ASSERT_NE(surprise, nullptr);
  Data::User& user = Common::user();
  user.CompleteSurpriseCarSkin(0);
  user.CompleteSurpriseCarSkin(1);
  // A copy, so the later comparison is with the old list and not with the live record.
  const auto skinsBefore = user.completedCarSkinIds();
  int calls = 0;
  // Starts as true so that the false expected later must come from the callback.
  bool watched = true;
  surprise->Show([&](bool w) { ++calls, watched = w; });
  EXPECT_FALSE(surprise->IsFree());
  EXPECT_FALSE(surprise->_continueRoot->activeSelf());
  EXPECT_TRUE(surprise->_getButton->gameObject().activeSelf());
  ASSERT_TRUE(RunUntil([&] { return surprise->_loseItButton->gameObject().activeSelf(); }, 120));
  Tap(surprise->_loseItButton->gameObject());
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(watched);
  EXPECT_EQ(user.completedCarSkinIds(), skinsBefore);
  EXPECT_EQ(user.completedSurpriseCarSkinIndexes().size(), 2u);

  // Watching the ad takes it.
  surprise->Show([&](bool w) { ++calls, watched = w; });
  // The button grows into place, so the tap waits until it is nearly full size.
  ASSERT_TRUE(RunUntil([&] { return surprise->_getButton->transform().localScale().x > 0.99f; }, 120));
  Tap(surprise->_getButton->gameObject());
  EXPECT_EQ(adsShown, 1);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(watched);
  EXPECT_EQ(user.completedSurpriseCarSkinIndexes().size(), 3u);
}

TEST_F(RewardScreens, WithEverySurpriseSkinReceivedThePrizeIsCoinsThatFlyToTheCounter) {
  auto* surprise = Load<SurpriseRewardScene, SurpriseRewardSceneManager>();
  ASSERT_NE(surprise, nullptr);
  surprise->_headlessContinueSeconds = 1e9f;
  Data::User& user = Common::user();
  const int total = int(Const::reward().surpriseCarSkinIds().size());
  for (int i = 0; i < total; ++i) user.CompleteSurpriseCarSkin(i);
  // A balance other than zero shows that the prize is added to the coins and does not replace
  // them.
  user.AddCoins(40);
  int calls = 0;
  surprise->Show([&](bool) { ++calls; });
  EXPECT_FALSE(surprise->isRewardSkin());
  EXPECT_TRUE(Logged(std::to_string(total) + "個のサプライズリワードスキンのうち、0個が未開放"));
  const auto& coins = Const::reward().surpriseCoins();
  EXPECT_NE(std::find(coins.begin(), coins.end(), surprise->rewardCoin()), coins.end());
  ASSERT_TRUE(RunUntil([&] { return surprise->prizeShown(); }, 200));
  EXPECT_EQ(surprise->_prizeName->text(), std::to_string(surprise->rewardCoin()) + " coins");
  // Read after AddCoins(40), so only the prize can change it.
  const int missionBefore = user.GetDailyMission().earnCoinCount;
  Tap(*surprise->_continueRoot);
  // The record is credited at the tap; the callback waits for the flight, after which the counter
  // must show the same total.
  EXPECT_EQ(user.coins(), 40 + surprise->rewardCoin());
  EXPECT_EQ(user.GetDailyMission().earnCoinCount, missionBefore);  // not counted for the mission
  EXPECT_TRUE(Logged("コイン:" + std::to_string(surprise->rewardCoin()) + "枚を獲得"));
  EXPECT_EQ(calls, 0);  // the coins fly first
  ASSERT_TRUE(RunUntil([&] { return calls == 1; }, 400));
  EXPECT_EQ(Core::instance->coinCounter()->amount(), user.coins());
}

// The play screen's ad seam, answering that a rewarded ad is ready.
class ReadyAds final : public IAdPolicy {
 public:
  void SkipNextInterstitial() override {}
  bool CanShowRewarded() override { return true; }
  // The lone co_return makes this a coroutine that ends without showing anything, so a caller
  // waiting on it is not held up.
  Engine::Routine CoShowInterstitial(float) override { co_return; }
  Engine::Routine CoShowRewardedSkipLevel() override { co_return; }
  bool lastSucceeded() const override { return false; }
};

TEST_F(RewardScreens, TheSurpriseComesAfterTheIntervalAndHeadlessRunsTakeTheFreeOne) {
  ReadyAds ads;
  SetAdPolicy(&ads);
  // Declared after ads and so destroyed before it: the global pointer is cleared while ads still
  // exists, even when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { SetAdPolicy(nullptr); }
  } restore;
  ASSERT_TRUE(PlayUntilPlaying());
  Data::User& user = Common::user();
  // Brings the remaining count to 1 whatever it was, for example 5 + (1 - 5) = 1, so this one
  // level end makes the surprise due.
  user.AddSurpriseRewardCount(1 - user.remainSurpriseRewardCount());
  manager->GameOver(false, 0, 0, manager->level()->Evaluate());
  ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == 1; }, 1500));
  // Not 0, because the count has been set up again for the next surprise.
  EXPECT_EQ(user.remainSurpriseRewardCount(), 11);
  // Nothing was tapped: the headless run continued by itself and received the free skin.
  EXPECT_EQ(user.completedSurpriseCarSkinIndexes().size(), 1u);
  EXPECT_TRUE(user.hasNewCar());
}

}  // namespace
