// Hostile files fed to the loaders: each must be refused (or read) in well under 50 ms, however
// it is shaped. The shapes are the ones that once cost seconds: a template of empty objects, a
// record of unknown keys, nesting as deep as the file allows.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "data/level_result.h"
#include "data/save_data.h"
#include "data/user.h"
#include "engine/core.h"
#include "level/level_loader.h"

using Bayline::LevelLoader;
using Bayline::Data::LevelResult;
using Bayline::Data::User;
using Merrow::Stowage::SaveData;

namespace {

// {"cars":[{},{},...]}: `count` empty car objects.
std::string EmptyCars(size_t count) {
  std::string s = "{\"cars\":[";
  for (size_t i = 0; i < count; ++i) s += i ? ",{}" : "{}";
  return s + "]}";
}

// A record object with `count` keys no record knows: {"k0":0,"k1":0,...}.
std::string UnknownKeys(size_t count) {
  std::string s = "{";
  for (size_t i = 0; i < count; ++i) s += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return s + "}";
}

void BM_TemplateOfEmptyCars(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  const std::string text = EmptyCars(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(LevelLoader::Parse(text));
  state.counters["bytes"] = double(text.size());
}
// 300 KB and the largest count that fits the 1 MiB template limit.
BENCHMARK(BM_TemplateOfEmptyCars)->Arg(100000)->Arg(349515)->Unit(benchmark::kMillisecond);

void BM_UserRecordOfUnknownKeys(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  const std::string text = UnknownKeys(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(SaveData<>::Parse<User>(text));
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_UserRecordOfUnknownKeys)->Arg(120000)->Unit(benchmark::kMillisecond);

void BM_LevelResultOfUnknownKeys(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  const std::string text = UnknownKeys(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(SaveData<>::Parse<LevelResult>(text));
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_LevelResultOfUnknownKeys)->Arg(120000)->Unit(benchmark::kMillisecond);

void BM_TemplateNestedDeep(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  const std::string text = "{\"cars\":" + std::string(size_t(state.range(0)), '[');
  for (auto _ : state) benchmark::DoNotOptimize(LevelLoader::Parse(text));
}
BENCHMARK(BM_TemplateNestedDeep)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The parser alone with the limits lifted: the tree is built in time linear in the text, the
// 120,000 keys of one ordered object included (nlohmann's own parse compares each new key with
// every earlier one).
void BM_UnboundedParseOfUnknownKeys(benchmark::State& state) {
  const std::string text = UnknownKeys(size_t(state.range(0)));
  Engine::BoundedJson::Limits open{.maxBytes = ~size_t(0), .maxDepth = 64, .maxValues = ~size_t(0),
                                   .maxEntries = ~size_t(0), .maxStringBytes = ~size_t(0)};
  for (auto _ : state) {
    nlohmann::ordered_json j;
    benchmark::DoNotOptimize(Engine::BoundedJson::Parse(text, open, j));
  }
}
BENCHMARK(BM_UnboundedParseOfUnknownKeys)->Arg(120000)->Unit(benchmark::kMillisecond);

void BM_UnboundedParseOfEmptyCars(benchmark::State& state) {
  const std::string text = EmptyCars(size_t(state.range(0)));
  Engine::BoundedJson::Limits open{.maxBytes = ~size_t(0), .maxDepth = 64, .maxValues = ~size_t(0),
                                   .maxEntries = ~size_t(0), .maxStringBytes = ~size_t(0)};
  for (auto _ : state) {
    nlohmann::json j;
    benchmark::DoNotOptimize(Engine::BoundedJson::Parse(text, open, j));
  }
}
BENCHMARK(BM_UnboundedParseOfEmptyCars)->Arg(349515)->Unit(benchmark::kMillisecond);

// The boot path of the player record: the hostile file on disk is read (or refused unread),
// kept aside, and the last good copy loaded in its place.
void BM_BootWithHostileUserFile(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  std::string pattern = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
                        "/bl-bench-XXXXXX";
  const std::string folder = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
  const std::string path = folder + "/bl-user-prod";
  const std::string hostile = UnknownKeys(size_t(state.range(0)));
  Engine::AtomicFile::Write(path + ".bak", std::string("{\"_coins\":120}"));
  for (auto _ : state) {
    state.PauseTiming();
    Engine::AtomicFile::Write(path, hostile);
    state.ResumeTiming();
    auto user = SaveData<>::Load<User>(path);
    benchmark::DoNotOptimize(user);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BootWithHostileUserFile)->Arg(120000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
