// Cost of the tween pass: 100 tweens running at once, advanced once a frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core.h"
#include "engine/tween.h"

using namespace Engine;

// Counts heap allocations, so the benchmarks can report what a frame allocates (it should be
// nothing once the tweens run).
static std::atomic<long> g_allocs{0};
void* operator new(std::size_t n) {
  ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void ReportAllocs(benchmark::State& state, long before) {
  state.counters["allocs/frame"] = double(g_allocs - before) / double(state.iterations());
}

// Plain values: the cost of the manager, the eases and the std::function calls.
void BM_Tween100Values(benchmark::State& state) {
  TweenManager manager;
  std::vector<float> values(100, 0.0f);
  for (size_t i = 0; i < values.size(); ++i) {
    float* v = &values[i];
    Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.5f + 0.01f * float(i))
        .SetEase(Ease(i % 31))
        .SetLoops(-1, LoopType::Yoyo);
  }
  long before = g_allocs;
  for (auto _ : state) {
    manager.Update(1.0f / 60, 1.0f / 60);
    benchmark::DoNotOptimize(values.data());
  }
  ReportAllocs(state, before);
  state.counters["tweens"] = float(manager.activeCount());
}
BENCHMARK(BM_Tween100Values);

// Transform moves, rotations, scales and punches: what the game's screens run.
void BM_Tween100Transforms(benchmark::State& state) {
  TweenManager manager;
  std::vector<std::unique_ptr<Object>> objects;
  for (int i = 0; i < 100; ++i) {
    objects.push_back(std::make_unique<Object>("o"));
    Transform& t = objects.back()->transform();
    switch (i % 4) {
      case 0: Tween::LocalMove(t, {1, 2, 3}, 0.5f).SetLoops(-1, LoopType::Yoyo); break;
      case 1: Tween::LocalRotate(t, {0, 90, 0}, 0.5f).SetLoops(-1, LoopType::Yoyo); break;
      case 2: Tween::Scale(t, 2, 0.5f).SetEase(Ease::OutBack).SetLoops(-1, LoopType::Yoyo); break;
      default: Tween::PunchScale(t, {0.5f, 0.5f, 0.5f}, 0.5f).SetLoops(-1); break;
    }
  }
  long before = g_allocs;
  for (auto _ : state) manager.Update(1.0f / 60, 1.0f / 60);
  ReportAllocs(state, before);
  state.counters["tweens"] = float(manager.activeCount());
}
BENCHMARK(BM_Tween100Transforms);

// Ten sequences of ten children each: the timeline walk.
void BM_Tween10Sequences(benchmark::State& state) {
  TweenManager manager;
  std::vector<float> values(100, 0.0f);
  for (int s = 0; s < 10; ++s) {
    Sequence seq = Sequence::Create();
    for (int i = 0; i < 10; ++i) {
      float* v = &values[size_t(s * 10 + i)];
      Tweener t = Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.1f);
      if (i % 2) seq.Join(t);
      else seq.Append(t);
    }
    seq.AppendCallback([] {}).SetLoops(-1);
  }
  long before = g_allocs;
  for (auto _ : state) {
    manager.Update(1.0f / 60, 1.0f / 60);
    benchmark::DoNotOptimize(values.data());
  }
  ReportAllocs(state, before);
}
BENCHMARK(BM_Tween10Sequences);

}  // namespace
