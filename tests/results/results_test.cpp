// The play screen's overlays and buttons, each built from its registered template on a canvas
// and driven frame by frame: the spring of the pulsing labels, the point gauge, the daily
// missions of the results screen, the skip / hint button, the undo button's attention look,
// the skin button, the challenge offer and the title's login bonus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/booted_core.h"
#include "data/reward.h"
#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "core/coin_counter.h"
#include "rewards/movie_button.h"
#include "rewards/reward_controller.h"
#include "services/ad_manager.h"
#include "services/remote_settings.h"
#include "services/ad_policy.h"
#include "common/common.h"
#include "common/const.h"
#include "core/core.h"
#include "play/challenge_ui.h"
#include "play/instruction.h"
#include "play/menu_button.h"
#include "play/play_screen_prefabs.h"
#include "play/point_gauge.h"
#include "play/result_gauge.h"
#include "play/result_ui.h"
#include "play/skin_button.h"
#include "play/skip_button.h"
#include "play/title.h"
#include "rewards/login_bonus.h"
#include "common/spring_animation.h"

using namespace Bayline;
namespace fs = std::filesystem;

namespace {

class RewardedReady final : public IAdPolicy {
 public:
  void SkipNextInterstitial() override {}
  bool CanShowRewarded() override { return loaded; }
  Engine::Routine CoShowInterstitial(float) override { co_return; }
  Engine::Routine CoShowRewardedSkipLevel() override { co_return; }
  bool lastSucceeded() const override { return false; }
  bool loaded = false;
};

// Shared fixture of the widget tests: a booted core, the play screen's templates and one scaled
// canvas to hang widgets on. Nothing moves by itself; time passes only when a test runs frames
// through Frames, RunUntil or Tap.
struct Widgets : ::testing::Test {
  // Declared before dir and app because both are references into it, and members are initialised
  // in declaration order.
  TestSupport::BootedCore game{"bl-results"};
  std::string& dir = game.dir;
  std::unique_ptr<Engine::App>& app = game.app;
  Engine::Object* canvas = nullptr;
  RewardedReady ads;

  void SetUp() override {
    // A failed ASSERT returns from SetUp here, so the canvas and the registrations below are not
    // attempted without a running core.
    ASSERT_NE(game.Boot(5), nullptr);
    // The policy is handed over by address and lives in the fixture, so TearDown has to take it
    // back before the fixture is destroyed.
    SetAdPolicy(&ads);
    RegisterPlayScreenPrefabs();
    canvas = Engine::Object::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    canvas->AddComponent<Engine::UI::CanvasScaler>();
  }
  void TearDown() override {
    // The hooks are shared by all tests, and a derived fixture may store a lambda that captures
    // its own this. Left in place, it would be called on a destroyed fixture by the next test.
    RewardedAds::canShow = nullptr;
    RewardedAds::show = nullptr;
    SetAdPolicy(nullptr);
    game.Shutdown();
  }

  // Builds the template at the path under the canvas and returns its T component. Null means
  // either that nothing was instantiated or that the new object has no T, so callers check the
  // pointer before using it.
  template <class T>
  T* Make(const char* path) {
    Engine::Object* o = Engine::Resources::Instantiate(path, &canvas->transform());
    return o ? o->GetComponent<T>() : nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->Frame();
  }
  // Tests the condition before every frame and once more after the last, so a condition that
  // already holds costs no frame and one met by the final frame still counts. The default 1200
  // frames are 20 seconds at 60 a second; a stuck animation ends in false, not in a hang.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      app->Frame();
    }
    return done();
  }
  // A tap (down and up) at the centre of a UI element.
  void Tap(const Engine::Transform& t) {
    // Layout is brought up to date first; a widget created or resized since the last frame could
    // otherwise be tapped at its old position.
    Engine::Canvas::ForceUpdateCanvases();
    Engine::Canvas* c = Engine::Canvas::Of(t.gameObject());
    const Engine::Vec2 p =
        Engine::RectTransformUtility::WorldToScreenPoint(c ? c->eventCamera() : nullptr, t.position());
    app->events().InjectPointerDown(0, p);
    // The press gets a frame of its own before the release, so the two are handled as separate
    // events. Every Tap therefore moves the game on by two frames, which counts in tests that
    // watch timing.
    app->Frame();
    app->events().InjectPointerUp(0, p);
    app->Frame();
  }
  // Sets one A/B option in the player's record and reloads the settings from it.
  void Option(int slot, const std::string& option) {
    auto& user = Common::user();
    // The group count is raised before the slot is written, so that the slot exists; a record that
    // already has enough groups keeps its count.
    if (user.GetTestGroupCount() < RemoteSettings::testGroupCount) user.SetTestGroupCount(RemoteSettings::testGroupCount);
    user.SetTestGroup(slot, option);
    Core::instance->remoteSettings->Load();
  }
};

// --- spring -------------------------------------------------------------------------------------

TEST(SpringAnimationTest, SwingsAroundItsCentreByItsHalfWidthOncePerPeriod) {
  // The arguments are period, half width, starting displacement and centre. With displacement 0
  // the value starts at the centre 1.05 and the speed is at its peak: 2 pi / 1.6 is about 3.93,
  // times 0.05 gives about 0.196 per second.
  SpringAnimation spring(1.6f, 0.05f, 0, 1.05f);
  EXPECT_FLOAT_EQ(spring.value, 1.05f);
  const float omega = 2 * float(M_PI) / 1.6f;
  EXPECT_FLOAT_EQ(spring.stiffness, omega * omega);
  EXPECT_FLOAT_EQ(spring.velocity, omega * 0.05f);

  float lo = 10, hi = -10;
  const float dt = 1.0f / 60;
  // One period is 1.6 s * 60 = 96 frames, so the loop covers 480 frames or 8 seconds, enough for a
  // swing that grows or dies away to leave the bounds checked below.
  for (int i = 0; i < 96 * 5; ++i) {  // five periods at 60 frames a second
    float v = spring.Update(dt);
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  EXPECT_NEAR(hi, 1.10f, 0.003f);
  EXPECT_NEAR(lo, 1.00f, 0.003f);
  EXPECT_NEAR(spring.value, 1.05f, 0.01f);  // back at the centre after whole periods

  // One step by hand: velocity first, then the value from the new velocity.
  SpringAnimation s(1, 1, 0.5f, 0);
  const float v0 = s.velocity;
  EXPECT_FLOAT_EQ(v0, 2 * float(M_PI) * std::cos(2 * float(M_PI) * std::asin(0.5f)));
  // The pull is (0 - 0.5) times the stiffness of about 39.5 over 0.1 s, so the velocity changes by
  // about -1.97. Taking both the new velocity and the new value from the old state would make the
  // swing grow with each period.
  const float v1 = v0 + (0 - 0.5f) * s.stiffness * 0.1f;
  EXPECT_FLOAT_EQ(s.Update(0.1f), 0.5f + v1 * 0.1f);

  // A displacement past the half width is clamped in the phase; a zero period stays still.
  EXPECT_TRUE(std::isfinite(SpringAnimation(1, 0.1f, 5, 0).velocity));
  // A period of zero would put a division by zero into the angular speed; the expected result is a
  // spring that rests at its centre, 2, however long the step.
  SpringAnimation still(0, 0.1f, 0, 2);
  EXPECT_FLOAT_EQ(still.Update(0.5f), 2);
}

// --- point gauge --------------------------------------------------------------------------------

TEST_F(Widgets, PointGaugeSlidesInFillsAndCountsToItsEndButNeverPastTheMaximum) {
  PointGauge* gauge = Make<PointGauge>("Prefabs/PointGauge");
  ASSERT_NE(gauge, nullptr);
  // The arguments are start, end and maximum. The start, 40 of 100, is applied by Show itself,
  // which is why fill, text and position are checked before any frame has run. The end of 130 is
  // cut to 100, giving a full bar and the text 100%.
  Engine::Sequence seq = gauge->Show(40, 130, 100);
  EXPECT_FLOAT_EQ(gauge->_gauge->fillAmount(), 0.4f);
  EXPECT_EQ(gauge->_gaugeText->text(), "40<size=50>%</size>");
  EXPECT_FLOAT_EQ(gauge->_gaugeRoot->anchoredPosition().x, -500);
  EXPECT_FLOAT_EQ(seq.timeScale(), 1.1f);
  EXPECT_NEAR(seq.Duration(), 1.5f, 1e-4f);  // slide, pause, fill, rest
  ASSERT_TRUE(RunUntil([&] { return seq.IsComplete(); }));
  EXPECT_FLOAT_EQ(gauge->_gauge->fillAmount(), 1);
  EXPECT_EQ(gauge->_gaugeText->text(), "100<size=50>%</size>");
  EXPECT_FLOAT_EQ(gauge->_gaugeRoot->anchoredPosition().x, 0);

  Engine::Sequence flash = gauge->PlayFlashAndFade();
  ASSERT_TRUE(RunUntil([&] { return flash.IsComplete(); }));
  EXPECT_FLOAT_EQ(gauge->_gaugeGroup->alpha, 0);
  // The fade works on the group's alpha; the flash image keeps its own alpha of 1 although nothing
  // of it can be seen at a group alpha of 0.
  EXPECT_FLOAT_EQ(gauge->_gaugeFlash->color.a, 1);

  // Shown again: opaque, and a partial fill ends partial.
  seq = gauge->Show(0, 30, 100);
  // The fade above left the group at alpha 0, so Show has to restore it at once or the reused
  // gauge would fill unseen.
  EXPECT_FLOAT_EQ(gauge->_gaugeGroup->alpha, 1);
  ASSERT_TRUE(RunUntil([&] { return seq.IsComplete(); }));
  EXPECT_FLOAT_EQ(gauge->_gauge->fillAmount(), 0.3f);
  auto hide = gauge->PlayHide();
  ASSERT_TRUE(RunUntil([&] { return hide.IsComplete(); }));
  // The hiding slide ends at -500, the same place from which Show brings the gauge in.
  EXPECT_FLOAT_EQ(gauge->_gaugeRoot->anchoredPosition().x, -500);
  gauge->Hide();
  EXPECT_FALSE(gauge->_gaugeRoot->gameObject().activeSelf());
}

// --- results screen -----------------------------------------------------------------------------

struct Results : Widgets {
  // Belongs to the canvas, not to the fixture, and is replaced by a new instance in the relaunch
  // test, so pointers to its gauges must not be kept across that.
  ResultUi* ui = nullptr;
  Data::Reward::DailyMission targets;
  void SetUp() override {
    // The base runs first because Make needs its canvas and the registered templates.
    Widgets::SetUp();
    ui = Make<ResultUi>("Prefabs/ResultUi");
    ASSERT_NE(ui, nullptr);
    ui->Init();
    targets = Const::reward().dailyMission();
    // Both targets must exceed 1: the tests rely on a level count that is one short of the target
    // yet not zero, and on a single parked car being only partial progress.
    ASSERT_GT(targets.levelCompleteMax, 1);
    ASSERT_GT(targets.carParkMax, 1);
  }
  // Runs the showing until it waits for the tap; returns whether it got there.
  bool ShowUntilTap(Engine::RoutineHandle& h) {
    // The handle is passed out so that the caller can end the same showing with TapThrough. The
    // enabled label is the signal that the screen now accepts a tap.
    h = ui->StartRoutine(ui->CoShow());
    return RunUntil([&] { return ui->_tapToNext->enabled(); });
  }
  // Call it only once the label is up, since an earlier tap is ignored and the wait would run out.
  // A failed ASSERT in here leaves just this helper; the calling test goes on.
  void TapThrough(Engine::RoutineHandle& h) {
    Tap(ui->_background->transform());
    ASSERT_TRUE(RunUntil([&] { return !h.IsRunning(); }));
  }
};

// Two showings in a row: the first takes note of progress one level short of the target and pays
// nothing, the second sees the target crossed and pays its prize.
TEST_F(Results, AMissionCompletedDuringTheShowingPaysOnceAndIsNotEarnedCoins) {
  auto& user = Common::user();
  // Levels: one short of the target, then the target reached by this level.
  for (int i = 0; i < targets.levelCompleteMax - 1; ++i) user.IncrementDailyMissionLevelComplete();
  Engine::RoutineHandle h;
  ASSERT_TRUE(ShowUntilTap(h));
  TapThrough(h);
  EXPECT_EQ(user.coins(), 0);

  user.IncrementDailyMissionLevelComplete();
  user.AddDailyMissionCarPark(1);
  // Read after the counts are raised and before the showing, so the comparison below isolates what
  // the prize itself does to the earned coins.
  const int earned = user.GetDailyMission().earnCoinCount;
  ASSERT_TRUE(ShowUntilTap(h));
  ResultGauge* levels = ui->_gauges[0];
  // The prize is already in the record when the label appears; it does not depend on the closing
  // tap.
  EXPECT_EQ(user.coins(), targets.levelCompleteCoins);
  EXPECT_EQ(user.GetDailyMission().earnCoinCount, earned) << "a mission prize is not earned coins";
  EXPECT_TRUE(levels->_checkMark->enabled());
  EXPECT_FALSE(levels->_coinAmountText->enabled());
  EXPECT_NEAR(levels->width(), levels->baseWidth(), levels->baseWidth() * 0.01f);
  EXPECT_EQ(levels->_gaugeText->text(), "Complete Levels (" + std::to_string(targets.levelCompleteMax) + "/" +
                                            std::to_string(targets.levelCompleteMax) + ")");
  // The cars mission moved but is not done: its prize still shows.
  EXPECT_FALSE(ui->_gauges[1]->_checkMark->enabled());
  EXPECT_TRUE(ui->_gauges[1]->_coinAmountText->enabled());
  EXPECT_EQ(ui->_gauges[1]->_coinAmountText->text(), "+" + std::to_string(targets.carParkCoins));
  // One car parked out of carParkMax, as a fraction of the full bar.
  EXPECT_NEAR(ui->_gauges[1]->ratioGoal(), 1.0f / float(targets.carParkMax), 1e-6f);
  TapThrough(h);
  EXPECT_FALSE(ui->_gaugeRoot->activeSelf());
  EXPECT_FALSE(ui->_background->enabled());

  // Shown again the same day: already done, check mark at once, nothing paid again.
  user.IncrementDailyMissionLevelComplete();
  // Started by hand instead of through ShowUntilTap, because the check mark must be there before a
  // single frame has run. The count is now one past the target, which must not look like a new
  // completion.
  h = ui->StartRoutine(ui->CoShow());
  EXPECT_TRUE(levels->_checkMark->enabled());
  EXPECT_FALSE(levels->_coinImage->enabled());
  ASSERT_TRUE(RunUntil([&] { return ui->_tapToNext->enabled(); }));
  TapThrough(h);
  EXPECT_EQ(user.coins(), targets.levelCompleteCoins);
}

TEST_F(Results, APaidMissionIsNotPaidAgainAfterARelaunchButIsOnANewDay) {
  auto& user = Common::user();
  for (int i = 0; i < targets.levelCompleteMax; ++i) user.IncrementDailyMissionLevelComplete();
  Engine::RoutineHandle h;
  ASSERT_TRUE(ShowUntilTap(h));
  TapThrough(h);
  ASSERT_EQ(user.coins(), targets.levelCompleteCoins);
  ASSERT_TRUE(Common::SaveUserData());

  // A relaunch: the record is read again and the results screen is a new one.
  Core::instance->fileWriter->Flush();
  Common::ResetForTests();
  // The record is fetched anew from here on; the reference taken at the top belongs to the time
  // before the reset.
  ASSERT_EQ(Common::user().coins(), targets.levelCompleteCoins);
  EXPECT_EQ(Common::user().GetPreviousDailyMission().levelCompleteCount, targets.levelCompleteMax);
  // Raises the count above the saved previous one, so the new screen has progress to show and
  // could pay a second time if it looked only at the current count.
  Common::user().IncrementDailyMissionLevelComplete();
  // The old screen goes, and with it whatever it remembered of the first showing. Only the
  // reloaded record can now tell that the mission was paid.
  Engine::Destroy(&ui->gameObject());
  ui = Make<ResultUi>("Prefabs/ResultUi");
  ASSERT_NE(ui, nullptr);
  ui->Init();
  ASSERT_TRUE(ShowUntilTap(h));
  EXPECT_TRUE(ui->_gauges[0]->_checkMark->enabled());
  TapThrough(h);
  EXPECT_EQ(Common::user().coins(), targets.levelCompleteCoins);

  // The save of a new day forgets what was paid together with the counts.
  ASSERT_TRUE(Data::SaveUserRecord(Common::savedUserData(), *Core::instance->fileWriter, false,
                                   Data::DateTime::Now().AddDays(1)));
  // Both sets of counts have to go: the previous counts are what told the relaunched screen that
  // the target had been reached before.
  EXPECT_TRUE(Common::user().GetDailyMission().IsAllZero());
  EXPECT_TRUE(Common::user().GetPreviousDailyMission().IsAllZero());
}

TEST_F(Results, ANewDayStartsEveryGaugeFromZero) {
  auto& user = Common::user();
  // The first day ends with 3 cars and 2 levels, so both of these bars would have a visible
  // starting width if yesterday's counts were carried over.
  user.AddDailyMissionCarPark(3);
  user.IncrementDailyMissionLevelComplete();
  user.IncrementDailyMissionLevelComplete();
  Engine::RoutineHandle h;
  ASSERT_TRUE(ShowUntilTap(h));
  TapThrough(h);
  // Once shown, the current counts have become the previous ones, the starting point of the next
  // showing.
  EXPECT_EQ(ui->previousDailyMission().carParkCount, 3);

  user.ResetDailyMission();
  user.IncrementDailyMissionLevelComplete();
  h = ui->StartRoutine(ui->CoShow());
  // Every bar starts empty, not at yesterday's counts.
  for (ResultGauge* g : ui->_gauges) EXPECT_FLOAT_EQ(g->width(), 0);
  // Checked before any frame: the previous counts are brought up to date when the showing starts,
  // not when it is tapped away. Today's 1 level and 0 cars have replaced the 2 and 3 of the day
  // before.
  EXPECT_EQ(ui->previousDailyMission().levelCompleteCount, 1);
  EXPECT_EQ(ui->previousDailyMission().carParkCount, 0);
  ASSERT_TRUE(RunUntil([&] { return ui->_tapToNext->enabled(); }));
  TapThrough(h);
}

TEST_F(Results, TheScreenWaitsForATapAndIgnoresOneBeforeTheLabelIsUp) {
  Engine::RoutineHandle h = ui->StartRoutine(ui->CoShow());
  Frames(2);
  Tap(ui->_background->transform());  // too early: the label is not up yet
  EXPECT_FALSE(ui->nextTapped());
  ASSERT_TRUE(RunUntil([&] { return ui->_tapToNext->enabled(); }));
  Frames(600);  // ten seconds: still waiting
  EXPECT_TRUE(h.IsRunning());
  const float s = ui->_tapToNext->transform().localScale().x;
  // The bounds fit a swing of 0.05 around 1.05, that is 1.00 to 1.10, with 0.01 to spare on each
  // side.
  EXPECT_GE(s, 0.99f);
  EXPECT_LE(s, 1.11f);
  TapThrough(h);
  EXPECT_TRUE(ui->nextTapped());
}

TEST_F(Results, ACompletingGaugePlaysUntilItsCoinsHaveLandedAPartialOneStopsAtItsGoal) {
  ResultUi* host = ui;
  ResultGauge* partial = host->_gauges[1];
  ResultGauge* full = host->_gauges[0];
  // CoShow is not run in this test, so the gauges' root has to be switched on by hand before they
  // can play.
  host->_gaugeRoot->SetActive(true);
  // Goes from 0 to 1 with a target of 4, so its bar must stop at a quarter of the base width and
  // earn no check mark.
  partial->Init(ResultGauge::IconType::Park, "Park Cars ({0}/{1})", 0, 1, 4, 10);
  // Goes from 2 to 3 with a target of 3: Init already draws the bar at two thirds, and playing it
  // completes the mission.
  full->Init(ResultGauge::IconType::Car, "Complete Levels ({0}/{1})", 2, 3, 3, 50);
  EXPECT_FALSE(partial->playing());
  EXPECT_NEAR(full->width(), full->baseWidth() * 2 / 3, 1e-3f);
  partial->Play(0.7f, host->_coinFlyAnimations[1]);
  full->Play(0.4f, host->_coinFlyAnimations[0]);
  ASSERT_TRUE(RunUntil([&] { return !partial->playing(); }));
  EXPECT_NEAR(partial->width(), partial->baseWidth() * 0.25f, partial->baseWidth() * 0.01f);
  EXPECT_FALSE(partial->_checkMark->enabled());
  ASSERT_TRUE(RunUntil([&] { return full->_checkMark->enabled(); }));
  // The bar is at its goal, the coins are still in the air.
  EXPECT_TRUE(full->playing());
  // Counts the frames from the check mark to the end of the coin flight. The limit of 600 keeps
  // the loop finite; more than 30 means the gauge stays busy for over half a second after its bar
  // is done.
  int frames = 0;
  while (full->playing() && frames < 600) app->Frame(), ++frames;
  EXPECT_FALSE(full->playing());
  EXPECT_GT(frames, 30) << "the flight takes its time";
}

// --- skip button --------------------------------------------------------------------------------

TEST_F(Widgets, SkipButtonShowsOnlyWhenItsAdOrHintIsThere) {
  SkipButton* skip = BuildSkipButton(&canvas->transform());
  int clicks = 0;
  skip->SetClickCallback([&] { ++clicks; });
  // visible is what the caller asks for, shown is what must come of it: with default options the
  // button appears only if it is wanted and either its mode needs no ad or one is loaded.
  struct Case {
    SkipButton::Mode mode;
    bool visible, adLoaded;
    bool shown;
  };
  using M = SkipButton::Mode;
  const Case defaults[] = {
      {M::SkipWithMovie, true, false, false},  // no ad: hidden even when wanted
      {M::SkipWithMovie, true, true, true},
      {M::SkipWithMovie, false, true, false},
      {M::SkipWithoutMovie, true, false, true},
      {M::SkipWithoutMovie, false, false, false},
      {M::Hint, true, false, false},  // a paid hint needs its ad
      {M::Hint, true, true, true},
  };
  for (const Case& c : defaults) {
    skip->SetMode(c.mode);
    skip->SetVisible(c.visible);
    // Changed behind the button's back, after its mode and visibility are set; the following frame
    // must pick it up without another call to the button.
    ads.loaded = c.adLoaded;
    Frames(1);
    EXPECT_EQ(skip->shown(), c.shown) << int(c.mode) << " visible " << c.visible << " ad " << c.adLoaded;
  }
  // The skip word for skips, the hint word for hints.
  skip->SetMode(M::SkipWithoutMovie);
  EXPECT_TRUE(skip->_skipText->enabled());
  EXPECT_FALSE(skip->_hintText->enabled());
  EXPECT_EQ(skip->_iconImage->sprite, skip->_skipIconSpriteWithoutMovie);
  skip->SetMode(M::Hint);
  EXPECT_FALSE(skip->_skipText->enabled());
  EXPECT_TRUE(skip->_hintText->enabled());

  // A tap on the shown button runs the click action.
  skip->SetVisible(true);
  ads.loaded = true;
  Frames(1);
  Tap(skip->_iconImage->transform());
  EXPECT_EQ(clicks, 1);

  // Free hints need no ad; with hints switched off the hint button never appears.
  Option(4, "FreeHint_on");
  // With the ad taken away, only the free option can be the reason that the hint button still
  // shows.
  ads.loaded = false;
  skip->SetMode(M::Hint);
  Frames(1);
  EXPECT_TRUE(skip->shown());
  // Neither SetMode nor SetVisible is called again: the option alone must hide a button that is
  // still wanted and has its ad loaded.
  Option(4, "Hint_off");
  ads.loaded = true;
  Frames(1);
  EXPECT_FALSE(skip->shown());
}

// --- undo and skin buttons ------------------------------------------------------------------------

TEST_F(Widgets, UndoButtonGrowsIntoItsAttentionLookThenFlashesUntilReset) {
  MenuButton* undo = BuildUndoButton(&canvas->transform());
  const auto& bg = undo->_background->rectTransform();
  EXPECT_EQ(bg.sizeDelta(), undo->_defaultBackgroundSize);
  // If the two sizes were equal, the growth checks below would pass without any growth.
  ASSERT_NE(undo->_attentionBackgroundSize, undo->_defaultBackgroundSize);
  EXPECT_FALSE(undo->_flash->gameObject().activeSelf());

  undo->PlayAttension();
  // Three frames are 0.05 s, well inside the growth of 0.25 s; the 20 that follow bring the total
  // to about 0.38 s.
  Frames(3);
  EXPECT_FALSE(undo->flashing()) << "no flash while growing";
  Frames(20);  // past 0.25 s
  EXPECT_EQ(bg.sizeDelta(), undo->_attentionBackgroundSize);
  EXPECT_EQ(undo->_icon->rectTransform().anchoredPosition(), undo->_attentionIconPosition);
  EXPECT_EQ(undo->_text->rectTransform().sizeDelta(), undo->_attentionTextSize);
  EXPECT_TRUE(undo->flashing());
  EXPECT_TRUE(undo->_flash->gameObject().activeSelf());
  float brightest = 0;
  // Samples a full second, because the flash rises and falls and a single frame could catch it
  // dark.
  for (int i = 0; i < 60; ++i) app->Frame(), brightest = std::max(brightest, undo->_flash->color.a);
  EXPECT_GT(brightest, 0.9f);
  EXPECT_TRUE(undo->flashing()) << "the flash loops";

  undo->ToDefault();
  // ToDefault works at once: the flash and the sizes are checked without a frame in between.
  EXPECT_FALSE(undo->flashing());
  EXPECT_FALSE(undo->_flash->gameObject().activeSelf());
  EXPECT_EQ(bg.sizeDelta(), undo->_defaultBackgroundSize);
  EXPECT_EQ(undo->_icon->rectTransform().sizeDelta(), undo->_defaultIconSize);

  // Reset halfway through the growth: no flash comes later.
  undo->PlayAttension();
  Frames(5);
  undo->ToDefault();
  // By now 35 frames, about 0.58 s, have passed since the growth began, so a flash still queued
  // behind it would have started.
  Frames(30);
  EXPECT_FALSE(undo->flashing());
  EXPECT_EQ(bg.sizeDelta(), undo->_defaultBackgroundSize);

  // ToAttention jumps to the look, while PlayDefault eases back and needs its frames; 20 of them
  // are about 0.33 s.
  undo->ToAttention();
  EXPECT_EQ(bg.sizeDelta(), undo->_attentionBackgroundSize);
  undo->PlayDefault();
  Frames(20);
  EXPECT_EQ(bg.sizeDelta(), undo->_defaultBackgroundSize);
}

TEST_F(Widgets, SkinButtonGrowsOnlyWhileANewCarWaits) {
  Engine::Object* root = Engine::Object::Create("Root", &canvas->transform());
  SkinButton* skin = BuildSkinButton(&root->transform());
  EXPECT_FALSE(skin->newBadge());
  // Without the badge, asking for the larger size leaves the goal at 1.
  skin->SetEnlargeEnabled(true);
  EXPECT_FLOAT_EQ(skin->scaleGoal(), 1);
  skin->SetBudgeEnabled(true);
  // Asked for again once the badge is on; the goal is read only after both calls, so the test does
  // not promise that the badge alone enlarges the button.
  skin->SetEnlargeEnabled(true);
  EXPECT_FLOAT_EQ(skin->scaleGoal(), 1.5f);
  Frames(120);
  EXPECT_NEAR(skin->_scaleRoot->localScale().x, 1.5f, 0.01f);
  skin->SetEnlargeEnabled(false);
  Frames(2);
  const float s = skin->_scaleRoot->localScale().x;
  EXPECT_LT(s, 1.5f);
  // Of the 0.5 to be lost, less than 0.1 may be gone after two frames.
  EXPECT_GT(s, 1.4f) << "shrinks more gently than it grows";
  Frames(200);
  EXPECT_NEAR(skin->_scaleRoot->localScale().x, 1, 0.01f);
}

// --- challenge offer ----------------------------------------------------------------------------

struct Challenge : Widgets {
  ChallengeUi* ui = nullptr;
  int accepted = 0, declined = 0;
  // Holds the ad's end callback, so that a test decides when the ad finishes and whether it pays
  // out.
  std::function<void(bool)> pendingAd;
  int adsShown = 0;
  void SetUp() override {
    Widgets::SetUp();
    ui = Make<ChallengeUi>("Prefabs/ChallengeUi");
    ASSERT_NE(ui, nullptr);
    RewardedAds::canShow = [] { return true; };
    // Replaces the real ad with a recorder that shows nothing and leaves the request open. It
    // captures this, which is why the base TearDown clears the hook.
    RewardedAds::show = [this](Engine::Component*, Advertisements::AdPlacement placement, std::function<void(bool)> end) {
      ++adsShown;
      EXPECT_EQ(placement, Advertisements::AdPlacement::SkipLevel);
      pendingAd = std::move(end);
    };
  }
  std::function<void(bool)> Callback() {
    return [this](bool ok) { ok ? ++accepted : ++declined; };
  }
  Engine::Transform& AcceptButton() { return ui->_acceptButton->trigger()->transform(); }
};

TEST_F(Challenge, APricedOfferIsBoughtAtOnceWithoutAnAd) {
  ui->Show(Callback(), 150);
  EXPECT_TRUE(ui->visible());
  EXPECT_EQ(ui->price(), 150);
  EXPECT_EQ(ui->_priceText->text(), "150");
  EXPECT_TRUE(ui->_coinIcon->gameObject().activeSelf());
  EXPECT_FALSE(ui->_movieIcon->enabled());
  // Only the ad offer has a reward controller; a price above 0 goes without one.
  EXPECT_EQ(ui->controller(), nullptr);
  // The header travels one way: it starts at the offset, rests at 0 and leaves to the negative
  // offset, so a closed offer is not where the next one begins.
  EXPECT_FLOAT_EQ(ui->_headerRoot->anchoredPosition().x, ChallengeUi::kHeaderOffset);
  RewardedAds::canShow = [] { return false; };  // the price does not care about ads
  Frames(60);
  EXPECT_FLOAT_EQ(ui->_headerRoot->anchoredPosition().x, 0);
  Tap(AcceptButton());
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(adsShown, 0);
  // The offer stops counting as visible with the choice itself, while its view is checked half a
  // second later, once it has moved out.
  EXPECT_FALSE(ui->visible());
  Frames(30);
  EXPECT_FALSE(ui->_viewRoot->activeSelf());
  EXPECT_FLOAT_EQ(ui->_headerRoot->anchoredPosition().x, -ChallengeUi::kHeaderOffset);
}

TEST_F(Challenge, TheAdOfferAcceptsOnlyWhenTheAdPaysOut) {
  ui->Show(Callback(), 0);
  EXPECT_FALSE(ui->_coinIcon->gameObject().activeSelf());
  EXPECT_FALSE(ui->_priceText->gameObject().activeSelf());
  EXPECT_TRUE(ui->_movieIcon->enabled());
  ASSERT_NE(ui->controller(), nullptr);
  Frames(60);
  Tap(AcceptButton());
  ASSERT_EQ(adsShown, 1);
  // The tap has only asked for the ad; its callback is still parked in pendingAd, so nothing may
  // be accepted yet.
  EXPECT_EQ(accepted, 0);
  EXPECT_FALSE(ui->_declineButton->enabled()) << "no decline while the ad is asked for";
  // Called directly because the disabled button would swallow a tap; the handler must refuse by
  // itself too.
  ui->OnClickDecline();  // ignored while the ad is on its way
  EXPECT_EQ(declined, 0);

  // Closed early: nothing accepted, the offer waits again with its decline.
  pendingAd(false);
  Frames(2);
  EXPECT_EQ(accepted, 0);
  EXPECT_TRUE(ui->visible());
  EXPECT_TRUE(ui->_declineButton->enabled());

  Tap(AcceptButton());
  ASSERT_EQ(adsShown, 2);
  // Acceptance follows inside this call, with no frame needed in between.
  pendingAd(true);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(declined, 0);
  Frames(30);
  EXPECT_FALSE(ui->_viewRoot->activeSelf());
}

TEST_F(Challenge, DecliningEndsTheOfferOnceAndTheNextOfferStartsFresh) {
  ui->Show(Callback(), 0);
  Frames(60);
  Tap(ui->_declineButton->transform());
  EXPECT_EQ(declined, 1);
  EXPECT_EQ(adsShown, 0);
  EXPECT_FALSE(ui->visible());
  // The callback has already been used for this offer. Late clicks on either side must not call it
  // a second time, or one offer would be answered twice.
  ui->OnClickDecline();
  ui->OnClickAccept();
  EXPECT_EQ(declined, 1);
  EXPECT_EQ(accepted, 0);
  Frames(30);

  // The same view is used again right after a decline, so its buttons must have come back from the
  // closed state.
  ui->Show(Callback(), 80);
  EXPECT_TRUE(ui->visible());
  EXPECT_TRUE(ui->_declineButton->enabled());
  Frames(60);
  EXPECT_TRUE(ui->_acceptButton->clickable());
  ui->Accept();
  EXPECT_EQ(accepted, 1);
}

// --- title --------------------------------------------------------------------------------------

TEST_F(Widgets, TitleCalendarOffersTheRoundedCoinsOfEachDayAndACarOnTheSeventh) {
  const float m = Const::reward().loginBonusCoinMultiplier();
  // The root makes the coins grow more slowly from day to day. The product is cut down to a whole
  // number before it goes through the rounding.
  for (int day : {1, 2, 7, 8, 30})
    EXPECT_EQ(Title::CalcCoins(day), Data::Reward::GetNiceRounded(int(std::floor(std::sqrt(float(day)) * m))));

  auto& user = Common::user();
  // Nine bonuses taken make the next one the tenth: 9 % 7 + 1 = 3 picks the third tile, index 2,
  // while the coins follow the running day 7 + 3 = 10.
  for (int i = 0; i < 9; ++i) user.IncrementLoginBonusGetCount();  // the second week, day 3
  Title* title = Make<Title>("Prefabs/Title");
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->_loginBonusItems.size(), 7u);
  title->Init(nullptr, user.loginBonusGetCount() % 7 + 1, true);
  EXPECT_EQ(title->rewardCoins(), Title::CalcCoins(7 + 3));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(title->_loginBonusItems[size_t(i)]->IsActive(), i == 2) << i;

  // The tap takes the bonus straight into the coins; a second tap during the popup is ignored.
  title->Tap();
  // Paid within the tap, ahead of the popup, so closing the game during the animation cannot
  // change what the record holds.
  EXPECT_EQ(user.coins(), Title::CalcCoins(10));
  EXPECT_EQ(user.GetDailyMission().earnCoinCount, 0);
  EXPECT_TRUE(title->popupPlaying());
  EXPECT_FALSE(title->_loginBonusItems[2]->IsActive());
  title->Tap();
  EXPECT_EQ(user.coins(), Title::CalcCoins(10));
  ASSERT_TRUE(RunUntil([&] { return !title->popupPlaying(); }));

  // Nothing due: a tap only closes (nothing more is granted).
  title->Tap();
  EXPECT_EQ(user.coins(), Title::CalcCoins(10));
  EXPECT_FALSE(title->popupPlaying());
}

TEST_F(Widgets, TitleSeventhDayGivesAMissingCarOrCoinsWhenEveryCarIsOwned) {
  auto& user = Common::user();
  for (int i = 0; i < 6; ++i) user.IncrementLoginBonusGetCount();
  const auto& common = Const::reward().coinCommonCarSkinIds();
  ASSERT_FALSE(common.empty());

  Title* title = Make<Title>("Prefabs/Title");
  title->Init(nullptr, 7, true);
  // On the seventh day the title announces no coins; the prize is settled by the tap, according to
  // the cars owned.
  EXPECT_EQ(title->rewardCoins(), 0);
  title->Tap();
  int owned = 0;
  for (int32_t id : common) owned += user.HasCarSkin(id);
  EXPECT_GE(owned, 1);
  EXPECT_TRUE(user.hasNewCar());
  EXPECT_EQ(user.coins(), 0);
  ASSERT_TRUE(RunUntil([&] { return !title->popupPlaying(); }));

  for (int32_t id : common) user.CompleteCarSkin(id);
  for (int32_t id : Const::reward().coinRareCarSkinIds()) user.CompleteCarSkin(id);
  Title* again = Make<Title>("Prefabs/Title");
  again->Init(nullptr, 7, true);
  again->Tap();
  // The balance was still 0 after the first title's tap, so all of it comes from the second one.
  EXPECT_EQ(user.coins(), Title::CalcCoins(user.loginBonusGetCount() + 1));
  EXPECT_GT(user.coins(), 0);
}

TEST_F(Widgets, LoginBonusTilesShowTheChestDayTheTakenDaysAndPulseOnlyWhileDue) {
  auto& user = Common::user();
  // Two taken bonuses split the week: indexes 0 and 1 are taken, index 2 is due, the rest lie
  // ahead.
  for (int i = 0; i < 2; ++i) user.IncrementLoginBonusGetCount();
  Title* title = Make<Title>("Prefabs/Title");
  title->Init(nullptr, 3, true);
  const auto& items = title->_loginBonusItems;
  ASSERT_EQ(items.size(), 7u);
  Frames(40);  // long enough for a pulse to be seen, short of a full period

  // The seventh day offers no coins: the chest, no amount.
  EXPECT_TRUE(items[6]->_chestIcon->enabled());
  EXPECT_FALSE(items[6]->_coinIcon->enabled());
  EXPECT_FALSE(items[6]->_coinAmountText->enabled());
  EXPECT_TRUE(items[6]->_dayText->enabled());
  EXPECT_NE(items[6]->_dayText->text().find('7'), std::string::npos);
  // A coin day: its amount, no chest.
  EXPECT_EQ(items[3]->_coinAmountText->text(), "+" + std::to_string(Title::CalcCoins(4)));
  EXPECT_FALSE(items[3]->_chestIcon->enabled());
  // Taken days are green with the check and stand still; the due day pulses with its claim.
  for (int i = 0; i < 7; ++i) {
    const LoginBonusItem& tile = *items[size_t(i)];
    const bool taken = i < 2, due = i == 2;
    EXPECT_EQ(tile._checkMark->gameObject().activeSelf(), taken) << i;
    EXPECT_EQ(tile._background->color == LoginBonusItem::kGottenColor, taken) << i;
    EXPECT_EQ(tile._claimText->enabled(), due) << i;
    EXPECT_EQ(tile._dayText->enabled(), !taken && !due) << i;
    const float scale = tile._background->transform().localScale().x;
    if (due) {
      EXPECT_GT(std::fabs(scale - 1), 0.02f) << "the due tile pulses";
      // A scale just off 1 is not enough: 0.02 sets the pulse apart from a tile that stands still,
      // and the bounds below catch one that swings too far.
      EXPECT_GE(scale, 0.94f);
      EXPECT_LE(scale, 1.16f);
    } else {
      EXPECT_FLOAT_EQ(scale, 1) << i;
    }
  }
  // Taken, the due tile turns green and eases back to its size.
  title->Tap();
  EXPECT_TRUE(items[2]->_checkMark->gameObject().activeSelf());
  EXPECT_FALSE(items[2]->IsActive());
  // A second and a half for the easing; the tile is not expected to snap back, so its size is
  // compared only afterwards.
  Frames(90);
  EXPECT_NEAR(items[2]->_background->transform().localScale().x, 1, 0.01f);
}

TEST_F(Widgets, TheNewCarPopsUpAsItsModelAndClosesAfterThreeSecondsOrAtATap) {
  RewardPopupLogin* popup = BuildRewardPopupLogin(&canvas->transform());
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->_carRoot->activeSelf());
  EXPECT_FALSE(popup->_coinRoot->activeSelf());
  EXPECT_FALSE(popup->_dummyCarCube->activeSelf());
  const int32_t skin = Const::reward().coinCommonCarSkinIds().at(1);

  // Without a tap: 0.5 s growing, 3 s up, 0.2 s going.
  Engine::RoutineHandle run = popup->StartRoutine(popup->CoPlaySkin(skin));
  // The car is there before any frame has run, so the routine must create it before its first
  // wait.
  ASSERT_NE(popup->carSkin(), nullptr);
  EXPECT_EQ(popup->carSkin()->transform().parent(), popup->_carPositioning);
  EXPECT_EQ(popup->carSkin()->layer(), Rewards::kPreviewLayer);
  EXPECT_TRUE(popup->_stage.root->activeSelf()) << "the stage camera draws while the car is up";
  // 32 frames are about 0.53 s, just past the 0.5 s of growth. They are counted into the total
  // below.
  Frames(32);
  EXPECT_NEAR(popup->_carRoot->transform().localScale().x, RewardPopupLogin::kCarScale, 0.01f);
  int frames = 32;
  while (run.IsRunning() && frames < 400) {
    app->Frame();
    ++frames;
  }
  // The three phases add up to 3.7 s, or 222 frames; 4 either way allow for phases that end
  // between two frames.
  EXPECT_NEAR(frames, 60 * 3.7, 4);
  EXPECT_FALSE(popup->_carRoot->activeSelf());
  EXPECT_FALSE(popup->_stage.root->activeSelf());

  // A tap once it has grown closes it at once (a tap while growing does not count).
  run = popup->StartRoutine(popup->CoPlaySkin(skin));
  // A default event is enough, because the handler is called directly and no position is
  // hit-tested.
  Engine::PointerEventData tap;
  Frames(10);
  popup->OnPointerDown(tap);
  // 35 frames in all, so the popup is fully grown and would have begun to close had the early tap
  // been remembered.
  Frames(25);
  EXPECT_TRUE(run.IsRunning());
  popup->OnPointerDown(tap);
  frames = 0;
  while (run.IsRunning() && frames < 400) {
    app->Frame();
    ++frames;
  }
  // The closing takes 0.2 s, 12 frames, with 3 to spare; waiting out the 3 seconds would need
  // about 180 more.
  EXPECT_LE(frames, 15);
}

TEST_F(Widgets, TheSeventhDayWithEveryCarOwnedPopsItsCoinsInAndFliesThemToTheCounter) {
  auto& user = Common::user();
  for (int i = 0; i < 6; ++i) user.IncrementLoginBonusGetCount();
  for (int32_t id : Const::reward().coinCommonCarSkinIds()) user.CompleteCarSkin(id);
  for (int32_t id : Const::reward().coinRareCarSkinIds()) user.CompleteCarSkin(id);
  // A copy of the list, so the comparison after the tap can show that no car was added.
  const auto owned = user.completedCarSkinIds();
  Title* title = Make<Title>("Prefabs/Title");
  title->Init(nullptr, 7, true);
  title->Tap();
  // Six bonuses were taken before, so the due day is the seventh and its coins follow the usual
  // formula.
  const int coins = Title::CalcCoins(6 + 1);
  EXPECT_EQ(user.coins(), coins);
  EXPECT_EQ(user.completedCarSkinIds(), owned);
  EXPECT_TRUE(title->_rewardPopup->_coinRoot->activeSelf());
  EXPECT_FALSE(title->_rewardPopup->_carRoot->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return !title->popupPlaying(); }));
  EXPECT_FALSE(title->_rewardPopup->_coinRoot->activeSelf());
  // The record held the coins from the tap on; the counter is compared only after the popup is
  // over, and only if the scene has one.
  if (CoinCounter* counter = CoinCounter::Main()) EXPECT_EQ(counter->amount(), coins);
}

}  // namespace
