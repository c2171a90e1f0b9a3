// Level templates: building and initialising the largest shipped template (target: under
// 5 ms), and how fast headless autoplay runs (simulated seconds per wall-clock second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core.h"
#include "level/level.h"
#include "level/level_loader.h"
#include "play/headless_play.h"
#include "play/level_host.h"

namespace {

// The shipped template with the most parts.
std::string LargestTemplate() {
  std::string best;
  size_t most = 0;
  for (const auto& path : Engine::Resources::List("Levels/Main")) {
    auto t = Bayline::LevelLoader::Read(path);
    if (!t) continue;
    size_t n = t->ground.size() + t->cars.size() + t->goals.size() + t->blocks.size() + t->poles.size() +
               t->items.size();
    // The strict comparison keeps the first listed of equally large templates. The result stays
    // empty if no template can be read or none has any parts.
    if (n > most) {
      most = n;
      best = path;
    }
  }
  return best;
}

void BM_LevelInstantiateAndInitLargest(benchmark::State& state) {
  Engine::Log::SetEchoLevel(Engine::LogLevel::Error);
  Engine::App app;
  Bayline::LevelHost host;  // the owner the level is initialised with
  std::string path = LargestTemplate();
  // The path is registered before the loop, since Instantiate looks the level up by it.
  if (path.empty() || !Bayline::LevelLoader::TryRegister(path)) {
    state.SkipWithError("no level template found");
    return;
  }
  Engine::Object* root = Engine::Object::Create("LevelRoot");
  for (auto _ : state) {
    Engine::Object* level = Engine::Resources::Instantiate(path, &root->transform());
    level->GetComponent<Bayline::Level>()->Init(&host, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    benchmark::DoNotOptimize(level);
    state.PauseTiming();
    // Destroyed with the timer paused, so teardown is not measured and each iteration starts with
    // an empty root.
    Engine::DestroyImmediate(level);
    state.ResumeTiming();
  }
  state.SetLabel(path);
}
BENCHMARK(BM_LevelInstantiateAndInitLargest)->Unit(benchmark::kMillisecond);

void BM_HeadlessAutoplayTenLevels(benchmark::State& state) {
  Engine::Log::SetEchoLevel(Engine::LogLevel::Error);
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    // Read before the app and host exist, so the wall time includes loading the bundle as well as
    // playing.
    auto start = std::chrono::steady_clock::now();
    Engine::App app;
    Bayline::LevelHost host;
    host.UseBundle("55C");
    host.Prepare(0);
    Bayline::Autoplayer autoplay(host, 10);
    int frames = 0;
    // Stops after 36,000 frames, 600 simulated seconds at 60 frames a second, even if autoplay
    // never reports that it is done.
    for (; frames < 60 * 600 && !autoplay.done(); ++frames) {
      autoplay.BeforeFrame();
      app.Frame();
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For example, 7,200 frames count as 120 simulated seconds; played in 2 s of wall time they
    // give a ratio of 60.
    simulated += frames / 60.0;
  }
  state.counters["sim_s_per_wall_s"] = simulated / wall;
}
BENCHMARK(BM_HeadlessAutoplayTenLevels)->Unit(benchmark::kMillisecond);

}  // namespace
