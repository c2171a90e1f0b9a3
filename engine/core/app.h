#pragma once
// The frame loop. One App owns the scene files, routines, tweens, physics and input.
//
// Each frame, in this order (tested in tests/engine/frame_order_test.cpp):
//  1. platform events become pointer events and are delivered; scene and resource loads
//     that were started earlier complete;
//  2. fixed steps while the accumulator holds >= fixedDeltaTime (at most 8 a frame):
//     FixedUpdate hooks, physics-update tweens, the physics step (unless the simulation is
//     switched off), then its contact and trigger callbacks;
//  3. Update hooks, then delayed calls that are due;
//  4. stepped routines resume (next frame, times, conditions);
//  5. tweens advance;
//  6. LateUpdate hooks, then routines waiting for the end of the frame;
//  7. render (when a renderer is attached), then deferred destroys.
// Pending Start calls run before a component's first FixedUpdate or Update.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefs.h"
#include "engine/core/scene_file.h"

namespace Engine {

class Scheduler;
class TweenManager;
class PhysicsWorld;
class EventSystem;

struct AppSettings {
  bool headless = true;
  float headlessFrameTime = 1.0f / 60.0f;  // the frame time of Frame() with no argument
  std::string dataPath;                    // empty: no stored preferences file
  uint64_t seed = 0;
};

class App {
 public:
  explicit App(AppSettings settings = {});
  /// Destroys the scenes, then, when no other app is alive, every run-scoped static
  /// (engine/core/run_state.h): a new app in the same process starts clean.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  /// The app whose loop is running (the last one constructed that is still alive).
  static App* current();

  /// Runs one frame whose unscaled length is `unscaledDt` seconds.
  void Frame(float unscaledDt);
  /// Runs one frame of the fixed headless frame time.
  void Frame() { Frame(settings_.headlessFrameTime); }
  void RunFrames(int count);
  void Quit() { quit_ = true; }
  /// Quit() was called, or a stop signal arrived (see InstallStopSignalHandlers).
  bool quitRequested() const;
  /// Makes SIGTERM and SIGINT ask the frame loop to stop instead of ending the process at
  /// once: the handler only sets a flag, quitRequested() turns true, the loop ends after its
  /// current frame and the normal shutdown runs (pending saves land). Install it before the
  /// window opens, so the window layer keeps it. Calling it again is harmless.
  static void InstallStopSignalHandlers();
  /// Whether a stop signal arrived since the handlers were installed (or the flag was cleared).
  static bool stopSignalReceived();
  /// Forgets a received stop signal (tests).
  static void ClearStopSignal();

  const AppSettings& settings() const { return settings_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  static constexpr int kMaxFixedStepsPerFrame = 8;

  Scheduler& routines() { return *routines_; }
  TweenManager& tweens() { return *tweens_; }
  PhysicsWorld& physics() { return *physics_; }
  EventSystem& events() { return *events_; }
  SceneFiles& scenes() { return *scenes_; }
  Prefs& prefs() { return *prefs_; }
  std::mt19937_64& random() { return random_; }

  /// Window layer hooks: platform events at step 1, drawing at step 7.
  std::function<void()> onPlatformEvents;
  std::function<void()> onRender;

  /// Calls `fn` after `delay` scaled seconds; with a host, only while the host lives.
  void Invoke(std::function<void()> fn, float delay, Component* host = nullptr);
  void CancelInvokes(Component* host);

  /// Tells every active component that the program went to the background or came back;
  /// repeated calls with the same state are ignored.
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const { return applicationPaused_; }

  /// Queues `fn` to run on the main thread at step 3 of the next frame (before Update hooks).
  /// The one call that is safe from any thread: background work reports back through it.
  void PostToMainThread(std::function<void()> fn);

  // Internal: lifecycle plumbing for objects and components.
  void RegisterDriven(Component* c);
  void QueueStart(Component* c);
  void QueueDestroy(Object* o);
  void QueueDestroy(Component* c);
  void FlushDestroys();
  void RunPendingStarts();

 private:
  struct Delayed {
    std::function<void()> fn;
    float due;
    bool hosted;
    Ref<Component> host;
    uint64_t order;
  };
  template <class F>
  void ForDriven(unsigned bit, F&& f);

  AppSettings settings_;
  App* previous_ = nullptr;
  bool quit_ = false;
  bool applicationPaused_ = false;
  int targetFrameRate_ = 60;
  float accumulator_ = 0;
  std::mt19937_64 random_;

  std::unique_ptr<SceneFiles> scenes_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Scheduler> routines_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<EventSystem> events_;

  std::vector<Ref<Component>> driven_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Object>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  std::vector<Delayed> delayed_;
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  uint64_t delayedOrder_ = 0;
};

}  // namespace Engine
