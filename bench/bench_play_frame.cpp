// One frame of a play-like scene: background, lighting, textured ground, 8 procedural cars,
// 3 route ribbons and 20 UI elements, rendered offscreen at 540 x 960 (CPU time of the main
// thread; the GL driver's rasterising runs on its own threads).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include "looks/car_skin_models.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "tests/support/demo_scene.h"
#include "level/path_renderer.h"

namespace {
using namespace Engine;

void BM_PlayFrameEightCarsRibbonsTwentyUi(benchmark::State& state) {
  Log::SetEchoEnabled(false);
  if (!Window::EnsureGraphicsContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  App app;
  auto scene = Bayline::Demo::BuildPresentationScene(0);
  // Four more cars on top of the demo's four, from the skin models.
  const char* skins[] = {"10001_Sedan", "10004_Van", "10001_Sedan", "10004_Van"};
  for (int i = 0; i < 4; ++i) {
    if (Object* car = Bayline::CarSkinModels::Build(skins[i], nullptr))
      car->transform().SetPosition({float(i) * 3 - 4.5f, 0, 3});
  }
  // Two more ribbons beside the demo's route.
  for (int r = 0; r < 2; ++r) {
    Object* o = Object::Create("Route");
    auto& path = o->AddComponent<Bayline::PathRenderer>();
    std::vector<Vec3> pts;
    for (int i = 0; i <= 80; ++i) pts.push_back({-3.0f + r * 6, 0.03f, -8.0f + i * 0.2f + std::sin(i * 0.1f)});
    path.SetPositions(pts);
  }
  // Twenty UI elements: ten panels and ten labels.
  Object* canvasObj = Object::Create("Canvas");
  canvasObj->AddComponent<Canvas>();
  canvasObj->AddComponent<UI::CanvasScaler>();
  for (int i = 0; i < 10; ++i) {
    Object* panel = Object::Create("Panel", &canvasObj->transform());
    auto& rt = panel->AddComponent<RectTransform>();
    rt.SetAnchoredPosition({-400.0f + (i % 5) * 200, 800.0f - (i / 5) * 140});
    rt.SetSizeDelta({180, 120});
    panel->AddComponent<UI::Image>().color = {0.1f, 0.1f, 0.2f, 0.6f};
    Object* label = Object::Create("Label", &panel->transform());
    label->AddComponent<RectTransform>().SetSizeDelta({180, 120});
    auto& text = label->AddComponent<UI::Text>();
    text.SetFont("mplus-1c-heavy");
    text.SetText("Lv " + std::to_string(i + 1));
  }
  Renderer* renderer = Renderer::Acquire();
  for (int i = 0; i < 10; ++i) app.Frame();
  renderer->RenderFrame();
  glFinish();
  for (auto _ : state) {
    renderer->RenderFrame();
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["drawCalls"] = renderer->stats().drawCalls;
}
BENCHMARK(BM_PlayFrameEightCarsRibbonsTwentyUi)->Unit(benchmark::kMicrosecond);
}  // namespace
