// Crash reports: a child process that crashes (a bad write, an exception nobody catches) leaves
// its report in the data folder; the next boot sends it once as the hub's exception event and
// keeps it readable beside.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/app.h"
#include "engine/core/crash_report.h"
#include "tests/support/booted_core.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `crash` in a child with the handlers installed on `dir`; returns how the child ended.
template <class F>
int CrashChild(const std::string& dir, F crash) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    Engine::CrashReport::Install(dir, "9.9.9 com.quillon.bayline");
    crash();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

[[gnu::noinline]] void WriteThroughABadPointer() {
  volatile uintptr_t address = 8;
  *reinterpret_cast<volatile int*>(address) = 1;
}

struct CrashReports : ::testing::Test {
  TestSupport::BootedCore game{"bl-crash"};
  std::string report() const { return game.dir + "/" + Engine::CrashReport::kFileName; }

  /// Boots, lets analytics start, and returns the analytics lines of qn_exception events.
  std::vector<std::string> BootAndCollectExceptions() {
    EXPECT_NE(game.Boot(), nullptr);
    for (int i = 0; i < 120; ++i) game.app->Frame();
    game.Shutdown();
    std::vector<std::string> out;
    std::ifstream in(game.dir + "/analytics.jsonl");
    for (std::string line; std::getline(in, line);)
      if (line.find("\"qn_exception\"") != std::string::npos) out.push_back(line);
    return out;
  }
};

TEST_F(CrashReports, AFatalSignalWritesAReportTheNextBootSendsOnce) {
  const int status = CrashChild(game.dir, [] { WriteThroughABadPointer(); });
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child still dies of its signal";
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::string text = Read(report());
  EXPECT_NE(text.find("build: 9.9.9 com.quillon.bayline\n"), std::string::npos) << text;
  EXPECT_NE(text.find("signal: SIGSEGV (11)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\ntime: "), std::string::npos);
  // Frames name their module by file name only, and the crashing function by its symbol.
  EXPECT_NE(text.find("  test_core("), std::string::npos) << text;
  EXPECT_EQ(text.find("/test_core"), std::string::npos) << "no folder of the module: " << text;

  const auto sent = BootAndCollectExceptions();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("\"message\":\"Crash: SIGSEGV (11) in 9.9.9 com.quillon.bayline at 20"), std::string::npos)
      << sent[0];
  EXPECT_NE(sent[0].find("\"trace1\":\""), std::string::npos) << sent[0];
  EXPECT_FALSE(std::filesystem::exists(report()));
  const std::string kept = Read(report() + ".sent");
  EXPECT_NE(kept.find("signal: SIGSEGV (11)"), std::string::npos);
  EXPECT_NE(kept.find("time: 20"), std::string::npos) << "the time reads as a date: " << kept;

  // Sent once: the next boot has nothing to send.
  std::filesystem::remove(game.dir + "/analytics.jsonl");
  EXPECT_TRUE(BootAndCollectExceptions().empty());
}

TEST_F(CrashReports, AnUncaughtExceptionNamesItself) {
  // Thrown on a thread of its own, out of reach of the test framework's catch.
  const int status = CrashChild(game.dir, [] { std::thread([] { throw std::runtime_error("the lot caught fire"); }).join(); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  const std::string text = Read(report());
  EXPECT_NE(text.find("exception: std::runtime_error: the lot caught fire\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("signal: SIGABRT"), std::string::npos) << "the abort after it writes no second report";
  auto taken = Engine::CrashReport::TakePending(game.dir);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->summary.rfind("exception std::runtime_error: the lot caught fire in 9.9.9", 0), 0u) << taken->summary;
  EXPECT_FALSE(Engine::CrashReport::TakePending(game.dir));
}

}  // namespace
