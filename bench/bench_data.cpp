// The player record's save (serialise and queue; the bytes go to disk on the writer's thread)
// and its load (read, parse, keep the last good copy). Both run on the main thread, often:
// target under 100 µs each.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/file_writer.h"
#include "data/save_data.h"
#include "data/user.h"
#include "engine/core.h"

using Bayline::Data::User;
using Merrow::Stowage::SaveData;

namespace {

// A folder of its own, on tmpfs where there is one: the benchmark measures our work, not the
// disk's fsync. BAYLINE_BENCH_DIR picks another place (a real disk, to see the fsync).
std::string MakeFolder() {
  const char* env = std::getenv("BAYLINE_BENCH_DIR");
  std::string base = env && *env ? std::string(env)
                     : std::filesystem::exists("/dev/shm") ? "/dev/shm"
                                                           : std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/bl-bench-XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  return made ? std::string(made) : base;
}

// A record well into the game: many skins, purchases and a full set of test groups.
void FillRecord(User& u) {
  for (int i = 0; i < 120; ++i) u.CompleteLevel();
  u.AddCoins(48250, false);
  u.AddKeys(2);
  u.AddPoint(60);
  for (int id = 10002; id < 10040; ++id) u.CompleteCarSkin(id);
  for (int i = 0; i < 12; ++i) u.CompleteSurpriseCarSkin(i, 20);
  u.SetTestGroupCount(8);
  for (int i = 1; i <= 8; ++i) u.SetTestGroup(i, "group_" + std::to_string(i));
  u.InitializeLevelBundleName("Main_B");
  for (int i = 0; i < 15; ++i) u.BuyLevel("Levels/Challenge/Level_" + std::to_string(100 + i));
  u.AddPlayTime(98765.4321);
  u.SetSaveTime(Bayline::Data::DateTime::Now());
}

void BM_SaveUserRecord(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  const std::string folder = MakeFolder();
  SaveData<User> saved(folder + "/bl-user-prod");
  FillRecord(saved.data());
  Quillon::FileWriter writer;
  int n = 0;
  for (auto _ : state) {
    saved.data().AddCoins(1, false);
    benchmark::DoNotOptimize(saved.Save(writer));
    if (++n % 64 == 0) {  // keep the queue short; the writes themselves are not what is timed
      state.PauseTiming();
      writer.Flush();
      state.ResumeTiming();
    }
  }
  writer.Flush();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveUserRecord)->Unit(benchmark::kMicrosecond);

void BM_LoadUserRecord(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  const std::string folder = MakeFolder();
  const std::string path = folder + "/bl-user-prod";
  {
    SaveData<User> saved(path);
    FillRecord(saved.data());
    Quillon::FileWriter writer;
    saved.Save(writer);
  }
  for (auto _ : state) {
    SaveData<User> loaded(path);
    benchmark::DoNotOptimize(loaded.data().coins());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadUserRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
