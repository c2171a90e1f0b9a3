// The hub's overlays and the review sheet as the player meets them: drawn offscreen on a real
// overlay canvas and answered by taps through the event system. Each look is saved as
// /tmp/views-<name>.png.
#include "tests/support/picture_path.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/ui.h"
#include "sdk/review/review_dialog.h"
#include "sdk/review/review_provider.h"
#include "services/fps_view.h"
#include "services/gdpr_dialog.h"
#include "services/service_links.h"
#include "services/service_prefabs.h"
#include "services/store_review.h"
#include "services/system_service.h"
#include "service_test_support.h"

using Quillon::HyperCasual::SystemService;
using ServiceTest::LogRecorder;

namespace {

// An ad service with no ads whose one working part is consent: it asks for the dialog through
// NeedGdprDialog, and SetHasUserConsent keeps the answer where a test can read it back.
struct ConsentAds final : Quillon::HyperCasual::IAdService {
  bool consent = false;
  Engine::Routine CoStart(SystemService*, Quillon::FirebaseWrapper*) override { co_return; }
  void ManualUpdate() override {}
  bool AdPlaying() const override { return false; }
  bool LastAdShown() const override { return false; }
  bool LastRewardedReceived() const override { return false; }
  bool InterstitialReady() const override { return false; }
  bool RewardedReady() const override { return false; }
  bool IsInChina() const override { return false; }
  bool NeedGdprDialog() const override { return true; }
  Engine::Routine CoShowInterstitial() override { co_return; }
  Engine::Routine CoShowRewarded() override { co_return; }
  void LoadRewarded() override {}
  void RequestBannerDisable() override {}
  void ShowMediationDebugger() override {}
  void SetHasUserConsent(bool c) override { consent = c; }
  bool HasUserConsent() const override { return consent; }
};

// Holds one headless app, an overlay canvas and, once StartHub has run, a hub drawing onto that
// canvas. The canvas and hub pointers don't own anything. The hub keeps a raw pointer to the ads
// member, which outlives it because TearDown resets the app before the fixture's members are
// destroyed.
struct ViewsFixture : ::testing::Test {
  ServiceTest::ScratchDir dir{"views"};
  std::unique_ptr<Engine::App> app;
  Engine::Object* canvas = nullptr;
  SystemService* hub = nullptr;
  ConsentAds ads;

  void SetUp() override {
    Engine::Log::SetEchoEnabled(false);
    // These platform settings are static and shared by the whole process, so they are set before
    // the app is built and put back in TearDown.
    Engine::Platform::dataPath = dir.path;
    Engine::Platform::headlessDpi = 400;
    Engine::AppSettings s;
    s.dataPath = dir.path;
    app = std::make_unique<Engine::App>(s);
    Engine::Camera::screenSize = {540, 960};
    // A sky-blue backdrop standing in for a level under the overlay.
    Engine::Object::Create("Camera")->AddComponent<Engine::Camera>().backgroundColor = {0.45f, 0.7f, 0.9f, 1};
    canvas = Engine::Object::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    canvas->AddComponent<Engine::UI::CanvasScaler>();
    Quillon::RegisterServicePrefabs();
  }
  // The app goes first, while the ads stub and scratch folder still exist. The time scale is put
  // back because the consent dialog sets it to 0, and a test that stops early at a failed ASSERT
  // would otherwise leave the clock stopped for the next one.
  void TearDown() override {
    app.reset();
    Engine::Platform::headlessDpi = 96;
    Engine::Platform::dataPath.clear();
    Engine::Time::timeScale = 1;
  }
  // Called by the tests that need a hub; the review tests run without one. The fields must be
  // filled in before ManualStart, and canvasTransform is what puts the overlays under the canvas
  // where the tests search for them.
  void StartHub() {
    auto* o = Engine::Object::Create("Core");
    hub = &o->AddComponent<SystemService>();
    hub->analyticsProvider = std::make_shared<ServiceTest::RecordingProvider>();
    hub->remoteConfigCachePath = dir.path + "/cache.json";
    hub->adService = &ads;
    hub->canvasTransform = &canvas->transform();
    hub->ManualStart(nullptr);
  }
  /// The centre of a widget on screen (an overlay canvas's world units are pixels).
  static Engine::Vec2 ScreenCentre(Engine::Component& c) {
    // Brings the layout up to date first, so that the corners are not read from before a pending
    // change.
    Engine::Canvas::ForceUpdateCanvases();
    Engine::Vec3 k[4];
    Engine::GetRectTransform(c.gameObject()).GetWorldCorners(k);
    // Corners 0 and 2 are diagonal opposites, so their midpoint is the centre: (100, 200) and
    // (300, 260) give (200, 230).
    return {(k[0].x + k[2].x) * 0.5f, (k[0].y + k[2].y) * 0.5f};
  }
  // Presses and releases at one point, with a frame after each so the event system sees them
  // separately. Routines that react to the click may need further frames, which the tests run
  // themselves.
  void Tap(Engine::Component& c) {
    Engine::Vec2 at = ScreenCentre(c);
    app->events().InjectPointerDown(0, at);
    app->Frame();
    app->events().InjectPointerUp(0, at);
    app->Frame();
  }
  /// Saves the frame for a look; false without a GL context.
  bool Save(const std::string& name, Engine::Image* out = nullptr) {
    // Without a GL context the callers skip their pixel checks, and the rest of the test still
    // runs.
    if (!Engine::Renderer::Acquire()) return false;
    Engine::Image img = Engine::CaptureScreen();
    if (img.empty()) return false;
    EXPECT_TRUE(img.SavePNG(TestSupport::PicturePath("views-" + name + ".png")));
    // Moved out only after the PNG is written, since the move may leave img empty.
    if (out) *out = std::move(img);
    return true;
  }
  /// Pixels inside a widget's rectangle for which `pick` holds.
  template <class F>
  static int CountIn(const Engine::Image& img, Engine::Component& c, F pick) {
    // Corner 0 to corner 1 gives the height and corner 0 to corner 3 the width, which holds only
    // for an unrotated widget. Edges are truncated and the end is left out, so 10.7 to 20.2 visits
    // pixels 10 to 19.
    Engine::Vec3 k[4];
    Engine::GetRectTransform(c.gameObject()).GetWorldCorners(k);
    int n = 0;
    for (int y = int(k[0].y); y < int(k[1].y); ++y)
      for (int x = int(k[0].x); x < int(k[3].x); ++x) n += pick(img.GetPixel(x, y));
    return n;
  }
};

// Compares the channel sum, at most 3, with 1.6: mid grey at 0.5 each sums to 1.5 and counts,
// while the sky backdrop sums to 2.05 and does not.
bool Dark(const Engine::Color& c) { return c.r + c.g + c.b < 1.6f; }

TEST_F(ViewsFixture, ConsentDialogIsAnsweredByTappingAccept) {
  StartHub();
  std::string opened;
  Quillon::HyperCasual::GdprDialog::openUrl = [&](const std::string& url) { opened = url; };
  // The routine runs for as long as the question is open, so the handle shows below whether a tap
  // counted as an answer.
  auto h = hub->StartRoutine(hub->CoShowGdprDialog());
  app->RunFrames(20);  // the card has faded in (on real time: the clock is stopped)
  ASSERT_TRUE(h.IsRunning());
  EXPECT_EQ(Engine::Time::timeScale, 0);
  auto* dialog = canvas->GetComponentInChildren<Quillon::HyperCasual::GdprDialog>();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->messageLabel && dialog->acceptButton && dialog->declineButton && dialog->privacyPolicyButton &&
              dialog->blackScreenImage);
  EXPECT_TRUE(dialog->blackScreenImage->enabled());
  EXPECT_NE(dialog->messageLabel->text().find("Bay Line shows ads"), std::string::npos);

  Engine::Image shot;
  if (Save("consent", &shot)) {
    EXPECT_GT(CountIn(shot, *dialog->messageLabel, Dark), 2000) << "the message should be drawn on the card";
    // The backdrop's blue is 0.9, so a value under 0.5 in this corner, outside the card, can only
    // come from dimming.
    EXPECT_LT(shot.GetPixel(8, 8).b, 0.5f) << "the black screen dims the level";
  }

  // The policy button opens the page and leaves the question open.
  LogRecorder log;
  Tap(*dialog->privacyPolicyButton);
  EXPECT_TRUE(log.Contains("OnClickGdprPrivacyPolicy"));
  EXPECT_TRUE(h.IsRunning());
  EXPECT_FALSE(dialog->accepted);

  // A tap on the dimmer beside the card answers nothing either.
  app->events().InjectPointerDown(0, {8, 8});
  app->events().InjectPointerUp(0, {8, 8});
  app->Frame();
  EXPECT_TRUE(h.IsRunning());

  Tap(*dialog->acceptButton);
  // Gives the waiting routine time to see the answer, pass it to the ad service, restart the clock
  // and remove the dialog.
  app->RunFrames(2);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(ads.consent);
  EXPECT_EQ(Engine::Time::timeScale, 1);
  EXPECT_TRUE(log.Contains("OnClickGdprAccept"));
  EXPECT_TRUE(log.Contains("Accept Gdpr: True"));
  EXPECT_EQ(canvas->transform().childCount(), 0) << "the dialog is gone";
  // The hook is static and captures a local string by reference, so it is cleared before that
  // string goes away.
  Quillon::HyperCasual::GdprDialog::openUrl = nullptr;
}

TEST_F(ViewsFixture, FpsOverlayShowsItsTextOnlyWhileEnabled) {
  StartHub();
  hub->SetEnableFpsView(true);
  auto* view = canvas->GetComponentInChildren<Quillon::FpsView>();
  ASSERT_TRUE(view && view->label && view->plate);
  // Feeds 8 seconds of even 0.02 s frames by hand, so the rates come to 50.0 however fast the
  // machine runs.
  for (int i = 0; i < 400; ++i) view->Tick(1.0f / 50.0f);
  EXPECT_EQ(view->label->text(), view->text);
  // A search limited to position 0 is a starts-with test; whatever follows the first two lines is
  // left open.
  EXPECT_EQ(view->label->text().rfind("AVG: 50.0\nSPK: 50.0\n", 0), 0u);
  EXPECT_TRUE(view->plate->activeInHierarchy());
  Engine::Image shot;
  if (Save("fps", &shot)) {
    // The backdrop's green is 0.7, so the 0.8 limit keeps it out of the count.
    int lit = CountIn(shot, *view->label, [](const Engine::Color& c) { return c.g > 0.8f; });
    EXPECT_GT(lit, 400) << "the rates should be drawn";
  }
  // Switching off hides the view and does not destroy it: the same pointer is used after this, and
  // switching on again brings the plate back.
  hub->SetEnableFpsView(false);
  EXPECT_FALSE(view->plate->activeInHierarchy());
  EXPECT_FALSE(view->label->enabled());
  hub->SetEnableFpsView(true);
  EXPECT_TRUE(view->plate->activeInHierarchy());
}

TEST_F(ViewsFixture, ReviewSheetEndsTheFlowWithEitherButton) {
  struct Case {
    const char* name;
    // A rating must leave at least one star after it, because the picture check also reads the
    // next one: 4 taps index 3 and expects index 4 to be unlit.
    int stars;  // 0: "Not now"
    const char* logged;
  };
  for (Case c : {Case{"review", 4, "ReviewDialog: rated 4 stars"}, Case{"review-not-now", 0, "ReviewDialog: not now"}}) {
    SCOPED_TRACE(c.name);
    auto provider = std::make_shared<Sdk::LocalReviewProvider>();
    auto screen = std::make_shared<Sdk::ReviewDialogScreen>();
    provider->SetView(screen);
    auto* host = Engine::Object::Create("Host");
    // The group serves here only as a component to start the routine on.
    auto& hostComponent = host->AddComponent<Engine::CanvasGroup>();
    LogRecorder log;
    auto h = hostComponent.StartRoutine(Quillon::StoreReview::CoRequestReview(provider));
    app->RunFrames(30);  // the sheet has slid up
    ASSERT_TRUE(h.IsRunning());
    Sdk::ReviewDialog* dialog = screen->dialog();
    ASSERT_TRUE(dialog);
    // Submit waits for a rating: tapped first, it does nothing.
    Tap(*dialog->submitButton);
    EXPECT_TRUE(h.IsRunning());
    EXPECT_FALSE(dialog->closed());
    if (c.stars > 0) {
      Tap(*dialog->starButtons[c.stars - 1]);
      EXPECT_EQ(dialog->stars, c.stars);
      Engine::Image shot;
      if (Save(c.name, &shot)) {
        // Grey and white have equal channels, so they can't pass both the red and the blue limit.
        auto gold = [](const Engine::Color& p) { return p.r > 0.9f && p.g > 0.6f && p.b < 0.3f; };
        EXPECT_GT(CountIn(shot, *dialog->starImages[c.stars - 1], gold), 200) << "a chosen star lights up";
        EXPECT_EQ(CountIn(shot, *dialog->starImages[c.stars], gold), 0) << "the stars after it stay grey";
      }
      Tap(*dialog->submitButton);
    } else {
      Tap(*dialog->notNowButton);
    }
    app->RunFrames(3);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log.Contains(c.logged));
    // The flow ends with the same result for a rating and for a refusal; only the dialog's own log
    // line tells them apart.
    EXPECT_TRUE(log.Contains("CoAndroidReview end : NoError"));
    // Asks the screen again, as the dialog pointer taken earlier is no longer valid once the sheet
    // is gone.
    EXPECT_EQ(screen->dialog(), nullptr) << "the sheet and its canvas are gone";
    Engine::Destroy(host);
    app->Frame();
  }
}

// Nobody taps here: the sheet's object is destroyed from outside while the routine waits on it,
// and the routine must still finish instead of waiting for an answer that can't come.
TEST_F(ViewsFixture, ReviewSheetTakenAwayUnansweredStillEndsTheFlow) {
  auto provider = std::make_shared<Sdk::LocalReviewProvider>();
  auto screen = std::make_shared<Sdk::ReviewDialogScreen>();
  provider->SetView(screen);
  auto& host = Engine::Object::Create("Host")->AddComponent<Engine::CanvasGroup>();
  auto h = host.StartRoutine(Quillon::StoreReview::CoRequestReview(provider));
  // Five frames are enough for the sheet to exist; it need not have finished sliding up, since no
  // button is hit.
  app->RunFrames(5);
  ASSERT_TRUE(screen->dialog());
  Engine::Destroy(&screen->dialog()->gameObject());
  app->RunFrames(3);
  EXPECT_FALSE(h.IsRunning());
}

}  // namespace
