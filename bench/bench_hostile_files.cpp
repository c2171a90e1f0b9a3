// Hostile files fed to the loaders: each must be refused (or read) in well under 50 ms, however
// it is shaped. The shapes are the ones that once cost seconds: a template of empty objects, a
// record of unknown keys, nesting as deep as the file allows.
#include <benchmark/benchmark.h>

#include <string>

#include "data/level_result.h"
#include "data/save_data.h"
#include "data/user.h"
#include "engine/core/log.h"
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

}  // namespace
