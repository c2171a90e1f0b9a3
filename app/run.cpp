#include "app/run.h"

#include <filesystem>

#include "engine/core/app.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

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
  int frames = opt.frames >= 0 ? opt.frames : 600;
  app.RunFrames(frames);
  return 0;
}

}  // namespace Bayline::App
