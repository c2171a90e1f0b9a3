// Text layout of one 40-character Chinese and Japanese line, with its glyphs already in the atlas
// (the steady state of a label whose text changes) and with a cold atlas (a new label size).
#include <benchmark/benchmark.h>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"

using namespace Engine;

namespace {

// 40 characters each: kana, kanji and hanzi.
const char* const kLines[2] = {
    "データを読み込めませんでした。通信環境の良い場所でもう一度お試しください。車を駐",
    "读取数据失败，请在网络良好的地方再试一次。从汽车画一条线到它的停车位即可过关吧好",
};

struct Scene {
  App app;
  UI::Text* text = nullptr;
  Scene() {
    Camera::screenSize = {1080, 1920};
    Object* canvas = Object::Create("Canvas");
    canvas->AddComponent<Canvas>();
    Object* o = Object::Create("Label", &canvas->transform());
    GetRectTransform(*o).SetSizeDelta({1000, 400});
    text = &o->AddComponent<UI::Text>();
    text->SetFont("MYingHeiPRC-W7");
    text->fontSize = 48;
  }
};

void BM_TextLayoutCjkLine(benchmark::State& state) {
  Scene s;
  s.text->SetText(kLines[1]);
  s.text->Layout(1);
  s.text->SetText(kLines[0]);
  s.text->Layout(1);  // both lines' glyphs are now in the atlas
  int i = 0;
  for (auto _ : state) {
    s.text->SetText(kLines[i++ & 1]);
    benchmark::DoNotOptimize(s.text->Layout(1).data());
  }
}
BENCHMARK(BM_TextLayoutCjkLine)->Unit(benchmark::kMicrosecond);

void BM_TextLayoutCjkLineColdGlyphs(benchmark::State& state) {
  Scene s;
  s.text->SetText(kLines[0]);
  int size = 20;
  for (auto _ : state) {
    s.text->fontSize = size;  // a size never drawn before: every glyph is rasterised
    size = size >= 90 ? 20 : size + 1;
    benchmark::DoNotOptimize(s.text->Layout(1).data());
  }
}
BENCHMARK(BM_TextLayoutCjkLineColdGlyphs)->Unit(benchmark::kMicrosecond)->Iterations(60);

}  // namespace
