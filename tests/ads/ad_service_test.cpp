/*
 * Runs the ad service in a simulated app and checks loading, showing, revenue, missing keys and
 * consent. Tests adjust the fixture's settings before Start, advance time with Run or RunUntil,
 * and act as the player by closing ads or answering the dialog. Outcomes are read from the
 * service's state, the local network's counters and ad view, and the recorded events and log
 * lines. Calling OpenApp again begins another start, which is how kept answers, seeds and country
 * codes are tested.
 */
#include <regex>

#include "ads_fixture.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "common/game_events.h"
#include "services/firebase_wrapper.h"
#include "services/gdpr_dialog.h"
#include "services/service_prefabs.h"

using namespace AdsTest;
using ServiceTest::LogRecorder;

namespace {

/// The waits ("t=") of every load-failure line of a format, in order.
std::vector<std::string> Waits(const LogRecorder& log, const std::string& prefix) {
  // Returns what follows the prefix on lines that begin with it: "Interstitial Load Failed: 2 t=4"
  // yields "2 t=4", the failure count and the wait in seconds.
  std::vector<std::string> out;
  for (auto& l : log.lines)
    if (l.message.rfind(prefix, 0) == 0) out.push_back(l.message.substr(prefix.size()));
  return out;
}

double Number(const Sdk::AnalyticsParameter& p) {
  if (auto* d = std::get_if<double>(&p.value)) return *d;
  if (auto* i = std::get_if<int64_t>(&p.value)) return double(*i);
  // Marks a parameter that holds no number. The amounts expected here are all positive, so it
  // cannot pass for one of them.
  return -1;
}

std::string Text(const Sdk::AnalyticsParameter& p) {
  auto* s = std::get_if<std::string>(&p.value);
  // A parameter of another type reads as empty text and so matches none of the expected names.
  return s ? *s : std::string();
}

}  // namespace

// ---- start-up and loading ---------------------------------------------------------------------

TEST_F(AdsFixture, StartUpBidsForTheFirstInterstitialLoadsItAndThenStartsAnalytics) {
  // Every bid is answered, so the interstitial must carry the response parameter rather than an
  // error.
  settings.headerBiddingFillRate = 1;
  LogRecorder log;
  Start();
  EXPECT_FALSE(ads().startFinished());
  EXPECT_FALSE(provider->pending) << "analytics waits for the ad service";
  MakeAnalyticsReady();
  EXPECT_TRUE(ads().startFinished());
  EXPECT_TRUE(log.Contains("Dummy of FBAdSettingsBridgeSetAdvertiserTrackingEnabled() called."));
  EXPECT_TRUE(log.Contains("CountryCode: JP isInChina=False"));
  EXPECT_TRUE(parts.headerBidding->IsInitialized());
  EXPECT_EQ(parts.headerBidding->mediation(), "APPLOVIN");
  EXPECT_FALSE(parts.headerBidding->logging());
  EXPECT_FALSE(parts.headerBidding->testing());
  EXPECT_TRUE(AdService::IsIdle(ads().rewardedLoadTimer)) << "rewarded waits for LoadRewarded";

  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5));
  EXPECT_TRUE(network().LocalExtraParameter(InterstitialUnit(), "amazon_ad_response").has_value());
  // A single request shows that the load waited for the bid, instead of going out once without it
  // and again with it.
  EXPECT_EQ(network().loadRequestCount(InterstitialUnit()), 1);
  EXPECT_EQ(parts.headerBidding->requestCount(), 2);  // the interstitial and the banner
  EXPECT_TRUE(log.Contains("LoadInterstitial"));
  EXPECT_EQ(ads().interstitialLoadFailCount, 0);

  // Only the first load of a format is bid for.
  ads().LoadRewarded();
  ASSERT_TRUE(RunUntil([&] { return ads().RewardedReady(); }, 5));
  // The first rewarded load adds one bid to the two before. Both first-load flags are down from
  // here on.
  EXPECT_EQ(parts.headerBidding->requestCount(), 3);
  EXPECT_FALSE(ads().isFirstLoadInter);
  EXPECT_FALSE(ads().isFirstLoadRewarded);
}

TEST_F(AdsFixture, FailedLoadsBackOffUpTo64SecondsAndAReadyPollResetsTheCount) {
  settings.failureRate = 1;
  LogRecorder log;
  Start();
  // The waits before the seventh failure add up to 2 + 4 + 8 + 16 + 32 + 64 = 126 s, plus the load
  // times, so the limit of 400 s leaves ample room.
  ASSERT_TRUE(RunUntil([&] { return ads().interstitialLoadFailCount >= 7; }, 400, 0.25f));
  EXPECT_EQ(Waits(log, "Interstitial Load Failed: "),
            (std::vector<std::string>{"1 t=2", "2 t=4", "3 t=8", "4 t=16", "5 t=32", "6 t=64", "7 t=64"}));
  // The next attempt succeeds: the count is back at 0 once the poll has seen the ad.
  network().settings.failureRate = 0;
  // The wait after the seventh failure is 64 s, so 70 s covers it and the load that follows.
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 70, 0.25f));
  EXPECT_EQ(ads().interstitialLoadFailCount, 0);
}

TEST_F(AdsFixture, OfflineTheLoadFailsAtOnceEveryTwoSecondsWithoutReachingTheNetwork) {
  Engine::Platform::OverrideReachability(false);
  LogRecorder log;
  Start();
  Run(9, 0.25f);
  auto waits = Waits(log, "Interstitial Load Failed: ");
  ASSERT_GE(waits.size(), 3u);
  // The count stays at 1 while offline, so the wait never doubles and loading resumes soon after
  // the connection returns.
  for (auto& w : waits) EXPECT_EQ(w, "1 t=2");
  EXPECT_EQ(network().loadRequestCount(InterstitialUnit()), 0);
  // Loading must recover without any new call to the service: the 2 s retry finds the network
  // reachable.
  Engine::Platform::OverrideReachability(true);
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 10));
}

TEST_F(AdsFixture, NoFillIsALoadFailureAndAShowRequestWithoutAnAdEndsAtOnce) {
  settings.fillRate = 0;
  LogRecorder log;
  Start();
  ASSERT_TRUE(RunUntil([&] { return ads().interstitialLoadFailCount >= 2; }, 20));
  EXPECT_FALSE(ads().InterstitialReady());
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  // No frame has run since StartRoutine. Without a loaded ad the routine must end within that
  // call, and the same holds for the rewarded request below.
  EXPECT_FALSE(h.IsRunning());
  EXPECT_FALSE(ads().AdPlaying());
  EXPECT_FALSE(ads().LastAdShown());
  EXPECT_FALSE(network().showingAd());
  auto r = hub->StartRoutine(hub->CoShowRewarded());
  EXPECT_FALSE(r.IsRunning());
  EXPECT_FALSE(ads().LastRewardedReceived());
}

TEST_F(AdsFixture, LoadRewardedDuringABackOffSendsTheLoadOnTheNextFrame) {
  settings.failureRate = 1;
  Start();
  MakeAnalyticsReady();
  ads().LoadRewarded();
  // The fifth failure sets a wait of 2^5 = 32 s, long enough to tell a load sent early from one
  // that was simply due.
  ASSERT_TRUE(RunUntil([&] { return ads().rewardedLoadFailCount == 5; }, 200, 0.25f));
  EXPECT_GT(ads().rewardedLoadTimer, 31);  // 32, less this frame's share
  // Taken before the second request, so that exactly one extra load can be counted.
  const int loads = network().loadRequestCount(RewardedUnit());
  ads().LoadRewarded();
  app->Frame(0.05f);
  EXPECT_EQ(network().loadRequestCount(RewardedUnit()), loads + 1);
  EXPECT_TRUE(AdService::IsLoading(ads().rewardedLoadTimer));

  // Loaded or loading: nothing more is asked for.
  ads().LoadRewarded();
  app->Frame(0.05f);
  EXPECT_EQ(network().loadRequestCount(RewardedUnit()), loads + 1);
}

TEST_F(AdsFixture, ARewardedLoadQueuedOrInFlightHoldsBackTheInterstitialQueue) {
  Start();
  MakeAnalyticsReady();
  // The load timers also hold state: above 0 is the wait left in a queue, 0 is a load in flight,
  // and kIdle means nothing is asked for. The test writes them directly to set up each state.
  ads().interstitialLoadTimer = 2;
  ads().rewardedLoadTimer = 3;  // queued
  // In one second the rewarded timer runs from 3 to 2 while the interstitial timer stands still at
  // 2.
  Run(1);
  EXPECT_FLOAT_EQ(ads().interstitialLoadTimer, 2);
  EXPECT_NEAR(ads().rewardedLoadTimer, 2, 1e-3);
  ads().rewardedLoadTimer = 0;  // in flight (the network knows of no request: it stays so)
  Run(1);
  EXPECT_FLOAT_EQ(ads().interstitialLoadTimer, 2);
  // With the rewarded side idle the interstitial queue moves again, from 2 to 1 in a second.
  ads().rewardedLoadTimer = AdService::kIdle;
  Run(1);
  EXPECT_NEAR(ads().interstitialLoadTimer, 1, 1e-3);
}

// ---- showing ----------------------------------------------------------------------------------

TEST_F(AdsFixture, InterstitialPlaysUntilClosedStopsPlayTimeAndIsReloaded) {
  settings.interstitialCloseDelay = 2;
  Start();
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }));
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  ASSERT_TRUE(h.IsRunning());
  EXPECT_TRUE(hub->AdPlaying());
  ASSERT_TRUE(network().showingAd());
  Sdk::HouseAdView* view = network().houseAd();
  EXPECT_FALSE(view->closable());
  // Half a second into a 2 s delay leaves 1.5 s, and the countdown rounds up to 2.
  app->Frame(0.5f);
  EXPECT_EQ(view->countdownText(), "Close in 2");
  network().PressClose();  // too early: ignored
  EXPECT_TRUE(network().showingAd());

  // Read while the ad is already playing, so an equal value after two more seconds means that the
  // clock stood still.
  const double playTime = hub->TotalPlayTime();
  Run(2);
  EXPECT_DOUBLE_EQ(hub->TotalPlayTime(), playTime) << "no play time while an ad plays";
  ASSERT_TRUE(network().houseAd()->closable());
  // Closes through the button's own click event, the way a player does, while PressClose above
  // went through the network object.
  network().houseAd()->closeButton()->onClick.Invoke();
  Run(0.2f);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_FALSE(hub->AdPlaying());
  EXPECT_TRUE(hub->LastAdShown());
  EXPECT_FALSE(network().showingAd());
  // Part of the 0.2 s after the close counts as play time again.
  EXPECT_GT(hub->TotalPlayTime(), playTime);
  // The next interstitial is on its way at once.
  EXPECT_FALSE(ads().InterstitialReady());
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5));

  std::vector<ServiceTest::RecordingProvider::Sent> revenue;
  // The banner sends the same event, so the interstitial's payment is picked out by the format in
  // the first parameter.
  for (auto& e : Sent("qn_revenue"))
    if (Text(e.params[0]) == "interstitial") revenue.push_back(e);
  ASSERT_EQ(revenue.size(), 1u);
  ASSERT_EQ(revenue[0].params.size(), 2u);
  EXPECT_EQ(revenue[0].params[1].name, "revenue");
  EXPECT_NEAR(Number(revenue[0].params[1]), 0.012, 1e-9);
  ASSERT_FALSE(parts.attribution->tracked().empty());
  EXPECT_EQ(parts.attribution->tracked().back().source, "applovin_max_sdk");
  EXPECT_EQ(parts.attribution->tracked().back().currency, "USD");
}

TEST_F(AdsFixture, RewardedAdGivesTheRewardOnlyWhenWatchedToTheEnd) {
  settings.rewardedLength = 3;
  Start();
  MakeAnalyticsReady();
  ads().LoadRewarded();
  ASSERT_TRUE(RunUntil([&] { return ads().RewardedReady(); }));

  // Closed early: no reward, and a new load is queued at once.
  auto h = hub->StartRoutine(hub->CoShowRewarded());
  // 1 of 3 seconds has passed, so the countdown shows 2.
  Run(1);
  ASSERT_TRUE(network().houseAd());
  EXPECT_EQ(network().houseAd()->countdownText(), "Reward in 2");
  network().PressClose();
  Run(0.1f);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(ads().LastAdShown());
  EXPECT_FALSE(ads().LastRewardedReceived());
  // After an early close the service queues the next load itself. After an earned reward, further
  // down, the timer is idle until LoadRewarded is called.
  EXPECT_FALSE(AdService::IsIdle(ads().rewardedLoadTimer));

  // Watched to the end: the reward, and the next load waits for the game to ask.
  ASSERT_TRUE(RunUntil([&] { return ads().RewardedReady(); }));
  h = hub->StartRoutine(hub->CoShowRewarded());
  // Past the 3 s length but not closed. The reward is already recorded while the routine is still
  // waiting for the close.
  Run(3.2f);
  EXPECT_EQ(network().houseAd()->countdownText(), "Reward earned!");
  EXPECT_TRUE(ads().LastRewardedReceived());
  EXPECT_TRUE(h.IsRunning()) << "the player still closes it";
  network().PressClose();
  Run(0.1f);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(ads().LastRewardedReceived());
  EXPECT_TRUE(AdService::IsIdle(ads().rewardedLoadTimer));
}

TEST_F(AdsFixture, WorkingAdsNeverMeetTheEmergencyButtonAndTheirCloseButtonTakesTheFirstTap) {
  settings.rewardedLength = 15;
  settings.interstitialCloseDelay = 3;
  Start();
  MakeAnalyticsReady();
  ads().LoadRewarded();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady() && ads().RewardedReady(); }));
  // The object exists from the start and is only switched on when needed, so the test can watch
  // its active state throughout.
  Engine::Object& button = ads().emergencyNextButton->gameObject();

  // A rewarded video watched to its end, and some time after: no button over it.
  auto h = hub->StartRoutine(hub->CoShowRewarded());
  // Covers the 15 s video and 5 s more. The check runs after each frame, so a button that appeared
  // for only a moment would be caught too.
  for (float t = 0; t < 20; t += 0.25f) {
    app->Frame(0.25f);
    ASSERT_FALSE(button.activeSelf()) << "at " << t << " s";
  }
  ASSERT_TRUE(ads().LastRewardedReceived());
  Tap(network().houseAd()->closeButton()->gameObject());
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(ads().LastRewardedReceived());
  EXPECT_FALSE(network().showingAd());

  // An interstitial left open a while after it may be closed: the first tap on its close
  // button closes it.
  h = hub->StartRoutine(hub->CoShowInterstitial());
  // 4 s beyond the 3 s close delay, which is still well within the grace period before the
  // emergency button.
  Run(7);
  EXPECT_FALSE(button.activeSelf());
  ASSERT_TRUE(network().houseAd()->closable());
  Tap(network().houseAd()->closeButton()->gameObject());
  EXPECT_FALSE(network().showingAd());
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(ads().LastAdShown());
}

TEST_F(AdsFixture, AnAdWhoseCloseIsNeverReportedGetsTheEmergencyButtonOnceLongOverdue) {
  settings.interstitialCloseDelay = 2;
  // Every close goes unreported, which leaves the service believing that the ad is still up.
  settings.closeFailureRate = 1;
  Start();
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }));
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  Engine::Object& button = ads().emergencyNextButton->gameObject();
  Run(2.5f);
  network().PressClose();  // the ad goes, but its close never arrives
  Run(0.5f);
  EXPECT_FALSE(network().showingAd());
  EXPECT_TRUE(ads().AdPlaying());
  Run(8.5f);  // 11.5 s: below the ad's 2 s and the 10 s grace
  EXPECT_FALSE(button.activeSelf());
  // 12.5 s in all, past the 12 s made up of the ad's 2 s and the 10 s grace.
  Run(1);
  ASSERT_TRUE(button.activeSelf());
  // A small control, not a veil over the screen.
  Engine::Vec3 c[4];
  Engine::GetRectTransform(button).GetWorldCorners(c);
  // Corners 0 and 2 lie diagonally opposite, so their differences give width and height. The area
  // must stay below a twentieth of the screen.
  const Engine::Vec2 size{c[2].x - c[0].x, c[2].y - c[0].y};
  EXPECT_LT(size.x * size.y, Engine::Camera::screenSize.x * Engine::Camera::screenSize.y / 20);

  // The service still counts the first ad as playing, so a second request ends at once and must
  // not reset the wait or hide the way out.
  auto second = hub->StartRoutine(hub->CoShowInterstitial());
  EXPECT_FALSE(second.IsRunning());
  EXPECT_TRUE(button.activeSelf()) << "a request while playing leaves the button alone";
  EXPECT_TRUE(ads().AdPlaying());

  Tap(button);
  // The button stands in for the missing close: the waiting routine ends and the ad counts as
  // shown.
  EXPECT_FALSE(h.IsRunning());
  EXPECT_FALSE(ads().AdPlaying());
  EXPECT_TRUE(ads().LastAdShown());
  EXPECT_FALSE(button.activeSelf());
}

TEST_F(AdsFixture, DisplayFailuresAreReportedAndTheAdIsLoadedAgain) {
  // Loading works and only the display fails, so the ad is ready before the show request goes
  // wrong.
  settings.displayFailureRate = 1;
  Start();
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }));
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  Run(0.2f);
  EXPECT_FALSE(h.IsRunning());
  // The routine has to end on a failed display as well, or the game would wait for an ad that
  // never opened. It reports the ad as not shown.
  EXPECT_FALSE(ads().LastAdShown());
  auto errors = Sent("qn_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(Text(errors[0].params[0]), "AddService.InterstitialDisplayFailed");
  EXPECT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5));
}

TEST_F(AdsFixture, HeadlessHouseAdsCloseThemselvesAsSoonAsAPlayerCould) {
  Engine::Platform::headless = true;
  settings.autoClose = Sdk::AdNetworkSettings::AutoClose::Headless;
  settings.interstitialCloseDelay = 2;
  settings.rewardedLength = 4;
  Start();
  MakeAnalyticsReady();
  ads().LoadRewarded();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady() && ads().RewardedReady(); }));
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  // Nobody presses close here. The 2.5 s limit leaves half a second beyond the 2 s close delay.
  EXPECT_TRUE(RunUntil([&] { return !h.IsRunning(); }, 2.5f));
  EXPECT_TRUE(ads().LastAdShown());
  h = hub->StartRoutine(hub->CoShowRewarded());
  // Still running after 3.5 s of a 4 s video, then done within one more second: the ad must not
  // close itself before the reward is earned.
  EXPECT_FALSE(RunUntil([&] { return !h.IsRunning(); }, 3.5f));
  EXPECT_TRUE(RunUntil([&] { return !h.IsRunning(); }, 1));
  EXPECT_TRUE(ads().LastRewardedReceived());
}

TEST_F(AdsFixture, SeededRunsLoadAndFailAlike) {
  settings.failureRate = 0.3f;
  settings.fillRate = 0.6f;
  settings.loadDelayMin = 0.5f;
  settings.loadDelayMax = 3;
  auto run = [&] {
    // Each run opens a new app, so the second one begins from the seed again and does not continue
    // the first run's draws.
    OpenApp();
    LogRecorder log;
    Start();
    ads().LoadRewarded();
    Run(120, 0.25f);
    std::vector<std::string> lines;
    // Only lines that mention loading are compared, which keeps unrelated log output from deciding
    // the result.
    for (auto& l : log.lines)
      if (l.message.find("Load") != std::string::npos) lines.push_back(l.message);
    return lines;
  };
  seed = 1;  // a seed whose draws fail several loads
  auto first = run();
  auto second = run();
  // Guards the comparison below: two nearly empty lists would be equal without proving anything.
  EXPECT_GT(first.size(), 4u);
  EXPECT_EQ(first, second);
  seed = 8;
  // Another seed must give another course, otherwise equal runs could just mean that the seed is
  // ignored.
  EXPECT_NE(run(), first);
}

// ---- banner, revenue, keys --------------------------------------------------------------------

TEST_F(AdsFixture, BannerShowsAtTheBottomPaysAndHidesOnRequest) {
  Start();
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return network().bannerVisible(); }, 3));
  // The bid may be answered or refused under the settings used here, so either parameter will do.
  // One of them must be there, which shows that the banner waited for its bid.
  EXPECT_TRUE(network().LocalExtraParameter(*Quillon::AdKeys::Instantiate()->MaxBannerAdUnitId(), "amazon_ad_response") ||
              network().LocalExtraParameter(*Quillon::AdKeys::Instantiate()->MaxBannerAdUnitId(), "amazon_ad_error"));
  auto* strip = network().bannerView()->root();
  auto& rect = Engine::GetRectTransform(*strip);
  // Both vertical anchors at 0 pin the strip to the bottom edge of the screen.
  EXPECT_EQ(rect.anchorMin().y, 0);
  EXPECT_EQ(rect.anchorMax().y, 0);
  EXPECT_FLOAT_EQ(strip->GetComponent<Engine::UI::Image>()->color.a, 0.8f);
  Run(0.1f);
  auto revenue = Sent("qn_revenue");
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_EQ(Text(revenue[0].params[0]), "banner");

  hub->HideBanner();
  // HideBanner only raises a request. The service carries it out in a later frame and then lowers
  // the flag.
  EXPECT_TRUE(ads().bannerDisableRequested);
  Run(0.1f);
  EXPECT_FALSE(network().bannerVisible());
  EXPECT_FALSE(ads().bannerDisableRequested);
  Run(40);
  EXPECT_EQ(Sent("qn_revenue").size(), 1u) << "a hidden banner earns nothing";
}

TEST_F(AdsFixture, BannerEarnsNothingOfflineAndRevenueKeepsEveryDigitFromTheConfiguration) {
  // The configured amount reaches analytics and attribution as written, not through a float.
  settings.bannerRevenue = Sdk::AdNetworkSettings::FromJsonText(R"({"bannerRevenue": 0.0004})").bannerRevenue;
  // Compared exactly on purpose: 0.0004 passed through a float would come back as a slightly
  // different double.
  EXPECT_EQ(settings.bannerRevenue, 0.0004);
  EXPECT_EQ(Sdk::AdNetworkSettings::FromConfig().bannerRevenue, 0.0004) << "the shipped Config/ads";
  settings.bannerRefreshInterval = 10;
  Start();
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return network().bannerVisible(); }, 3));
  Run(0.1f);
  auto revenue = Sent("qn_revenue");
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_EQ(Number(revenue[0].params[1]), 0.0004);
  ASSERT_EQ(parts.attribution->tracked().size(), 1u);
  EXPECT_EQ(parts.attribution->tracked()[0].amount, 0.0004);

  Engine::Platform::OverrideReachability(false);
  // Three refreshes of 10 s would fall within this time, yet none may earn while offline.
  Run(35);
  EXPECT_EQ(Sent("qn_revenue").size(), 1u) << "no impression without a connection";
  EXPECT_EQ(parts.attribution->tracked().size(), 1u);
  Engine::Platform::OverrideReachability(true);
  Run(0.1f);
  // The count goes from 1 to 2, so the refreshes missed offline are not made up one by one. After
  // 10 more seconds the normal rhythm brings the third.
  EXPECT_EQ(Sent("qn_revenue").size(), 2u) << "the refresh that fell due goes out once back online";
  Run(10);
  EXPECT_EQ(Sent("qn_revenue").size(), 3u);
}

TEST_F(AdsFixture, RevenueOfZeroSendsNothingAndDisplayAdMicrosAreDollars) {
  settings.interstitialRevenue = 0;
  settings.bannerRevenue = 0;
  // Reports the display-ad SDK as ready the moment the service subscribes, so its event handlers
  // are attached without the real SDK.
  Start([](AdService& s) { s.subscribeImmersiveInitialized = [](std::function<void()> ready) { ready(); }; });
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }));
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  Run(4);
  network().PressClose();
  Run(0.5f);
  // Both the banner and the interstitial were shown with an amount of 0, and neither may send a
  // revenue event.
  EXPECT_TRUE(Sent("qn_revenue").empty());

  ASSERT_TRUE(ads().immersiveEventsHandled());
  // The amount is in millionths of a dollar: 2500 / 1,000,000 = 0.0025. The call with 0 that
  // follows must add no event.
  ads().OnImmersivePaid("unit", 2500);
  ads().OnImmersivePaid("unit", 0);
  ads().OnImmersiveAdShown();
  auto revenue = Sent("qn_revenue");
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_EQ(Text(revenue[0].params[0]), "immersive");
  EXPECT_NEAR(Number(revenue[0].params[1]), 0.0025, 1e-12);
  EXPECT_EQ(Sent("qn_immersive_ad_shown").size(), 1u);
}

TEST_F(AdsFixture, CountryCodesNamingMainlandChinaInAnyCaseSkipAnalytics) {
  // "xchnx" shows that a code counts when it merely contains the letters, and "Cn" that case does
  // not matter. "china" does not contain "chn", so it has to be recognised separately. An empty
  // code counts as outside China.
  const std::pair<const char*, bool> cases[] = {{"cn", true},  {"Cn", true},   {"CHN", true}, {"xchnx", true},
                                                {"china", true}, {"JP", false}, {"", false},   {"HK", false}};
  for (auto& [code, china] : cases) {
    // The service takes the country from the network during start-up, so each code needs an app
    // and a start of its own.
    settings.countryCode = code;
    OpenApp();
    Start();
    ASSERT_TRUE(RunUntil([&] { return ads().startFinished(); }, 3)) << code;
    EXPECT_EQ(ads().IsInChina(), china) << code;
    Run(0.2f);
    // Start-up has to finish in both cases. Only the step after it, starting analytics, depends on
    // the country.
    EXPECT_EQ(hub->Firebase()->AnalyticsInitializing(), !china) << code;
  }
}

TEST_F(AdsFixture, MissingKeysSwitchTheirFeaturesOffAndStartUpStillEnds) {
  LogRecorder log;
  // With no factory there is no key object at all, which is the barest case the service must start
  // up with.
  Quillon::AdKeys::Factory() = nullptr;
  Start();
  // The ad SDK will never answer here, so start-up must not wait for it.
  ASSERT_TRUE(RunUntil([&] { return ads().startFinished(); }, 3));
  EXPECT_TRUE(log.Contains("AdKeys の派生クラスが見当たりません。"));
  EXPECT_TRUE(log.Contains("No MaxSDK Key. Initialization Skipped."));
  EXPECT_FALSE(network().IsInitialized());
  MakeAnalyticsReady();  // analytics is not held back by an SDK that never starts
  Run(5);
  EXPECT_FALSE(ads().InterstitialReady());
  EXPECT_FALSE(network().bannerVisible());

  // Only the interstitial unit: no banner, no rewarded, no bidding.
  struct InterstitialOnly : Quillon::AdKeys {
    std::optional<std::string> MaxSdkKey() const override { return "key"; }
    std::optional<std::string> MaxInterstitialAdUnitId() const override { return "0123456789abcdef"; }
  };
  Quillon::AdKeys::Factory() = [] { return std::make_shared<InterstitialOnly>(); };
  OpenApp();
  Start();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5));
  ads().LoadRewarded();
  Run(3);
  EXPECT_FALSE(ads().RewardedReady());
  // Without slot ids no bid is requested, and the interstitial loads all the same.
  EXPECT_EQ(parts.headerBidding->requestCount(), 0);
  EXPECT_FALSE(network().bannerVisible());
}

TEST_F(AdsFixture, NoKeyOrUnitIdEverReachesTheLog) {
  settings.headerBiddingFillRate = 0;  // the "no bid" answers carry the slot too
  settings.rewardedLength = 1;
  LogRecorder log;
  Start();
  MakeAnalyticsReady();
  EXPECT_TRUE(log.Contains("LocalHeaderBidding: started"));
  EXPECT_TRUE(log.Contains("LocalAttribution: started (production)"));
  // Turns on the bidding part's own messages, so that they are searched as well.
  parts.headerBidding->EnableLogging(true);
  ads().LoadRewarded();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady() && ads().RewardedReady(); }));
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  Run(4);
  network().PressClose();
  Run(0.2f);
  h = hub->StartRoutine(hub->CoShowRewarded());
  // Past the 1 s length, so the log also includes the lines of an earned reward.
  Run(1.5f);
  network().PressClose();
  Run(0.2f);
  network().LoadInterstitial("0000");  // a second load on a unit that is loading, and a stray one
  network().ShowRewardedAd(RewardedUnit());
  // The debugger describes the whole mediation set-up, which makes it a likely place for an id to
  // slip out. The check below makes sure that its output is in the log before the search.
  hub->ShowMediationDebugger();
  Run(0.2f);
  ASSERT_TRUE(log.Contains("LocalAdNetwork mediation debugger"));

  AdKeysBayline keys;
  // The order must match AdKeysBayline::kNames, because a failure names the key by its index and
  // does not print the value's name otherwise.
  const std::optional<std::string> values[] = {keys.MaxSdkKey(), keys.MaxInterstitialAdUnitId(), keys.MaxRewardedAdUnitId(),
                                               keys.MaxBannerAdUnitId(), keys.ImmersiveAdUnitId(), keys.TenjinApiKey(),
                                               keys.AdjustAppToken(), keys.AmazonAppId(), keys.AmazonVideoInterSlotId(),
                                               keys.AmazonBannerSlotId(), keys.AmazonRewardedSlotId()};
  for (size_t i = 0; i < std::size(values); ++i) {
    // An absent value must stop the test here, since dereferencing an empty optional in the search
    // is undefined.
    ASSERT_TRUE(values[i]) << AdKeysBayline::kNames[i];
    for (auto& l : log.lines)
      EXPECT_EQ(l.message.find(*values[i]), std::string::npos) << AdKeysBayline::kNames[i] << " in: " << l.message;
  }
}

TEST_F(AdsFixture, WithoutARewardedUnitInterstitialsStillLoadAfterEveryShow) {
  struct NoRewarded : AdKeysBayline {
    std::optional<std::string> MaxRewardedAdUnitId() const override { return std::nullopt; }
  };
  // The other keys stay as they are, so only the rewarded format is missing.
  Quillon::AdKeys::Factory() = [] { return std::make_shared<NoRewarded>(); };
  Start();
  MakeAnalyticsReady();
  // The second round shows that the reload after a show works too, not just the first load.
  for (int round = 0; round < 2; ++round) {
    hub->LoadRewarded();  // the play screen asks at every level start
    ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5)) << "round " << round;
    // A rewarded load left queued or in flight would hold back the interstitial queue for good, so
    // the request for a format without a unit must leave the timer idle.
    EXPECT_TRUE(AdService::IsIdle(ads().rewardedLoadTimer)) << "the rewarded format stays off";
    auto h = hub->StartRoutine(hub->CoShowInterstitial());
    Run(4);
    network().PressClose();
    Run(0.2f);
    ASSERT_FALSE(h.IsRunning());
  }
}

TEST_F(AdsFixture, WithoutTheMediationKeyNoLoadIsSentToTheSdkThatNeverStarted) {
  // The unit ids are still present, so only the missing SDK key can hold the loads back.
  struct NoSdkKey : AdKeysBayline {
    std::optional<std::string> MaxSdkKey() const override { return std::nullopt; }
  };
  Quillon::AdKeys::Factory() = [] { return std::make_shared<NoSdkKey>(); };
  LogRecorder log;
  Start();
  ASSERT_TRUE(RunUntil([&] { return ads().startFinished(); }, 3));
  hub->LoadRewarded();
  // Long enough for several 2 s retries, had the service queued any.
  Run(10);
  auto h = hub->StartRoutine(hub->CoShowRewarded());
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(network().loadRequestCount(RewardedUnit()), 0);
  EXPECT_EQ(network().loadRequestCount(InterstitialUnit()), 0);
  EXPECT_FALSE(log.Contains("before the SDK has started"));
  // The request made through the hub must not leave a load waiting for an SDK that will not start.
  EXPECT_TRUE(AdService::IsIdle(ads().rewardedLoadTimer));
}

// ---- consent ----------------------------------------------------------------------------------

namespace {

/// The event-log lines written while it lives.
struct EventLines {
  std::vector<std::string> lines;
  EventLines() {
    // The sink is shared by the whole program and captures this object, so the destructor has to
    // clear it before the lines go away.
    Bayline::GameEvents::SetSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~EventLines() { Bayline::GameEvents::SetSink({}); }
  /// Position of the first line of `event`, or -1.
  int First(const std::string& event) const {
    // The search includes the closing quote, so "ad_load" does not match a longer event name that
    // begins the same way. The index lets tests compare the order of two events.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("\"event\":\"" + event + "\"") != std::string::npos) return int(i);
    return -1;
  }
  std::string Line(const std::string& event) const {
    int i = First(event);
    // The -1 of a missing event is caught before the cast, which would turn it into a huge index.
    return i < 0 ? std::string() : lines[size_t(i)];
  }
};

Quillon::HyperCasual::GdprDialog* OpenDialog(Engine::Object* canvas) {
  // Gives null when no dialog is open, and tests use that to check its absence as well.
  return canvas->GetComponentInChildren<Quillon::HyperCasual::GdprDialog>();
}

}  // namespace

TEST_F(AdsFixture, WhereConsentAppliesNothingIsAskedForOrSentUntilTheDialogIsAnswered) {
  settings.consentDialogState = Sdk::ConsentDialogState::Applies;
  EventLines events;
  Start();
  auto* canvas = Engine::Object::Create("Canvas");
  // The dialog is placed under this canvas, so the test sets it before running the frames in which
  // the dialog opens.
  hub->canvasTransform = &canvas->transform();
  MakeAnalyticsReady();
  // Five seconds is the time in which other tests see an interstitial load, so the zeros below
  // mean held back, not merely slow.
  Run(5);
  auto* dialog = OpenDialog(canvas);
  ASSERT_TRUE(dialog) << "the dialog opens by itself";
  EXPECT_TRUE(ads().NeedGdprDialog());
  EXPECT_EQ(Engine::Time::timeScale, 0) << "the game waits for the answer";
  EXPECT_EQ(network().loadRequestCount(InterstitialUnit()), 0);
  EXPECT_EQ(parts.headerBidding->requestCount(), 0) << "no bid either, not even the banner's";
  EXPECT_FALSE(network().bannerVisible());
  EXPECT_TRUE(provider->events.empty()) << "analytics events wait in the queue";
  EXPECT_GT(hub->Firebase()->queuedEventCount(), 0u);

  // Declined: non-personalised ads, and analytics stays on the device.
  dialog->declineButton->onClick.Invoke();
  // The refusal itself releases loading; no further call to the service is made.
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5));
  EXPECT_EQ(hub->consentAnswer(), std::optional<bool>(false));
  EXPECT_TRUE(network().IsUserConsentSet());
  EXPECT_FALSE(network().HasUserConsent());
  EXPECT_EQ(Engine::Time::timeScale, 1);
  EXPECT_TRUE(network().bannerVisible());
  EXPECT_TRUE(provider->events.empty());
  EXPECT_EQ(events.Line("consent").find("\"answer\":\"denied\",\"source\":\"dialog\"") != std::string::npos, true)
      << events.Line("consent");
  // A missing event has position -1, so its presence is asserted before the order is compared.
  ASSERT_GE(events.First("ad_load"), 0);
  EXPECT_LT(events.First("consent"), events.First("ad_load"));
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  Run(0.1f);
  ASSERT_TRUE(network().houseAd());
  EXPECT_FALSE(network().houseAd()->personalised());
  EXPECT_NE(events.Line("ad_show").find("\"personalised\":false"), std::string::npos);
  Run(4);
  network().PressClose();
  Run(0.2f);

  // Changed later (the skin screen's privacy button): what waited is sent, and ads are personal.
  auto again = hub->StartRoutine(hub->CoShowGdprDialog());
  // The dialog opens in a frame after the request, not within StartRoutine.
  app->Frame();
  ASSERT_TRUE(OpenDialog(canvas));
  OpenDialog(canvas)->acceptButton->onClick.Invoke();
  Run(0.2f);
  EXPECT_FALSE(again.IsRunning());
  EXPECT_EQ(hub->consentAnswer(), std::optional<bool>(true));
  // These events were queued before the first answer and kept through the refusal, so a later yes
  // still delivers them.
  EXPECT_FALSE(Sent("app_open").empty()) << "the events kept on the device go out now";
  EXPECT_EQ(Sent("qn_gdpr_accept").size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5));
  h = hub->StartRoutine(hub->CoShowInterstitial());
  Run(0.1f);
  ASSERT_TRUE(network().houseAd());
  EXPECT_TRUE(network().houseAd()->personalised());
  Run(4);
  network().PressClose();
  Run(0.2f);

  // The answer is kept: the next start asks nothing and loads at once.
  OpenApp();
  LogRecorder log;
  Start();
  auto* canvas2 = Engine::Object::Create("Canvas");
  hub->canvasTransform = &canvas2->transform();
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5));
  EXPECT_FALSE(OpenDialog(canvas2));
  EXPECT_FALSE(ads().NeedGdprDialog());
  EXPECT_EQ(hub->consentAnswer(), std::optional<bool>(true));
  EXPECT_FALSE(Sent("app_open").empty());
}

TEST_F(AdsFixture, AConsentDialogDestroyedUnansweredRecordsNothing) {
  LogRecorder log;
  Start();
  auto* canvas = Engine::Object::Create("Canvas");
  hub->canvasTransform = &canvas->transform();
  ASSERT_TRUE(RunUntil([&] { return ads().startFinished(); }, 3));
  // Opened on request although consent does not apply here, so the test covers the dialog alone,
  // without the hold on ads.
  auto h = hub->StartRoutine(hub->CoShowGdprDialog());
  app->Frame();
  auto* dialog = OpenDialog(canvas);
  ASSERT_TRUE(dialog);
  // Stands for a dialog that goes away without either button, as when its canvas is torn down.
  Engine::Destroy(&dialog->gameObject());
  Run(0.2f);
  // The waiting routine must notice that the dialog is gone, or its caller would hang. No answer
  // is recorded, and the clock runs again.
  EXPECT_FALSE(h.IsRunning());
  EXPECT_FALSE(network().HasUserConsent());
  EXPECT_FALSE(log.Contains("Accept Gdpr"));
  EXPECT_EQ(Engine::Time::timeScale, 1) << "the clock comes back all the same";
  EXPECT_TRUE(Sent("qn_gdpr_accept").empty());

  // Where consent applies, the question stays open: the next start asks again.
  settings.consentDialogState = Sdk::ConsentDialogState::Applies;
  OpenApp();
  Start();
  canvas = Engine::Object::Create("Canvas");
  hub->canvasTransform = &canvas->transform();
  Run(1);
  dialog = OpenDialog(canvas);
  ASSERT_TRUE(dialog);
  Engine::Destroy(&dialog->gameObject());
  // Longer than the first load normally needs, so no request in this time means that loading is
  // still held back.
  Run(3);
  EXPECT_FALSE(network().IsUserConsentSet());
  EXPECT_FALSE(hub->consentSettled());
  EXPECT_EQ(network().loadRequestCount(InterstitialUnit()), 0) << "no answer, no ads";
}

TEST_F(AdsFixture, TheRunsConsentOptionAndHeadlessRunsNeverWaitOnTheDialog) {
  using Mode = SystemService::ConsentMode;
  settings.consentDialogState = Sdk::ConsentDialogState::Applies;
  // Each case gives the start conditions and the consent line they must lead to. Headless runs
  // answer the dialog themselves with yes, a kept refusal wins over that, and Ask puts the
  // question again despite it. The option modes settle consent without any dialog.
  struct Case {
    bool headless;
    Mode mode;
    bool answerBefore;  // a kept refusal from an earlier run
    const char* expectLine;
    bool granted;
  } cases[] = {
      {true, Mode::Default, false, "\"answer\":\"granted\",\"source\":\"dialog\"", true},
      {true, Mode::Default, true, "\"answer\":\"denied\",\"source\":\"stored\"", false},
      {true, Mode::Ask, true, "\"answer\":\"granted\",\"source\":\"dialog\"", true},
      {false, Mode::Granted, false, "\"answer\":\"granted\",\"source\":\"option\"", true},
      {false, Mode::Denied, false, "\"answer\":\"denied\",\"source\":\"option\"", false},
  };
  for (const Case& c : cases) {
    ServiceTest::ScratchDir fresh("ads-consent");
    // Gives each case an empty data directory, so no answer is carried over from the one before.
    // The swap further down returns both paths to their owners before fresh is destroyed.
    dir.path.swap(fresh.path);
    Engine::Platform::dataPath = dir.path;
    Engine::Platform::headless = c.headless;
    SystemService::consentMode = c.mode;
    OpenApp();
    // Written after OpenApp, which supplies the preferences, and before Start, which reads the
    // answer. 0 stands for a refusal.
    if (c.answerBefore) app->prefs().SetInt(Sdk::LocalAdNetwork::kConsentKey, 0);
    EventLines events;
    LogRecorder log;
    Start();
    auto* canvas = Engine::Object::Create("Canvas");
    hub->canvasTransform = &canvas->transform();
    // Kept in a variable and checked later: an assertion here would leave the function before the
    // static mode and the headless flag are put back.
    const bool loaded = RunUntil([&] { return ads().InterstitialReady(); }, 5);
    SystemService::consentMode = Mode::Default;
    Engine::Platform::headless = false;
    dir.path.swap(fresh.path);
    EXPECT_TRUE(loaded) << c.expectLine;
    EXPECT_NE(events.Line("consent").find(c.expectLine), std::string::npos) << events.Line("consent");
    EXPECT_EQ(network().HasUserConsent(), c.granted) << c.expectLine;
    EXPECT_FALSE(OpenDialog(canvas)) << c.expectLine;
    // The accept handler's log line appears exactly in the cases whose source is the dialog, so
    // stored answers and options must bypass it.
    EXPECT_EQ(log.Contains("OnClickGdprAccept"), std::string(c.expectLine).find("dialog") != std::string::npos);
  }
}

TEST_F(AdsFixture, WhereConsentDoesNotApplyNothingIsAskedAndNothingWaits) {
  EventLines events;
  Start();
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady(); }, 5));
  EXPECT_FALSE(ads().NeedGdprDialog());
  EXPECT_TRUE(hub->consentSettled());
  // Settled but without an answer: the optional stays empty, which tells "not required" apart from
  // both yes and no.
  EXPECT_FALSE(hub->consentAnswer());
  EXPECT_FALSE(Sent("app_open").empty());
  EXPECT_NE(events.Line("consent").find("\"answer\":\"not_required\""), std::string::npos);
  // Even when nothing is asked, the consent line is written before the first load.
  EXPECT_LT(events.First("consent"), events.First("ad_load"));
}

// ---- settings ---------------------------------------------------------------------------------

TEST(AdNetworkSettings, ShippedConfigurationAndHostileValues) {
  // Checks that the shipped settings can produce ads at all, and that the range of load delays is
  // the right way round.
  auto shipped = Sdk::AdNetworkSettings::FromConfig();
  EXPECT_GT(shipped.fillRate, 0);
  EXPECT_GE(shipped.loadDelayMax, shipped.loadDelayMin);

  LogRecorder log;
  // Four values are bad in different ways. 7 is above the range and becomes 1, text in place of a
  // number keeps the default, a maximum of 1 below the minimum of 5 is raised to 5, and an unknown
  // autoClose falls back to Headless.
  auto s = Sdk::AdNetworkSettings::FromJsonText(
      R"({"fillRate": 7, "failureRate": "half", "loadDelayMin": 5, "loadDelayMax": 1,
          "consentDialogState": "Applies", "autoClose": "sometimes"})");
  EXPECT_EQ(s.fillRate, 1);
  EXPECT_FLOAT_EQ(s.failureRate, Sdk::AdNetworkSettings{}.failureRate);
  EXPECT_EQ(s.loadDelayMin, 5);
  EXPECT_EQ(s.loadDelayMax, 5);
  EXPECT_EQ(s.consentDialogState, Sdk::ConsentDialogState::Applies);
  EXPECT_EQ(s.autoClose, Sdk::AdNetworkSettings::AutoClose::Headless);
  // At least one warning for each of the four corrected values.
  EXPECT_GE(log.Count(Engine::LogLevel::Warning), 4);
  // Text that is not JSON at all gives the defaults instead of an error.
  EXPECT_EQ(Sdk::AdNetworkSettings::FromJsonText("{not json").fillRate, Sdk::AdNetworkSettings{}.fillRate);
}

TEST(AdKeysBayline, ShippedKeysHaveTheirVendorsForms) {
  AdKeysBayline keys;
  auto matches = [](const std::optional<std::string>& v, const char* pattern) {
    // A missing key fails the check, and regex_match must cover the whole string, so a key that is
    // too long fails as well as one that is too short.
    return v && std::regex_match(*v, std::regex(pattern));
  };
  const char* uuid = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";
  EXPECT_TRUE(matches(keys.MaxSdkKey(), "[A-Za-z0-9_-]{86}"));
  EXPECT_TRUE(matches(keys.MaxInterstitialAdUnitId(), "[0-9a-f]{16}"));
  EXPECT_TRUE(matches(keys.MaxRewardedAdUnitId(), "[0-9a-f]{16}"));
  EXPECT_TRUE(matches(keys.MaxBannerAdUnitId(), "[0-9a-f]{16}"));
  EXPECT_TRUE(matches(keys.ImmersiveAdUnitId(), "ca-app-pub-[0-9]{16}/[0-9]{10}"));
  EXPECT_TRUE(matches(keys.TenjinApiKey(), "[A-Z0-9]{32}"));
  EXPECT_TRUE(matches(keys.AdjustAppToken(), "[a-z0-9]{12}"));
  EXPECT_TRUE(matches(keys.AmazonAppId(), uuid));
  EXPECT_TRUE(matches(keys.AmazonVideoInterSlotId(), uuid));
  EXPECT_TRUE(matches(keys.AmazonBannerSlotId(), uuid));
  EXPECT_TRUE(matches(keys.AmazonRewardedSlotId(), uuid));
}
