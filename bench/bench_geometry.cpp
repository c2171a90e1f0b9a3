// Rebuild cost of the route ribbon (done on every drag event that adds a point) and of the
// ground slabs (once per piece when a level is made).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/render.h"
#include "level/curve_util.h"
#include "level/ground_mesh_generator.h"
#include "level/path_mesh.h"

namespace {

// A wandering drawn line: raw points 0.25 apart, smoothed as the drawing does it, trimmed
// to `count` samples at display height.
std::vector<Engine::Vec3> SmoothedRoute(int count) {
  std::vector<Engine::Vec3> raw;
  float heading = 0.0f;
  Engine::Vec3 p(-3, 0, -8);
  for (int i = 0; i < count / 8 + 1; ++i) {
    raw.push_back(p);
    heading += 0.3f * std::sin(float(i) * 0.7f);
    p += Engine::Vec3(std::sin(heading), 0, std::cos(heading)) * 0.25f;
  }
  auto smooth = Quillon::CurveUtil::GenerateBSpline(raw, 8, 2, false);
  smooth.resize(size_t(count));
  for (auto& s : smooth) s.y = 0.5f;
  return smooth;
}

void BM_RibbonRebuild(benchmark::State& state) {
  const auto points = SmoothedRoute(int(state.range(0)));
  Bayline::PathMeshGenerator gen;
  gen.settings.width = 0.5f;
  gen.settings.endRoundingDivision = 8;
  Engine::Mesh mesh;
  gen.Build(mesh, points);  // warm the mesh's storage, as the second drag event finds it
  for (auto _ : state) {
    gen.Build(mesh, points);
    benchmark::DoNotOptimize(mesh.vertices.data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices"] = double(mesh.vertices.size());
}
BENCHMARK(BM_RibbonRebuild)->Arg(100)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_RouteSmoothing(benchmark::State& state) {
  std::vector<Engine::Vec3> raw;
  for (int i = 0; i < int(state.range(0)); ++i) raw.emplace_back(0.25f * float(i), 0, std::sin(float(i) * 0.1f));
  std::vector<Engine::Vec3> out;
  for (auto _ : state) {
    Quillon::CurveUtil::GenerateBSpline(raw, 8, 2, false, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RouteSmoothing)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_GroundMesh(benchmark::State& state) {
  Bayline::GroundMeshSettings settings;
  settings.roundingDiv = int(state.range(0));
  const Engine::Vec3 scale(12, 1, 24);
  const Engine::Mat4 placed = Engine::Math::TRS({0, -0.5f, 0}, Engine::Math::Identity, scale);
  for (auto _ : state) {
    Engine::Mesh mesh;
    Bayline::GenerateGroundMesh(settings, scale, placed, mesh);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
}
BENCHMARK(BM_GroundMesh)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
