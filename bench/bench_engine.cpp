// Per-frame overhead of the engine loop.
#include <benchmark/benchmark.h>

#include "engine/core.h"
#include "engine/routine.h"
#include "engine/tween.h"

using namespace Engine;

namespace {
// A component the engine drives every frame, as the few engine-driven components are.
struct Spinner : Component {
  Spinner() { SetDriven(DriveUpdate); }
  void Update() override { transform().Rotate({0, 1, 0}); }
};

Routine CoTick(int* counter) {
  for (;;) {
    ++*counter;
    co_await NextFrame();
  }
}

// 1,000 objects in a shallow tree (50 of them engine-driven), 100 running tweens and 10
// routines: one frame of the loop, headless.
void BM_FrameWith1000ObjectsAnd100Tweens(benchmark::State& state) {
  Log::SetEchoEnabled(false);
  App app;
  std::vector<Object*> roots;
  for (int i = 0; i < 50; ++i) {
    Object* root = Object::Create("root" + std::to_string(i));
    root->AddComponent<Spinner>();
    roots.push_back(root);
    for (int j = 0; j < 19; ++j) Object::Create("child", &root->transform());
  }
  for (int i = 0; i < 100; ++i) {
    Transform& t = roots[size_t(i % 50)]->transform().GetChild(i % 19)->gameObject().transform();
    Tween::LocalMove(t, {float(i), 1, 0}, 2.0f).SetLoops(-1, LoopType::Yoyo);
  }
  int ticks = 0;
  for (int i = 0; i < 10; ++i) roots[size_t(i)]->GetComponent<Spinner>()->StartRoutine(CoTick(&ticks));
  app.Frame();
  for (auto _ : state) app.Frame();
  state.counters["ticks"] = ticks;
}
BENCHMARK(BM_FrameWith1000ObjectsAnd100Tweens)->Unit(benchmark::kMicrosecond);

// The cost of the transform cache: moving a root and reading the world position of a leaf
// five levels down.
void BM_DeepTransformUpdate(benchmark::State& state) {
  App app;
  Object* root = Object::Create("root");
  Transform* leaf = &root->transform();
  for (int i = 0; i < 5; ++i) {
    leaf = &Object::Create("n", leaf)->transform();
    leaf->SetLocalPosition({1, 0, 0});
  }
  float x = 0;
  for (auto _ : state) {
    root->transform().SetLocalPosition({x += 0.001f, 0, 0});
    benchmark::DoNotOptimize(leaf->position());
  }
}
BENCHMARK(BM_DeepTransformUpdate);
}  // namespace
