/*
 * Runs the SystemService hub inside a headless engine and checks what it measures, stores, logs
 * and sends. HubFixture opens an app over a scratch folder, Start adds a hub with a recording
 * analytics provider and, unless told otherwise, fake ads, and MakeAnalyticsReady plays the
 * analytics service answering. Restart opens a new app on the same folder, so stored data is read
 * back as on a second launch. Time comes from the test's own clock and from frames stepped by
 * hand. Plain tests cover the stored record, the remote config cache and the services' settings.
 */
#include <cmath>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/app.h"
#include "engine/core/atomic_file.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "sdk/review/review_provider.h"
#include "service_test_support.h"
#include "services/ab_test_parameters.h"
#include "services/firebase_wrapper.h"
#include "presentation/vibration.h"
#include "services/fps_view.h"
#include "services/gdpr_dialog.h"
#include "services/service_prefabs.h"
#include "services/services_config.h"
#include "services/system_service.h"

using Quillon::HyperCasual::AbTestEntry;
using Quillon::HyperCasual::SaveData;
using Quillon::HyperCasual::SystemService;
using ServiceTest::LogRecorder;
using ServiceTest::RecordingProvider;
using ServiceTest::ScratchDir;

namespace {

/// An ad service that shows an "ad" of a few frames and counts requests.
struct FakeAds : Quillon::HyperCasual::IAdService {
  bool playing = false;
  int interstitials = 0;
  bool consent = false;
  bool china = false;
  Engine::Routine CoStart(SystemService*, Quillon::FirebaseWrapper*) override { co_await Engine::NextFrame(); }
  void ManualUpdate() override {}
  // Set by the tests by hand; showing an interstitial here does not raise it.
  bool AdPlaying() const override { return playing; }
  bool LastAdShown() const override { return true; }
  bool LastRewardedReceived() const override { return false; }
  bool InterstitialReady() const override { return true; }
  bool RewardedReady() const override { return false; }
  bool IsInChina() const override { return china; }
  bool NeedGdprDialog() const override { return false; }
  Engine::Routine CoShowInterstitial() override {
    // Raised before the routine first waits, so it counts requests begun, not ads finished.
    ++interstitials;
    co_await Engine::NextFrame();
  }
  Engine::Routine CoShowRewarded() override { co_return; }
  void LoadRewarded() override {}
  void RequestBannerDisable() override {}
  void ShowMediationDebugger() override {}
  void SetHasUserConsent(bool c) override { consent = c; }
  bool HasUserConsent() const override { return consent; }
};

struct HubFixture : ::testing::Test {
  // Declared first, so it is destroyed last and the folder outlives the app that uses it.
  ScratchDir dir{"hub"};
  std::unique_ptr<Engine::App> app;
  SystemService* hub = nullptr;
  std::shared_ptr<RecordingProvider> provider;
  FakeAds ads;
  // Seconds, read by the hub through its clock callback. Tests advance it apart from the frames,
  // so elapsed time and frame count can be set independently.
  double now = 1000;

  // Taken when the fixture is constructed, before SetUp overwrites these process-wide values, so
  // TearDown can put them back for other tests.
  const Engine::Vec2 savedScreen = Engine::Camera::screenSize;
  const float savedDpi = Engine::Platform::headlessDpi;

  void SetUp() override {
    // A headless run on a phone-sized screen of 1080 x 2340 pixels at 400 dpi.
    Engine::Camera::screenSize = {1080, 2340};
    Engine::Platform::headlessDpi = 400;
    Engine::Platform::dataPath = dir.path;
    OpenApp();
  }
  void TearDown() override {
    // The app goes first, while the fake ads and the screen and path values it ran with still
    // stand; ads is declared after app and would otherwise be destroyed before it.
    app.reset();
    Engine::Platform::dataPath.clear();
    Engine::Camera::screenSize = savedScreen;
    Engine::Platform::headlessDpi = savedDpi;
  }
  void OpenApp() {
    hub = nullptr;
    // The old app is dropped before the new one is made; assigning directly would have two alive
    // at once. The shared data folder carries the preferences over.
    app.reset();
    Engine::AppSettings s;
    s.dataPath = dir.path;
    s.seed = 7;
    app = std::make_unique<Engine::App>(s);
  }
  /// A new hub on a new core object; `withAds` attaches the fake ad service.
  SystemService& Start(const std::vector<AbTestEntry>* entries = nullptr, bool withAds = true,
                       std::function<void()> onAssign = {}) {
    auto* o = Engine::Object::Create("Core");
    hub = &o->AddComponent<SystemService>();
    provider = std::make_shared<RecordingProvider>();
    // The hooks are set before ManualStart so that start-up already uses them. A provider made
    // anew for each start keeps the events of one run out of the next.
    hub->analyticsProvider = provider;
    hub->remoteConfigCachePath = dir.path + "/cache.json";
    hub->clock = [this] { return now; };
    if (withAds) hub->adService = &ads;
    hub->ManualStart(entries, std::move(onAssign));
    return *hub;
  }
  /// Lets the start-up routine run and the analytics check answer "available".
  void MakeAnalyticsReady() {
    // Start-up may reach the dependency check some frames later, so frames run until its callback
    // is held, three at most. Answering without one would call an empty function.
    for (int i = 0; i < 3 && !provider->pending; ++i) app->Frame();
    ASSERT_TRUE(provider->pending);
    provider->Answer(Sdk::DependencyStatus::Available);
  }
  void Restart(const std::vector<AbTestEntry>* entries = nullptr) {
    OpenApp();
    Start(entries);
  }
  /// The size the renderer draws the 3D pass at on the screen the hub recorded.
  static Engine::Vec2 RenderedSize() { return Engine::RenderSettings::ScaledSize(Engine::Camera::screenSize); }
  std::string StoredRecord() { return app->prefs().GetString(SystemService::kSaveDataKey, ""); }
};

}  // namespace

// ---- resolution -------------------------------------------------------------------------------

TEST_F(HubFixture, ResolutionOfA400DpiPhone) {
  Start();
  // The aim of 250 dpi on a 400 dpi screen gives 250 / 400 = 0.625, so 1080 x 2340 becomes 675 x
  // 1462.5, the height counted as 1463.
  EXPECT_FLOAT_EQ(hub->renderScale(), 0.625f);
  EXPECT_EQ(RenderedSize().x, 675);
  EXPECT_EQ(RenderedSize().y, 1463);
  EXPECT_EQ(hub->ScreenWidth(), 675);
  EXPECT_EQ(hub->ScreenHeight(), 1463);
  EXPECT_FLOAT_EQ(hub->ScreenDpi(), 250);
  EXPECT_FLOAT_EQ(hub->saveData()->urpDpi, 250);

  // 150 dpi would render 405 pixels across: raised to 480.
  float effective = hub->UpdateResolution(150, 1);
  // The scale for 480 of 1080 pixels is 0.4444, and 0.4444 x 400 dpi gives 177.78; the height
  // follows as 2340 x 0.4444 = 1040. The return value is the dpi in effect, not the one asked for.
  EXPECT_NEAR(effective, 177.78f, 0.01f);
  EXPECT_EQ(RenderedSize().x, 480);
  EXPECT_EQ(RenderedSize().y, 1040);

  // More than the screen has: capped at the physical resolution.
  EXPECT_FLOAT_EQ(hub->UpdateResolution(1000, 1), 400);
  EXPECT_EQ(RenderedSize().x, 1080);
}

TEST_F(HubFixture, RecordsTheScreenOfTheWindowOrOfTheHeadlessRun) {
  struct Case {
    Engine::Vec2 headless;
    float dpi;
  };
  // Both screens differ from the one SetUp gives, so a figure left from there would show. The
  // values are set before Restart because the hub records the screen when it starts.
  for (const Case& c : {Case{{720, 1280}, 160}, Case{{1440, 3200}, 515}}) {
    SCOPED_TRACE(c.headless.x);
    Engine::Camera::screenSize = c.headless;
    Engine::Platform::headlessDpi = c.dpi;
    Restart();
    EXPECT_EQ(hub->physicalWidth(), int(c.headless.x));
    EXPECT_EQ(hub->physicalHeight(), int(c.headless.y));
    EXPECT_FLOAT_EQ(hub->physicalDpi(), c.dpi);
  }

  // With a window open, its drawable size and its display's dpi, whatever the headless figures.
  Engine::WindowSettings ws;
  ws.width = 360;
  ws.height = 640;
  ws.hidden = true;
  ws.vsync = false;
  Engine::Window window(ws);
  // The headless cases have been checked by now, so a machine without a display skips only the
  // window part.
  if (!window.Open()) GTEST_SKIP() << "no window can be opened here";
  Engine::Camera::screenSize = {1080, 2340};
  Engine::Platform::headlessDpi = 400;
  const Engine::Vec2 drawable = window.drawableSize();
  Restart();
  EXPECT_EQ(hub->physicalWidth(), int(drawable.x));
  EXPECT_EQ(hub->physicalHeight(), int(drawable.y));
  EXPECT_FLOAT_EQ(hub->physicalDpi(), window.dpi());
}

TEST_F(HubFixture, TheTunedScaleIsTheRenderersScale) {
  Start();
  EXPECT_FLOAT_EQ(Engine::RenderSettings::renderScale, 0.625f);
  // A level at 20 fps with no multi-sampling to give back: 10 % fewer dots, so a smaller 3D pass.
  hub->TryChangeResolution(1000.0 / 20);
  // One step down takes 250 dpi to 225, and 225 / 400 = 0.5625. That makes 607.5 x 1316.25 dots,
  // rounded up to 608 x 1317.
  EXPECT_FLOAT_EQ(hub->renderScale(), 0.5625f);
  EXPECT_FLOAT_EQ(Engine::RenderSettings::renderScale, hub->renderScale());
  EXPECT_EQ(RenderedSize(), Engine::Vec2(608, 1317));
}

TEST_F(HubFixture, StoredLowDpiIsRaisedToTheEffectiveOneAndSaved) {
  SaveData d;
  d.testGroupAssigned = true;
  d.urpDpi = 150;
  app->prefs().SetString(SystemService::kSaveDataKey, d.ToJson());
  Start();
  EXPECT_NEAR(hub->saveData()->urpDpi, 177.78f, 0.01f);
  // 250 is what FromJson uses where no usable dpi is stored, so reading 177.78 shows that the
  // raised value was written back.
  auto stored = SaveData::FromJson(StoredRecord(), 250);
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->urpDpi, 177.78f, 0.01f);
}

TEST_F(HubFixture, LandscapeScreenIsNotRaisedToTheMinimum) {
  Engine::Camera::screenSize = {2340, 1080};
  Start();
  EXPECT_NEAR(hub->UpdateResolution(100, 1), 100, 1e-3);
  // The scale of 100 / 400 gives 585 x 270. The short side stays below 480, the width a portrait
  // screen is raised to.
  EXPECT_EQ(RenderedSize().y, 270);
}

// Each row starts a hub from a stored dpi and msaa and applies one tuning call. Above 55 fps it
// spends on quality and below 24 it saves, one step at a time: msaa moves between 1, 2 and 4, dpi
// by a tenth, as 250 to 275 or 225, with the screen's 400 as the ceiling.
TEST_F(HubFixture, FrameRateTuningStepsOneNotch) {
  struct Case {
    double fps;
    int msaa;
    float dpi;
    int expectMsaa;
    float expectDpi;
  };
  const Case cases[] = {
      {60, 4, 250, 4, 275},   // spare frames, dpi below the screen's: +10 %
      {60, 4, 400, 4, 400},   // at the screen's dpi and msaa 4: nothing left to spend
      {60, 1, 400, 2, 400},   // at the screen's dpi: more multi-sampling
      {60, 2, 400, 4, 400},
      {60, 1, 250, 1, 275},   // resolution before multi-sampling while below the screen's dpi
      {30, 1, 250, 1, 250},   // between 24 and 55 with msaa 1: nothing
      {30, 4, 250, 2, 250},   // multi-sampling goes first
      {20, 2, 250, 1, 250},
      {20, 1, 250, 1, 225},   // then resolution, -10 %
  };
  Start();
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps msaa " << c.msaa << " dpi " << c.dpi);
    SaveData d(250);
    d.testGroupAssigned = true;
    d.urpDpi = c.dpi;
    d.msaa = c.msaa;
    // The record goes in before the app is reopened, so the hub starts with this row's values.
    app->prefs().SetString(SystemService::kSaveDataKey, d.ToJson());
    OpenApp();
    Start();
    LogRecorder log;
    hub->TryChangeResolution(1000.0 / c.fps);
    EXPECT_EQ(hub->saveData()->msaa, c.expectMsaa);
    EXPECT_NEAR(hub->saveData()->urpDpi, c.expectDpi, 0.01f);
    EXPECT_TRUE(log.Contains("TryChangeReso: ")) << "the line is logged even when nothing changes";
    auto stored = SaveData::FromJson(StoredRecord(), 250);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->msaa, c.expectMsaa);
  }
}

// The ten frames come from the engine and the 0.2 s from the test's clock, which gives 0.02 s per
// frame, or 50 fps. That lies between the tuning limits with msaa 1, so the logged line shows no
// change.
TEST_F(HubFixture, LevelTimeExcludesTheBackgroundAndTunesFromTheAverage) {
  Start();
  MakeAnalyticsReady();
  hub->OnLevelStart(true);
  for (int i = 0; i < 10; ++i) app->Frame();
  now += 0.1;
  hub->OnApplicationPause(true);
  hub->OnApplicationPause(true);  // repeated: ignored
  now += 500;                     // in the background
  // The 500 s are taken off once; the second resume has no pause to match and must not take them
  // off again.
  hub->OnApplicationPause(false);
  hub->OnApplicationPause(false);
  now += 0.1;
  provider->events.clear();
  LogRecorder log;
  hub->OnLevelEnd(true);
  ASSERT_EQ(provider->events.size(), 1u);
  auto& e = provider->events[0];
  EXPECT_EQ(e.name, "level_end");
  ASSERT_EQ(e.params.size(), 3u);
  EXPECT_EQ(e.params[0].name, "level_time");
  EXPECT_NEAR(std::get<double>(e.params[0].value), 0.2, 1e-9);
  EXPECT_EQ(e.params[1].name, "avg_frame_time");
  EXPECT_NEAR(std::get<double>(e.params[1].value), 0.02, 1e-9);
  EXPECT_EQ(e.params[2].name, "total_play_time");
  EXPECT_TRUE(log.Contains("LevelEnd: t=0.200 avgFrameTime=20.00"));
  EXPECT_TRUE(log.Contains("TryChangeReso: 50.00 dpi: 250 -> 250 msaa: 1 -> 1"));

  hub->OnLevelStart(false);
  app->Frame();
  now += 1;
  provider->events.clear();
  LogRecorder failLog;
  hub->OnLevelFail(true);
  EXPECT_TRUE(failLog.Contains("LevelFail: t=1.000"));
  ASSERT_EQ(provider->events.size(), 1u);
  EXPECT_EQ(provider->events[0].name, "qn_level_fail");
}

TEST_F(HubFixture, LevelEndWithoutFramesLeavesTheResolution) {
  Start();
  hub->OnLevelStart(false);
  now += 1;
  hub->OnLevelEnd(false);  // same frame: no frame rate
  EXPECT_FLOAT_EQ(hub->saveData()->urpDpi, 250);
  EXPECT_EQ(hub->saveData()->msaa, 1);
}

// ---- the record -------------------------------------------------------------------------------

TEST_F(HubFixture, RecordRoundTripsThroughPreferences) {
  Start();
  EXPECT_FALSE(hub->saveData()->firstOpenTime.empty());
  const std::string firstOpen = hub->saveData()->firstOpenTime;
  hub->SetEnableVibration(false);
  hub->OnInterstitialAdEnd();
  hub->OnRewardedAdEnd();
  hub->OnRewardedAdEnd();
  // 30 frames of 1/60 s add 0.5 s. The ad end after them stores the total, which the restarted hub
  // must then report.
  for (int i = 0; i < 30; ++i) app->Frame();
  hub->OnRewardedAdEnd();  // saves the grown play time with it
  const double played = hub->saveData()->totalPlayTime;
  EXPECT_NEAR(played, 0.5, 1e-4);

  Restart();
  const SaveData* d = hub->saveData();
  EXPECT_FALSE(d->vibrationEnabled);
  EXPECT_FALSE(hub->VibrationEnabled());
  EXPECT_EQ(d->interstitialCount, 1);
  EXPECT_EQ(d->rewardedCount, 3);
  EXPECT_NEAR(d->totalPlayTime, played, 1e-9);
  EXPECT_EQ(d->firstOpenTime, firstOpen);
  EXPECT_TRUE(d->testGroupAssigned);

  // Keys in field order.
  std::string text = StoredRecord();
  EXPECT_LT(text.find("\"totalPlayTime\""), text.find("\"vibrationEnabled\""));
  // Sorting by name would put firstOpenTime before msaa, so this fails if the writer falls back to
  // alphabetical keys.
  EXPECT_LT(text.find("\"msaa\""), text.find("\"firstOpenTime\""));
}

TEST_F(HubFixture, VibrationSwitchIsStoredAndTheGameSwitchPulsesThroughTheHub) {
  Start();
  // Starting the hub makes it the target of the game's vibration switch; once its object is
  // destroyed, the switch must point elsewhere, as checked at the end.
  EXPECT_EQ(&Bayline::Vibration::Hub(), hub);
  EXPECT_TRUE(hub->VibrationEnabled());
  hub->SetEnableVibration(false);
  hub->VibrateWeak();  // switched off: never reaches the device
  Restart();
  EXPECT_FALSE(hub->VibrationEnabled());
  Engine::DestroyImmediate(&hub->gameObject());
  EXPECT_NE(&Bayline::Vibration::Hub(), static_cast<Quillon::HyperCasual::IVibrator*>(hub));
}

// A field that reading drops shows up only if its value differs from the initial one, so a new
// field needs such a value here.
TEST(SaveDataJson, AllFieldsRoundTrip) {
  SaveData d(250);
  d.totalPlayTime = 1234.5;
  d.vibrationEnabled = false;
  d.soundEnabled = false;
  d.testGroupAssigned = true;
  d.reviewRequested = true;
  d.testGroupValues = std::vector<std::string>{"", "Undo_on"};
  d.urpDpi = 277.5f;
  d.msaa = 4;
  d.interstitialCount = 3;
  d.rewardedCount = 4;
  d.bannerCount = 5;
  d.firstOpenTime = "3/14/2025 9:05:03 AM";
  auto back = SaveData::FromJson(d.ToJson(), 250);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ToJson(), d.ToJson());
}

// 250 is the dpi to fall back on and 1 the msaa. The msaa values accepted are 1, 2 and 4, so a
// stored 3 goes back to 1.
TEST(SaveDataJson, OlderAndDamagedFormsAreRepaired) {
  struct Case {
    const char* json;
    int msaa;
    float dpi;
  };
  const Case cases[] = {
      {R"({"msaa":0,"urpDpi":0})", 1, 250},
      {R"({"msaa":3,"urpDpi":-5})", 1, 250},
      {R"({"msaa":2,"urpDpi":300})", 2, 300},
      {R"({"msaa":"4","urpDpi":"x"})", 1, 250},  // wrong kinds keep the initial values
      {R"({"msaa":1e40,"urpDpi":1e300})", 1, 250},
      {R"({})", 1, 250},
  };
  for (auto& c : cases) {
    auto d = SaveData::FromJson(c.json, 250);
    ASSERT_TRUE(d) << c.json;
    EXPECT_EQ(d->msaa, c.msaa) << c.json;
    EXPECT_FLOAT_EQ(d->urpDpi, c.dpi) << c.json;
  }
  // Text that is not a JSON object gives no record at all, while an empty object gives one with
  // initial values. The hub treats the first case as a damaged record.
  EXPECT_FALSE(SaveData::FromJson("not json", 250));
  EXPECT_FALSE(SaveData::FromJson("[1,2]", 250));
}

TEST_F(HubFixture, UnreadableRecordIsKeptAsideAndTreatedAsAFirstStart) {
  // The text lacks its closing brace, so the whole record is refused and the 99 in it must not
  // survive: play time starts at 0 and the groups are drawn. The stored text itself is kept in
  // base64 under a second key, and one exception is logged.
  app->prefs().SetString(SystemService::kSaveDataKey, "{\"totalPlayTime\": 99");
  LogRecorder log;
  std::vector<AbTestEntry> entries{AbTestEntry::CreateBool(0, "A")};
  Start(&entries);
  EXPECT_EQ(log.Count(Engine::LogLevel::Exception), 1);
  EXPECT_EQ(app->prefs().GetString(SystemService::kBadSaveDataKey, ""), "base64:eyJ0b3RhbFBsYXlUaW1lIjogOTk=");
  EXPECT_EQ(hub->saveData()->totalPlayTime, 0);
  ASSERT_TRUE(hub->saveData()->testGroupValues);
  EXPECT_EQ(hub->saveData()->testGroupValues->size(), 1u);
}

// ---- A/B groups -------------------------------------------------------------------------------

TEST_F(HubFixture, FirstLaunchDrawsTheGroupsOnce) {
  // Index 1 with nothing at 0 pads slot 0 with an empty string. Empty has no values and takes no
  // slot, so Hint gets index 2; Late asks for 2 as well and goes to the end as 3. That makes four
  // values from four entries, one of them padding.
  std::vector<AbTestEntry> entries{AbTestEntry(1, "Undo", {"on", "off"}), AbTestEntry(2, "Empty", {}),
                                   AbTestEntry::CreateBool(2, "Hint"), AbTestEntry(2, "Late", {"x"})};
  int assigned = 0;
  LogRecorder log;
  Start(&entries, true, [&] { ++assigned; });
  EXPECT_EQ(assigned, 1);
  EXPECT_TRUE(log.Contains("SystemService.InitializeAbTest(): Entry has no value. index=2 prefix=Empty"));
  // A reference into the hub's record, valid while this hub lives; the drawn groups are copied
  // before Restart replaces it.
  const auto& values = *hub->saveData()->testGroupValues;
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], "");
  EXPECT_TRUE(values[1] == "Undo_on" || values[1] == "Undo_off") << values[1];
  EXPECT_TRUE(values[2] == "Hint_on" || values[2] == "Hint_off") << values[2];
  EXPECT_EQ(values[3], "Late_x");  // its index was taken: appended at the end
  EXPECT_TRUE(hub->saveData()->testGroupAssigned);

  MakeAnalyticsReady();
  ASSERT_EQ(provider->properties.size(), 4u);
  EXPECT_EQ(provider->properties[1].first, "test_group_1");
  EXPECT_EQ(provider->properties[1].second, values[1]);

  // Readers check the prefix.
  EXPECT_EQ(hub->GetTestGroupStringValue(1, "Undo", "d"), values[1].substr(5));
  EXPECT_EQ(hub->GetTestGroupStringValue(1, "Hint", "d"), "d");
  EXPECT_EQ(hub->GetTestGroupBoolValue(3, "Late", true), true);  // "x" is neither on nor off
  // One below and one past the four slots read as nothing, while the padded slot 0 reads as an
  // empty string.
  EXPECT_FALSE(hub->GetTestGroupRawValue(-1));
  EXPECT_FALSE(hub->GetTestGroupRawValue(4));
  EXPECT_EQ(*hub->GetTestGroupRawValue(0), "");

  const std::vector<std::string> drawn = values;
  assigned = 0;
  Restart(&entries);
  EXPECT_EQ(*hub->saveData()->testGroupValues, drawn);
  EXPECT_EQ(assigned, 0);
}

TEST_F(HubFixture, EmptyTableOnlySetsTheFlag) {
  LogRecorder log;
  // With no entries the flag is set but the values stay absent rather than becoming an empty list,
  // so no property is sent and the readers give back their defaults, also for a null entry.
  Start(&ABTestParameters::ABTestEntries);
  ABTestParameters::InitializeParameters(hub);
  EXPECT_TRUE(hub->saveData()->testGroupAssigned);
  EXPECT_FALSE(hub->saveData()->testGroupValues);
  EXPECT_NE(StoredRecord().find("\"testGroupAssigned\":true"), std::string::npos);
  MakeAnalyticsReady();
  EXPECT_TRUE(provider->properties.empty());
  EXPECT_TRUE(log.Contains("[FirebaseManager.UserProperty.Send]\n"));
  EXPECT_FALSE(hub->GetTestGroupBoolValue(1, "Undo", false));
  EXPECT_EQ(hub->GetTestGroupIntValue(0, "X", 5), 5);
  EXPECT_FLOAT_EQ(hub->GetTestGroupFloatValue(0, "X", 1.5f), 1.5f);
  EXPECT_FALSE(hub->GetTestGroupBoolValue(nullptr, false));
}

TEST_F(HubFixture, TestGroupReadersParseTheirKinds) {
  SaveData d;
  d.testGroupAssigned = true;
  // The position in this list is the index the readers take, counted from 0. An option that does
  // not parse (x) or is empty (Flag_) gives the caller's default.
  d.testGroupValues = std::vector<std::string>{"Sound_On", "Count_12", "Scale_0.5", "Count_x", "Flag_"};
  app->prefs().SetString(SystemService::kSaveDataKey, d.ToJson());
  Start();
  EXPECT_TRUE(hub->GetTestGroupBoolValue(0, "Sound", false));  // lower-cased here
  EXPECT_EQ(hub->GetTestGroupIntValue(1, "Count", 0), 12);
  EXPECT_FLOAT_EQ(hub->GetTestGroupFloatValue(2, "Scale", 0), 0.5f);
  EXPECT_EQ(hub->GetTestGroupIntValue(3, "Count", 7), 7);
  EXPECT_TRUE(hub->GetTestGroupBoolValue(4, "Flag", true));
  AbTestEntry entry(1, "Count", {"12"});
  EXPECT_EQ(hub->GetTestGroupIntValue(&entry, 0), 12);
}

// ---- play time, ads and review ----------------------------------------------------------------

TEST_F(HubFixture, PlayTimeStopsWhileAnAdPlaysAndEachFrameIsClamped) {
  Start();
  app->Frame(0.1f);
  // The frame during the ad adds nothing, so of three frames the first counts 0.1 s and the third
  // the engine's limit instead of 5 s.
  ads.playing = true;
  app->Frame(0.1f);
  ads.playing = false;
  app->Frame(5.0f);  // a stall counts at most the engine's largest frame time
  EXPECT_NEAR(hub->TotalPlayTime(), 0.1 + Engine::Time::maximumDeltaTime, 1e-5);
}

TEST_F(HubFixture, StoreReviewReplacesExactlyOneInterstitial) {
  Start();
  // The threshold is in seconds of play time. The first run comes after a few frames, well below 1
  // s; the 70 frames later add about 1.17 s and pass it.
  hub->reviewRequestTimeInSeconds = 1;
  MakeAnalyticsReady();
  auto run = [&] {
    // Drives the routine until it ends, ten frames at most, so a hanging one fails the check
    // instead of blocking the test.
    auto h = hub->StartRoutine(hub->CoShowInterstitial());
    for (int i = 0; i < 10 && h.IsRunning(); ++i) app->Frame();
    EXPECT_FALSE(h.IsRunning());
  };
  run();  // below the threshold: an ad
  EXPECT_EQ(ads.interstitials, 1);

  for (int i = 0; i < 70; ++i) app->Frame();
  provider->events.clear();
  LogRecorder log;
  run();
  EXPECT_EQ(ads.interstitials, 1);  // the review took this one
  EXPECT_TRUE(log.Contains("StoreReview: "));
  EXPECT_TRUE(log.Contains("CoAndroidReview end : NoError"));
  ASSERT_EQ(provider->events.size(), 1u);
  EXPECT_EQ(provider->events[0].name, "qn_store_review");
  EXPECT_TRUE(provider->events[0].params.empty());
  EXPECT_TRUE(hub->saveData()->reviewRequested);

  run();
  EXPECT_EQ(ads.interstitials, 2);
  Restart();
  hub->reviewRequestTimeInSeconds = 0;
  EXPECT_TRUE(hub->saveData()->reviewRequested);  // once per installation
}

TEST_F(HubFixture, WithoutAnAdServiceNothingIsReadyOrPlaying) {
  LogRecorder log;
  Start(nullptr, false);
  EXPECT_TRUE(log.Contains("no ad service attached"));
  EXPECT_FALSE(hub->AdPlaying());
  EXPECT_FALSE(hub->InterstitialReady());
  EXPECT_FALSE(hub->RewardedReady());
  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  app->Frame();
  EXPECT_FALSE(h.IsRunning());
  MakeAnalyticsReady();  // start-up still reaches analytics
  EXPECT_EQ(provider->Names(), std::vector<std::string>{"app_open"});
}

TEST_F(HubFixture, ChinaSkipsAnalytics) {
  ads.china = true;
  Start();
  // As many frames as MakeAnalyticsReady allows, so a check that was going to be made would have
  // come.
  for (int i = 0; i < 3; ++i) app->Frame();
  EXPECT_FALSE(provider->pending);
  EXPECT_FALSE(hub->Firebase()->AnalyticsInitializing());
}

// ---- exceptions -------------------------------------------------------------------------------

TEST_F(HubFixture, ExceptionsBecomeEventsWithEightTracePieces) {
  Start();
  MakeAnalyticsReady();
  provider->events.clear();
  std::string trace;
  // The doubled line break checks that blank pieces are dropped. Twenty lines must fit eight
  // parameters: the first seven hold a line each and the eighth the remainder, cut to 99
  // characters.
  for (int i = 1; i <= 20; ++i) trace += "at Frame" + std::to_string(i) + "\n\n";
  LogRecorder log;
  Engine::Log::Exception("NullReference", trace);
  ASSERT_EQ(provider->events.size(), 1u);
  auto& e = provider->events[0];
  EXPECT_EQ(e.name, "qn_exception");
  ASSERT_EQ(e.params.size(), 9u);
  EXPECT_EQ(e.params[0].name, "message");
  EXPECT_EQ(std::get<std::string>(e.params[0].value), "NullReference");
  EXPECT_EQ(e.params[1].name, "trace1");
  EXPECT_EQ(std::get<std::string>(e.params[1].value), "at Frame1");
  EXPECT_EQ(e.params[8].name, "trace8");
  const std::string last = std::get<std::string>(e.params[8].value);
  EXPECT_EQ(last.rfind("at Frame8\n", 0), 0u);
  EXPECT_EQ(last.size(), 99u);  // the rest of the trace, cut like every string
  EXPECT_TRUE(log.Contains("Send Error to Firebase: NullReference\n\ttrace1: at Frame1\n"));
  // The hub reports the sending as an Error; logged as an Exception it would be picked up again
  // and sent without end.
  EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1);  // the error does not come back as an exception

  provider->events.clear();
  // A plain error makes no event, so the single event below comes from the exception, whose empty
  // trace adds no parameters to the message.
  Engine::Log::Error("plain error");
  Engine::Log::Exception("short", "");
  ASSERT_EQ(provider->events.size(), 1u);
  EXPECT_EQ(provider->events[0].params.size(), 1u);
}

TEST_F(HubFixture, ExceptionEventsNameNeitherTheHomeFolderNorTheUser) {
  Start();
  MakeAnalyticsReady();
  provider->events.clear();
  const std::string home = "/home/bl-tester-home";
  const char* oldHome = std::getenv("HOME");
  const std::string keep = oldHome ? oldHome : "";
  // Set after the hub has started, so the folder must be looked up when the event is built.
  setenv("HOME", home.c_str(), 1);
  Engine::Log::Exception("Could not find file \"" + home + "/.local/share/bayline/cache.json\"",
                         "at Load (" + home + "/src/a.cpp)");
  if (oldHome) setenv("HOME", keep.c_str(), 1);
  ASSERT_EQ(provider->events.size(), 1u);
  EXPECT_EQ(std::get<std::string>(provider->events[0].params[0].value),
            "Could not find file \"~/.local/share/bayline/cache.json\"");
  EXPECT_EQ(std::get<std::string>(provider->events[0].params[1].value), "at Load (~/src/a.cpp)");
}

TEST_F(HubFixture, ExceptionsStopReachingAHubThatIsGone) {
  Start();
  MakeAnalyticsReady();
  provider->events.clear();
  LogRecorder log;
  // One raised on a worker while the hub lives is handed to the main thread, and is still
  // queued when the hub goes.
  std::thread([] { Engine::Log::Exception("queued", "x"); }).join();
  // The join above has ended the worker before this, which fixes the order: exception queued, hub
  // destroyed, queue run by the next frame.
  Engine::DestroyImmediate(&hub->gameObject());
  hub = nullptr;
  Engine::Log::Exception("after", "x");
  app->Frame();  // runs the queued hand-over
  EXPECT_EQ(provider->events.size(), 0u);
  EXPECT_FALSE(log.Contains("Send Error to Firebase")) << log.Find("Send Error to Firebase");
  EXPECT_EQ(log.Count(Engine::LogLevel::Exception), 2);  // both were raised
}

// ---- overlays and consent ---------------------------------------------------------------------

TEST_F(HubFixture, OverlaysWithoutTemplatesDoNothing) {
  // Runs before the templates are registered in this executable (tests run in file order).
  if (Engine::Resources::HasPrefab(SystemService::kGdprDialogTemplate)) GTEST_SKIP();
  Start();
  MakeAnalyticsReady();
  provider->events.clear();
  hub->SetEnableFpsView(true);
  auto h = hub->StartRoutine(hub->CoShowGdprDialog());
  // A started routine runs up to its first wait, so being finished here means that it ended
  // without waiting for a frame. Consent must not be taken as given just because no dialog could
  // be shown.
  EXPECT_FALSE(h.IsRunning());
  EXPECT_FALSE(ads.consent);
  EXPECT_TRUE(provider->events.empty());
}

TEST_F(HubFixture, ConsentDialogStopsTimeUntilAccepted) {
  Quillon::RegisterServicePrefabs();
  Start();
  MakeAnalyticsReady();
  provider->events.clear();
  auto* canvas = Engine::Object::Create("Canvas");
  // Overlays are created as children of this transform, so counting its children tells whether the
  // dialog exists.
  hub->canvasTransform = &canvas->transform();
  auto h = hub->StartRoutine(hub->CoShowGdprDialog());
  app->Frame();
  ASSERT_TRUE(h.IsRunning());
  // The scale of 0 holds the game while frames go on, which the routine needs to notice the
  // answer.
  EXPECT_EQ(Engine::Time::timeScale, 0);
  ASSERT_EQ(canvas->transform().childCount(), 1);
  auto* dialog = canvas->transform().GetChild(0)->gameObject().GetComponent<Quillon::HyperCasual::GdprDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->blackScreen);
  EXPECT_EQ(dialog->messageText.find("${APP_NAME}"), std::string::npos);
  LogRecorder log;
  // The click alone does not finish the routine; the frames after it let it resume, restore the
  // time scale and remove the dialog.
  dialog->OnClickGdprAccept();
  app->Frame();
  app->Frame();
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(Engine::Time::timeScale, 1);
  EXPECT_TRUE(ads.consent);
  EXPECT_TRUE(log.Contains("Accept Gdpr: True"));
  ASSERT_EQ(provider->events.size(), 1u);
  EXPECT_EQ(provider->events[0].name, "qn_gdpr_accept");
  EXPECT_EQ(canvas->transform().childCount(), 0);
}

TEST_F(HubFixture, AnAutoplayedRunInAWindowAcceptsConsentItself) {
  // Nobody taps in an autoplayed run: the dialog is answered as a tap on "accept" would, or
  // the run would wait on it for ever.
  Quillon::RegisterServicePrefabs();
  Start();
  MakeAnalyticsReady();
  auto* canvas = Engine::Object::Create("Canvas");
  hub->canvasTransform = &canvas->transform();
  Engine::Platform::unattended = true;
  auto h = hub->StartRoutine(hub->CoShowGdprDialog());
  for (int i = 0; i < 3; ++i) app->Frame();
  // Reset before the checks, since this value is process-wide and TearDown does not restore it.
  Engine::Platform::unattended = false;
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(ads.consent);
  EXPECT_EQ(canvas->transform().childCount(), 0);
}

TEST_F(HubFixture, FpsOverlayShowsRatesAndRenderSize) {
  Quillon::RegisterServicePrefabs();
  Start();
  auto* canvas = Engine::Object::Create("Canvas");
  hub->canvasTransform = &canvas->transform();
  hub->SetEnableFpsView(true);
  ASSERT_EQ(canvas->transform().childCount(), 1);
  auto* view = canvas->transform().GetChild(0)->gameObject().GetComponent<Quillon::FpsView>();
  ASSERT_TRUE(view);
  // Ticks by hand at 0.02 s, 8 s in all, so the rates settle at 50 whatever the app's frames do.
  for (int i = 0; i < 400; ++i) view->Tick(1.0f / 50.0f);
  EXPECT_EQ(view->text, "AVG: 50.0\nSPK: 50.0\n675x1463 dpi=250");
  hub->SetEnableFpsView(false);
  EXPECT_FALSE(view->labelEnabled);
  hub->SetEnableFpsView(true);
  EXPECT_EQ(canvas->transform().childCount(), 1);  // reused, not made again
}

// ---- hostile stored data ----------------------------------------------------------------------

TEST_F(HubFixture, FuzzedRecordsNeverBreakTheStart) {
  SaveData valid;
  valid.testGroupAssigned = true;
  valid.testGroupValues = std::vector<std::string>{"A_on", "B_off"};
  valid.totalPlayTime = 10;
  const std::string good = valid.ToJson();
  std::mt19937 rng(1234);
  Engine::Log::SetEchoEnabled(false);
  // A third of the rounds use random bytes, which seldom pass as JSON; the rest damage a valid
  // record slightly, to get past the parser and reach the field checks.
  for (int round = 0; round < 300; ++round) {
    std::string text;
    if (round % 3 == 0) {  // random bytes
      text.resize(rng() % 64);
      for (char& c : text) c = char(rng() % 256);
    } else {  // a valid record with a few bytes changed, dropped or cut
      text = good;
      int edits = 1 + int(rng() % 4);
      for (int i = 0; i < edits && !text.empty(); ++i) {
        size_t at = rng() % text.size();
        switch (rng() % 3) {
          case 0: text[at] = char(rng() % 256); break;
          case 1: text.erase(at, 1); break;
          case 2: text.resize(at); break;
        }
      }
    }
    // The preferences file is JSON: whatever it hands back is valid UTF-8.
    text = nlohmann::json::parse(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
               .get<std::string>();
    app->prefs().DeleteAll();
    app->prefs().SetString(SystemService::kSaveDataKey, text);
    OpenApp();
    Start();
    const SaveData* d = hub->saveData();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->msaa == 1 || d->msaa == 2 || d->msaa == 4);
    EXPECT_TRUE(d->urpDpi > 0 && std::isfinite(d->urpDpi));
    EXPECT_TRUE(d->totalPlayTime >= 0 && std::isfinite(d->totalPlayTime));
    EXPECT_GT(RenderedSize().x, 0);
    EXPECT_LE(RenderedSize().x, 1080);
    if (!SaveData::FromJson(text, 250)) {  // unreadable: defaults, drawn afresh
      EXPECT_EQ(d->totalPlayTime, 0);
      EXPECT_TRUE(d->testGroupAssigned);
      EXPECT_FLOAT_EQ(d->urpDpi, 250);
    }
    app->Frame();
  }
  Engine::Log::SetEchoEnabled(true);
}

TEST(RemoteConfigCache, FuzzedCachesNeverBreakTheWrapper) {
  ScratchDir dir("cache-fuzz");
  const std::string path = dir.path + "/cache.json";
  const std::string good = R"({"overrideEnabled":false,"items":[{"key":"a","stringValue":"1"},{"key":"b","stringValue":"x"}]})";
  std::mt19937 rng(99);
  Engine::Log::SetEchoEnabled(false);
  for (int round = 0; round < 300; ++round) {
    std::string text = good;
    if (round % 3 == 0) {
      text.resize(rng() % 96);
      for (char& c : text) c = char(rng() % 256);
    } else {
      for (int i = 0, n = 1 + int(rng() % 4); i < n && !text.empty(); ++i) {
        size_t at = rng() % text.size();
        if (rng() % 2) text[at] = char(rng() % 256);
        else text.erase(at, 1);
      }
    }
    Engine::AtomicFile::Write(path, text);
    Quillon::FirebaseWrapper fb(nullptr, path, std::make_shared<RecordingProvider>());
    const bool parsed = Quillon::FirebaseWrapper::ParseConfigData(text).has_value();
    // The constructor loads the cache, so readiness can be checked at once and must agree with
    // ParseConfigData on the same text. The getters below are called to see that they do not fail
    // on whatever value survived.
    EXPECT_EQ(fb.RemoteConfigReady(), parsed);
    if (!parsed) {
      EXPECT_TRUE(fb.config().empty());
    }
    (void)fb.GetConfigInt("a", 0);
    (void)fb.GetConfigFloat("b", 0);
    (void)fb.GetConfigBool("a", false);
  }
  Engine::Log::SetEchoEnabled(true);
}

// The services' settings: good fields are read, one of the wrong type keeps its default and is
// named in a warning.
TEST(ServicesConfig, AFieldOfTheWrongTypeKeepsItsDefaultWithAWarning) {
  using Quillon::ServicesConfig;
  const ServicesConfig defaults;
  struct Case {
    const char* json;
    std::string productName, privacyPolicyUrl;
    const char* warnedKey;  // null: no warning
  };
  const Case cases[] = {
      {R"({"productName": "Lot", "consent": {"privacyPolicyUrl": "https://example.org/p"}})", "Lot",
       "https://example.org/p", nullptr},
      {R"({"productName": 12, "consent": {"privacyPolicyUrl": "https://example.org/p"}})", defaults.productName,
       "https://example.org/p", "productName"},
      {R"({"productName": "Lot", "consent": "yes"})", "Lot", defaults.privacyPolicyUrl, "consent"},
      {R"({"consent": {"privacyPolicyUrl": ["x"]}})", defaults.productName, defaults.privacyPolicyUrl,
       "consent.privacyPolicyUrl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    LogRecorder log;
    const ServicesConfig got = ServicesConfig::FromJson(nlohmann::json::parse(c.json));
    EXPECT_EQ(got.productName, c.productName);
    EXPECT_EQ(got.privacyPolicyUrl, c.privacyPolicyUrl);
    // The quotes around the key matter: a warning about consent.privacyPolicyUrl would not pass
    // for one about consent.
    if (c.warnedKey) EXPECT_TRUE(log.Contains(std::string("\"") + c.warnedKey + "\"")) << c.warnedKey;
    else EXPECT_FALSE(log.Contains("ServicesConfig"));
  }
}
