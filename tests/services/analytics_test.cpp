/*
 * Checks the path of an analytics event from the game's reporter through the Firebase wrapper to a
 * provider, and the wrapper's remote config cache. The wrapper holds events in a queue until the
 * provider reports itself available, user properties have been set and consent does not forbid
 * sending; then properties go first and the queue follows in order. A recording provider stands at
 * the far end, and a test plays the service by calling Answer, so a test decides when the
 * dependency check ends. Further tests run the local provider, which writes its events as JSON
 * lines to a file and rotates it by size.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <nlohmann/json.hpp>

#include "engine/core/app.h"
#include "engine/core/atomic_file.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "sdk/analytics/analytics_provider.h"
#include "service_test_support.h"
#include "services/analytics_manager.h"
#include "services/firebase_wrapper.h"
#include "services/system_service.h"

using Quillon::FirebaseWrapper;
using Param = FirebaseWrapper::Param;
using ServiceTest::LogRecorder;
using ServiceTest::ScratchDir;
using ServiceTest::RecordingProvider;

namespace {

// The provider is shared with the wrapper, so a test can still read what was sent after the
// wrapper is gone. Make can be called repeatedly, each time giving a new wrapper over the same
// cache file and provider.
struct WrapperFixture : ::testing::Test {
  ScratchDir dir{"analytics"};
  std::shared_ptr<RecordingProvider> provider = std::make_shared<RecordingProvider>();
  std::string cachePath() const { return dir.path + "/cache.json"; }
  // The constructor reads the cache file, so a test that needs config values must write the file
  // before calling this.
  std::unique_ptr<FirebaseWrapper> Make() { return std::make_unique<FirebaseWrapper>(nullptr, cachePath(), provider); }
};

// Returns a pointer into the event's own parameter list, or null when no parameter has that name.
// It is valid only as long as the event itself.
const Sdk::AnalyticsParameter* FindParam(const RecordingProvider::Sent& e, const std::string& name) {
  for (auto& p : e.params)
    if (p.name == name) return &p;
  return nullptr;
}
}  // namespace

TEST_F(WrapperFixture, EventsWaitUntilAvailableAndPropertiesThenGoInOrder) {
  auto fb = Make();
  fb->AddEvent(FirebaseWrapper::EventType::LevelStart, {Param("early", 1)});
  fb->AddEvent("qn_early");
  // Initialize queues app_open itself, which is why that event comes third in the expected order,
  // after the two added earlier.
  fb->Initialize(false, false);
  fb->SetUserProperty({{"test_group_0", "Undo_on"}});
  fb->AddEvent("qn_before_ready");
  EXPECT_TRUE(provider->events.empty());
  // Four events wait: level_start, qn_early, app_open and qn_before_ready. The user property is
  // kept apart and does not count.
  EXPECT_EQ(fb->queuedEventCount(), 4u);

  provider->Answer(Sdk::DependencyStatus::Available);
  EXPECT_TRUE(fb->AnalyticsReady());
  EXPECT_FALSE(fb->AnalyticsInitializing());
  // Properties first, then the queue in the order it was filled.
  std::vector<std::string> expected{"property:test_group_0", "event:level_start", "event:qn_early", "event:app_open",
                                    "event:qn_before_ready"};
  EXPECT_EQ(provider->order, expected);

  fb->AddEvent("qn_after");  // sent at once from now on
  EXPECT_EQ(provider->events.back().name, "qn_after");
  EXPECT_EQ(fb->queuedEventCount(), 0u);
}

TEST_F(WrapperFixture, WithoutConsentNothingLeavesTheQueueAndARefusalKeepsAtMostTheNewest) {
  using Consent = FirebaseWrapper::Consent;
  auto fb = Make();
  fb->SetConsent(Consent::Pending);
  fb->Initialize(false, false);
  fb->SetUserProperty({{"test_group_0", "Undo_on"}});
  // The service is available and properties are set, so the open consent question is now the only
  // thing holding events back.
  provider->Answer(Sdk::DependencyStatus::Available);
  fb->AddEvent("qn_while_asked");
  EXPECT_TRUE(provider->order.empty()) << "neither events nor user properties before the answer";

  fb->SetConsent(Consent::Denied);
  // Two events are already held, so these bring the total to kMaxHeldEvents + 7. The queue drops
  // from its old end and stays at the limit.
  for (size_t i = 0; i < FirebaseWrapper::kMaxHeldEvents + 5; ++i) fb->AddEvent("qn_kept_" + std::to_string(i));
  EXPECT_TRUE(provider->order.empty());
  EXPECT_EQ(fb->queuedEventCount(), FirebaseWrapper::kMaxHeldEvents);

  // Accepted later: the newest held events go, in order, after the properties.
  fb->SetConsent(Consent::Granted);
  // One more than the held events, because the user property is sent as well.
  ASSERT_EQ(provider->order.size(), FirebaseWrapper::kMaxHeldEvents + 1);
  EXPECT_EQ(provider->order.front(), "property:test_group_0");
  // app_open, qn_while_asked and qn_kept_0 to 4 were the oldest seven: dropped.
  EXPECT_EQ(provider->events.front().name, "qn_kept_5");
  EXPECT_EQ(provider->events.back().name, "qn_kept_" + std::to_string(FirebaseWrapper::kMaxHeldEvents + 4));
  EXPECT_EQ(fb->queuedEventCount(), 0u);
}

TEST_F(WrapperFixture, ReadyWithoutUserPropertiesStillHolds) {
  auto fb = Make();
  fb->Initialize(false, false);
  provider->Answer(Sdk::DependencyStatus::Available);
  EXPECT_TRUE(provider->events.empty());  // no property set yet
  // Even an empty set counts as the properties having been given: it releases the queue although
  // no property is sent.
  fb->SetUserProperty({});
  EXPECT_EQ(provider->Names(), std::vector<std::string>{"app_open"});
  EXPECT_TRUE(provider->properties.empty());
}

TEST_F(WrapperFixture, ChinaDropsEverything) {
  auto fb = Make();
  fb->AddEvent("qn_early");
  LogRecorder log;
  // The second argument marks a player in China. It stops analytics before the dependency check,
  // so there is no later answer that could release anything.
  fb->Initialize(false, true);
  EXPECT_TRUE(log.Contains("FirebaseManager() IsInChina() == true. skip all."));
  EXPECT_FALSE(fb->AnalyticsInitializing());
  // Remote config counts as ready although no cache file exists, so code waiting for it can go on.
  EXPECT_TRUE(fb->RemoteConfigReady());
  fb->SetUserProperty({{"a", "b"}});
  fb->AddEvent("qn_late");
  EXPECT_TRUE(provider->events.empty());
  EXPECT_TRUE(provider->properties.empty());
  EXPECT_FALSE(provider->pending);  // the check never started
  // Only qn_early, added before Initialize, is still held. Neither app_open nor qn_late was
  // queued.
  EXPECT_EQ(fb->queuedEventCount(), 1u);  // queued before stays unsent
}

TEST_F(WrapperFixture, UnavailableServiceTurnsAnalyticsOffForTheRun) {
  auto fb = Make();
  fb->Initialize(false, false);
  // With the properties already given, the provider's answer alone decides what happens to the
  // events.
  fb->SetUserProperty({});
  LogRecorder log;
  provider->Answer(Sdk::DependencyStatus::UnavailableMissing);
  EXPECT_TRUE(log.Contains("Firebase Dependencies error: UnavailableMissing"));
  EXPECT_TRUE(log.Contains("Status=UnavailableMissing"));
  fb->AddEvent("qn_late");
  EXPECT_TRUE(provider->events.empty());
  // Neither ready nor initialising is the final state after a failure. Code that waits must check
  // both flags, or it would wait for a readiness that does not come in this run.
  EXPECT_FALSE(fb->AnalyticsReady());
  EXPECT_FALSE(fb->AnalyticsInitializing());
}

TEST_F(WrapperFixture, CheckThatCannotStartIsLoggedAndDropsEvents) {
  // Must be set before Initialize, which is the call that starts the check.
  provider->throwOnCheck = true;
  auto fb = Make();
  LogRecorder log;
  fb->Initialize(false, false);
  // The wrapper catches the exception and logs it once; Initialize returns normally to its caller.
  EXPECT_EQ(log.Count(Engine::LogLevel::Exception), 1);
  EXPECT_FALSE(fb->AnalyticsInitializing());
  EXPECT_EQ(fb->queuedEventCount(), 0u);  // app_open dropped
}

TEST_F(WrapperFixture, AnswerAfterTheWrapperIsGoneIsIgnored) {
  auto fb = Make();
  fb->Initialize(false, false);
  // Copies the callback out so that the test can call it after the wrapper is destroyed, as a slow
  // service would.
  auto answer = provider->pending;
  fb.reset();
  answer(Sdk::DependencyStatus::Available);  // must not touch freed memory
  EXPECT_TRUE(provider->events.empty());
}

TEST(FirebaseParams, StringsAreCutTo99Characters) {
  // Lengths on both sides of the limit: 150 is cut to 99, while 99 and 98 stay whole. The limit
  // holds for named and typed parameters alike.
  EXPECT_EQ(Param("arg", std::string(150, 'x')).stringValue.size(), 99u);
  EXPECT_EQ(Param("arg", std::string(99, 'x')).stringValue.size(), 99u);
  EXPECT_EQ(Param("arg", std::string(98, 'x')).stringValue.size(), 98u);
  EXPECT_EQ(Param(Param::Type::LevelName, std::string(200, 'y')).stringValue.size(), 99u);
  // A null C string becomes empty text instead of being handed to std::string, where it would be
  // undefined behaviour.
  EXPECT_EQ(Param("arg", static_cast<const char*>(nullptr)).stringValue, "");
  // Multi-byte text is cut by characters, never inside one.
  std::string kana;
  for (int i = 0; i < 120; ++i) kana += "\xE3\x81\x82";  // あ
  // Each character takes 3 bytes in UTF-8, so 99 characters are 297 bytes. A cut at 99 bytes would
  // leave only 33 characters.
  EXPECT_EQ(Param("arg", kana).stringValue, kana.substr(0, 99 * 3));
  EXPECT_EQ(Param(Param::Type::Index, 3).Name(), "index");
  EXPECT_EQ(Param(Param::Type::LevelName, "a").Name(), "level_name");
}

// ---- the reporter, through a running hub ------------------------------------------------------

namespace {
// Runs the reporter against a real hub instead of a bare wrapper. SetUp carries the start-up
// through to an available service, so events reported by a test reach the provider at once.
struct ReporterFixture : ::testing::Test {
  ScratchDir dir{"reporter"};
  std::unique_ptr<Engine::App> app;
  Quillon::HyperCasual::SystemService* hub = nullptr;
  std::shared_ptr<RecordingProvider> provider = std::make_shared<RecordingProvider>();

  void SetUp() override {
    Engine::AppSettings s;
    s.dataPath = dir.path;
    app = std::make_unique<Engine::App>(s);
    Engine::Platform::dataPath = dir.path;
    auto* o = Engine::Object::Create("Core");
    hub = &o->AddComponent<Quillon::HyperCasual::SystemService>();
    // Has to be in place before the hub starts, because the start-up begins the dependency check
    // on this provider.
    hub->analyticsProvider = provider;
    hub->ManualStart(nullptr);
    app->Frame();  // the start-up routine initialises analytics
    ASSERT_TRUE(provider->pending);
    provider->Answer(Sdk::DependencyStatus::Available);
    // Drops whatever the start-up sent, so the tests can count events and index them from 0.
    provider->events.clear();
  }
  void TearDown() override {
    app.reset();
    // The path is static and outlives the app, so it is cleared to keep later tests from using
    // this scratch folder.
    Engine::Platform::dataPath.clear();
  }
};
}  // namespace

TEST_F(ReporterFixture, LevelEndSendsTheTableParameters) {
  Bayline::Analytics::AnalyticsManager analytics(hub);
  LogRecorder log;
  analytics.OnLevelEnd("Level_012", 11, 12.9f, 2, 2.5f, false, 3000000.0);
  ASSERT_EQ(provider->events.size(), 1u);
  auto& e = provider->events[0];
  EXPECT_EQ(e.name, "level_end");
  std::vector<std::string> names;
  for (auto& p : e.params) names.push_back(p.name);
  // Compares the whole list, so an added, missing or reordered parameter fails the test.
  EXPECT_EQ(names, (std::vector<std::string>{"level_name", "index", "skip", "time", "undo", "input_time_permil",
                                             "play_time"}));
  // std::get throws when the variant holds another type, so these lines check the parameter's type
  // as well as its value.
  EXPECT_EQ(std::get<std::string>(FindParam(e, "level_name")->value), "Level_012");
  EXPECT_EQ(std::get<int64_t>(FindParam(e, "index")->value), 11);
  // The level time is truncated, 12.9 to 12, but the share below uses the full time and is
  // rounded: 2500 / 12.9 = 193.8 gives 194.
  EXPECT_EQ(std::get<int64_t>(FindParam(e, "time")->value), 12);
  EXPECT_EQ(std::get<int64_t>(FindParam(e, "input_time_permil")->value), 194);  // 2.5 / 12.9
  // 3000000 s are 3000000000 ms, more than a signed 32-bit integer holds, so the largest value is
  // sent.
  EXPECT_EQ(std::get<int64_t>(FindParam(e, "play_time")->value), 2147483647);
  EXPECT_TRUE(log.Contains("Firebase LevelEnd name:Level_012 index:11 time:12 undo:2 inputTime:194 skipped:False "
                           "play_time:2147483647"));
  EXPECT_TRUE(log.Contains("LevelEnd: t="));  // the hub's timing line, no event of its own

  analytics.OnLevelEnd("L", 0, 10.0f, 0, 2.5f, true, 1.5);
  auto& e2 = provider->events.back();
  // 2.5 of 10 seconds is 250 per thousand. The skip flag is sent as the integer 1, and 1.5 s as
  // 1500 ms.
  EXPECT_EQ(std::get<int64_t>(FindParam(e2, "input_time_permil")->value), 250);
  EXPECT_EQ(std::get<int64_t>(FindParam(e2, "skip")->value), 1);
  EXPECT_EQ(std::get<int64_t>(FindParam(e2, "play_time")->value), 1500);

  analytics.OnLevelEnd("L", 0, 0.0f, 0, 0.0f, false, 0);  // no level time: a share of 0
  EXPECT_EQ(std::get<int64_t>(FindParam(provider->events.back(), "input_time_permil")->value), 0);
}

TEST_F(ReporterFixture, LevelStartSendsTwoEventsAndOthersTheirs) {
  Bayline::Analytics::AnalyticsManager analytics(hub);
  analytics.OnLevelStart("Level_001", 1, true, 12.3456);
  ASSERT_EQ(provider->events.size(), 2u);
  auto& first = provider->events[0];
  EXPECT_EQ(first.name, "level_start");
  EXPECT_EQ(std::get<int64_t>(FindParam(first, "from_level_selection")->value), 1);
  // 12.3456 s are 12345.6 ms, truncated and not rounded.
  EXPECT_EQ(std::get<int64_t>(FindParam(first, "play_time")->value), 12345);
  // The second event has the same name but carries the total play time alone, as a double, so it
  // does not pass through the 32-bit milliseconds.
  auto& second = provider->events[1];
  EXPECT_EQ(second.name, "level_start");
  ASSERT_EQ(second.params.size(), 1u);
  EXPECT_EQ(second.params[0].name, "total_play_time");
  EXPECT_TRUE(std::holds_alternative<double>(second.params[0].value));

  analytics.OnLevelFirstGoal("Level_001", 1, 1e12);
  EXPECT_EQ(provider->events.back().name, "qn_level_first_goal");
  EXPECT_EQ(std::get<int64_t>(FindParam(provider->events.back(), "play_time")->value), 2147483647);

  LogRecorder log;
  analytics.OnError("LevelManager.TryInstantiateLevel: can't load Level_999");
  // The message is written to the log and also sent as the parameter arg. It is shorter than 99
  // characters, so it arrives uncut.
  EXPECT_TRUE(log.Contains("Send Error to Firebase: LevelManager.TryInstantiateLevel: can't load Level_999"));
  EXPECT_EQ(provider->events.back().name, "qn_error");
  EXPECT_EQ(std::get<std::string>(FindParam(provider->events.back(), "arg")->value),
            "LevelManager.TryInstantiateLevel: can't load Level_999");
}

TEST(AnalyticsPlayTime, ClampsToInt32) {
  using Bayline::Analytics::AnalyticsManager;
  EXPECT_EQ(AnalyticsManager::PlayTimeMilliseconds(3000000.0), 2147483647);
  // In milliseconds this is 2147483648, just one above the largest value.
  EXPECT_EQ(AnalyticsManager::PlayTimeMilliseconds(2147483.648), 2147483647);
  EXPECT_EQ(AnalyticsManager::PlayTimeMilliseconds(1.9999), 1999);  // truncated
  // The smallest int32 is written as a subtraction because 2147483648 by itself does not fit an
  // int.
  EXPECT_EQ(AnalyticsManager::PlayTimeMilliseconds(-1e12), -2147483647 - 1);
  // NaN needs a case of its own: it compares false with both limits, and converting it to an
  // integer is undefined.
  EXPECT_EQ(AnalyticsManager::PlayTimeMilliseconds(std::nan("")), 0);
}

// ---- remote config cache ----------------------------------------------------------------------

TEST_F(WrapperFixture, CacheFillsTheTableAndReads) {
  Engine::AtomicFile::Write(cachePath(), R"({"overrideEnabled":false,"items":[
      {"key":"b","stringValue":"TRUE"},{"key":"i","stringValue":"42"},{"key":"neg","stringValue":"-3"},
      {"key":"f","stringValue":"1.5"},{"key":"fi","stringValue":"7"},{"key":"s","stringValue":"hello"},
      {"key":"long","stringValue":"0123456789012345678901234567890123456789"},{"key":"s","stringValue":"again"}]})");
  // Recording starts before Make because the table is logged while the wrapper is being
  // constructed.
  LogRecorder log;
  auto fb = Make();
  EXPECT_TRUE(fb->RemoteConfigReady());
  EXPECT_FALSE(fb->RemoteConfigInitializing());
  EXPECT_TRUE(log.Contains("[Fireabse.RemoteConfig]\n\tb = TRUE\n"));
  // The logged value has 40 characters; the log shows the first 32 and then dots. The stored value
  // is not what is shortened here.
  EXPECT_TRUE(log.Contains("\tlong = 01234567890123456789012345678901...\n"));
  // The text is TRUE in capitals, so reading a bool ignores case.
  EXPECT_TRUE(fb->GetConfigBool("b", false));
  EXPECT_EQ(fb->GetConfigInt("i", 0), 42);
  // For numbers the default covers only a missing key. A key whose text does not read gives 0, so
  // 5 is not returned here, nor 9 for the float below.
  EXPECT_EQ(fb->GetConfigInt("neg", 5), 0);        // the key exists, a sign does not read
  EXPECT_FLOAT_EQ(fb->GetConfigFloat("f", 9), 0);  // a decimal point does not read
  EXPECT_FLOAT_EQ(fb->GetConfigFloat("fi", 9), 7);
  EXPECT_EQ(fb->GetConfigString("s", ""), "again");  // a key listed twice keeps its last value
  EXPECT_EQ(fb->GetConfigString("missing", "def"), "def");
  EXPECT_TRUE(fb->GetConfigBool("s", true));  // not true/false: counts as not found
  bool b = false;
  // GetConfig reports through its return value whether a usable value was found, which is how the
  // call above came to return its default.
  EXPECT_FALSE(fb->GetConfig("s", b));
}

TEST_F(WrapperFixture, MissingAndBrokenCachesLeaveTheTableEmpty) {
  {
    LogRecorder log;
    auto fb = Make();
    // A missing file is an ordinary case and gives a warning, while config stays in its
    // initialising state. A file that cannot be used is logged as an exception below.
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1);
    EXPECT_FALSE(fb->RemoteConfigReady());
    EXPECT_TRUE(fb->RemoteConfigInitializing());
    EXPECT_TRUE(fb->config().empty());
  }
  // Covers empty text, cut-off JSON, a root that is no object, items that are no array, an item
  // without a key, a key that is no string and a flag that is no bool. Each must give exactly one
  // exception line and no partly filled table.
  for (const char* bad : {"", "{", "[]", R"({"items":5})", R"({"items":[{"stringValue":"x"}]})",
                          R"({"items":[{"key":3,"stringValue":"x"}]})", R"({"overrideEnabled":"yes"})"}) {
    Engine::AtomicFile::Write(cachePath(), std::string(bad));
    LogRecorder log;
    auto fb = Make();
    EXPECT_EQ(log.Count(Engine::LogLevel::Exception), 1) << bad;
    EXPECT_FALSE(fb->RemoteConfigReady()) << bad;
    EXPECT_TRUE(fb->config().empty()) << bad;
  }
}

TEST_F(WrapperFixture, SaveCacheRoundTripsAndDeleteRemoves) {
  // The overrideEnabled field is left out here, and the file still loads.
  Engine::AtomicFile::Write(cachePath(), R"({"items":[{"key":"k","stringValue":"v"}]})");
  auto fb = Make();
  ASSERT_TRUE(fb->SaveCache());
  // A second wrapper has to read the file again, so the value it returns shows what SaveCache
  // really wrote.
  auto again = Make();
  EXPECT_EQ(again->GetConfigString("k", ""), "v");
  again->DeleteCache();
  EXPECT_FALSE(Engine::AtomicFile::Exists(cachePath()));
  LogRecorder log;
  FirebaseWrapper::DeleteCache(cachePath());  // already gone: nothing to report
  EXPECT_EQ(log.Count(Engine::LogLevel::Exception), 0);
}

// ---- the local provider -----------------------------------------------------------------------

TEST(LocalAnalytics, WritesEventsAndPropertiesAsJsonLines) {
  ScratchDir dir("local");
  Sdk::LocalAnalyticsProvider p({}, dir.path);
  bool answered = false;
  p.CheckAndFixDependenciesAsync([&](Sdk::DependencyStatus s) {
    answered = true;
    EXPECT_EQ(s, Sdk::DependencyStatus::Available);
  });
  EXPECT_TRUE(answered);  // no app running: answers at once
  p.SetUserProperty("test_group_0", "Undo_on");
  p.LogEvent("app_open", {{"arg", int64_t(16)}});
  p.LogEvent("level_end", {{"level_name", std::string("L1")}, {"time", int64_t(12)}, {"t", 0.5}});
  p.LogEvent("qn_store_review");
  // The provider is still alive while the file is read, so its lines must have reached the file by
  // the end of each call.
  std::ifstream in(dir.path + "/analytics.jsonl");
  // ordered_json keeps the keys in file order; the plain json type would sort them by name.
  std::vector<nlohmann::ordered_json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["user_property"], "test_group_0");
  EXPECT_EQ(lines[0]["value"], "Undo_on");
  EXPECT_EQ(lines[1]["event"], "app_open");
  EXPECT_EQ(lines[1]["params"]["arg"], 16);
  EXPECT_EQ(lines[2]["params"].begin().key(), "level_name");  // parameter order kept
  EXPECT_EQ(lines[2]["params"]["t"], 0.5);
  EXPECT_TRUE(lines[3]["params"].empty());
}

TEST(LocalAnalytics, LinesCarryTimeAndLaunchAndTheFileRotates) {
  ScratchDir dir("local-rotate");
  Sdk::LocalAnalyticsSettings s;
  // Small enough that the 40 events below do not fit in one file, which forces a rotation.
  s.maxFileBytes = 2000;
  Sdk::LocalAnalyticsProvider p(s, dir.path);
  for (int i = 0; i < 40; ++i) p.LogEvent("level_end", {{"level_name", std::string("L") + std::to_string(i)}});
  auto read = [](const std::string& path) {
    std::vector<nlohmann::ordered_json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
  };
  const auto current = read(dir.path + "/analytics.jsonl");
  const auto old = read(dir.path + "/analytics.jsonl.1");
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(old.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/analytics.jsonl.2")) << "one old file is kept";
  EXPECT_LE(std::filesystem::file_size(dir.path + "/analytics.jsonl"), 2000u);
  // The newest line is the last event; nothing between the two files is lost or doubled.
  EXPECT_EQ(current.back()["params"]["level_name"], "L39");
  // The old file must end right before the current one begins. With 10 lines in the current file,
  // L30 to L39, the old one ends with L29; substr(1) drops the L.
  EXPECT_EQ(old.back()["params"]["level_name"].get<std::string>().substr(1),
            std::to_string(39 - int(current.size())));
  for (const auto& line : current) {
    // One provider writes the same launch mark of 16 characters on each of its lines, so the lines
    // of one run can be grouped.
    EXPECT_EQ(line["launch"], current[0]["launch"]);
    EXPECT_EQ(line["launch"].get<std::string>().size(), 16u);
    // regex_match needs the whole text to fit: date, time with milliseconds and a closing Z for
    // UTC.
    EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << line["time"];
  }
}

TEST(LocalAnalytics, DependencyAnswerComesInALaterFrame) {
  ScratchDir dir("local-frames");
  Engine::App app;
  Sdk::LocalAnalyticsSettings s;
  // With an app running the answer is counted in frames: none during the call, none after the
  // first frame, and exactly one in the second.
  s.dependencyCheckFrames = 2;
  s.dependencyStatus = Sdk::DependencyStatus::UnavailableUpdating;
  Sdk::LocalAnalyticsProvider p(s, dir.path);
  int answers = 0;
  // Starts with a status other than the expected one, so the last check proves that the callback
  // delivered the configured value.
  Sdk::DependencyStatus got = Sdk::DependencyStatus::Available;
  p.CheckAndFixDependenciesAsync([&](Sdk::DependencyStatus st) {
    ++answers;
    got = st;
  });
  EXPECT_EQ(answers, 0);
  app.Frame();
  EXPECT_EQ(answers, 0);
  app.Frame();
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(got, Sdk::DependencyStatus::UnavailableUpdating);
}

TEST(LocalAnalytics, FileNameStaysInTheDataFolder) {
  ScratchDir dir("local-name");
  Sdk::LocalAnalyticsSettings s;
  // A name that leads out of the folder is not shortened to its last part; the provider uses its
  // default file name instead.
  s.fileName = "../escape.jsonl";
  Sdk::LocalAnalyticsProvider p(s, dir.path);
  EXPECT_EQ(p.path(), dir.path + "/analytics.jsonl");
}
