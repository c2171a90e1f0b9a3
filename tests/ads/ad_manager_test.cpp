/*
 * Checks when the ad policy lets an interstitial play and how rewarded ads and the store review
 * change that. PolicyFixture puts an AdManager over the full ad set-up or over a hub without ads.
 * Tests set the cleared-level count, which selects the threshold, send level times through a hub
 * routine and then read the policy's timer, placement and flags. Simulated frames move time
 * forward, so a test must close any ad it lets play.
 */
#include "ads_fixture.h"
#include "engine/ui/ui.h"
#include "services/ad_manager.h"
#include "services/rewarded_watcher.h"

using namespace AdsTest;
using Bayline::Advertisements::AdManager;
using Bayline::Advertisements::AdPlacement;
using ServiceTest::LogRecorder;

namespace {

/// The ad policy over the real ad service; the player's cleared-level count is `cleared`.
struct PolicyFixture : AdsFixture {
  int cleared = 0;
  std::unique_ptr<AdManager> policy;

  void StartPolicy(bool withAds = true) {
    if (withAds) {
      Start();
    } else {
      // Builds the hub by hand with a null argument to ManualStart, so the policy runs with no ad
      // service behind it.
      hub = &Engine::Object::Create("Core")->AddComponent<SystemService>();
      provider = std::make_shared<ServiceTest::RecordingProvider>();
      hub->analyticsProvider = provider;
      hub->remoteConfigCachePath = dir.path + "/cache.json";
      hub->clock = [this] { return now; };
      hub->ManualStart(nullptr);
    }
    // The count is read through the lambda at each request, so a test can change cleared between
    // two levels.
    policy = std::make_unique<AdManager>(hub, nullptr, [this] { return cleared; });
  }
  /// Runs the interstitial request of a level of `gameTime` seconds to its end.
  void Interstitial(float gameTime) {
    // Waits for the routine to end by itself. Where an ad will play, tests start the routine
    // directly, since nothing here presses close.
    auto h = hub->StartRoutine(policy->CoShowInterstitial(gameTime));
    ASSERT_TRUE(RunUntil([&] { return !h.IsRunning(); }, 10));
  }
  void WaitForAds() {
    ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }));
  }
};

}  // namespace

TEST(AdPolicyDefaults, BaseFrequencyFactorAndNothingPlaying) {
  // A null hub is enough for the defaults and the threshold formula, and CanShowRewarded must
  // answer false with it.
  AdManager policy(nullptr, nullptr, [] { return 0; });
  EXPECT_EQ(policy.interstitialFrequency(), 16);
  EXPECT_EQ(policy.interstitialFrequencyFactor(), 0.5f);
  EXPECT_EQ(policy.playingPlacement(), AdPlacement::None);
  EXPECT_FALSE(policy.lastSucceeded());
  EXPECT_FALSE(policy.CanShowRewarded());
  EXPECT_EQ(int(AdPlacement::GetMoreCoin), 0);
  EXPECT_EQ(int(AdPlacement::SkipLevel), 4);
  EXPECT_EQ(int(AdPlacement::None), 7);
}

TEST(AdPolicyDefaults, ThresholdFallsTowardTheBaseAsThePlayerProgresses) {
  AdManager policy(nullptr, nullptr, [] { return 0; });
  // The expected values follow 16 * (1 + 0.5 / level), with levels below 1 taken as 1. Level 1
  // gives 24, level 2 gives 20, level 4 gives 18, and high levels come close to 16.
  const std::pair<int, float> cases[] = {{-3, 24}, {0, 24}, {1, 24}, {2, 20}, {4, 18}, {9, 16 * 9.5f / 9}, {1000, 16.008f}};
  for (auto& c : cases) EXPECT_NEAR(policy.InterstitialThreshold(c.first), c.second, 1e-4) << c.first;
}

TEST_F(PolicyFixture, GameTimeGathersUntilTheThresholdAndTheAttemptResetsIt) {
  StartPolicy(false);  // no ads at all: every attempt finds nothing loaded
  cleared = 9;
  LogRecorder log;
  Interstitial(16);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 16) << "16 < 16.89: no attempt";
  EXPECT_TRUE(log.Contains("Ad Frequency Multiplier l=9 f=1.0555556"));
  EXPECT_TRUE(log.Contains("GameTimeThreshold Interstitial: gameTime=16.00 t=16 / 16.88889"));
  Interstitial(1);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 0) << "17 reaches it: attempted, reset";
  EXPECT_FALSE(policy->lastSucceeded()) << "nothing was loaded";
  // 17 reaches 16.89 again from 0, which shows that an attempt that found no ad still used up the
  // gathered time.
  Interstitial(17);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 0);

  // A level over in a blink counts one second.
  Interstitial(0.3f);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 1);
  Interstitial(-5);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 2);

  // A new player needs more: 24 seconds at no or one cleared level.
  cleared = 0;
  // The 2 seconds left from above make 23, below the new threshold of 24. One more second makes
  // exactly 24, and equality is enough for an attempt.
  Interstitial(21);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 23);
  Interstitial(1);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 0);
}

TEST_F(PolicyFixture, SkippedRequestAddsNoTimeAndClearsTheFlag) {
  StartPolicy(false);
  cleared = 9;
  Interstitial(10);
  policy->SkipNextInterstitial();
  // 100 seconds would pass any threshold. The timer staying at 10 shows that the skipped level's
  // time is dropped, not saved up.
  Interstitial(100);
  EXPECT_FALSE(policy->skipNextInterstitial());
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 10);
  EXPECT_EQ(policy->playingPlacement(), AdPlacement::None);
}

TEST_F(PolicyFixture, DueInterstitialPlaysWithItsPlacementAndSucceeds) {
  StartPolicy();
  MakeAnalyticsReady();
  WaitForAds();
  cleared = 4;
  // 18 is exactly the threshold for 4 cleared levels. The placement can be checked without running
  // a frame, because the routine runs up to its first wait inside StartRoutine.
  auto h = hub->StartRoutine(policy->CoShowInterstitial(18));
  EXPECT_EQ(policy->playingPlacement(), AdPlacement::Interstitial);
  EXPECT_TRUE(hub->AdPlaying());
  // The ad ignores a close before its delay is over, hence the extra 0.1 s.
  Run(settings.interstitialCloseDelay + 0.1f);
  network().PressClose();
  ASSERT_TRUE(RunUntil([&] { return !h.IsRunning(); }, 1));
  EXPECT_TRUE(policy->lastSucceeded());
  EXPECT_EQ(policy->playingPlacement(), AdPlacement::None);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 0);
}

TEST_F(PolicyFixture, EarnedRewardSparesTheNextInterstitialAndRestartsTheCount) {
  settings.rewardedLength = 2;
  StartPolicy();
  MakeAnalyticsReady();
  WaitForAds();
  hub->LoadRewarded();
  ASSERT_TRUE(RunUntil([&] { return policy->CanShowRewarded(); }));
  cleared = 9;
  // Gathers 10 seconds first, so the later 0 proves that the reward reset the timer.
  Interstitial(10);

  bool ended = false, received = false;
  policy->ShowRewarded(hub, AdPlacement::SkipLevel, [&](bool r) {
    ended = true;
    received = r;
  });
  EXPECT_EQ(policy->playingPlacement(), AdPlacement::SkipLevel);
  // Just past the 2 s length, so the reward is earned before the ad is closed.
  Run(2.1f);
  network().PressClose();
  ASSERT_TRUE(RunUntil([&] { return ended; }, 1));
  EXPECT_TRUE(received);
  EXPECT_TRUE(policy->lastSucceeded());
  EXPECT_EQ(policy->playingPlacement(), AdPlacement::None);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 0);
  EXPECT_FALSE(AdService::IsIdle(ads().rewardedLoadTimer)) << "the next rewarded is asked for";

  // The next request only clears the skip; the one after counts from 0.
  Interstitial(100);
  EXPECT_FALSE(policy->skipNextInterstitial());
  EXPECT_FALSE(network().showingAd());
  Interstitial(5);
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 5);
}

TEST_F(PolicyFixture, RewardedClosedEarlyEarnsNothingAndSkipsNothing) {
  settings.rewardedLength = 5;
  StartPolicy();
  MakeAnalyticsReady();
  hub->LoadRewarded();
  ASSERT_TRUE(RunUntil([&] { return policy->CanShowRewarded(); }));
  cleared = 9;
  Interstitial(10);
  std::optional<bool> received;
  policy->ShowRewarded(hub, AdPlacement::GetMoreCoin, [&](bool r) { received = r; });
  // Only 1 of 5 seconds is watched. The timer must keep its 10 seconds, and the next interstitial
  // is not spared.
  Run(1);
  network().PressClose();
  ASSERT_TRUE(RunUntil([&] { return received.has_value(); }, 1));
  EXPECT_FALSE(*received);
  EXPECT_FALSE(policy->lastSucceeded());
  EXPECT_FALSE(policy->skipNextInterstitial());
  EXPECT_FLOAT_EQ(policy->interstitialTimer(), 10);
  EXPECT_FALSE(AdService::IsIdle(ads().rewardedLoadTimer));

  // Nothing loaded: the request ends at once and reports no reward.
  ASSERT_FALSE(policy->CanShowRewarded());
  received.reset();
  policy->ShowRewarded(hub, AdPlacement::PointReward, [&](bool r) { received = r; });
  // No frame has run since the request, so the callback must have been called inside ShowRewarded.
  ASSERT_TRUE(received.has_value());
  EXPECT_FALSE(*received);
}

TEST_F(PolicyFixture, StoreReviewTakesExactlyOneInterstitialWithTheRealAdService) {
  StartPolicy();
  hub->reviewRequestTimeInSeconds = 3;
  MakeAnalyticsReady();
  WaitForAds();
  Run(3);  // total play time passes the review threshold
  cleared = 9;
  // Drops the events of start-up, so that what is recorded from here comes from the two requests.
  provider->events.clear();
  Interstitial(20);
  EXPECT_FALSE(network().showingAd()) << "the review replaced this one";
  EXPECT_EQ(Sent("qn_store_review").size(), 1u);
  EXPECT_TRUE(hub->saveData()->reviewRequested);
  EXPECT_FALSE(policy->lastSucceeded());
  EXPECT_TRUE(ads().InterstitialReady()) << "the loaded ad waits for the next chance";

  // The same 20 seconds are due again, but the review has already been requested, so this time the
  // ad plays. The event count staying at 1 confirms that the review is asked for once.
  auto h = hub->StartRoutine(policy->CoShowInterstitial(20));
  EXPECT_TRUE(network().showingAd());
  Run(settings.interstitialCloseDelay + 0.1f);
  network().PressClose();
  ASSERT_TRUE(RunUntil([&] { return !h.IsRunning(); }, 1));
  EXPECT_TRUE(policy->lastSucceeded());
  EXPECT_EQ(Sent("qn_store_review").size(), 1u);
}

TEST_F(PolicyFixture, RewardedButtonsAreDimmedAndUnclickableWhileNoRewardedAdIsReady) {
  StartPolicy();
  MakeAnalyticsReady();
  RewardedWatcher::canShowRewarded = [this] { return policy->CanShowRewarded(); };
  Engine::Object* button = Engine::Object::Create("WatchButton");
  auto& face = button->AddComponent<Engine::UI::Image>();
  // The child image checks that the watcher reaches graphics below its own object as well as the
  // one beside it.
  auto& label = Engine::Object::Create("Label", &button->transform())->AddComponent<Engine::UI::Image>();
  button->AddComponent<RewardedWatcher>();
  app->Frame(0.05f);
  for (auto* g : {&face, &label}) {
    EXPECT_FALSE(g->raycastTarget);
    // Dimming halves the colour channel and leaves alpha at 1, so the button turns darker, not
    // transparent.
    EXPECT_FLOAT_EQ(g->color.r, 0.5f);
    EXPECT_FLOAT_EQ(g->color.a, 1);
  }
  hub->LoadRewarded();
  ASSERT_TRUE(RunUntil([&] { return policy->CanShowRewarded(); }));
  app->Frame(0.05f);
  for (auto* g : {&face, &label}) {
    EXPECT_TRUE(g->raycastTarget);
    EXPECT_FLOAT_EQ(g->color.r, 1);
  }
  // The callback is static and captures this fixture, so it must not stay behind after the test.
  RewardedWatcher::canShowRewarded = nullptr;
}
