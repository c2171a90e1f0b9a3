#include "app/run.h"

#include <map>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "common/game_events.h"
#include "common/common.h"
#include "core/core.h"
#include "play/headless_play.h"
#include "level/level_bundle.h"
#include "level/part_looks.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "app/heap_usage.h"
#include "app/screens.h"
#include "rewards/reward_scene_registry.h"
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

void ApplyHeadlessScreen(const Options& opt) {
  const bool sized = opt.width > 0 && opt.height > 0;
  Engine::Camera::SetScreenSize(sized ? Engine::Vec2(opt.width, opt.height) : Engine::Vec2(540, 960));
}

namespace {

// Loads a reward or skin screen's scene file as the active one, as a development launch does.
bool StartOnItsOwn(const char* sceneFile) {
  Engine::App* app = Engine::App::current();
  if (!app) return false;
  PartLooks::RegisterPrefabs();
  RegisterRewardScenes(app->scenes());
  Engine::SceneFile* file = app->scenes().LoadAdditive(sceneFile);
  if (!file) {
    Engine::Log::Error(std::string("--screen: the scene file ") + sceneFile + " is not there");
    return false;
  }
  app->scenes().SetActive(*file);
  Engine::Log::Info(std::string("started ") + sceneFile + " on its own");
  return true;
}

#ifdef __EMSCRIPTEN__
constexpr bool kWebBuild = true;
#else
constexpr bool kWebBuild = false;
#endif
// Play's status while the browser's frame loop still runs the session.
constexpr int kStillRunning = -1;
bool framesGoOn = false;

// One run of the game, from the checked arguments to the last save. The desktop drives its
// frames in a loop; the browser hands Frame() to its own frame loop and lets main() return,
// so everything a run holds lives here rather than on the stack.
class Session {
 public:
  explicit Session(Options opt) : opt_(std::move(opt)) {}
  ~Session() {
    if (window_ && app_) window_->Detach(*app_);
  }

  /// Checks the arguments and sets the run up: 0 to go on with frames, else the exit status.
  int Start();
  /// Runs one frame; false once the run is over (frames ran out, autoplay done, quit asked).
  bool Frame();
  /// Ends the run and returns its exit status: the autoplay verdict, every save written, the
  /// screenshot taken.
  int Finish();
  /// The window's frame pacing: the target frame time left after this frame's work.
  void Pace();

 private:
  using Clock = std::chrono::steady_clock;
  void BeforeFrame();

  Options opt_;
  std::unique_ptr<Engine::App> app_;
  EventLogFile events_;
  HeapLog heapLog_;
  GameSceneManager* manager_ = nullptr;
  std::unique_ptr<Autoplayer> autoplay_;
  std::unique_ptr<ScriptPlayer> script_;
  std::vector<std::function<void()>> afterStart_;  // the screen opened after the first frame
  std::unique_ptr<Engine::Window> window_;
  int framesRun_ = 0;
  int frame_ = 0;
  int frameLimit_ = -1;
  Clock::time_point last_;
  Clock::time_point frameStart_;
};

int Session::Start() {
  const Options& opt = opt_;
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
  if (screen && screen->ownSceneFile && (opt.autoplay > 0 || !opt.script.empty())) {
    Engine::Log::Error("--screen " + opt.screen +
                       ": this development build starts the screen on its own, without the play screen that "
                       "--autoplay and --script play");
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
  if (opt.offline) Engine::Platform::OverrideReachability(false);
  using ConsentMode = Quillon::HyperCasual::SystemService::ConsentMode;
  Quillon::HyperCasual::SystemService::consentMode = opt.consent == "ask"       ? ConsentMode::Ask
                                                     : opt.consent == "granted" ? ConsentMode::Granted
                                                     : opt.consent == "denied"  ? ConsentMode::Denied
                                                                                : ConsentMode::Default;

  // SIGTERM and SIGINT end the run through the normal shutdown, saves included.
  Engine::App::InstallStopSignalHandlers();

  Engine::AppSettings settings;
  settings.headless = opt.headless;
  settings.dataPath = Engine::Platform::dataPath;
  settings.seed = ResolveSeed(opt);
  app_ = std::make_unique<Engine::App>(settings);
  // A windowed run opens its window first: the service hub records the window's size and its
  // display's dpi when the core starts. A browser page always has its canvas: headless there
  // keeps the fixed frames and the headless rules of play, and still draws each frame.
  if (!opt.headless || kWebBuild) {
    Engine::WindowSettings windowSettings;
    if (opt.width > 0 && opt.height > 0) windowSettings.width = opt.width, windowSettings.height = opt.height;
    // Fixed frames are not held to the display's refresh.
    if (opt.fixedFrames) windowSettings.vsync = false;
    window_ = std::make_unique<Engine::Window>(windowSettings);
    if (!window_->Open()) {
      Engine::Log::Error("no window could be opened; run with --headless where there is no display");
      return 3;
    }
  }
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
  if (!events_.Open(opt.events)) return 2;
  if (!heapLog_.Open(opt.heapLog)) return 2;

  if (screen && screen->ownSceneFile) {
    // A development launch: the screen's scene file is the active one, with no play scene
    // under it; the screen sees that and opens itself with its sample figures.
    if (!StartOnItsOwn(screen->ownSceneFile)) return 5;
  } else {
    // The play scene: its controller prepares the player's current level in the first frame.
    // The default bundle must be usable before the play screen starts.
    try {
      LevelBundle check(Common::user().levelBundleName(), "55C");
    } catch (const LevelBundleError& e) {
      Engine::Log::Error(e.what());
      return 5;
    }
    GameScene& scene = GameScene::Build();
    manager_ = scene._manager;
    if (opt.autoplay > 0) autoplay_ = std::make_unique<Autoplayer>(*manager_, opt.autoplay);
    if (!opt.script.empty()) {
      script_ = std::make_unique<ScriptPlayer>();
      if (!script_->Load(opt.script)) return 2;
    }
    ScreenRun screenRun{scene, *manager_, {}};
    if (screen) screen->open(screenRun);
    afterStart_ = std::move(screenRun.afterStart);
  }

  if (opt.headless) {
    ApplyHeadlessScreen(opt);
    // Headless: fixed 1/60 s frames as fast as the CPU allows, nothing drawn unless asked.
    // With --autoplay the run lasts until the levels are played (or --frames runs out).
    frameLimit_ = opt.frames >= 0 ? opt.frames : (autoplay_ ? -1 : 600);
  } else {
    // A window plays in real time, or with --fixed-frames in fixed 1/60 s frames as fast as the
    // machine allows, each frame that changed still drawn and presented.
    frameLimit_ = opt.frames;
  }
  if (window_) window_->Attach(*app_);
  last_ = Clock::now();
  return 0;
}

void Session::BeforeFrame() {
  if (framesRun_++ == 1)
    for (auto& open : afterStart_) open();
  if (script_) script_->BeforeFrame(manager_);
  if (autoplay_) autoplay_->BeforeFrame();
}

bool Session::Frame() {
  if ((frameLimit_ >= 0 && frame_ >= frameLimit_) || app_->quitRequested()) return false;
  if (opt_.headless && autoplay_ && autoplay_->done()) return false;
  // In a window the run ends once its levels are played, or cannot be.
  if (!opt_.headless && autoplay_ && (autoplay_->done() || autoplay_->failed())) return false;
  ++frame_;
  frameStart_ = Clock::now();
  BeforeFrame();
  if (opt_.headless || opt_.fixedFrames) {
    app_->Frame();
  } else {
    float dt = std::chrono::duration<float>(frameStart_ - last_).count();
    last_ = frameStart_;
    app_->Frame(dt);
  }
  heapLog_.Frame();
  return true;
}

void Session::Pace() {
  // vsync paces the loop; without it, keep to the target frame rate.
  auto budget = std::chrono::duration<float>(1.0f / float(app_->targetFrameRate()));
  auto spent = Clock::now() - frameStart_;
  if (spent < budget) std::this_thread::sleep_for(budget - spent);
}

int Session::Finish() {
  int result = 0;
  if (Engine::App::stopSignalReceived()) {
    // Asked to stop: a clean end, not a failed autoplay.
    Engine::Log::Info("stop signal: shutting down");
  } else if (autoplay_ && !opt_.headless) {
    if (autoplay_->failed()) {
      Engine::Log::Error("autoplay: " + autoplay_->failure());
      result = 6;
    }
  } else if (opt_.headless && autoplay_) {
    if (autoplay_->failed()) {
      Engine::Log::Error("autoplay: " + autoplay_->failure());
      result = 6;
    } else if (!autoplay_->done()) {
      Engine::Log::Error("autoplay: " + std::to_string(autoplay_->cleared()) + " of " + std::to_string(opt_.autoplay) +
                         " levels cleared when the frames ran out");
      result = 6;
    }
  }
  if (window_) {
    window_->Detach(*app_);
    window_.reset();
  }
  // Every save queued so far reaches the disk before the process ends.
  if (Core::instance && Core::instance->fileWriter) Core::instance->fileWriter->Flush();
  if (!opt_.screenshot.empty() && !Engine::SaveScreenshot(opt_.screenshot)) return 4;
  return result;
}

int WithSavesChecked(int result) {
  // The app is gone and every queued write has landed: a path whose latest write failed holds
  // an older copy than the run made (or none).
  auto failed = Engine::AtomicFile::FailedWrites();
  if (!failed.empty()) {
    std::fprintf(stderr, "bayline: progress was not saved: %s\n", failed.back().reason.c_str());
    if (result == 0) result = 7;
  }
  return result;
}

#ifdef __EMSCRIPTEN__
// The browser calls this once a display frame. When the run is over the page hears its exit
// status through Module.onBaylineExit.
void BrowserFrame(void* arg) {
  auto* session = static_cast<Session*>(arg);
  const double start = emscripten_get_now();
  if (session->Frame()) {
    Engine::Web::FrameTook(emscripten_get_now() - start);
    return;
  }
  emscripten_cancel_main_loop();
  int result = session->Finish();
  delete session;
  Engine::Web::Exit(WithSavesChecked(result));
}
#endif

int Play(const Options& opt) {
  auto session = std::make_unique<Session>(opt);
  if (int status = session->Start()) return status;
#ifdef __EMSCRIPTEN__
  // main() returns; the page's frame loop owns the session from here.
  framesGoOn = true;
  emscripten_set_main_loop_arg(BrowserFrame, session.release(), 0, false);
  return kStillRunning;
#else
  while (session->Frame())
    if (!opt.headless && !opt.fixedFrames) session->Pace();
  return session->Finish();
#endif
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

bool FramesGoOn() { return framesGoOn; }

int Run(const Options& opt) {
  int result = Play(opt);
  if (result == kStillRunning) return 0;  // the browser's frame loop goes on after main()
  return WithSavesChecked(result);
}

}  // namespace Bayline::App
