#include "presentation/vibration.h"

#include <gtest/gtest.h>

#include "audio_test_util.h"
#include "engine/platform/haptics.h"
#include "presentation/ivibrator.h"
#include "presentation/vibration_button.h"
#include "presentation/vibrator.h"

using Bayline::Vibration;
using Quillon::HyperCasual::Vibrator;
using namespace audiotest;

namespace {

// Records the pulses the platform is asked for.
struct FakeDevice {
  std::vector<int> pulses;
  bool present = true;
  bool fail = false;
  FakeDevice() {
    Engine::Haptics::SetBackend({[this] { return present; },
                                 [this](int ms, std::string* error) {
                                   if (!present) return Engine::Haptics::Result::NoDevice;
                                   if (fail) {
                                     if (error) *error = "vibrator service died";
                                     return Engine::Haptics::Result::Failed;
                                   }
                                   pulses.push_back(ms);
                                   return Engine::Haptics::Result::Done;
                                 }});
  }
  ~FakeDevice() { Engine::Haptics::SetBackend({}); }
};

struct FakeHub : Quillon::HyperCasual::IVibrator {
  bool enabled = true;
  int weak = 0, strong = 0;
  bool HasVibrator() override { return true; }
  bool VibrationEnabled() override { return enabled; }
  void SetEnableVibration(bool e) override { enabled = e; }
  void VibrateWeak() override { ++weak; }
  void VibrateStrong() override { ++strong; }
};

TEST(Vibrator, PulsesCloserThanAnEighthOfASecondAreDropped) {
  struct Case {
    float apart;
    size_t pulses;
  };
  for (const Case& c : {Case{0.1f, 1}, Case{0.2f, 2}, Case{0.125f, 2}, Case{0.0f, 1}}) {
    FakeDevice device;
    Engine::App app;
    Vibrator v;
    app.Frame(1.0f / 60);
    v.VibrateWeak();
    app.Frame(c.apart);
    v.VibrateWeak();
    EXPECT_EQ(device.pulses.size(), c.pulses) << c.apart;
    EXPECT_EQ(v.pulseCount(), static_cast<int>(c.pulses));
  }
}

TEST(Vibrator, WeakAndStrongDurationsAndTheDevicesAbsence) {
  FakeDevice device;
  double now = 0;
  Vibrator v([&] { return now; });
  EXPECT_TRUE(v.Enabled);
  v.VibrateWeak();
  now = 1;
  v.VibrateStrong();
  EXPECT_EQ(device.pulses, (std::vector<int>{5, 100}));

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
  EXPECT_EQ(Engine::Haptics::Pulse(5), Engine::Haptics::Result::NoDevice);
}

class VibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vibration::ResetState();
    Vibration::SetHub(&hub);
  }
  void TearDown() override {
    Vibration::SetHub(nullptr);
    Vibration::ResetState();
  }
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
    EXPECT_EQ(log.Count("Vibration.SetEnable(False)"), 2);
    Vibration::SwitchEnable();
    EXPECT_TRUE(Vibration::IsEnabled());
    EXPECT_FALSE(app.prefs().HasKey("bay-line-vibration-off"));
  }
  Vibration::ResetState();
  {
    Engine::Prefs prefs(data.path.string() + "/prefs.json");
    EXPECT_FALSE(prefs.HasKey("bay-line-vibration-off"));
  }
}

TEST_F(VibrationTest, SequencesPulseAtTheirInterval) {
  Engine::App app({.dataPath = data.path.string()});
  Vibration::Vibrate(Vibration::Type::Weak, 5, 0.1f);
  EXPECT_EQ(hub.weak, 1);  // the first at once
  std::vector<int> weakAt;
  for (int i = 1; i <= 30; ++i) {
    const int before = hub.weak;
    app.Frame(1.0f / 60);
    if (hub.weak != before) weakAt.push_back(i);
  }
  EXPECT_EQ(hub.weak, 5);
  ASSERT_EQ(weakAt.size(), 4u);
  for (size_t i = 0; i < weakAt.size(); ++i) EXPECT_NEAR(weakAt[i], 6 * (i + 1), 1) << i;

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
    Vibration::Strong();
    EXPECT_FALSE(Vibration::IsEnabled());
  }
  Vibration::ResetState();
  Engine::App app({.dataPath = data.path.string()});
  EXPECT_FALSE(Vibration::IsEnabled());
}

TEST(VibrationButton, StartsShowsAndToggles) {
  Engine::App app;
  auto* rootObject = Engine::Object::Create("Root");
  auto* o = Engine::Object::Create("VibrationButton", &rootObject->transform());
  auto& b = o->AddComponent<Bayline::VibrationButton>();
  b.root = rootObject;
  std::vector<bool> changes;
  b.button.AddListener([] { FAIL() << "old listeners are replaced"; });
  b.ManunalStart(true, false, [&](bool on) { changes.push_back(on); });
  EXPECT_TRUE(b.on);
  EXPECT_EQ(b.iconSprite, b.onSprite);
  EXPECT_FLOAT_EQ(rootObject->transform().localScale().x, 0);

  b.button.Click();
  EXPECT_FALSE(b.on);
  EXPECT_EQ(b.iconSprite, b.offSprite);
  b.button.Click();
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));

  b.ManunalStart(false, true, nullptr);
  EXPECT_FLOAT_EQ(rootObject->transform().localScale().x, 1);
  EXPECT_EQ(b.iconSprite, b.offSprite);
  b.button.Click();  // no callback: just the view
  EXPECT_TRUE(b.on);
}

}  // namespace
