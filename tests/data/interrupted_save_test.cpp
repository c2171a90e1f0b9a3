// A save cut off at any moment leaves the previous complete file readable.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "data/file_writer.h"
#include "data/save_data.h"
#include "data/user.h"
#include "data/weak_encrypter.h"
#include "data_test_util.h"

using Bayline::Data::User;
using DataTest::Exists;
using DataTest::ReadFile;
using DataTest::WriteFile;
using Merrow::Stowage::SaveData;

namespace {

std::string UserJsonWithCoins(int coins) {
  User u;
  u.AddCoins(coins, true);
  return SaveData<>::ToJson(u);
}

}  // namespace

// A crash before the rename leaves the new content cut off at some byte in the temporary file.
TEST(InterruptedSave, TemporaryCutAtAnyByteNeverHidesThePreviousFile) {
  DataTest::LogCapture log;
  const std::string previous = UserJsonWithCoins(111);
  const std::string next = UserJsonWithCoins(222);
  for (size_t cut = 0; cut <= next.size(); ++cut) {
    DataTest::TempDataDir dir;
    const std::string path = dir.File("bl-user-prod");
    WriteFile(path, previous);
    WriteFile(path + ".tmp", next.substr(0, cut));
    ASSERT_EQ(SaveData<>::Load<User>(path)->coins(), 111) << cut;
    EXPECT_FALSE(Exists(path + ".bad-1"));
  }
  // With no file yet (the very first save was cut off), only a complete temporary is taken.
  for (size_t cut = 0; cut <= next.size(); ++cut) {
    DataTest::TempDataDir dir;
    const std::string path = dir.File("bl-user-prod");
    WriteFile(path + ".tmp", next.substr(0, cut));
    auto user = SaveData<>::Load<User>(path);
    EXPECT_EQ(user ? user->coins() : 0, cut == next.size() ? 222 : 0) << cut;
  }
}

namespace {

// Runs `saveLoop` in a child process and kills it at a random moment, many times over; after
// each kill `check` must find a complete file.
template <class SaveLoop, class Check>
void KillWhileSaving(SaveLoop saveLoop, Check check) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 12; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      saveLoop(round);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 40000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    check(round);
  }
}

}  // namespace

TEST(InterruptedSave, KilledWhileSavingTheUserRecordThroughTheQueue) {
  DataTest::TempDataDir dir;
  DataTest::LogCapture log;
  const std::string path = dir.File("bl-user-prod");
  {
    Quillon::FileWriter writer;
    SaveData<User> saved(path);
    saved.Save(writer);
  }
  int lastCoins = 0;
  KillWhileSaving(
      [&](int round) {
        Engine::Log::SetEchoEnabled(false);
        Quillon::FileWriter writer;
        SaveData<User> saved(path);
        User& u = saved.data();
        for (int i = 0; i < 1000000; ++i) {
          u.AddCoins(1, true);
          u.BuyLevel("Levels/Main/Level_" + std::to_string(round));
          saved.Save(writer);
          if (i % 4 == 0) writer.Flush();
        }
      },
      [&](int round) {
        auto user = SaveData<>::Load<User>(path);
        ASSERT_TRUE(user) << round;
        EXPECT_FALSE(Exists(path + ".bad-1")) << round;
        EXPECT_GE(user->coins(), lastCoins) << round;
        // Every level name written together with the coins is there: the file is one save.
        EXPECT_EQ(int(user->boughtLevelNames().size()), user->coins()) << round;
        lastCoins = user->coins();
      });
  EXPECT_GT(lastCoins, 0);
}

TEST(InterruptedSave, KilledWhileSavingTheLevelResults) {
  DataTest::TempDataDir dir;
  const std::optional<std::string> key = std::string("Zq8Wm3Rt5Yp1");
  const std::string path = dir.File("levelResults.json");
  ASSERT_FALSE(Quillon::WeakEncrypter::Save(std::string_view("{\"items\":[]}"), key, path));
  KillWhileSaving(
      [&](int) {
        Bayline::Data::LevelResult list;
        for (int i = 0; i < 1000000; ++i) {
          list.Set(i % 50, "Level_" + std::to_string(i), float(i) * 0.5f, 3.0f, i % 2 == 0);
          Quillon::WeakEncrypter::Save(list, key, path);
        }
      },
      [&](int round) {
        std::unique_ptr<Bayline::Data::LevelResult> loaded;
        auto error = Quillon::WeakEncrypter::Load(key, path, loaded);
        EXPECT_FALSE(error.has_value()) << round << " " << (error ? error->message : "");
        EXPECT_TRUE(loaded) << round;
      });
}
