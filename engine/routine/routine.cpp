/*
 * Runs coroutines as tasks, each a stack of frames with the innermost last. A frame that awaits
 * something records it in its promise's wait and suspends; ResumeFrame() and ResumeEndOfFrame()
 * ask Due() whether the innermost wait is over and let Run() carry on. Stopping a task sets killed
 * and destroys its frames at once, unless it is executing, in which case Run() destroys them when
 * control returns to it. Dead tasks stay in tasks_ until no Run() is active.
 */
#include "engine/routine/routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

namespace Engine {

void Routine::promise_type::unhandled_exception() {
  // An exception ends the routine; the log reports it like any exception reaching the engine.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Exception(std::string("Routine: ") + e.what());
  } catch (...) {
    Log::Exception("Routine: unknown exception");
  }
  // Ends the whole task: Run() drops the parent frames too, so a parent cannot catch its child's
  // exception.
  if (task) task->killed = true;
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::await_suspend(Handle parent) {
  RoutineTask* task = parent.promise().task;
  // The task's stack takes over the child's frame; the Child wait set below tells Run() to start
  // it straight away.
  Handle child = Release();
  child.promise().task = task;
  parent.promise().wait = {RoutineWait::Kind::Child, Time::frameCount, 0, {}};
  task->stack.push_back(child);
}

void RoutineTask::DestroyFrames() {
  // Innermost first, so a parent's locals outlive its child's.
  while (!stack.empty()) {
    Routine::Handle h = stack.back();
    // Popped before destroy(), so a destructor that stops this task again does not meet the same
    // frame twice.
    stack.pop_back();
    h.destroy();
  }
}

bool RoutineHandle::IsRunning() const {
  auto t = task_.lock();
  return t && !t->finished && !t->killed;
}

void RoutineHandle::await_suspend(Routine::Handle h) const {
  // A weak pointer keeps the waiter from holding the other task alive; a task that is gone,
  // finished or killed ends the wait.
  std::weak_ptr<RoutineTask> w = task_;
  h.promise().wait = {RoutineWait::Kind::Task, Time::frameCount, 0, [w] {
                        auto t = w.lock();
                        return !t || t->finished || t->killed;
                      }};
}

namespace detail {
void WaitAwaiter::await_suspend(Routine::Handle h) {
  RoutineWait w = wait;
  w.frame = Time::frameCount;
  // The length of the wait becomes a point in time here, when it is awaited: Seconds(2) awaited at
  // time 10 is due at 12.
  if (w.kind == RoutineWait::Kind::ScaledTime) w.due += Time::time;
  if (w.kind == RoutineWait::Kind::RealTime) w.due += Time::realtimeSinceStartup;
  h.promise().wait = std::move(w);
}
void ConditionAwaiter::await_suspend(Routine::Handle h) {
  h.promise().wait = {RoutineWait::Kind::Condition, Time::frameCount, 0, done};
}
}  // namespace detail

detail::WaitAwaiter NextFrame() { return {{RoutineWait::Kind::NextFrame, 0, 0, {}}}; }
detail::WaitAwaiter EndOfFrame() { return {{RoutineWait::Kind::EndOfFrame, 0, 0, {}}}; }
detail::WaitAwaiter Seconds(float s) { return {{RoutineWait::Kind::ScaledTime, 0, s, {}}}; }
detail::WaitAwaiter SecondsRealtime(float s) { return {{RoutineWait::Kind::RealTime, 0, s, {}}}; }

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() { StopEverything(); }

RoutineHandle Scheduler::Start(Routine routine, Component* host) {
  if (!routine.valid()) return {};
  auto task = std::make_shared<RoutineTask>();
  // Kept apart from host because an empty Ref alone could mean either no host or a host since
  // destroyed.
  task->hosted = host != nullptr;
  task->host = Ref<Component>(host);
  Routine::Handle h = routine.Release();
  h.promise().task = task.get();
  task->stack.push_back(h);
  tasks_.push_back(task);
  Run(task);
  return RoutineHandle(task);
}

void Scheduler::Stop(const RoutineHandle& handle) {
  auto t = handle.task().lock();
  if (!t || t->finished) return;
  t->killed = true;
  if (!t->running) t->DestroyFrames();
}

void Scheduler::StopAll(const Component* host) {
  if (!host) return;
  for (auto& t : tasks_)
    if (t->hosted && !t->finished && !t->killed) {
      Component* h = t->host.get();
      if (h == host || !h) {
        t->killed = true;
        if (!t->running) t->DestroyFrames();
      }
    }
}

void Scheduler::StopEverything() {
  for (auto& t : tasks_) {
    t->killed = true;
    if (!t->running) t->DestroyFrames();
  }
  if (depth_ == 0) tasks_.clear();
}

size_t Scheduler::runningCount() const {
  size_t n = 0;
  for (auto& t : tasks_)
    if (!t->finished && !t->killed) ++n;
  return n;
}

// Resumes the innermost frame of `task` until it waits on something that is not yet due.
void Scheduler::Run(const std::shared_ptr<RoutineTask>& task) {
  // Counts nested runs, as a routine may start another one; tasks_ is not trimmed until this is
  // back at 0.
  ++depth_;
  task->running = true;
  while (!task->killed && !task->stack.empty()) {
    // Checked before every resume, since the frame that ran last may have destroyed the host.
    if (task->hosted && !task->host) {
      task->killed = true;
      break;
    }
    Routine::Handle top = task->stack.back();
    top.promise().wait = {};
    top.resume();
    if (task->killed) break;
    if (top.done()) {
      // The child finished: its parent resumes at once.
      task->stack.pop_back();
      top.destroy();
      continue;
    }
    const RoutineWait& w = top.promise().wait;
    if (w.kind == RoutineWait::Kind::Child) continue;  // run the new child now
    break;
  }
  task->running = false;
  // Emptying the stack here also makes the next line mark a killed task as finished.
  if (task->killed) task->DestroyFrames();
  if (task->stack.empty()) task->finished = true;
  --depth_;
}

bool Scheduler::Due(const RoutineTask& task, bool endOfFrame) const {
  if (task.finished || task.killed || task.running || task.stack.empty()) return false;
  const RoutineWait& w = task.stack.back().promise().wait;
  using K = RoutineWait::Kind;
  if (endOfFrame) return w.kind == K::EndOfFrame;
  switch (w.kind) {
    case K::None: return true;
    // Strictly later: a wait begun in frame 7 is not over before frame 8, even if this pass comes
    // later in frame 7.
    case K::NextFrame: return w.frame < Time::frameCount;
    case K::EndOfFrame: return false;
    case K::ScaledTime: return Time::time >= w.due - 1e-6f;
    case K::RealTime: return Time::realtimeSinceStartup >= w.due - 1e-6f;
    case K::Condition:
    // Calling an empty function would throw, so a wait without one counts as fulfilled.
    case K::Task: return !w.done || w.done();
    case K::Child: return false;
  }
  return false;
}

void Scheduler::ResumeFrame() {
  // Routines started during this pass run to their first wait inside Start; they are not
  // resumed again in the same pass.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n && i < tasks_.size(); ++i) {
    // Fetched by index and copied because a resumed routine may call Start(), whose push_back can
    // move the vector's elements.
    auto task = tasks_[i];
    if (task->hosted && !task->host && !task->finished) {
      task->killed = true;
      task->DestroyFrames();
      continue;
    }
    if (Due(*task, false)) Run(task);
  }
  Reap();
}

void Scheduler::ResumeEndOfFrame() {
  // Snapshot first: a routine that waits for the end of the frame during this pass is resumed
  // at the end of the next frame.
  std::vector<std::shared_ptr<RoutineTask>> due;
  for (auto& t : tasks_)
    if (Due(*t, true)) due.push_back(t);
  // Checked again because an earlier routine of this pass may have stopped a later one.
  for (auto& t : due)
    if (!t->killed && !t->finished) Run(t);
  Reap();
}

void Scheduler::Reap() {
  if (depth_ != 0) return;
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                              [](auto& t) { return t->finished || t->killed; }),
               tasks_.end());
}

}  // namespace Engine
