#pragma once
// State that lives for one run of the game and no longer: process-wide caches and hooks.
//
// A catalogue read from the data folder, a hook the core points at its services, a texture
// built once for every screen: each is a static so any layer reaches it without an owner to ask,
// yet each belongs to the run that filled it. Declared as one of the types below it joins a
// list that ResetRunState() walks, and the last Engine::App calls that when it ends, so a new
// App in the same process (the next test) starts as a fresh process would.
//
// What the caller sets before a run (Platform's fields, the Resources root, the log echo) is
// configuration, not run state, and stays. Devices that map to the process (the audio device,
// the GL context's generation, FreeType) stay too.
#include <functional>
#include <type_traits>
#include <utility>

namespace Engine {

/// Base of the run-scoped statics: registers on construction, unregisters on destruction.
/// A subclass's Reset returns it to what a fresh process holds.
class RunState {
 public:
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

 protected:
  RunState();
  ~RunState();

 private:
  friend void ResetRunState();
  virtual void Reset() = 0;
};

/// A value that returns to its initial value (T{} unless given) when the run ends. A cache
/// fills it when it is empty.
template <class T>
class RunValue final : private RunState {
 public:
  RunValue() = default;
  explicit RunValue(T initial) : value(initial), initial_(std::move(initial)) {}
  T value{};

 private:
  void Reset() override {
    if constexpr (std::is_copy_assignable_v<T>)
      value = initial_;
    else
      value = T{};
  }
  T initial_{};
};

/// A hook: a std::function that is empty again when the run ends.
template <class Signature>
class RunHook final : public std::function<Signature>, private RunState {
 public:
  RunHook() = default;
  using std::function<Signature>::operator=;

 private:
  void Reset() override { std::function<Signature>::operator=(nullptr); }
};

/// Runs `reset` when the run ends: for statics that keep their own shape (a settings struct).
class AtRunEnd final : private RunState {
 public:
  explicit AtRunEnd(std::function<void()> reset) : reset_(std::move(reset)) {}

 private:
  void Reset() override { reset_(); }
  std::function<void()> reset_;
};

/// Returns every run-scoped static to its fresh state. Engine::App calls it when the last app
/// ends; a reset that fills another run-scoped static sees it emptied only on the next call.
void ResetRunState();

}  // namespace Engine
