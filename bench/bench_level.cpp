// The puzzle's hot paths: one physics step of a level with 8 driving cars and 4 blocks (the
// vehicles' route following plus the physics step with its contacts; target under 0.2 ms),
// and one drag event that adds 10 raw points to a line and rebuilds its ribbon. Both report
// their heap allocations per step or event (alloc_counter.h).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/alloc_counter.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "level/block.h"
#include "level/car.h"
#include "level/car_factory.h"
#include "level/goal.h"
#include "level/layers.h"
#include "level/level.h"
#include "level/level_owner.h"
#include "level/vehicle.h"

using namespace Bayline;
using Engine::Vec3;

namespace {

// Times a physics step and a drag event on a real Level, with a stub owner and a scene small
// enough to build in code. BenchLevel makes the app, camera, ground and level root. Each benchmark
// then hangs its cars and other parts under that root and calls Level::Init, and only after that
// sets routes or starts a drag. Allocations are the difference of two BenchAlloc::Count readings
// taken right around the measured calls, so setup and resets stay out of the figure.
class BenchOwner : public ILevelOwner {
 public:
  // Not owned, and null until BenchLevel's constructor sets it, which has to happen before the
  // owner is handed to Level::Init.
  Engine::Camera* cam = nullptr;
  CrashDeformationParams crash;
  LevelTuning tuning;
  Engine::Camera* camera() const override { return cam; }
  uint32_t drawableLayerMask() const override { return Layers::kDrawableLayerMask; }
  CrashDeformationParams& crashDeformationParams() override { return crash; }
  ICoinGetEffectManager* coinGetEffectManager() override { return nullptr; }
  State state() const override { return State::Game; }
  IUndoButton* undoButton() override { return nullptr; }
  void OnFirstGoal() override {}
  void OnFirstFailure() override {}
  void OnContactCars(const Engine::Collision&, bool) override {}
  void GameOver(bool, int, int, const LevelEvaluation&) override {}
  void ShowTemporaryCoinCount() override {}
  void ShowTemporaryKeyCount() override {}
  const LevelTuning& levelTuning() const override { return tuning; }
};

// Member order matters: `app` is declared first, so it is constructed before the owner and
// destroyed after it. The level is given the owner's address, so a BenchLevel has to stay where it
// was built.
struct BenchLevel {
  Engine::App app;
  BenchOwner owner;
  Engine::Object* root = nullptr;
  Level* level = nullptr;
  std::vector<Car*> cars;

  explicit BenchLevel(float groundLength) {
    Engine::Camera::screenSize = {1080, 1920};
    Layers::SetupCollisionMatrix(app.physics());
    Engine::Object* camObj = Engine::Object::Create("Camera");
    owner.cam = &camObj->AddComponent<Engine::Camera>();
    camObj->transform().SetPosition({0, 30, -17});
    camObj->transform().LookAt({0, 0, 0});
    root = Engine::Object::Create("Level");
    level = &root->AddComponent<Level>();
    Engine::Object* g = Engine::Object::Create("Ground", &root->transform());
    g->SetLayer(Layers::Ground);
    // The slab is 1 high and centred at y -0.5, so its top lies at y 0. In z it runs from -12 to
    // groundLength - 12: a length of 24 gives -12 to 12.
    g->transform().SetLocalPosition({0, -0.5f, groundLength * 0.5f - 12});
    g->AddComponent<Engine::BoxCollider>().SetSize({40, 1, groundLength});
  }
  void AddBlock(const Vec3& at) {
    Engine::Object* o = Engine::Object::Create("Block", &root->transform());
    o->SetLayer(Layers::Block);
    o->transform().SetLocalPosition(at);
    auto& rb = o->AddComponent<Engine::Rigidbody>();
    rb.SetMass(2);
    rb.SetIsKinematic(true);
    o->AddComponent<Engine::BoxCollider>();
    o->AddComponent<Block>()._rigidbody = &rb;
  }
};

void BM_LevelPhysicsStepEightCarsFourBlocks(benchmark::State& state) {
  constexpr float kLength = 600;
  BenchLevel b(kLength);
  for (int i = 0; i < 8; ++i) {
    CarSettings s;
    // Lanes are 4 apart, from x -14 for the first car to x 14 for the eighth.
    s.position = {-14 + 4.0f * float(i), 0, -10};
    s.color = GameColor(i % 4);
    b.cars.push_back(&BuildCar(&b.root->transform(), s, "Car"));
  }
  // Blocks beside the lanes: bodies in the world, in nobody's way.
  for (int i = 0; i < 4; ++i) b.AddBlock({18.0f, 0.5f, -8 + 3.0f * float(i)});
  b.level->Init(&b.owner, nullptr, nullptr, nullptr, nullptr, nullptr, false);
  // Long weaving routes, sampled as a drawn line would be.
  for (Car* car : b.cars) {
    const Vec3 start = car->vehicle()->startPosition();
    std::vector<Vec3> route;
    // The sideways weave depends on k alone, so points of equal k keep the lanes 4 apart. At 0.25
    // a point, the last one (k = 2399) lies 599.75 ahead of the start.
    for (int k = 0; k < 2400; ++k) route.push_back(start + Vec3(0.6f * std::sin(float(k) * 0.05f), 0, 0.25f * float(k)));
    car->vehicle()->SetRoute(route);
  }
  b.level->Play();
  b.app.Frame();
  const float dt = Engine::Time::fixedDeltaTime;
  long allocs = 0;
  for (auto _ : state) {
    // The first car stands for all eight, whose routes have the same shape. The restart runs with
    // the timer paused and before the allocation count is read, so it enters neither figure.
    if (b.cars[0]->vehicle()->IsRunComplete() || !b.cars[0]->vehicle()->IsMoving()) {
      state.PauseTiming();
      b.level->Play();  // restore and start again after the replay delay
      for (int i = 0; i < 20; ++i) b.app.Frame();
      state.ResumeTiming();
    }
    const long before = BenchAlloc::Count();
    b.level->ManualFixedUpdate();
    b.app.physics().Step(dt);
    allocs += BenchAlloc::Count() - before;
  }
  state.counters["allocs/step"] = double(allocs) / double(state.iterations());
  // Read this beside the time: 8 means every car was still driving after the last step, while a
  // lower number means some had stopped.
  int moving = 0;
  for (Car* car : b.cars) moving += car->vehicle()->IsMoving() ? 1 : 0;
  state.counters["cars_driving_at_end"] = moving;
}
BENCHMARK(BM_LevelPhysicsStepEightCarsFourBlocks)->Unit(benchmark::kMicrosecond);

void BM_LevelDragEventAddingTenPoints(benchmark::State& state) {
  BenchLevel b(24);
  CarSettings s;
  s.position = {0, 0, -10};
  Car& car = BuildCar(&b.root->transform(), s, "Car");
  Engine::Object* goal = Engine::Object::Create("Goal", &b.root->transform());
  goal->transform().SetLocalPosition({5.5f, 0, 11});
  goal->AddComponent<Goal>();
  b.level->Init(&b.owner, nullptr, nullptr, nullptr, nullptr, nullptr, false);
  b.app.Frame();

  Engine::PointerEventData e;
  // The press is aimed at the car's first child object, or at nothing if it has none. The current
  // raycast is the same hit, so the press starts and stays on the car.
  e.pointerPressRaycast.gameObject = car.transform().GetChild(0) ? &car.transform().GetChild(0)->gameObject() : nullptr;
  e.pointerCurrentRaycast = e.pointerPressRaycast;
  // The drag is opened once and stays open, so the loop times OnDrag alone.
  b.level->OnPointerDown(e);
  b.level->OnBeginDrag(e);
  // A curving line of 40 raw points drawn so far; each event adds 10 more toward the finger.
  Level::CarState* cs = b.level->GetCarState(&car);
  std::vector<Vec3> drawn;
  for (int k = 0; k < 40; ++k) drawn.push_back({2.0f * std::sin(float(k) * 0.12f), 0, -10 + 0.25f * float(k)});
  const Vec3 last = drawn.back();
  // With k = 39 the line ends near x -2, z -0.25, so the target is near x 0.5, z -0.15. That is
  // about 2.5 away, or ten gaps of 0.25.
  const Vec3 target = last + Vec3(2.5f, 0, 0.1f);
  // Pointer events carry screen positions, so the world target is projected through the owner's
  // own camera.
  const Vec3 screen = b.owner.cam->WorldToScreenPoint(target);
  e.position = {screen.x, screen.y};
  size_t added = 0;
  long allocs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the line back to its 40 points before each event. Without this, the line would already
    // reach the finger after the first event and later ones would have little to add.
    cs->points = drawn;
    cs->arrived = false;
    state.ResumeTiming();
    const long before = BenchAlloc::Count();
    b.level->OnDrag(e);
    allocs += BenchAlloc::Count() - before;
    added += cs->points.size() - drawn.size();
  }
  state.counters["allocs/event"] = double(allocs) / double(state.iterations());
  state.counters["points_kept_per_event"] = double(added) / double(state.iterations());
}
BENCHMARK(BM_LevelDragEventAddingTenPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
