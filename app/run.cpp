#include "app/run.h"

#include <chrono>
#include <thread>

#include "engine/core/app.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/render/screenshot.h"
#include "shell/core.h"

namespace Bayline::App {

int Run(const Options& opt) {
  Engine::Platform::headless = opt.headless;
  Engine::Platform::dataPath = opt.dataDir.empty() ? Engine::Platform::DefaultDataPath() : opt.dataDir;
  if (!Engine::AtomicFile::MakeDirs(Engine::Platform::dataPath)) {
    Engine::Log::Error("cannot create the data folder " + Engine::Platform::dataPath);
    return 2;
  }
  if (!opt.lang.empty()) Engine::Platform::OverrideLanguage(Engine::Platform::ParseLanguage(opt.lang));

  Engine::AppSettings settings;
  settings.headless = opt.headless;
  settings.dataPath = Engine::Platform::dataPath;
  settings.seed = opt.seed;
  Engine::App app(settings);
  Bayline::Core::InitBeforeSceneLoad();

  if (opt.headless) {
    // Headless: fixed 1/60 s frames as fast as the CPU allows, nothing drawn unless asked.
    app.RunFrames(opt.frames >= 0 ? opt.frames : 600);
  } else {
    Engine::Window window;
    if (!window.Open()) {
      Engine::Log::Error("no window could be opened; run with --headless where there is no display");
      return 3;
    }
    window.Attach(app);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (int frame = 0; !app.quitRequested() && (opt.frames < 0 || frame < opt.frames); ++frame) {
      auto now = Clock::now();
      float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      app.Frame(dt);
      // vsync paces the loop; without it, keep to the target frame rate.
      auto budget = std::chrono::duration<float>(1.0f / float(app.targetFrameRate()));
      auto spent = Clock::now() - now;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    window.Detach(app);
  }
  if (!opt.screenshot.empty() && !Engine::SaveScreenshot(opt.screenshot)) return 4;
  return 0;
}

}  // namespace Bayline::App
