// One frame of a play-like scene rendered offscreen: 8 cars (a body and a cabin box each), a
// ground slab, a few textured quads, a shadowing sun, 540 x 960.
//
// BM_RenderFrame is the main thread's CPU time to draw the frame (culling, sorting, batching,
// GL calls); BM_RenderFrameFinished waits for llvmpipe to finish rasterising as well.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>

#include "engine/core.h"
#include "engine/render.h"

namespace {
using namespace Engine;

struct Scene {
  std::unique_ptr<App> app = std::make_unique<App>();
  std::unique_ptr<RenderTexture> target = std::make_unique<RenderTexture>(540, 960);
  Renderer* renderer = Renderer::Acquire();

  Scene() {
    Object* camObj = Object::Create("Main Camera");
    auto& cam = camObj->AddComponent<Camera>();
    cam.targetTexture = target.get();
    cam.backgroundColor = {0.55f, 0.75f, 0.9f, 1};
    cam.fieldOfView = 40;
    camObj->transform().SetPosition({0, 30, -18});
    camObj->transform().LookAt({0, 0, 0});

    Object* sun = Object::Create("Sun");
    sun->AddComponent<Light>().intensity = 1.1f;
    sun->transform().SetEulerAngles({50, -30, 0});

    auto groundMat = Material::Create(Shader::Lit, "Ground", {0.7f, 0.7f, 0.72f, 1});
    Add("Ground", Primitives::Box({12, 1, 24}), groundMat, {0, -0.5f, 0});

    const Color colours[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.5f, 0.95f, 1}, {0.95f, 0.8f, 0.2f, 1},
                             {0.3f, 0.8f, 0.4f, 1}};
    auto body = Primitives::Box({1.1f, 0.6f, 2.2f});
    auto cabin = Primitives::Box({0.9f, 0.4f, 1.1f});
    auto glass = Material::Create(Shader::Lit, "Cabin", {0.9f, 0.95f, 1, 1});
    for (int i = 0; i < 8; ++i) {
      auto mat = Material::Create(Shader::Lit, "Carbody", colours[i % 4]);
      Vec3 p{float(i % 4) * 3 - 4.5f, 0.3f, i < 4 ? -6.0f : 6.0f};
      Object* car = Add("Car", body, mat, p);
      Object* top = Add("Cabin", cabin, glass, {0, 0.5f, -0.1f});
      top->transform().SetParent(&car->transform(), false);
    }

    // Textured quads: parking spots lying on the ground, as sprites would.
    auto tex = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        tex->SetPixel(x, y, (x < 4 || x > 59 || y < 4 || y > 59) ? Color{1, 1, 1, 1} : Color{1, 1, 1, 0.15f});
    tex->Apply();
    auto spotMat = Material::Create(Shader::Unlit, "Spot", {1, 1, 1, 1}, tex);
    spotMat->blend = BlendMode::Alpha;
    spotMat->depthWrite = false;
    auto quad = Primitives::Quad({2, 3});
    for (int i = 0; i < 4; ++i) {
      Object* q = Add("Spot", quad, spotMat, {float(i) * 3 - 4.5f, 0.01f, 0});
      q->transform().SetEulerAngles({90, 0, 0});
    }
  }

  Object* Add(const char* name, MeshPtr mesh, MaterialPtr mat, const Vec3& pos) {
    Object* o = Object::Create(name);
    o->AddComponent<MeshFilter>().mesh = std::move(mesh);
    o->AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
    o->transform().SetPosition(pos);
    return o;
  }
};

void BM_RenderFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.renderer) {
    state.SkipWithError("no GL context");
    return;
  }
  scene.renderer->RenderFrame();
  glFinish();
  for (auto _ : state) {
    scene.renderer->RenderFrame();
    // Keep the driver's queue short without counting its work as ours.
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["drawCalls"] = scene.renderer->stats().drawCalls;
  state.counters["objects"] = scene.renderer->stats().objects;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameFinished(benchmark::State& state) {
  Scene scene;
  if (!scene.renderer) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) {
    scene.renderer->RenderFrame();
    glFinish();
  }
}
BENCHMARK(BM_RenderFrameFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
