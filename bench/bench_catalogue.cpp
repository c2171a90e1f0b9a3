// The reward catalogue and the car skins. Loading the catalogue happens once a run; creating a
// skin copy happens for every car of every level the player starts and for every cell of the
// skin screen, so it must stay well under a millisecond (a level shows up to about eight cars).
#include <benchmark/benchmark.h>

#include "looks/car_skin_models.h"
#include "data/reward.h"
#include "engine/core.h"
#include "looks/car_skin.h"

using Bayline::Data::Reward;

namespace {

// The very first load of the run: every skin's meshes, the pattern textures and the 32 parking
// marks are made here. Registered first so nothing has built them yet; one iteration only.
void BM_FirstEverLoadOfEverything(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  Engine::App app;
  for (auto _ : state) {
    auto r = Reward::Load("Data/Reward");
    r->Init();
    for (int32_t id : r->EnumerateAllCarSkinId()) benchmark::DoNotOptimize(r->GetCarSkinPrefab(id));
  }
}
BENCHMARK(BM_FirstEverLoadOfEverything)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CatalogueLoadAndInit(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  for (auto _ : state) {
    auto r = Reward::Load("Data/Reward");
    r->Init();
    benchmark::DoNotOptimize(r.get());
  }
}
BENCHMARK(BM_CatalogueLoadAndInit)->Unit(benchmark::kMicrosecond);

// A copy of a loaded template, recoloured, then destroyed: what a car does when it shows a skin.
void BM_SkinCopy(benchmark::State& state) {
  Engine::App app;
  auto r = Reward::Load("Data/Reward");
  r->Init();
  std::vector<Bayline::CarSkin*> templates;
  for (int32_t id : r->EnumerateAllCarSkinId()) templates.push_back(r->GetCarSkinPrefab(id));
  size_t i = 0;
  for (auto _ : state) {
    Bayline::CarSkin* t = templates[i++ % templates.size()];
    Engine::Object* copy = Engine::Instantiate(t->gameObject(), nullptr);
    copy->GetComponent<Bayline::CarSkin>()->SetColor(Bayline::GameColor(i % 4));
    Engine::DestroyImmediate(copy);
  }
}
BENCHMARK(BM_SkinCopy)->Unit(benchmark::kMicrosecond);

// Loading every template into a fresh catalogue once the meshes, materials and marks exist
// (they are built once a run and shared; the one-iteration benchmark above pays for that).
void BM_LoadEveryTemplate(benchmark::State& state) {
  Engine::App app;
  for (auto _ : state) {
    auto r = Reward::Load("Data/Reward");
    r->Init();
    for (int32_t id : r->EnumerateAllCarSkinId()) benchmark::DoNotOptimize(r->GetCarSkinPrefab(id));
  }
}
BENCHMARK(BM_LoadEveryTemplate)->Unit(benchmark::kMillisecond);

}  // namespace
