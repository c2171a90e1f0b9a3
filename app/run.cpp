#include "app/run.h"

#include <map>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "engine/core.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "common/game_events.h"
#include "common/common.h"
#include "core/core.h"
#include "play/headless_play.h"
#include "level/level_bundle.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "app/heap_usage.h"
#include "app/screens.h"
#include "services/remote_settings.h"
#include "sdk/notifications/notification_provider.h"
#include "services/system_service.h"
#if BAYLINE_DEVELOPMENT
#include "debug/development_aids.h"
#endif

namespace Bayline::App {

uint64_t ResolveSeed(const Options& opt) {
  if (opt.seed) return *opt.seed;
  std::random_device entropy;
  uint64_t seed = (uint64_t(entropy()) << 32) ^ uint64_t(entropy());
  Engine::Log::Info("random seed " + std::to_string(seed) + " (replay this run with --seed " + std::to_string(seed) + ")");
  return seed;
}

bool EventLogFile::Open(const std::string& path) {
  if (path.empty()) return true;
  GameEvents::Sink sink = GameEvents::FileSink(path);
  if (!sink) {
    Engine::Log::Error("cannot write the event log " + path);
    return false;
  }
  GameEvents::SetSink(std::move(sink));
  attached_ = true;
  return true;
}

EventLogFile::~EventLogFile() {
  if (attached_) GameEvents::SetSink({});
}

namespace {

int Play(const Options& opt) {
  // The arguments are checked before anything is read or written.
  const Screen* screen = nullptr;
#if !BAYLINE_DEVELOPMENT
  if (opt.screen == "debug-menu") {
    Engine::Log::Error(
        "--screen debug-menu: this is a release build, which has no debug menu; build the development preset "
        "(cmake --preset dev && cmake --build --preset dev) and run build/dev/bayline");
    return 2;
  }
#endif
  if (!opt.screen.empty() && !(screen = FindScreen(opt.screen))) {
    Engine::Log::Error("--screen: unknown screen \"" + opt.screen + "\"; the screens are " + ScreenNames());
    return 2;
  }
  std::map<int, std::string> groups;
  if (std::string error; !opt.ab.empty() && !RemoteSettings::ParseTestGroups(opt.ab, groups, error)) {
    Engine::Log::Error("--ab: " + error);
    return 2;
  }
  Engine::Platform::headless = opt.headless;
  Engine::Platform::unattended = opt.autoplay > 0;
  GameSceneManager::headlessThumbnails = opt.thumbnails;
  Engine::Platform::dataPath = opt.dataDir.empty() ? Engine::Platform::DefaultDataPath() : opt.dataDir;
  // Without a data folder the game still plays (the player is told nothing is being saved),
  // and the run ends with an error.
  if (!Engine::AtomicFile::MakeDirs(Engine::Platform::dataPath))
    Engine::Log::Error("cannot create the data folder " + Engine::Platform::dataPath);
  if (!opt.lang.empty()) Engine::Platform::OverrideLanguage(Engine::Platform::ParseLanguage(opt.lang));
  // From here a crash leaves a report in the data folder; the next launch sends it.
  Engine::CrashReport::Install(Engine::Platform::dataPath, Engine::Platform::version + " " + Engine::Platform::identifier);

  // SIGTERM and SIGINT end the run through the normal shutdown, saves included.
  Engine::App::InstallStopSignalHandlers();

  Engine::AppSettings settings;
  settings.headless = opt.headless;
  settings.dataPath = Engine::Platform::dataPath;
  settings.seed = ResolveSeed(opt);
  Engine::App app(settings);
#if BAYLINE_DEVELOPMENT
  Debug::InstallDevelopmentAids();
#endif
  // A click on a reminder started this run: that is the notification's response.
  if (!opt.notificationResponse.empty())
    if (auto* local = dynamic_cast<Sdk::LocalNotificationProvider*>(Sdk::LocalNotificationProvider::Default().get())) {
      Engine::Log::Info("opened by the reminder \"" + opt.notificationResponse + "\"");
      local->Respond(opt.notificationResponse);
    }
  Bayline::Core::InitBeforeSceneLoad();
  if (!groups.empty() && Core::instance && Core::instance->remoteSettings)
    Core::instance->remoteSettings->OverrideTestGroups(groups);

  // The game's event log, one JSON line per event.
  EventLogFile events;
  if (!events.Open(opt.events)) return 2;
  HeapLog heapLog;
  if (!heapLog.Open(opt.heapLog)) return 2;

  // The play scene: its controller prepares the player's current level in the first frame.
  // The default bundle must be usable before the play screen starts.
  try {
    LevelBundle check(Common::user().levelBundleName(), "55C");
  } catch (const LevelBundleError& e) {
    Engine::Log::Error(e.what());
    return 5;
  }
  GameScene& scene = GameScene::Build();
  GameSceneManager& manager = *scene._manager;
  std::unique_ptr<Autoplayer> autoplay;
  if (opt.autoplay > 0) autoplay = std::make_unique<Autoplayer>(manager, opt.autoplay);
  std::unique_ptr<ScriptPlayer> script;
  if (!opt.script.empty()) {
    script = std::make_unique<ScriptPlayer>();
    if (!script->Load(opt.script)) return 2;
  }
  ScreenRun screenRun{scene, manager, {}};
  if (screen) screen->open(screenRun);
  int framesRun = 0;
  auto beforeFrame = [&] {
    if (framesRun++ == 1)
      for (auto& open : screenRun.afterStart) open();
    if (script) script->BeforeFrame(&manager);
    if (autoplay) autoplay->BeforeFrame();
  };

  int result = 0;
  if (opt.headless) {
    // Headless: fixed 1/60 s frames as fast as the CPU allows, nothing drawn unless asked.
    // With --autoplay the run lasts until the levels are played (or --frames runs out).
    int frames = opt.frames >= 0 ? opt.frames : (autoplay ? -1 : 600);
    for (int frame = 0; (frames < 0 || frame < frames) && !app.quitRequested(); ++frame) {
      if (autoplay && autoplay->done()) break;
      beforeFrame();
      app.Frame();
      heapLog.Frame();
    }
    if (Engine::App::stopSignalReceived()) {
      // Asked to stop: a clean end, not a failed autoplay.
      Engine::Log::Info("stop signal: shutting down");
    } else if (autoplay) {
      if (autoplay->failed()) {
        Engine::Log::Error("autoplay: " + autoplay->failure());
        result = 6;
      } else if (!autoplay->done()) {
        Engine::Log::Error("autoplay: " + std::to_string(autoplay->cleared()) + " of " + std::to_string(opt.autoplay) +
                           " levels cleared when the frames ran out");
        result = 6;
      }
    }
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
      if (autoplay && (autoplay->done() || autoplay->failed())) break;
      auto now = Clock::now();
      float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      beforeFrame();
      app.Frame(dt);
      heapLog.Frame();
      // vsync paces the loop; without it, keep to the target frame rate.
      auto budget = std::chrono::duration<float>(1.0f / float(app.targetFrameRate()));
      auto spent = Clock::now() - now;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    window.Detach(app);
    if (autoplay && autoplay->failed()) {
      Engine::Log::Error("autoplay: " + autoplay->failure());
      result = 6;
    }
  }
  // Every save queued so far reaches the disk before the process ends.
  if (Core::instance && Core::instance->fileWriter) Core::instance->fileWriter->Flush();
  if (!opt.screenshot.empty() && !Engine::SaveScreenshot(opt.screenshot)) return 4;
  return result;
}

}  // namespace

bool UseAssets(const Options& opt) {
  const char* env = std::getenv("BAYLINE_ASSETS");
  std::string dir = !opt.assets.empty() ? opt.assets : env && *env ? std::string(env) : Engine::Resources::DefaultRoot();
  if (!Engine::Resources::IsAssetFolder(dir)) {
    std::fprintf(stderr, "bayline: no game assets in %s (Fonts/fontmap.json is missing); pass --assets DIR\n",
                 dir.c_str());
    return false;
  }
  Engine::Resources::SetRoot(dir);
  Engine::Log::Info("assets from " + dir);
  return true;
}

int Run(const Options& opt) {
  int result = Play(opt);
  // The app is gone and every queued write has landed: a path whose latest write failed holds
  // an older copy than the run made (or none).
  auto failed = Engine::AtomicFile::FailedWrites();
  if (!failed.empty()) {
    std::fprintf(stderr, "bayline: progress was not saved: %s\n", failed.back().reason.c_str());
    if (result == 0) result = 7;
  }
  return result;
}

}  // namespace Bayline::App
