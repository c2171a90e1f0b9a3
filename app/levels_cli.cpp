/*
 * Checks level templates or plays them, for the two `levels` commands. ValidateLevels gathers
 * templates from files and a bundle through Collect, then prints a verdict for each, so one bad
 * template does not hide the rest. PlayLevels takes a single file or a bundle, sets up the app,
 * event log, script and level host in that order, then runs frames either headless or in a window.
 * Both return an exit status: 0 for success, 2 for wrong usage.
 */
#include "app/levels_cli.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/core.h"
#include "engine/platform.h"
#include "level/level.h"
#include "level/level_loader.h"
#include "level/level_bundle.h"
#include "play/headless_play.h"
#include "play/level_host.h"
#include "play/level_validation.h"

namespace Bayline::App {

namespace {

// One template to check. When it could not be read, levelTemplate is empty and readError says why.
struct Item {
  std::string name;
  std::optional<LevelTemplate> levelTemplate;
  std::string readError;
};

std::string FileStem(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  // "levels/a.b.json" gives "a.b". A name whose only dot comes first, as ".hidden", is kept whole.
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// The templates named on the command line, or every distinct template of the bundle.
bool Collect(const LevelsOptions& levels, std::vector<Item>& out) {
  for (const auto& f : levels.files) {
    Item it;
    it.name = FileStem(f);
    // A file that cannot be read still becomes an item, so it is reported as a failure under its
    // own name. Only an unreadable bundle makes Collect return false.
    it.levelTemplate = LevelLoader::ReadFile(f, &it.readError);
    out.push_back(std::move(it));
  }
  if (!levels.bundle.empty()) {
    auto text = LevelBundle::ReadBundleText(levels.bundle);
    auto data = text ? LevelBundle::Deserialize(*text) : std::nullopt;
    if (!data) {
      Engine::Log::Error("levels: the bundle " + levels.bundle + " cannot be read");
      return false;
    }
    std::vector<std::string> seen;
    for (const auto& entry : data->_levelNames) {
      std::string name = LevelBundle::ExtractPrefabName(entry);
      // Entries that yield the same name are read once, in the order they first appear.
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      Item it;
      it.name = name;
      it.levelTemplate = LevelLoader::Read(data->_levelRootPath + "/" + name, &it.readError);
      out.push_back(std::move(it));
    }
  }
  return true;
}

}  // namespace

int ValidateLevels(const LevelsOptions& levels, const Options&) {
  Engine::Platform::headless = true;
  std::vector<Item> items;
  if (!Collect(levels, items)) return 1;
  if (items.empty()) {
    Engine::Log::Error("levels validate: no template given (FILE... or --bundle NAME)");
    return 2;
  }
  // The levels' own chatter would bury the verdicts.
  Engine::Log::SetEchoLevel(Engine::LogLevel::Error);
  int failed = 0;
  for (const auto& it : items) {
    // An empty string means the template passed. The test on levelTemplate comes first because
    // Validate needs a template to look at.
    std::string problem = it.levelTemplate ? LevelValidation::Validate(*it.levelTemplate, it.name)
                                           : "not a level template: " + it.readError;
    if (problem.empty()) {
      std::printf("ok    %s\n", it.name.c_str());
    } else {
      ++failed;
      std::printf("FAIL  %s: %s\n", it.name.c_str(), problem.c_str());
    }
  }
  // With 12 templates and 3 failures this prints "9 of 12 templates passed", and the status is 1.
  std::printf("%d of %d templates passed\n", int(items.size()) - failed, int(items.size()));
  return failed ? 1 : 0;
}

int PlayLevels(const LevelsOptions& levels, const Options& options) {
  if (levels.files.size() > 1) {
    Engine::Log::Error("levels play: one FILE or --bundle NAME");
    return 2;
  }
  std::optional<LevelTemplate> single;
  if (!levels.files.empty()) {
    // Read before the app is built, so a bad file ends the run early. When a file and a bundle are
    // both given, the file is played.
    single = LevelLoader::ReadFile(levels.files[0]);
    if (!single) return 1;
  }
  Engine::AppSettings settings;
  settings.headless = options.headless;
  settings.seed = ResolveSeed(options);
  Engine::App app(settings);
  // --events and --script work as they do for the game: the log is written from the first level
  // on, and the script's frames count from the first frame.
  EventLogFile events;
  if (!events.Open(options.events)) return 2;
  std::unique_ptr<ScriptPlayer> script;
  if (!options.script.empty()) {
    script = std::make_unique<ScriptPlayer>();
    if (!script->Load(options.script)) return 2;
  }
  LevelHost host;
  try {
    if (single) host.UseTemplate(*single, FileStem(levels.files[0]));
    else host.UseBundle(levels.bundle.empty() ? "55C" : levels.bundle);
    // Prepare stays inside the try with the choice of bundle, so a LevelBundleError from either
    // ends with a logged message and status 1.
    if (!host.Prepare(0)) return 1;
  } catch (const LevelBundleError& e) {
    Engine::Log::Error(e.what());
    return 1;
  }
  // Playing one template, a clear starts it again, so it can be played over and over.
  if (options.headless) {
    // Without --frames a headless run stops after 600 frames, which is 10 seconds of play at 1/60
    // s each. --frames 0 runs none.
    int frames = options.frames >= 0 ? options.frames : 600;
    for (int frame = 0; frame < frames; ++frame) {
      // The script goes first, so its input is in place for the frame about to run.
      if (script) script->BeforeFrame(&host);
      app.Frame();
    }
    return 0;
  }
  Engine::Window window;
  if (!window.Open()) {
    Engine::Log::Error("no window could be opened; run with --headless where there is no display");
    return 3;
  }
  window.Attach(app);
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  // A negative frame count sets no limit, and the window then plays until the app is asked to
  // quit.
  for (int frame = 0; !app.quitRequested() && (options.frames < 0 || frame < options.frames); ++frame) {
    auto now = Clock::now();
    if (script) script->BeforeFrame(&host);
    // Time runs from the start of the previous frame, so its sleep is included.
    app.Frame(std::chrono::duration<float>(now - last).count());
    last = now;
    // At a target of 60 the budget is about 16.7 ms: a frame that took 5 ms sleeps for 11.7, and
    // one that took 20 does not sleep.
    auto budget = std::chrono::duration<float>(1.0f / float(app.targetFrameRate()));
    auto spent = Clock::now() - now;
    if (spent < budget) std::this_thread::sleep_for(budget - spent);
  }
  window.Detach(app);
  return 0;
}

}  // namespace Bayline::App
