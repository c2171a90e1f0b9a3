/*
 * Checks vibration from the pulse sent to the platform up to the switch on the screen. FakeDevice
 * replaces the platform backend and records pulse lengths; FakeHub sits a level higher and counts
 * weak and strong calls. The minimum gap and the durations are therefore tested against the
 * device, the saved setting and the sequences mainly against the hub. The setting lives both in
 * static state and in the App's prefs, so a test acts out a restart by ending the App, calling
 * ResetState and opening another App on the same folder. The button test taps through the event
 * system and, where a renderer is available, counts pixels.
 */
#include "tests/support/picture_path.h"
#include "presentation/vibration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio_test_util.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/ui.h"
#include "presentation/ivibrator.h"
#include "presentation/vibration_button.h"
#include "presentation/vibrator.h"

using Bayline::Vibration;
using Quillon::HyperCasual::Vibrator;
using namespace audiotest;

namespace {

// Records the pulses the platform is asked for.
struct FakeDevice {
  // Lengths in milliseconds, in the order asked for; refused and failed pulses leave no entry.
  std::vector<int> pulses;
  bool present = true;
  bool fail = false;
  FakeDevice() {
    // Both functions capture this object's address, so it must stay where it is for as long as the
    // backend is set.
    Engine::Haptics::SetBackend({[this] { return present; },
                                 [this](int ms, std::string* error) {
                                   if (!present) return Engine::Haptics::Result::NoDevice;
                                   if (fail) {
                                     // The caller may pass no place for the message.
                                     if (error) *error = "vibrator service died";
                                     return Engine::Haptics::Result::Failed;
                                   }
                                   pulses.push_back(ms);
                                   return Engine::Haptics::Result::Done;
                                 }});
  }
  // Takes the backend out before the object its functions point to is gone.
  ~FakeDevice() { Engine::Haptics::SetBackend({}); }
};

struct FakeHub : Quillon::HyperCasual::IVibrator {
  bool enabled = true;
  int weak = 0, strong = 0;
  bool HasVibrator() override { return true; }
  bool VibrationEnabled() override { return enabled; }
  void SetEnableVibration(bool e) override { enabled = e; }
  // Counts even while enabled is false. A count that doesn't move thus proves that Vibration held
  // the call back itself.
  void VibrateWeak() override { ++weak; }
  void VibrateStrong() override { ++strong; }
};

TEST(Vibrator, PulsesCloserThanAnEighthOfASecondAreDropped) {
  struct Case {
    float apart;
    size_t pulses;
  };
  // A gap of exactly 0.125 s passes; only a shorter one is dropped. The 0.0 case is two calls at
  // the same moment.
  for (const Case& c : {Case{0.1f, 1}, Case{0.2f, 2}, Case{0.125f, 2}, Case{0.0f, 1}}) {
    FakeDevice device;
    Engine::App app;
    Vibrator v;
    app.Frame(1.0f / 60);
    v.VibrateWeak();
    app.Frame(c.apart);
    v.VibrateWeak();
    EXPECT_EQ(device.pulses.size(), c.pulses) << c.apart;
    // Dropped calls are not counted, so the number matches what the device received.
    EXPECT_EQ(v.pulseCount(), static_cast<int>(c.pulses));
  }
}

TEST(Vibrator, WeakAndStrongDurationsAndTheDevicesAbsence) {
  FakeDevice device;
  double now = 0;
  // The clock reads now by reference, so the test moves time by assigning to it. One second
  // between the calls keeps the minimum gap out of play.
  Vibrator v([&] { return now; });
  EXPECT_TRUE(v.Enabled);
  v.VibrateWeak();
  now = 1;
  v.VibrateStrong();
  EXPECT_EQ(device.pulses, (std::vector<int>{5, 100}));

  // The device is gone before the next Vibrator is built, so that one starts out disabled.
  device.present = false;
  Vibrator none([&] { return now; });
  EXPECT_FALSE(none.Enabled);
  int errors = 0;
  none.OnError = [&](const std::string&) { ++errors; };
  none.VibrateStrong();  // nothing to shake is not an error
  EXPECT_EQ(errors, 0);
}

TEST(Vibrator, HeadlessHasNoVibrator) {
  Engine::Platform::headless = true;
  EXPECT_FALSE(Engine::Haptics::HasVibrator());
  // No FakeDevice is alive here, so the call takes the ordinary path, which reports a missing
  // device and not a failure.
  EXPECT_EQ(Engine::Haptics::Pulse(5), Engine::Haptics::Result::NoDevice);
}

class VibrationTest : public ::testing::Test {
 protected:
  // Vibration is static and keeps its state between tests, so it is reset before the fake hub goes
  // in.
  void SetUp() override {
    Vibration::ResetState();
    Vibration::SetHub(&hub);
  }
  // The hub is a member of this fixture; Vibration must let go of it before it is destroyed.
  void TearDown() override {
    Vibration::SetHub(nullptr);
    Vibration::ResetState();
  }
  // One folder for the whole test, so that a second App finds the prefs the first one left.
  TempDir data{"prefs"};
  FakeHub hub;
};

TEST_F(VibrationTest, FreshInstallVibratesAndSwitchingOffSurvivesARestart) {
  LogRecorder log;
  {
    Engine::App app({.dataPath = data.path.string()});
    EXPECT_TRUE(Vibration::IsEnabled());
    EXPECT_EQ(log.Count("Vibration.Vibration()"), 1);
    EXPECT_EQ(log.Count("Vibration.SetEnable(True)"), 1);
    Vibration::Weak();
    EXPECT_EQ(hub.weak, 1);

    Vibration::SetEnable(false);
    // Off is stored as the presence of the key, so an install without prefs reads as on and
    // switching on again removes it.
    EXPECT_TRUE(app.prefs().HasKey("bay-line-vibration-off"));
    EXPECT_FALSE(hub.enabled);
    Vibration::Weak();
    Vibration::Strong();
    EXPECT_EQ(hub.weak, 1);
    EXPECT_EQ(hub.strong, 0);
  }
  Vibration::ResetState();  // a new process
  {
    Engine::App app({.dataPath = data.path.string()});
    EXPECT_FALSE(Vibration::IsEnabled());
    // The recorder spans both runs: one line came from switching off, the second from reading the
    // saved setting back.
    EXPECT_EQ(log.Count("Vibration.SetEnable(False)"), 2);
    Vibration::SwitchEnable();
    EXPECT_TRUE(Vibration::IsEnabled());
    EXPECT_FALSE(app.prefs().HasKey("bay-line-vibration-off"));
  }
  Vibration::ResetState();
  {
    // Reads the file itself after the App has gone, which shows that the removal reached the disk.
    Engine::Prefs prefs(data.path.string() + "/prefs.json");
    EXPECT_FALSE(prefs.HasKey("bay-line-vibration-off"));
  }
}

TEST_F(VibrationTest, SequencesPulseAtTheirInterval) {
  Engine::App app({.dataPath = data.path.string()});
  Vibration::Vibrate(Vibration::Type::Weak, 5, 0.1f);
  EXPECT_EQ(hub.weak, 1);  // the first at once
  std::vector<int> weakAt;
  // At 60 frames a second 0.1 s is 6 frames, so the four remaining pulses fall near frames 6, 12,
  // 18 and 24. The loop runs to frame 30, where a sixth would be due.
  for (int i = 1; i <= 30; ++i) {
    const int before = hub.weak;
    app.Frame(1.0f / 60);
    if (hub.weak != before) weakAt.push_back(i);
  }
  EXPECT_EQ(hub.weak, 5);
  ASSERT_EQ(weakAt.size(), 4u);
  for (size_t i = 0; i < weakAt.size(); ++i) EXPECT_NEAR(weakAt[i], 6 * (i + 1), 1) << i;

  // The pulses come at 0, 0.05 and 0.1 s, about frames 0, 3 and 6, well within the ten frames run.
  // The weak one brings the earlier five to six.
  Vibration::Vibrate({Vibration::Type::Strong, Vibration::Type::Weak, Vibration::Type::Strong}, 0.05f);
  for (int i = 0; i < 10; ++i) app.Frame(1.0f / 60);
  EXPECT_EQ(hub.strong, 2);
  EXPECT_EQ(hub.weak, 6);
}

TEST_F(VibrationTest, PlatformErrorSwitchesVibrationOffForGood) {
  Vibration::SetHub(nullptr);  // the built-in hub drives the device vibrator itself
  FakeDevice device;
  device.fail = true;
  {
    Engine::App app({.dataPath = data.path.string()});
    app.Frame(1.0f);
    EXPECT_TRUE(Vibration::IsEnabled());
    // The device is there but answers with a failure, which unlike a missing device counts as an
    // error. The setting goes off at once, and the second App finds it saved.
    Vibration::Strong();
    EXPECT_FALSE(Vibration::IsEnabled());
  }
  Vibration::ResetState();
  Engine::App app({.dataPath = data.path.string()});
  EXPECT_FALSE(Vibration::IsEnabled());
}

// The skin screen's switch: taps through the event system flip it and swap its icon, a restart
// replaces the old listeners, and the two icons read apart on screen. The look is saved as
// /tmp/views-vibration.png (on at the left, off at the right).
TEST(VibrationButton, StartsShowsAndToggles) {
  Engine::App app;
  Engine::Camera::screenSize = {540, 960};
  // The background matters to the pixel counts below: its blue is too low to pass as blue and its
  // green too high to pass as red.
  Engine::Object::Create("Camera")->AddComponent<Engine::Camera>().backgroundColor = {0.93f, 0.78f, 0.35f, 1};
  auto* canvas = Engine::Object::Create("Canvas");
  canvas->AddComponent<Engine::Canvas>();
  canvas->AddComponent<Engine::UI::CanvasScaler>();
  Bayline::VibrationButton& b = *Bayline::BuildVibrationButton(&canvas->transform());
  Bayline::VibrationButton& other = *Bayline::BuildVibrationButton(&canvas->transform());
  // The two buttons lie 300 units apart, so that a tap or a pixel count for one doesn't take in
  // the other.
  Engine::GetRectTransform(b.gameObject()).SetAnchoredPosition({-150, 0});
  Engine::GetRectTransform(other.gameObject()).SetAnchoredPosition({150, 0});
  ASSERT_TRUE(b.button && b.iconImage && b.onSprite && b.offSprite);
  Engine::Object* root = b.root.get();
  ASSERT_EQ(root, &b.gameObject());

  std::vector<bool> changes;
  // Added before the start on purpose: ManunalStart must clear it, or the first tap that lands
  // fails the test.
  b.button->onClick.AddListener([] { FAIL() << "old listeners are replaced"; });
  b.ManunalStart(true, false, [&](bool on) { changes.push_back(on); });
  EXPECT_TRUE(b.on);
  EXPECT_EQ(b.iconImage->sprite, b.onSprite);
  EXPECT_FLOAT_EQ(root->transform().localScale().x, 0);
  other.ManunalStart(false, true, nullptr);

  auto tap = [&] {
    // The layout has to be current before the corners are read, or the tap could land where the
    // button no longer is. Corners 0 and 2 are opposite, so their mean is the centre.
    Engine::Canvas::ForceUpdateCanvases();
    Engine::Vec3 k[4];
    Engine::GetRectTransform(b.button->gameObject()).GetWorldCorners(k);
    Engine::Vec2 at{(k[0].x + k[2].x) * 0.5f, (k[0].y + k[2].y) * 0.5f};
    app.events().InjectPointerDown(0, at);
    app.Frame();
    app.events().InjectPointerUp(0, at);
    app.Frame();
  };
  tap();  // hidden (scale 0): nothing to hit
  EXPECT_TRUE(changes.empty());

  b.ManunalStart(true, true, [&](bool on) { changes.push_back(on); });
  EXPECT_FLOAT_EQ(root->transform().localScale().x, 1);
  tap();
  EXPECT_FALSE(b.on);
  EXPECT_EQ(b.iconImage->sprite, b.offSprite);
  tap();
  // The second start replaced the first callback. Had both stayed, each tap would have been
  // reported twice.
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
  EXPECT_EQ(b.iconImage->sprite, b.onSprite);

  // Without a renderer the picture checks are skipped and the rest of the test still counts.
  if (Engine::Renderer::Acquire()) {
    Engine::Image img = Engine::CaptureScreen();
    ASSERT_FALSE(img.empty());
    EXPECT_TRUE(img.SavePNG(TestSupport::PicturePath("views-vibration.png")));
    // The on icon has blue waves beside the phone; the off icon a red bar and no blue.
    auto count = [&](Bayline::VibrationButton& v, auto pick) {
      Engine::Vec3 k[4];
      Engine::GetRectTransform(v.iconImage->gameObject()).GetWorldCorners(k);
      int n = 0;
      for (int y = int(k[0].y); y < int(k[1].y); ++y)
        for (int x = int(k[0].x); x < int(k[3].x); ++x) n += pick(img.GetPixel(x, y));
      return n;
    };
    auto blue = [](const Engine::Color& c) { return c.b > 0.7f && c.r < 0.4f; };
    auto red = [](const Engine::Color& c) { return c.r > 0.7f && c.g < 0.4f && c.b < 0.4f; };
    EXPECT_GT(count(b, blue), 100);
    EXPECT_EQ(count(b, red), 0);
    EXPECT_GT(count(other, red), 100);
    EXPECT_EQ(count(other, blue), 0);
  }

  b.ManunalStart(false, true, nullptr);
  EXPECT_EQ(b.iconImage->sprite, b.offSprite);
  // Invoked directly, past the event system, with a null callback: the state must still flip from
  // off to on.
  b.button->onClick.Invoke();  // no callback: just the view
  EXPECT_TRUE(b.on);
}

}  // namespace
