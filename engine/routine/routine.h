#pragma once
// Stepped routines on C++20 coroutines.
//
//   Engine::Routine CoFlash(Engine::Ref<Image> image, float speed) {
//     co_await Engine::NextFrame();
//     co_await Engine::Seconds(1.0f / speed);        // scaled time
//     co_await Engine::SecondsRealtime(0.5f);         // unscaled time
//     co_await Engine::Until([] { return ready(); });
//     co_await CoOther();                             // runs a nested routine to its end
//   }
//   host.StartRoutine(CoFlash(image, 2));
//
// A routine runs synchronously from StartRoutine up to its first suspension. It is stopped when
// its host component is destroyed or its object deactivated, or through its handle; stopping
// destroys the coroutine frames, so their locals' destructors run.
// Coroutine lambdas lose their captures at the first suspension: routines take their inputs
// as value parameters (no captures, no reference parameters), and hold Ref<T> to objects they
// do not own.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/routine/coroutine.h"

namespace Engine {

class Component;
class Scheduler;
struct RoutineTask;

/// What a suspended routine frame waits for.
struct RoutineWait {
  enum class Kind { None, NextFrame, EndOfFrame, ScaledTime, RealTime, Condition, Child, Task };
  Kind kind = Kind::None;
  int64_t frame = 0;     // frame in which the wait began
  float due = 0;         // for the two time waits
  std::function<bool()> done;  // for Condition and Task
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    RoutineTask* task = nullptr;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return bool(handle_); }
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

  // Awaiting a routine from another routine runs it as a nested child; the parent resumes in the
  // same frame as the child ends.
  bool await_ready() const noexcept { return !handle_; }
  void await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

/// Names a running routine: stop it, ask whether it still runs, or wait for it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineTask> t) : task_(std::move(t)) {}
  bool IsRunning() const;
  bool valid() const { return !task_.expired(); }
  std::weak_ptr<RoutineTask> task() const { return task_; }

  bool await_ready() const noexcept { return !IsRunning(); }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}

 private:
  std::weak_ptr<RoutineTask> task_;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct ConditionAwaiter {
  std::function<bool()> done;
  bool await_ready() const { return !done || done(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the next frame's routine pass.
detail::WaitAwaiter NextFrame();
/// Resumes after this frame's late updates.
detail::WaitAwaiter EndOfFrame();
/// Resumes once `seconds` of scaled time have passed.
detail::WaitAwaiter Seconds(float seconds);
/// Resumes once `seconds` of unscaled time have passed.
detail::WaitAwaiter SecondsRealtime(float seconds);
/// Resumes when `condition` holds (at once if it already does); checked once a frame.
// Templates rather than std::function parameters: GCC 12 destroys a lambda temporary twice
// when it is converted to a by-value parameter inside a co_await expression.
template <class F>
detail::ConditionAwaiter Until(F&& condition) {
  return detail::ConditionAwaiter{std::function<bool()>(std::forward<F>(condition))};
}
/// Resumes when `condition` stops holding.
template <class F>
detail::ConditionAwaiter While(F&& condition) {
  return detail::ConditionAwaiter{[c = std::function<bool()>(std::forward<F>(condition))] { return !c(); }};
}

/// Runs every routine of an app, at the points of the frame the app loop calls.
class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// Starts `routine` on `host` (nullptr: lives until stopped or the app ends) and runs it to
  /// its first suspension.
  RoutineHandle Start(Routine routine, Component* host = nullptr);
  void Stop(const RoutineHandle& handle);
  void StopAll(const Component* host);
  void StopEverything();

  /// Frame phase: routines waiting for a frame, a time or a condition.
  void ResumeFrame();
  /// After late update: routines waiting for the end of the frame.
  void ResumeEndOfFrame();
  size_t runningCount() const;

 private:
  void Run(const std::shared_ptr<RoutineTask>& task);
  bool Due(const RoutineTask& task, bool endOfFrame) const;
  void Reap();

  std::vector<std::shared_ptr<RoutineTask>> tasks_;
  int depth_ = 0;
};

/// The bookkeeping of one started routine and the nested routines it waits on.
struct RoutineTask {
  std::vector<Routine::Handle> stack;  // bottom: the started routine; top: the innermost child
  Ref<Component> host;
  bool hosted = false;
  bool running = false;  // being resumed right now
  bool killed = false;
  bool finished = false;
  void DestroyFrames();
};

}  // namespace Engine
