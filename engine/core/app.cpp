#include "engine/core/app.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/run_state.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/physics/physics.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"

namespace Engine {
namespace {
App* gCurrent = nullptr;
// Written by the signal handler, read by the frame loop: only a lock-free atomic flag is safe
// to touch from a handler.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int) { gStopSignal = 1; }
}  // namespace

App* App::current() { return gCurrent; }

bool App::quitRequested() const { return quit_ || gStopSignal != 0; }

void App::InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call in the frame loop returns early, and the loop sees the flag.
  action.sa_flags = 0;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool App::stopSignalReceived() { return gStopSignal != 0; }
void App::ClearStopSignal() { gStopSignal = 0; }

App::App(AppSettings settings) : settings_(std::move(settings)), random_(settings_.seed) {
  previous_ = gCurrent;
  gCurrent = this;
  Time::Reset();
  scenes_ = std::make_unique<SceneFiles>();
  std::string prefsPath;
  if (!settings_.dataPath.empty()) prefsPath = settings_.dataPath + "/prefs.json";
  prefs_ = std::make_unique<Prefs>(prefsPath);
  routines_ = std::make_unique<Scheduler>();
  tweens_ = std::make_unique<TweenManager>();
  physics_ = std::make_unique<PhysicsWorld>();
  events_ = std::make_unique<EventSystem>();
}

App::~App() {
  // Routines and tweens first: their frames may hold Refs into the scene.
  routines_->StopEverything();
  tweens_->KillAll();
  delayed_.clear();
  scenes_.reset();  // destroys every object while the modules still exist
  events_.reset();
  physics_.reset();
  tweens_.reset();
  routines_.reset();
  prefs_->Save();
  prefs_.reset();
  gCurrent = previous_;
  // The run is over once no app is left: its caches and hooks go with it (run_state.h).
  if (!gCurrent) {
    ResetRunState();
    Time::Reset();
  }
}

void App::RegisterDriven(Component* c) { driven_.push_back(Ref<Component>(c)); }
void App::QueueStart(Component* c) { pendingStart_.push_back(Ref<Component>(c)); }
void App::QueueDestroy(Object* o) { destroyObjects_.push_back(Ref<Object>(o)); }
void App::QueueDestroy(Component* c) { destroyComponents_.push_back(Ref<Component>(c)); }

void App::Invoke(std::function<void()> fn, float delay, Component* host) {
  delayed_.push_back({std::move(fn), Time::time + std::max(0.0f, delay), host != nullptr, Ref<Component>(host),
                      delayedOrder_++});
}

void App::CancelInvokes(Component* host) {
  for (auto& d : delayed_)
    if (d.hosted && d.host.get() == host) d.fn = nullptr;
}

namespace {
void NotifyPause(Object& o, bool paused) {
  if (!o.activeInHierarchy()) return;
  // Hooks may add components or children: walk by index.
  for (size_t i = 0; i < o.components().size(); ++i) {
    Component* c = o.components()[i].get();
    if (c->isActiveAndEnabled()) c->OnApplicationPause(paused);
  }
  for (size_t i = 0; i < o.children().size(); ++i) NotifyPause(*o.children()[i], paused);
}
}  // namespace

void App::SetApplicationPaused(bool paused) {
  if (paused == applicationPaused_) return;
  applicationPaused_ = paused;
  for (int s = 0; s < scenes_->sceneCount(); ++s)
    for (Object* root : scenes_->GetSceneAt(s)->GetRootObjects()) NotifyPause(*root, paused);
}

void App::PostToMainThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(fn));
}

void App::RunPendingStarts() {
  // Start may add components that want Start too: loop until the queue stays empty.
  while (!pendingStart_.empty()) {
    auto batch = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& r : batch) {
      Component* c = r.get();
      if (!c || c->started_ || c->destroyed_) continue;
      if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
      c->started_ = true;
      c->Start();
    }
  }
}

template <class F>
void App::ForDriven(unsigned bit, F&& f) {
  // Components registered during the walk join from the next walk on.
  size_t n = driven_.size();
  bool stale = false;
  for (size_t i = 0; i < n; ++i) {
    Component* c = driven_[i].get();
    if (!c) {
      stale = true;
      continue;
    }
    if ((c->drive_ & bit) && c->started_ && c->isActiveAndEnabled()) f(c);
  }
  if (stale) driven_.erase(std::remove_if(driven_.begin(), driven_.end(), [](auto& r) { return !r; }), driven_.end());
}

void App::FlushDestroys() {
  while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& r : comps)
      if (Component* c = r.get()) c->gameObject().DestroyComponentNow(c);
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& r : objs)
      if (Object* o = r.get()) DestroyImmediate(o);
  }
}

void App::Frame(float unscaledDt) {
  unscaledDt = std::max(0.0f, unscaledDt);
  Time::frameCount++;
  Time::unscaledDeltaTime = unscaledDt;
  Time::unscaledTime += unscaledDt;
  Time::realtimeSinceStartup += unscaledDt;
  float dt = std::min(unscaledDt, Time::maximumDeltaTime) * Time::timeScale;
  Time::deltaTime = dt;

  // 1. Platform events, pointer delivery, completed loads.
  if (onPlatformEvents) onPlatformEvents();
  scenes_->ProcessPending();
  Resources::ProcessPending();
  RunPendingStarts();
  events_->Process();

  // 2. Fixed steps. Time::time lags behind by what the accumulator holds, as fixed time does.
  const float frameStartTime = Time::time;
  accumulator_ += dt;
  int steps = 0;
  const float fdt = Time::fixedDeltaTime;
  while (accumulator_ >= fdt - 1e-6f && steps < kMaxFixedStepsPerFrame) {
    accumulator_ -= fdt;
    ++steps;
    Time::inFixedTimeStep = true;
    Time::fixedTime += fdt;
    Time::time = Time::fixedTime;
    Time::deltaTime = fdt;
    RunPendingStarts();
    ForDriven(Component::DriveFixedUpdate, [](Component* c) { c->FixedUpdate(); });
    tweens_->FixedUpdate(fdt);
    if (physics_->simulationEnabled()) physics_->Step(fdt);
    Time::inFixedTimeStep = false;
  }
  if (steps == kMaxFixedStepsPerFrame && accumulator_ > fdt) accumulator_ = 0;  // a slow frame drops the rest
  Time::time = frameStartTime + dt;
  Time::deltaTime = dt;

  // 3. Update hooks, posted work, delayed calls.
  {
    std::vector<std::function<void()>> posted;
    {
      std::lock_guard<std::mutex> lock(postedMutex_);
      posted.swap(posted_);
    }
    for (auto& fn : posted) fn();
  }
  RunPendingStarts();
  ForDriven(Component::DriveUpdate, [](Component* c) { c->Update(); });
  if (!delayed_.empty()) {
    std::vector<Delayed> due;
    for (auto& d : delayed_)
      if (d.fn && d.due <= Time::time + 1e-6f) due.push_back(std::move(d)), d.fn = nullptr;
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](auto& d) { return !d.fn; }), delayed_.end());
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& d : due) {
      if (d.hosted && !d.host) continue;
      d.fn();
    }
  }

  // 4. Routines.
  routines_->ResumeFrame();

  // 5. Tweens.
  tweens_->Update(dt, unscaledDt);

  // 6. Late update, end-of-frame routines.
  ForDriven(Component::DriveLateUpdate, [](Component* c) { c->LateUpdate(); });
  routines_->ResumeEndOfFrame();

  // 7. Render, deferred destroys.
  if (onRender) onRender();
  FlushDestroys();
}

void App::RunFrames(int count) {
  for (int i = 0; i < count && !quitRequested(); ++i) Frame();
}

}  // namespace Engine
