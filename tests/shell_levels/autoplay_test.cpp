// Headless play: the autoplayer clears levels by drawing their hint lines, and the event log
// of two identical runs is identical; scripts are read line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "common/game_events.h"
#include "level/level.h"
#include "play/headless_play.h"
#include "play/level_host.h"

using namespace Bayline;

namespace {

// What one autoplay run leaves behind once its app is gone; two of these can be compared line by
// line.
struct Run {
  std::vector<std::string> log;
  int clears = 0;
  bool failed = false;
  std::string failure;
};

Run Autoplay(const std::string& bundle, int levels, int maxFrames = 20000) {
  Run r;
  // The sink writes into the local r, so it has to be taken out again before this function
  // returns.
  GameEvents::SetSink([&](const std::string& line) { r.log.push_back(line); });
  {
    // The inner scope destroys the autoplayer, the host and the app, in that order, while the sink
    // is still set. Events sent during teardown therefore land in the log too.
    Engine::AppSettings s;
    // A fixed seed, since the test compares the logs of two runs for equality.
    s.seed = 7;
    Engine::App app(s);
    LevelHost host;
    host.UseBundle(bundle);
    host.Prepare(0);
    Autoplayer autoplay(host, levels);
    // maxFrames bounds a run that never finishes, so a stuck level ends as a failed test and not
    // as a hang.
    for (int f = 0; f < maxFrames && !autoplay.done(); ++f) {
      // Runs ahead of the frame so that what it feeds in takes part in that same frame.
      autoplay.BeforeFrame();
      app.Frame();
    }
    r.clears = autoplay.cleared();
    // Running out of frames counts as a failure even when the autoplayer itself reported none.
    r.failed = autoplay.failed() || !autoplay.done();
    r.failure = autoplay.failure();
  }
  GameEvents::SetSink({});
  return r;
}

int Count(const std::vector<std::string>& log, const std::string& event) {
  int n = 0;
  // Adds 1 for each line that holds the event, however often. The quotes around the name keep
  // "level_clear" from matching a longer name that starts with it, and the text must have no space
  // after the colon.
  for (auto& l : log) n += l.find("\"event\":\"" + event + "\"") != std::string::npos;
  return n;
}

struct Headless : ::testing::Test {
  // Read when the fixture is constructed, before SetUp changes the root, so TearDown can put the
  // old one back for later tests.
  std::string previousRoot = Engine::Resources::root();
  void SetUp() override { Engine::Resources::SetRoot(std::string(BAYLINE_FIXTURES_DIR) + "/levels"); }
  void TearDown() override { Engine::Resources::SetRoot(previousRoot); }
};

TEST_F(Headless, AutoplayClearsThreeLevelsAndTheLogRepeatsByteForByte) {
  auto first = Autoplay("55C", 3);
  ASSERT_FALSE(first.failed) << first.failure;
  EXPECT_EQ(first.clears, 3);
  EXPECT_EQ(Count(first.log, "level_clear"), 3);
  EXPECT_EQ(Count(first.log, "level_start"), 3);
  // Lower bounds only, because a level may need more than one line or car; starts and clears must
  // be exactly one per level.
  EXPECT_GE(Count(first.log, "line_finished"), 3);
  EXPECT_GE(Count(first.log, "run_start"), 3);
  EXPECT_GE(Count(first.log, "car_arrived"), 3);
  EXPECT_GE(Count(first.log, "pick_up"), 1);  // level B's coin and key lie on its line
  // A whole new app with the same seed; state carried over from the first run would show up as a
  // difference here.
  auto second = Autoplay("55C", 3);
  EXPECT_EQ(first.log, second.log);
}

TEST_F(Headless, ScriptLinesAreCheckedOneByOne) {
  ScriptPlayer::Entry e;
  std::string error;
  EXPECT_TRUE(ScriptPlayer::ParseLine(R"({"frame": 3, "type": "down", "id": 1, "x": 10, "y": 20})", e, error));
  EXPECT_EQ(e.frame, 3);
  EXPECT_EQ(e.id, 1);
  EXPECT_FALSE(e.world);
  EXPECT_TRUE(ScriptPlayer::ParseLine(R"({"frame": 4, "type": "move", "world": [1, 0, 2]})", e, error));
  EXPECT_TRUE(e.world);
  EXPECT_EQ(e.position, Engine::Vec3(1, 0, 2));
  // An undo needs no position, whereas an "up" without one is refused below.
  EXPECT_TRUE(ScriptPlayer::ParseLine(R"({"frame": 9, "type": "undo"})", e, error));
  // The entries fail for different reasons: broken or non-object JSON, no frame, a negative frame,
  // an unknown type, no position, a world position of two numbers, text for x, and an id out of
  // range.
  for (const char* bad : {"", "{", "[]", R"({"type": "down"})", R"({"frame": -1, "type": "up", "x": 0, "y": 0})",
                          R"({"frame": 1, "type": "tap", "x": 0, "y": 0})", R"({"frame": 1, "type": "up"})",
                          R"({"frame": 1, "type": "up", "world": [0, 0]})", R"({"frame": 1, "type": "up", "x": "a", "y": 0})",
                          R"({"frame": 1, "type": "up", "id": 99, "x": 0, "y": 0})"}) {
    // Emptied each time, or the reason left by the previous line would satisfy the check for this
    // one.
    error.clear();
    EXPECT_FALSE(ScriptPlayer::ParseLine(bad, e, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// A script with bad lines: one warning counts them and names the first, however many there are;
// a script with no event at all, or a folder, is refused.
TEST(ScriptFile, BadLinesAreSummarisedAndAScriptWithoutEventsIsRefused) {
  // The process id keeps test processes running at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("bayline_script_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Good lines come first, so the first bad line is number goodLines + 1. The stream closes when
  // the lambda returns, so the file is complete before Load opens it.
  auto write = [&](const std::string& name, int goodLines, int badLines) {
    std::ofstream out(dir / name);
    for (int i = 0; i < goodLines; ++i) out << R"({"frame": )" << i << R"(, "type": "undo"})" << "\n";
    for (int i = 0; i < badLines; ++i) out << "garbage " << i << "\n";
    return (dir / name).string();
  };
  std::vector<std::pair<Engine::LogLevel, std::string>> messages;
  int listener = Engine::Log::AddListener(
      [&](Engine::LogLevel level, const std::string& m, const std::string&) { messages.push_back({level, m}); });
  // Returns the warnings and errors logged since the last call and empties the store, so each
  // check sees only the messages of its own Load.
  auto problems = [&] {
    std::vector<std::pair<Engine::LogLevel, std::string>> out;
    for (auto& m : messages)
      if (m.first != Engine::LogLevel::Info) out.push_back(m);
    messages.clear();
    return out;
  };

  ScriptPlayer mixed;
  EXPECT_TRUE(mixed.Load(write("mixed.jsonl", 2, 500)));
  EXPECT_EQ(mixed.entries().size(), 2u);
  auto logged = problems();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].first, Engine::LogLevel::Warning);
  EXPECT_NE(logged[0].second.find("500 bad lines"), std::string::npos) << logged[0].second;
  EXPECT_NE(logged[0].second.find("line 3"), std::string::npos) << logged[0].second;

  ScriptPlayer clean;
  EXPECT_TRUE(clean.Load(write("clean.jsonl", 3, 0)));
  EXPECT_TRUE(problems().empty());

  for (const std::string& refused : {write("garbage.jsonl", 0, 40), dir.string()}) {
    ScriptPlayer p;
    EXPECT_FALSE(p.Load(refused)) << refused;
    logged = problems();
    // Exactly one message: forty bad lines lead to the error alone, with no warning beside it.
    ASSERT_EQ(logged.size(), 1u) << refused;
    EXPECT_EQ(logged[0].first, Engine::LogLevel::Error) << refused;
  }
  // The listener refers to the local messages vector, so it must not outlive this test.
  Engine::Log::RemoveListener(listener);
  std::filesystem::remove_all(dir);
}

}  // namespace
