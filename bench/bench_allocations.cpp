// What a frame of play allocates on the heap, and what it costs, on the paths a player keeps
// the game on: the play screen at rest, a finger drawing a line, eight cars driving. One
// iteration is one frame (App::Frame at a fixed 1/60 s, then, when a GL context can be made,
// the window's draw offscreen); the counters give the main thread's allocations per frame in
// the frame's logic and in its draw, counted through the global operator new (alloc_counter.h).
//
// The game's screens are left alone for 30 s first, so the ads it preloads at start have
// arrived; what still allocates then are events (an ad's revenue written to the analytics
// log), counted as allocating_frames.
//
//  - BM_FrameSteadyHeadless: the game as `bayline --headless` runs it (core, play screen, its
//    UI), the first level on screen and nobody touching it.
//  - BM_FrameDrawingALine: the same screen, one finger drawing a long weaving line on the first
//    level, a move event every frame. The line only grows, so its buffers grow too (doubling,
//    a few times over the run); a line drawn again reuses them.
//  - BM_FrameDrivingEightCars: the tools' level host with a level of eight cars on long
//    weaving routes, driving.
//  - BM_FramesOfAutoplay: the average over five levels played by the autoplayer (level loads,
//    level ends and the reward screens included), as a long headless run sees it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "common/common.h"
#include "core/core.h"
#include "data/file_writer.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "level/car.h"
#include "level/level.h"
#include "level/vehicle.h"
#include "play/game_info.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "play/headless_play.h"
#include "play/level_host.h"

using namespace Bayline;
using Engine::Vec3;

namespace {

// Allocations and time of the logic half and the draw half of each frame.
struct FrameCounts {
  long logic = 0, draw = 0;
  long frames = 0;
  long allocatingFrames = 0;  // frames that allocated at all
  void Report(benchmark::State& state) const {
    state.counters["allocs/frame"] = double(logic) / double(frames ? frames : 1);
    state.counters["draw_allocs/frame"] = double(draw) / double(frames ? frames : 1);
    state.counters["allocating_frames"] = double(allocatingFrames);
  }
};

// The window's draw, offscreen; null when no GL context can be made.
Engine::Renderer* OffscreenRenderer() {
  if (!Engine::Window::EnsureGraphicsContext()) return nullptr;
  return Engine::Renderer::Acquire();
}

// One frame: the app's frame, then its draw, counted apart.
void CountedFrame(Engine::App& app, Engine::Renderer* renderer, FrameCounts& counts) {
  long before = BenchAlloc::Count();
  app.Frame();
  long mid = BenchAlloc::Count();
  if (renderer) renderer->RenderFrameIfChanged();
  counts.logic += mid - before;
  counts.draw += BenchAlloc::Count() - mid;
  ++counts.frames;
  if (BenchAlloc::Count() != before) ++counts.allocatingFrames;
}

// The game booted as the executable boots it headless, on a fresh data folder of its own.
class BootedGame {
 public:
  BootedGame() {
    dir_ = (std::filesystem::temp_directory_path() / ("bl-bench-alloc-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ApplyGameInfo();
    Engine::Platform::headless = true;
    Engine::Platform::dataPath = dir_;
    Engine::Log::SetEchoEnabled(false);
    Common::ResetForTests();
    Engine::AppSettings s;
    s.dataPath = dir_;
    s.seed = 1;
    app = std::make_unique<Engine::App>(s);
    Core::InitBeforeSceneLoad();
    manager = GameScene::Build()._manager;
  }
  ~BootedGame() {
    if (Core::instance && Core::instance->fileWriter) Core::instance->fileWriter->Flush();
    app.reset();
    Common::ResetForTests();
    std::filesystem::remove_all(dir_);
  }
  /// Runs frames until the first level takes touches, then `more` frames.
  bool RunToPlay(int more) {
    int frames = 0;
    while (!(manager->state() == ILevelOwner::State::Game && !manager->title() && manager->level())) {
      app->Frame();
      if (++frames > 60 * 30) return false;
    }
    for (int i = 0; i < more; ++i) app->Frame();
    return true;
  }

  std::unique_ptr<Engine::App> app;
  GameSceneManager* manager = nullptr;

 private:
  std::string dir_;
};

void BM_FrameSteadyHeadless(benchmark::State& state) {
  BootedGame game;
  if (!game.RunToPlay(60 * 30)) return state.SkipWithError("the first level never came up");
  Engine::Renderer* renderer = OffscreenRenderer();
  FrameCounts warm;
  for (int i = 0; i < 10; ++i) CountedFrame(*game.app, renderer, warm);
  FrameCounts counts;
  BenchAlloc::Trace trace;
  for (auto _ : state) CountedFrame(*game.app, renderer, counts);
  counts.Report(state);
}
BENCHMARK(BM_FrameSteadyHeadless)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_FrameDrawingALine(benchmark::State& state) {
  BootedGame game;
  if (!game.RunToPlay(60 * 30)) return state.SkipWithError("the first level never came up");
  Engine::Renderer* renderer = OffscreenRenderer();
  Level* level = game.manager->level();
  Car* car = level->cars().front();
  Engine::EventSystem& events = game.app->events();
  // The first level: a car at z = -9 on a 12 x 24 lot, its spot at z = 8. The finger weaves
  // across the lot toward the spot and stops short of it, so the line never ends on the spot.
  const Vec3 start = car->transform().position();
  auto finger = [&](int k) {
    const float t = float(k);
    return Vec3(4.5f * std::sin(t * 0.06f), 0, start.z + 0.5f + 0.02f * t);
  };
  FrameCounts warm;
  events.InjectPointerDownAtWorld(0, start);
  CountedFrame(*game.app, renderer, warm);
  for (int k = 0; k < 60; ++k) {
    events.InjectPointerMoveAtWorld(0, finger(k));
    CountedFrame(*game.app, renderer, warm);
  }
  FrameCounts counts;
  BenchAlloc::Trace trace;
  int k = 60;
  for (auto _ : state) {
    events.InjectPointerMoveAtWorld(0, finger(k++));
    CountedFrame(*game.app, renderer, counts);
  }
  counts.Report(state);
  Level::CarState* s = level->GetCarState(car);
  state.counters["raw_points_at_end"] = s ? double(s->points.size()) : 0;
  events.InjectPointerUpAtWorld(0, finger(k));
  game.app->Frame();
}
BENCHMARK(BM_FrameDrawingALine)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_FrameDrivingEightCars(benchmark::State& state) {
  Engine::Log::SetEchoEnabled(false);
  Engine::App app;
  LevelHost host;
  host.advanceDelay = -1;
  // Eight cars abreast at one end of a long lot, their spots at the far end.
  constexpr float kLength = 640;
  LevelTemplate t;
  t.ground.push_back({.position = {0, -0.5f, kLength * 0.5f - 12}, .scale = {40, 1, kLength}});
  for (int i = 0; i < 8; ++i) {
    const float x = -14 + 4.0f * float(i);
    t.cars.push_back({.position = {x, 0, -10}, .color = GameColor(i % 4)});
    t.goals.push_back({.position = {x, 0, kLength - 20}, .color = GameColor(i % 4)});
  }
  host.UseTemplate(t, "EightCars");
  Level* level = host.Prepare(0);
  if (!level) return state.SkipWithError("the level was not built");
  // Long weaving routes, sampled as a drawn line would be.
  for (Car* car : level->cars()) {
    const Vec3 start = car->vehicle()->startPosition();
    std::vector<Vec3> route;
    for (int k = 0; k < 2400; ++k) route.push_back(start + Vec3(0.6f * std::sin(float(k) * 0.05f), 0, 0.25f * float(k)));
    car->vehicle()->SetRoute(route);
  }
  level->Play();
  Engine::Renderer* renderer = OffscreenRenderer();
  FrameCounts warm;
  for (int i = 0; i < 30; ++i) CountedFrame(app, renderer, warm);
  FrameCounts counts;
  BenchAlloc::Trace trace;
  for (auto _ : state) CountedFrame(app, renderer, counts);
  counts.Report(state);
  int moving = 0;
  for (Car* car : level->cars()) moving += car->vehicle()->IsMoving() ? 1 : 0;
  state.counters["cars_driving_at_end"] = moving;
}
BENCHMARK(BM_FrameDrivingEightCars)->Iterations(1800)->Unit(benchmark::kMicrosecond);

void BM_FramesOfAutoplay(benchmark::State& state) {
  for (auto _ : state) {
    BootedGame game;
    Autoplayer autoplay(*game.manager, 5);
    BenchAlloc::Trace trace;
    long before = BenchAlloc::Count();
    long frames = 0;
    for (; frames < 60 * 300 && !autoplay.done(); ++frames) {
      autoplay.BeforeFrame();
      game.app->Frame();
    }
    state.counters["allocs/frame"] = double(BenchAlloc::Count() - before) / double(frames);
    state.counters["frames"] = double(frames);
    if (autoplay.failed()) state.SkipWithError(autoplay.failure().c_str());
  }
}
BENCHMARK(BM_FramesOfAutoplay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
