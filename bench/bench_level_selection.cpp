// The level selection over a bundle of 500 finished levels, each with a 270 x 480 thumbnail in
// the data folder as the play screen writes them. One benchmark iteration is one frame: the
// app's frame (the selection's scrolling, ring recycling, thumbnail slots and cache) and the CPU
// half of the UI pass (layout, text layout and quads of every canvas; no GL).
//
//  - BM_LevelSelectionFling500: flicks down through all 500 levels and back, thumbnails loading
//    on the way. Figures: main-thread CPU per frame (mean and worst), allocations per frame on
//    the main thread and in all threads, the file loads started.
//  - BM_LevelSelectionSteadyScroll: scrolling at a steady speed up and down over 6 levels, so
//    the levels of the ring's 24 widgets stay inside the 40-level cache window wherever it is
//    centred: every picture stays cached while the ring keeps recycling widgets (their texts
//    change) and no load runs.
//    Figures: allocations per frame in the selection's frame and in the UI pass.
//  - BM_LevelSelectionMemory300: live heap after scrolling 0, 100, 200 and 300 levels.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>

#include "data/level_result.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "level/level_bundle.h"
#include "rewards/level_selection.h"
#include "rewards/level_selection_item.h"
#include "rewards/screen_kit.h"

// Counts heap allocations (per thread and in all) and the bytes alive.
static std::atomic<long> g_allocs{0};
static std::atomic<long long> g_liveBytes{0};
static thread_local long t_allocs = 0;
void* operator new(std::size_t n) {
  ++g_allocs;
  ++t_allocs;
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_liveBytes += (long long)malloc_usable_size(p);
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (p) g_liveBytes -= (long long)malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

using namespace Bayline;
using Rewards::LevelSelection;

namespace {

constexpr int kLevels = 500;

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

std::string NameOf(int i) { return "Level_" + std::to_string(1000 + i); }

// The data folder with 500 thumbnails, written once per run.
const std::string& DataFolder() {
  static const std::string dir = [] {
    const std::string d = (std::filesystem::temp_directory_path() / ("bl-bench-levelsel-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(d);
    Engine::Platform::dataPath = d;
    for (int i = 0; i < kLevels; ++i) {
      Engine::Image img(270, 480);
      const Engine::Color c{float(i % 7) / 7, float(i % 11) / 11, float(i % 13) / 13, 1};
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 270; ++x) img.SetPixel(x, y, (x / 30 + y / 30) % 2 ? c : Engine::Color{0.3f, 0.3f, 0.32f, 1});
      img.SaveJPG(Data::User::MakeThumbnailPathFromLevelPrefabName(NameOf(i)), 80);
    }
    std::atexit([] { std::filesystem::remove_all(DataFolder()); });
    return d;
  }();
  return dir;
}

struct Scene {
  Engine::App app;
  std::unique_ptr<LevelBundle> bundle;
  LevelSelectionView::LevelResults results;
  LevelSelection* sel = nullptr;
  Engine::QuadBatch quads;

  Scene() {
    Engine::Log::SetEchoEnabled(false);
    Engine::Camera::screenSize = {1080, 1920};
    Engine::Platform::dataPath = DataFolder();
    Rewards::RegisterLevelSelection();
    LevelBundle::Data data;
    data._levelRootPath = "Levels/Bench";
    for (int i = 0; i < kLevels; ++i) {
      data._levelNames.push_back(NameOf(i) + (i % 10 == 9 ? ".challenge" : ""));
      const float hint = 8 + float(i % 5);
      // Every kind of row: three, two, one and no stars, and now and then a skipped level.
      results[NameOf(i)] = Data::LevelResultItem(NameOf(i), i % 17 == 16 ? 999.0f : hint * (1.0f + 0.2f * float(i % 4)), hint, i % 3 != 0);
    }
    bundle = std::make_unique<LevelBundle>("Bench", std::move(data));
    Engine::Canvas& canvas = Rewards::Kit::MakeCanvas("Canvas", nullptr, 0);
    sel = Engine::Resources::Instantiate(Rewards::kLevelSelectionPrefab, &canvas.transform())->GetComponent<LevelSelection>();
    sel->Init(nullptr, 0, bundle.get(), &results);
    sel->Show(0, kLevels, kLevels);
  }
  void Frame() {
    app.Frame(1.0f / 60);
    UiFrame();
  }
  void UiFrame() {
    quads.Clear();
    Engine::UiSystem::Draw(nullptr, quads);
  }
  // Runs frames (with a short pause, so the loads of a real frame's length get done) until the
  // thumbnails of the widgets in view are in.
  void Settle() {
    for (int i = 0; i < 2000; ++i) {
      bool waiting = false;
      for (auto* item : sel->items()) waiting |= item->NeedThumbnail();
      if (!waiting) return;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// A finger's flick: three frames of dragging by `pixels` a frame, then it lets go.
struct Flicker {
  int frame = 0;
  void Step(LevelSelection& sel, float pixels) {
    const int phase = frame++ % 36;
    if (phase == 0) {
      sel.OnPointerDown();
      sel.OnBeginDrag();
    }
    if (phase < 3) sel.OnDrag(pixels);
    if (phase == 3) {
      sel.OnEndDrag();
      sel.OnPointerUp();
    }
  }
};

void BM_LevelSelectionFling500(benchmark::State& state) {
  Scene s;
  s.Settle();
  Flicker flick;
  float direction = 1;  // up: towards the end of the list
  double cpu = 0, worst = 0;
  long frames = 0, passes = 0;
  const long allocs0 = g_allocs, mainAllocs0 = t_allocs;
  const int64_t loads0 = s.sel->thumbnailLoadsStarted();
  for (auto _ : state) {
    flick.Step(*s.sel, 420 * direction);
    const double t0 = ThreadCpuMs();
    s.Frame();
    const double ms = ThreadCpuMs() - t0;
    cpu += ms;
    worst = std::max(worst, ms);
    ++frames;
    if (direction > 0 && s.sel->scrollPosition() <= s.sel->LowerBound()) direction = -1, ++passes;
    else if (direction < 0 && s.sel->scrollPosition() >= s.sel->UpperBound()) direction = 1, ++passes;
  }
  state.counters["cpu_ms/frame"] = cpu / double(frames);
  state.counters["cpu_ms_worst"] = worst;
  state.counters["main_allocs/frame"] = double(t_allocs - mainAllocs0) / double(frames);
  state.counters["all_allocs/frame"] = double(g_allocs - allocs0) / double(frames);
  state.counters["loads"] = double(s.sel->thumbnailLoadsStarted() - loads0);
  state.counters["passes_of_500"] = double(passes);
}
// 3000 frames: about 2.4 passes through the whole list at a flick every 36 frames.
BENCHMARK(BM_LevelSelectionFling500)->Iterations(3000)->Unit(benchmark::kMillisecond);

void BM_LevelSelectionSteadyScroll(benchmark::State& state) {
  Scene s;
  const float pitch = s.sel->GetInterval();
  // 6 levels (3 rows) from level 100: the widgets' levels stay inside the cache window.
  const float top = s.sel->CalcScrollPosition(100), bottom = top - 3 * pitch;
  s.sel->Hide();
  s.sel->Show(100, kLevels, kLevels);
  float v = -1500;
  auto step = [&] {
    if (s.sel->scrollPosition() < bottom) v = 1500;
    if (s.sel->scrollPosition() > top) v = -1500;
    s.sel->SetScrollVelocity(v / (1 - s.sel->_scrollDrag / 60));  // undo the frame's damping
  };
  // Two passes over the range bring every picture in.
  for (int i = 0; i < 2000; ++i) {
    step();
    s.Frame();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const int64_t loads0 = s.sel->thumbnailLoadsStarted();
  long selectionAllocs = 0, uiAllocs = 0, frames = 0;
  double cpu = 0;
  const int first0 = s.sel->minItemPos();
  int recycled = 0, lastMin = first0;
  for (auto _ : state) {
    step();
    const double t0 = ThreadCpuMs();
    long a = t_allocs;
    s.app.Frame(1.0f / 60);
    selectionAllocs += t_allocs - a;
    a = t_allocs;
    s.UiFrame();
    uiAllocs += t_allocs - a;
    cpu += ThreadCpuMs() - t0;
    ++frames;
    if (s.sel->minItemPos() != lastMin) ++recycled, lastMin = s.sel->minItemPos();
  }
  state.counters["cpu_ms/frame"] = cpu / double(frames);
  state.counters["selection_allocs/frame"] = double(selectionAllocs) / double(frames);
  state.counters["ui_pass_allocs/frame"] = double(uiAllocs) / double(frames);
  state.counters["frames_recycling"] = double(recycled);
  state.counters["loads"] = double(s.sel->thumbnailLoadsStarted() - loads0);
}
BENCHMARK(BM_LevelSelectionSteadyScroll)->Iterations(1200)->Unit(benchmark::kMillisecond);

void BM_LevelSelectionMemory300(benchmark::State& state) {
  for (auto _ : state) {
    Scene s;
    s.Settle();
    auto heapMb = [] { return double(g_liveBytes.load()) / (1024.0 * 1024.0); };
    state.counters["heap_MB_at_0"] = heapMb();
    for (int levels : {100, 200, 300}) {
      const float target = s.sel->CalcScrollPosition(levels);
      while (s.sel->scrollPosition() > target) {
        s.sel->SetScrollVelocity(-3000);
        s.Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      s.Settle();
      state.counters["heap_MB_at_" + std::to_string(levels)] = heapMb();
    }
    int pictures = 0;
    for (const auto& c : s.sel->thumbnailCache()) pictures += c.texture ? 1 : 0;
    state.counters["pictures_cached_at_300"] = pictures;
  }
}
BENCHMARK(BM_LevelSelectionMemory300)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
