// The event log's file sink: every line is on disk, whole, as soon as it is emitted, so a run
// that is killed mid-way leaves a readable log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/core/time.h"
#include "common/game_events.h"

using namespace Bayline;

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(GameEventsFile, EachLineIsOnDiskWhileTheRunGoesOn) {
  auto dir = std::filesystem::temp_directory_path() / ("bayline_events_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / "events.jsonl";
  {
    std::ofstream old(path);
    old << "a previous run's log\n";
  }
  GameEvents::Sink sink = GameEvents::FileSink(path.string());
  ASSERT_TRUE(sink);
  GameEvents::SetSink(sink);
  sink = {};  // the attached copy keeps the file open
  const std::string frame = "{\"frame\":" + std::to_string(Engine::Time::frameCount);
  GameEvents::Emit("level_start", {{"level", "Level_001"}});
  const std::string first = frame + R"(,"event":"level_start","level":"Level_001"})" + "\n";
  EXPECT_EQ(ReadAll(path), first);
  GameEvents::Emit("undo", {{"result", true}});
  EXPECT_EQ(ReadAll(path), first + frame + R"(,"event":"undo","result":true})" + "\n");
  GameEvents::SetSink({});

  // A folder (or any path that cannot be written) gives no sink.
  EXPECT_FALSE(GameEvents::FileSink(dir.string()));
  EXPECT_FALSE(GameEvents::FileSink((dir / "missing" / "events.jsonl").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
