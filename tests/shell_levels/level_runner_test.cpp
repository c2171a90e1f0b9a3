// The seam between a level and its runner: the level raises each moment once, as it happens,
// and the runner's event log writes it in the frame's fixed order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "level/level.h"
#include "level/level_loader.h"
#include "common/game_events.h"
#include "play/headless_play.h"
#include "play/level_host.h"

using namespace Bayline;

namespace {

struct Runner : ::testing::Test {
  std::vector<std::string> log;
  Engine::App app{Engine::AppSettings{}};
  LevelHost host;

  void SetUp() override {
    GameEvents::SetSink([this](const std::string& line) { log.push_back(line); });
    host.advanceDelay = -1;
  }
  void TearDown() override { GameEvents::SetSink({}); }

  Level* Play(const char* fixture) {
    auto t = LevelLoader::ReadFile(std::string(BAYLINE_FIXTURES_DIR) + "/levels/" + fixture);
    EXPECT_TRUE(t) << fixture;
    if (!t) return nullptr;
    host.UseTemplate(*t, "T");
    return host.Prepare(0);
  }
  /// The log's events from the first `event` on, without their frame and fields.
  std::vector<std::string> EventsFrom(const std::string& event) const {
    std::vector<std::string> out;
    for (const std::string& line : log) {
      const size_t at = line.find("\"event\":\"") + 9;
      std::string name = line.substr(at, line.find('"', at) - at);
      if (out.empty() && name != event) continue;
      out.push_back(name);
    }
    return out;
  }
  int FrameOf(const std::string& event) const {
    for (const std::string& line : log)
      if (line.find("\"event\":\"" + event + "\"") != std::string::npos) return std::stoi(line.substr(9));
    return -1;
  }
};

TEST_F(Runner, AClearIsRaisedOnceAndWrittenAfterTheArrivalThatMadeIt) {
  Level* level = Play("Levels/T/A.json");
  ASSERT_NE(level, nullptr);
  int cleared = 0, arrived = 0;
  level->events().cleared.AddListener([&](int, int, const LevelEvaluation&) { ++cleared; });
  level->events().arrived.AddListener([&](int car, const Car&) { arrived += car == 0; });
  Autoplayer autoplay(host, 1);
  for (int f = 0; f < 2000 && !autoplay.done(); ++f) {
    autoplay.BeforeFrame();
    app.Frame();
  }
  ASSERT_TRUE(autoplay.done()) << autoplay.failure();
  for (int f = 0; f < 60; ++f) app.Frame();  // the level stays on screen: nothing more is raised
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(arrived, 1);
  // The first goal is said when it happens; the arrival is kept to the frame's end, but the
  // clear writes what was kept before itself.
  EXPECT_EQ(EventsFrom("first_goal"), (std::vector<std::string>{"first_goal", "car_arrived", "level_clear"}));
  EXPECT_EQ(FrameOf("first_goal"), FrameOf("level_clear"));
  EXPECT_EQ(EventsFrom("line_finished").at(1), "run_start");
}

TEST_F(Runner, TwoCarsThatCollideRaiseOneCrashEachWrittenInCarOrder) {
  // The two hint lines cross: the red and the blue car meet half way.
  Level* level = Play("broken_hint.json");
  ASSERT_NE(level, nullptr);
  std::vector<int> crashes(level->cars().size(), 0);
  level->events().crashed.AddListener([&](int car, const Car&) { ++crashes.at(size_t(car)); });
  int failedOnce = 0;
  level->events().failedOnce.AddListener([&] { ++failedOnce; });
  Autoplayer autoplay(host, 1);
  for (int f = 0; f < 600; ++f) {
    autoplay.BeforeFrame();
    app.Frame();
  }
  EXPECT_EQ(crashes, (std::vector<int>{1, 1}));
  EXPECT_EQ(failedOnce, 1);
  // Contacts come in the physics engine's order; the log keeps the cars' order.
  EXPECT_EQ(EventsFrom("level_fail_once"), (std::vector<std::string>{"level_fail_once", "car_crash", "car_crash"}));
  EXPECT_EQ(FrameOf("level_fail_once"), FrameOf("car_crash"));
  int seen = 0;
  for (const std::string& line : log)
    if (line.find("\"car_crash\"") != std::string::npos)
      EXPECT_NE(line.find("\"car\":" + std::to_string(seen++)), std::string::npos) << line;
}

}  // namespace
