// The physics step with a level's worth of moving bodies: 16 boxes on the ground, half of them
// kinematic cars driven round a loop through their transforms, half dynamic blocks they shove
// about, stepped 1,000 times (20 s of play) with contacts and callbacks. One iteration is the
// whole run; a level's frame budget leaves the step well under 1 ms (1,000 steps < 1 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core.h"
#include "engine/physics.h"

using namespace Engine;

namespace {

struct Counter : Component {
  int* contacts = nullptr;
  void OnCollisionEnter(const Collision&) override { ++*contacts; }
};

void BM_PhysicsSixteenMovingBoxes(benchmark::State& state) {
  int contacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      App app;
      Object* ground = Object::Create("ground");
      ground->transform().SetPosition({0, -0.5f, 0});
      ground->AddComponent<BoxCollider>().SetSize({14, 1, 26});
      std::vector<Object*> cars;
      for (int i = 0; i < 16; ++i) {
        Object* o = Object::Create("box");
        const float x = -4.5f + 3.0f * float(i % 4), z = -6 + 4.0f * float(i / 4);
        o->transform().SetPosition({x, 0.55f, z});
        auto& rb = o->AddComponent<Rigidbody>();
        o->AddComponent<BoxCollider>().SetSize({1.1f, 1, 2.2f});
        if (i % 2 == 0) {
          rb.SetIsKinematic(true);
          cars.push_back(o);
        } else {
          rb.SetMass(2);
        }
        o->AddComponent<Counter>().contacts = &contacts;
      }
      state.ResumeTiming();
      for (int step = 0; step < 1000; ++step) {
        const float t = float(step) * 0.02f;
        for (size_t c = 0; c < cars.size(); ++c) {
          const float a = t * 0.8f + float(c) * 0.785f;
          cars[c]->transform().SetPosition({4.5f * std::cos(a), 0.5f, 9 * std::sin(a)});
          cars[c]->transform().SetRotation(Math::AngleAxis(-a * Math::Rad2Deg, {0, 1, 0}));
        }
        app.physics().Step(0.02f);
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(contacts);
  state.counters["steps/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsSixteenMovingBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
