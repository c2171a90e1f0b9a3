// The coin reward after a bonus level: the roulette's bands, the coins granted once for a
// watched ad, declining, the auto-accept clock, a failed ad and the ad button's readiness.
#include <cmath>
#include <cstdlib>

#include "engine/core/scene_file.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "reward_screen_fixture.h"
#include "core/coin_counter.h"
#include "rewards/coin_reward_scene_manager.h"
#include "rewards/reward_controller.h"

using namespace Bayline;
using Screen = Rewards::CoinRewardSceneManager;

namespace {

struct CoinReward : RewardTest::RewardScreen {
  Screen* screen = nullptr;
  int results = 0;
  bool lastResult = false;
  std::function<void()> onResult;  // runs inside the screen's callback

  void Open(bool roulette, int get, int ratio = 5) {
    Rewards::RegisterCoinRewardScene(app->scenes());
    Engine::SceneFile* f = app->scenes().LoadAdditive(CoinRewardScene::kClassName);
    ASSERT_NE(f, nullptr);
    auto* scene = f->GetRootObjects().front()->GetComponent<CoinRewardScene>();
    ASSERT_NE(scene, nullptr);
    screen = dynamic_cast<Screen*>(scene->manager);
    screen->_rouletteMode = roulette;
    ASSERT_FALSE(screen->shown()) << "a loaded screen waits hidden";
    Common::user().AddCoins(get);
    screen->Show(Common::user().coins(), get, ratio, [this](bool watched) {
      ++results;
      lastResult = watched;
      if (onResult) onResult();
    });
    Seconds(0.7f);  // the intro
  }
};

TEST_F(CoinReward, RouletteBandsByCursorAngle) {
  Open(true, 20);
  struct Case {
    float angle;
    int multiplier;
  } cases[] = {{0, 5},   {11.9f, 5}, {-11.9f, 5}, {12, 4},  {-12, 4},
               {31.9f, 4}, {32, 2},  {-32, 2},    {56, 2}, {-56, 2}};
  for (const Case& c : cases) {
    screen->SetRouletteAngle(c.angle);
    EXPECT_EQ(screen->GetRouletteMultiplier(), c.multiplier) << "angle " << c.angle;
  }
}

TEST_F(CoinReward, CursorSwingsBetweenTheEdgesInOnePeriod) {
  Open(true, 20);
  float lo = 0, hi = 0;
  for (int i = 0; i < 200; ++i) {
    app->Frame();
    lo = std::min(lo, screen->rouletteAngle());
    hi = std::max(hi, screen->rouletteAngle());
    ASSERT_LE(std::abs(screen->rouletteAngle()), screen->_left2EndAngle);
  }
  EXPECT_FLOAT_EQ(hi, screen->_left2EndAngle);
  EXPECT_FLOAT_EQ(lo, -screen->_left2EndAngle);
  EXPECT_FLOAT_EQ(std::abs(screen->rouletteSpeed()), screen->_left2EndAngle * 4 / screen->_rouletteFrequency);
}

TEST_F(CoinReward, PressInTheMiddleBandGrantsFourTimesMoreOnceTheAdIsWatched) {
  Open(true, 20);
  const int before = Common::user().coins();
  screen->SetRouletteAngle(0);
  Tap(screen->_getMoreButton->_baseImage->gameObject());
  ASSERT_EQ(adsShown, 1);
  EXPECT_EQ(lastPlacement, Advertisements::AdPlacement::GetMoreCoin);
  EXPECT_EQ(screen->rouletteSpeed(), 0) << "the press stops the cursor";
  EXPECT_EQ(screen->GetRouletteMultiplier(), 5);
  EXPECT_FALSE(screen->_rouletteNoThanksButton->activeSelf()) << "no leaving while the ad is asked for";
  EndAd(true);
  // A second payout report must not grant again.
  screen->OnReceive();
  Seconds(1.6f);
  EXPECT_EQ(Common::user().coins(), before) << "granted when the coins have flown";
  Seconds(0.3f);
  EXPECT_EQ(Common::user().coins(), before + 80);
  EXPECT_EQ(results, 1);
  EXPECT_TRUE(lastResult);
  EXPECT_FALSE(screen->shown());
  Seconds(3);
  EXPECT_EQ(Common::user().coins(), before + 80);
  EXPECT_EQ(results, 1);
}

TEST_F(CoinReward, FixedRatioThreeGrantsTwiceTheCoinsWon) {
  Open(false, 20, 3);
  EXPECT_EQ(screen->_rewardRatio->text(), "x3");
  EXPECT_FALSE(screen->_rouletteRoot->activeSelf());
  const int before = Common::user().coins();
  // In this mode the ad starts on a click, not on the press.
  screen->OnDownGetMoreCoin();
  EXPECT_EQ(adsShown, 0);
  Tap(screen->_getMoreButton->_baseImage->gameObject());
  ASSERT_EQ(adsShown, 1);
  EndAd(true);
  Seconds(2);
  EXPECT_EQ(Common::user().coins(), before + 40);
  EXPECT_TRUE(lastResult);
}

// The fixed ratio's "x5" sits at the right end of the ad button; the button's text, however
// long, keeps to the room left of it and right of the movie icon.
TEST_F(CoinReward, TheFixedRatioLabelAndTheButtonTextDoNotOverlap) {
  Open(false, 20, 5);
  Engine::UI::Text& text = *screen->_getMoreButton->_text;
  Engine::UI::Text& ratio = *screen->_rewardRatio;
  auto ink = [](Engine::UI::Text& t) {
    // The glyphs' extent in the world, across x.
    Engine::Vec2 range{1e9f, -1e9f};
    const Engine::Mat4& m = t.transform().localToWorldMatrix();
    for (const auto& g : t.Layout(1)) {
      range.x = std::min(range.x, (m * Engine::Vec4(g.min.x, 0, 0, 1)).x);
      range.y = std::max(range.y, (m * Engine::Vec4(g.max.x, 0, 0, 1)).x);
    }
    return range;
  };
  Engine::Vec3 icon[4];
  screen->_getMoreButton->_movieIconImage->rectTransform().GetWorldCorners(icon);
  for (const char* label : {"Get more coins", "Get many, many more coins today"}) {
    text.SetText(label);
    Engine::Canvas::ForceUpdateCanvases();
    const Engine::Vec2 t = ink(text), r = ink(ratio);
    ASSERT_LT(t.x, t.y) << label;
    EXPECT_LT(t.y, r.x) << label;
    EXPECT_GT(t.x, icon[2].x) << label;
  }
}

TEST_F(CoinReward, DecliningKeepsOnlyTheCoinsWon) {
  for (bool roulette : {true, false}) {
    SCOPED_TRACE(roulette ? "roulette" : "fixed ratio");
    results = 0;
    Open(roulette, 20);
    const int before = Common::user().coins();
    Engine::Object& decline =
        roulette ? *screen->_rouletteNoThanksButton : screen->_noThanksButton->gameObject();
    Tap(decline);
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(lastResult);
    EXPECT_FALSE(screen->shown());
    EXPECT_EQ(adsShown, 0);
    Seconds(2);
    EXPECT_EQ(Common::user().coins(), before);
    EXPECT_EQ(results, 1);
  }
}

TEST_F(CoinReward, UntouchedWithAnAdReadyTheAdStartsByItselfAndTheCursorStops) {
  Open(true, 20);
  // The clock started when the screen opened; the intro took 0.7 s of it.
  Seconds(29.0f);
  EXPECT_EQ(adsShown, 0);
  EXPECT_NE(screen->rouletteSpeed(), 0);
  Seconds(0.5f);
  ASSERT_EQ(adsShown, 1);
  EXPECT_EQ(screen->rouletteSpeed(), 0);
  const float stoppedAt = screen->rouletteAngle();
  Frames(30);
  EXPECT_EQ(screen->rouletteAngle(), stoppedAt);
  const int before = Common::user().coins();
  const int band = screen->GetRouletteMultiplier();
  EndAd(true);
  Seconds(2);
  EXPECT_EQ(Common::user().coins(), before + 20 * (band - 1));
}

TEST_F(CoinReward, WithoutAReadyAdTheButtonIsDimmedIgnoresTouchesAndTheClockWaits) {
  adReady = false;
  Open(true, 20);
  Frames(2);
  MovieButton* button = screen->_getMoreButton;
  EXPECT_TRUE(button->loading());
  EXPECT_FALSE(button->clickable());
  EXPECT_TRUE(button->_loadingImage->gameObject().activeSelf()) << "the spinner turns";
  EXPECT_LT(button->_baseImage->tint.r, 0.6f);
  Tap(button->_baseImage->gameObject());
  screen->OnDownGetMoreCoin();
  Seconds(40);
  EXPECT_EQ(adsShown, 0) << "neither a touch nor the clock starts an ad that is not there";
  EXPECT_NE(screen->rouletteSpeed(), 0);
  // The ad arrives: the button wakes up, and the clock runs from where it stood.
  adReady = true;
  Frames(2);
  EXPECT_TRUE(button->clickable());
  EXPECT_FALSE(button->_loadingImage->gameObject().activeSelf());
  Seconds(30);
  EXPECT_EQ(adsShown, 1);
}

TEST_F(CoinReward, APressBouncesTheAdButtonAndTakesNoMorePresses) {
  Open(true, 20);
  MovieButton* button = screen->_getMoreButton;
  ASSERT_NEAR(button->scale(), 1, 1e-3f);
  screen->OnDownGetMoreCoin();
  EXPECT_FALSE(button->clickable());
  Frames(3);
  EXPECT_LT(button->scale(), 0.95f) << "the press bounce";
  screen->OnDownGetMoreCoin();
  EXPECT_EQ(adsShown, 1) << "a second press while the ad is asked for does nothing";
  Seconds(2);
  EXPECT_NEAR(button->scale(), 1, 0.02f) << "the spring settles";
}

TEST_F(CoinReward, AFailedAdLetsTheCursorSwingAgainAndTheDeclineReturns) {
  Open(true, 20);
  const int before = Common::user().coins();
  screen->OnDownGetMoreCoin();
  ASSERT_EQ(adsShown, 1);
  EndAd(false);
  EXPECT_NE(screen->rouletteSpeed(), 0);
  EXPECT_TRUE(screen->_rouletteNoThanksButton->activeSelf());
  EXPECT_TRUE(screen->_getMoreButton->active());
  EXPECT_FLOAT_EQ(screen->controller()->autoAcceptTimer(), 30);
  EXPECT_EQ(results, 0);
  Seconds(2);
  EXPECT_EQ(Common::user().coins(), before);
  // A second try works.
  screen->OnDownGetMoreCoin();
  ASSERT_EQ(adsShown, 2);
  EndAd(true);
  Seconds(2);
  EXPECT_GT(Common::user().coins(), before);
}

// An ad service that answers before the press has returned (no fill, an error at once): the
// press, the auto-accept clock and the retry all find the cursor swinging again.
TEST_F(CoinReward, AnAdThatFailsAtOnceLeavesTheCursorSwinging) {
  Open(true, 20);
  Bayline::RewardedAds::show = [this](Engine::Component*, Advertisements::AdPlacement,
                                      std::function<void(bool)> onEnd) {
    ++adsShown;
    onEnd(false);
  };
  const float speed = std::abs(screen->rouletteSpeed());
  ASSERT_GT(speed, 0);
  Tap(screen->_getMoreButton->_baseImage->gameObject());
  ASSERT_EQ(adsShown, 1);
  EXPECT_FLOAT_EQ(std::abs(screen->rouletteSpeed()), speed) << "pressed";
  const float a = screen->rouletteAngle();
  Frames(5);
  EXPECT_NE(screen->rouletteAngle(), a);
  EXPECT_TRUE(screen->_rouletteNoThanksButton->activeSelf());
  // Left alone, the clock starts the ad by itself; it fails at once too.
  Seconds(30.5f);
  ASSERT_EQ(adsShown, 2);
  EXPECT_FLOAT_EQ(std::abs(screen->rouletteSpeed()), speed) << "started by the clock";
  EXPECT_EQ(results, 0);
}

// The coins fly into the counter and it counts up to the new total before the screen closes:
// the counter the player is left with shows every coin granted.
TEST_F(CoinReward, TheCounterReachesTheNewTotalBeforeTheScreenCloses) {
  for (bool roulette : {true, false}) {
    SCOPED_TRACE(roulette ? "roulette" : "fixed ratio");
    results = 0;
    onResult = nullptr;
    Open(roulette, 20, 5);
    CoinCounter* counter = Core::instance->coinCounter();
    ASSERT_NE(counter, nullptr);
    const int before = Common::user().coins();
    int shownAtClose = -1;
    onResult = [&] { shownAtClose = counter->amount(); };
    screen->SetRouletteAngle(0);
    Tap(screen->_getMoreButton->_baseImage->gameObject());
    EndAd(true);
    ASSERT_TRUE(RunUntil([&] { return results > 0; }, 600));
    EXPECT_EQ(Common::user().coins(), before + 80);
    EXPECT_EQ(shownAtClose, before + 80);
    Seconds(1);
    EXPECT_EQ(counter->amount(), before + 80) << "and it stays there";
  }
}

TEST_F(CoinReward, NoAnswerFromTheAdServiceBringsTheDeclineBackAfterFiveSeconds) {
  Open(true, 20);
  screen->OnDownGetMoreCoin();
  ASSERT_EQ(adsShown, 1);
  Seconds(4.8f);
  EXPECT_FALSE(screen->_rouletteNoThanksButton->activeSelf());
  Seconds(0.4f);
  EXPECT_TRUE(screen->_rouletteNoThanksButton->activeSelf());
  Tap(*screen->_rouletteNoThanksButton);
  EXPECT_EQ(results, 1);
  EXPECT_FALSE(lastResult);
  // The late answer of the ad finds the screen closed and grants nothing.
  const int before = Common::user().coins();
  EndAd(true);
  Seconds(2);
  EXPECT_EQ(Common::user().coins(), before);
  EXPECT_EQ(results, 1);
}

TEST_F(CoinReward, StartedOnItsOwnTheScreenOpensWithSampleFigures) {
  Rewards::RegisterCoinRewardScene(app->scenes());
  Engine::SceneFile* f = app->scenes().LoadAdditive(CoinRewardScene::kClassName);
  ASSERT_NE(f, nullptr);
  app->scenes().SetActive(*f);
  auto* s = dynamic_cast<Screen*>(f->GetRootObjects().front()->GetComponent<CoinRewardScene>()->manager);
  Frames(2);
  EXPECT_TRUE(s->shown());
  Seconds(1);
  EXPECT_EQ(s->_rewardRatio->text(), "x5") << "the remote ratio";
  ASSERT_NE(Core::instance->coinCounter(), nullptr);
  EXPECT_EQ(Core::instance->coinCounter()->amount(), 123);
}

TEST_F(CoinReward, LooksLikeAGameScreen) {
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context";
  Open(true, 50);
  screen->SetRouletteAngle(20);
  Frames(1);
  const char* env = std::getenv("BAYLINE_COIN_REWARD_PNG");
  EXPECT_TRUE(Engine::SaveScreenshot(env ? env : "/tmp/coin_reward.png"));
}

}  // namespace
