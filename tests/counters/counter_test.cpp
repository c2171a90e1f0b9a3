// The coin and key counters: counting up frame by frame, the popup, the key slots, coin bursts
// and the pooled coin stream ending at exactly the granted total.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "core/coin_counter.h"
#include "core/counter_prefabs.h"
#include "looks/reward_icons.h"

using namespace Bayline;
using Engine::Object;

namespace {

// Drives the counters headless, one app frame at a time, and reads back what they show. A default
// frame is about 1/60 s, so the frame counts in these tests are times: 30 frames are half a
// second, 12 are 0.2 s. The tests start an animation, run more frames than it needs, then check
// the end state; where the path matters they sample after each frame.
struct Counters : ::testing::Test {
  std::unique_ptr<Engine::App> app;
  Object* canvas = nullptr;
  CoinCounter* coins = nullptr;

  void SetUp() override {
    Engine::Log::SetEchoEnabled(false);
    app = std::make_unique<Engine::App>();
    // The screen size is a static of the camera and outlives a single app, so it is set again for
    // each test.
    Engine::Camera::screenSize = {540, 960};
    canvas = Object::Create("FrontCanvas");
    canvas->AddComponent<Engine::Canvas>();
    canvas->AddComponent<Engine::UI::CanvasScaler>();
    coins = BuildCoinCounter(&canvas->transform());
  }
  void TearDown() override { app.reset(); }

  int Shown() const { return coins->amount(); }
  std::string Text() const { return coins->_amount->text(); }
  // Reads x alone, enough for things that open and close by scale: 0 is hidden, 1 is fully open.
  static float ScaleOf(const Engine::Transform* t) { return t->localScale().x; }
};

TEST_F(Counters, PlayToCountsUpThroughWholeNumbersAndLandsOnTheTotal) {
  coins->SetAmount(0);
  coins->PlayTo(100, 0.5f);
  std::vector<int> seen;
  // Forty frames are about 0.67 s, past the 0.5 s count, so the tail also shows that the value
  // stays at 100. Sample 14 follows the 15th frame, at 0.25 s: 1 - 0.5 * 0.5 = 0.75, hence 75. The
  // tolerance of 4 allows one frame either way (about 72 or 78).
  for (int frame = 0; frame < 40; ++frame) {
    app->Frame();
    seen.push_back(Shown());
    EXPECT_EQ(Text(), std::to_string(Shown()));
  }
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  // Out-quad: three quarters of the way at half the time.
  EXPECT_NEAR(seen[14], 75, 4);
  // Six frames are 0.1 s, a fifth of the count: 1 - 0.8 * 0.8 = 0.36, so about 36.
  EXPECT_LT(seen[5], 50);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(seen[31], 100) << "done after 0.5 s";

  // A new count starts from what is shown, and replaces the running one.
  coins->PlayTo(40, 0.1f);
  // Half of the six frames that 0.1 s takes, so the next call arrives while this count is still
  // running.
  app->RunFrames(3);
  coins->PlayTo(60, 0.1f);
  app->RunFrames(10);
  EXPECT_EQ(Shown(), 60);
}

TEST_F(Counters, GetAmountCountsInThePopupText) {
  coins->SetGetAmount(30);
  app->RunFrames(20);
  EXPECT_EQ(coins->getAmount, 30);
  EXPECT_EQ(coins->_getAmountText->text(), "+30");
  // A second amount replaces the first: the text ends at +10, not +40.
  coins->SetGetAmount(10);
  app->RunFrames(20);
  EXPECT_EQ(coins->_getAmountText->text(), "+10");
  coins->SetGetButtonEnabled(false);
  EXPECT_FALSE(coins->_getButtonRoot->gameObject().activeSelf());
  int clicks = 0;
  coins->onGetButtonClick = [&clicks] { ++clicks; };
  // The handler is called directly, so it still reaches the hook although the button's object is
  // switched off.
  coins->OnPointerGet();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Counters, PopupOpensHidesAndAHideStopsTheOpening) {
  EXPECT_EQ(ScaleOf(coins->_popupRoot), 0) << "closed at creation";
  coins->OpenPopup();
  app->RunFrames(12);
  EXPECT_NEAR(ScaleOf(coins->_popupRoot), 1, 1e-4);
  coins->TogglePopup();
  app->RunFrames(12);
  EXPECT_NEAR(ScaleOf(coins->_popupRoot), 0, 1e-4);

  coins->OnPointerOpen();  // a tap opens it
  app->RunFrames(4);
  // Four frames in, the popup already counts as opened; the flag does not wait for the scale to
  // reach 1.
  EXPECT_TRUE(coins->popupOpened());
  coins->HidePopup();  // while the opening runs
  app->RunFrames(12);
  EXPECT_NEAR(ScaleOf(coins->_popupRoot), 0, 1e-4);
  EXPECT_FALSE(coins->popupOpened());

  coins->OpenPopup();
  app->RunFrames(3);
  coins->HidePopupImmediate();
  EXPECT_EQ(ScaleOf(coins->_popupRoot), 0);
  // An opening still alive would raise the scale again during these frames, which the check
  // straight after the hide could not notice.
  app->RunFrames(12);
  EXPECT_EQ(ScaleOf(coins->_popupRoot), 0) << "the opening was stopped";
}

TEST_F(Counters, KeySlotsShowKeysUpToTheAmount) {
  KeyCounter* keys = BuildKeyCounter(&canvas->transform());
  struct Case {
    int amount;
    int shownKeys;
  };
  // Amounts outside the slots are clamped: 5 fills all three, -1 fills none. The same counter goes
  // through all the cases, so it must also clear keys when the amount falls.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{5, 3}, Case{-1, 0}}) {
    SCOPED_TRACE(c.amount);
    keys->SetAmount(c.amount);
    ASSERT_EQ(keys->_counters.size(), 3u);
    EXPECT_EQ(keys->_root->childCount(), 3) << "slots are made once";
    for (int i = 0; i < 3; ++i) {
      // An unfilled slot stays active and only swaps its sprite, so the row always has three
      // places.
      EXPECT_TRUE(keys->_counters[size_t(i)]->gameObject().activeSelf());
      EXPECT_EQ(keys->_counters[size_t(i)]->sprite, i < c.shownKeys ? keys->_key : keys->_empty);
    }
  }
}

// One call to the shooter: the counter's start and end values, the number of coins and the
// duration in seconds.
struct Shot {
  int from, to, coins;
  float duration;
};

TEST_F(Counters, ShooterStepsTheCounterAndEndsAtExactlyTheTotal) {
  CoinShooter* shooter = BuildCoinShooter(&canvas->transform(), coins);
  shooter->Init();
  // The pool's size is pinned before the first shot so that the same check at the end can tell
  // reuse from growth.
  ASSERT_EQ(shooter->_coinPool.list().size(), size_t(CoinShooter::kPrepared));

  // From 10 to 15 with three coins the counter shows 10, 11 and then 15.
  coins->SetAmount(10);
  int done = 0;
  shooter->Shoot(0.3f, 3, 10, 15, [&done] { ++done; });
  std::vector<int> values;
  for (int frame = 0; frame < 90; ++frame) {
    app->Frame();
    // Only changes are recorded, so a value held over many frames appears once.
    if (values.empty() || values.back() != Shown()) values.push_back(Shown());
  }
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(values.front(), 10);
  EXPECT_NE(std::find(values.begin(), values.end(), 11), values.end());
  EXPECT_EQ(values.back(), 15);
  EXPECT_EQ(done, 1);

  // Whatever the split, the last coin lands the counter on the total; coins go back to the pool.
  for (const Shot& s : {Shot{0, 1000, 7, 0.5f}, Shot{250, 251, 4, 0.2f}, Shot{99, 40, 3, 0.2f}, Shot{5, 5, 1, 0.1f},
                        Shot{0, 37, 15, 0.6f}, Shot{0, 12, 0, 0.5f}}) {
    // The cases cover more coins than the gain (250 to 251 with 4), a falling total (99 to 40), no
    // change, an uneven split (37 over 15 coins) and no coins at all, which must still reach 12
    // and report done.
    SCOPED_TRACE(testing::Message() << s.from << " -> " << s.to << " with " << s.coins);
    coins->SetAmount(s.from);
    done = 0;
    shooter->Shoot(s.duration, s.coins, s.from, s.to, [&done] { ++done; });
    for (int frame = 0; frame < 120 && !done; ++frame) app->Frame();
    // The loop stops at the first callback; the extra frames would expose a second one or a late
    // change to the counter.
    app->RunFrames(10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Shown(), s.to);
    EXPECT_TRUE(shooter->_coinPool.GetActives().empty()) << "every coin went back to the pool";
  }
  EXPECT_EQ(shooter->_coinPool.list().size(), size_t(CoinShooter::kPrepared)) << "the pool was reused, not grown";
}

TEST_F(Counters, ShooterCoinsLandOnTheCounterIcon) {
  CoinShooter* shooter = BuildCoinShooter(&canvas->transform(), coins);
  shooter->Init();
  coins->SetAmount(0);
  shooter->Shoot(0.1f, 1, 0, 1);
  // No frame has run yet: the shot must activate its coin at once, or at(0) throws.
  Engine::UI::Image* coin = shooter->_coinPool.GetActives().at(0);
  // Stepped finely, the coin's last place before it hides is on the icon.
  float closest = 1e9f;
  // Steps of 2 ms, about an eighth of a normal frame, keep the gap between samples small. The coin
  // is measured before each step and the loop ends once it hides, so a hidden coin's position is
  // never counted.
  for (int step = 0; step < 400 && coin->gameObject().activeSelf(); ++step) {
    Engine::Canvas::ForceUpdateCanvases();
    const Engine::Vec3 icon = coins->landing().position();
    const Engine::Vec3 at = coin->transform().position();
    closest = std::min(closest, glm::length(Engine::Vec2(icon.x - at.x, icon.y - at.y)));
    app->Frame(0.002f);
  }
  EXPECT_FALSE(coin->gameObject().activeSelf());
  EXPECT_LT(closest, 12.0f);  // the last step of a fast landing is a few units long
  app->RunFrames(10);
  EXPECT_EQ(Shown(), 1);
}

TEST_F(Counters, BurstFliesIntoTheCounterWhichCountsToTheNewTotal) {
  CoinGetAnimation* get = BuildCoinGetAnimation(&canvas->transform(), 12);
  // The burst is not tied to a counter by its builder here; it has to be given one before the
  // coins fly.
  get->_coinFlyAnimation->counter = coins;
  coins->SetAmount(120);
  get->Appear(37);
  app->RunFrames(50);
  EXPECT_EQ(get->_text->text(), "+37");
  EXPECT_NEAR(ScaleOf(&get->_text->transform()), 1, 1e-3);

  // The first argument is the counter's new total, not the gain: 120 + 37 = 157.
  auto seq = get->FlyCoins(157, 1, false);
  int visible = 0;
  std::vector<int> values;
  for (int frame = 0; frame < 150 && seq.IsActive(); ++frame) {
    app->Frame();
    int n = 0;
    for (auto* c : get->_coinFlyAnimation->_flyCoins) n += c->gameObject().activeSelf();
    // The peak over the frames, so reaching 12 means that all twelve coins were active in the same
    // frame.
    visible = std::max(visible, n);
    values.push_back(Shown());
  }
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(visible, 12) << "every burst coin flew";
  EXPECT_EQ(Shown(), 157) << "exactly the coins granted were added";
  EXPECT_EQ(values.front(), 120) << "the counter waits for the coins";
  for (auto* c : get->_coinFlyAnimation->_flyCoins) EXPECT_FALSE(c->gameObject().activeSelf());
  EXPECT_FALSE(get->_text->gameObject().activeSelf()) << "the amount hides when the coins leave";
}

TEST_F(Counters, AppearDuringABurstStopsItAndHidesItsCoins) {
  CoinGetAnimation* get = BuildCoinGetAnimation(&canvas->transform(), 8);
  get->_coinFlyAnimation->counter = coins;
  coins->SetAmount(0);
  get->Appear(10);
  app->RunFrames(40);
  get->FlyCoins(10, 1, true);
  app->RunFrames(30);  // coins in the air
  int flying = 0;
  for (auto* c : get->_coinFlyAnimation->_flyCoins) flying += c->gameObject().activeSelf();
  // Without coins in the air, the checks after the second Appear would pass without testing
  // anything.
  ASSERT_GT(flying, 0);
  get->Appear(5);
  // Two seconds give a burst that was not stopped time to land and move the counter off 0.
  app->RunFrames(120);
  for (auto* c : get->_coinFlyAnimation->_flyCoins) EXPECT_FALSE(c->gameObject().activeSelf());
  EXPECT_EQ(Shown(), 0) << "the stopped burst never counted";
  EXPECT_EQ(get->_text->text(), "+5");

  // A burst from a screen point without the centre display.
  auto seq = get->FlyCoinsFrom(25, 0.5f, {270, 300});
  app->RunFrames(120);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(Shown(), 25);
  // The earlier Appear had brought up the centre display; after a burst from a screen point it is
  // at scale 0.
  EXPECT_EQ(ScaleOf(&get->_coin->transform()), 0);
  get->Hide();
  EXPECT_FALSE(get->gameObject().activeSelf());
}

TEST(CounterIcons, CoinHasARimAStarAndClearCorners) {
  Engine::Image coin = Rewards::Icons::PaintCoin(128);
  EXPECT_EQ(coin.GetPixel(0, 0).a, 0) << "round";
  const Engine::Color centre = coin.GetPixel(64, 70);   // on the star
  const Engine::Color face = coin.GetPixel(64, 26);     // between the star's lower points
  // Rows count from the bottom, so y = 122 of 128 is near the top and y = 26 lies below the
  // centre.
  const Engine::Color rim = coin.GetPixel(64, 122);     // near the top edge
  for (const auto& c : {centre, face, rim}) {
    EXPECT_GT(c.r, c.b + 0.3f) << "gold";
    EXPECT_NEAR(c.a, 1, 0.01f);
  }
  EXPECT_GT(centre.r + centre.g, face.r + face.g) << "the star stands out of the face";
  Engine::Image key = Rewards::Icons::PaintKey(128, false);
  int gold = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      Engine::Color c = key.GetPixel(x, y);
      // Counts nearly opaque pixels whose red clearly exceeds their blue. The key must cover
      // between a tenth and half of the picture, 1638 to 8192 of 16384 pixels, which rules out
      // both an almost empty image and a filled one.
      gold += c.a > 0.9f && c.r > c.b + 0.3f;
    }
  EXPECT_GT(gold, 128 * 128 / 10);
  EXPECT_LT(gold, 128 * 128 / 2);
}

}  // namespace
