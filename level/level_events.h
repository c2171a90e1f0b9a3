#pragma once
// Listener lists a template wires up ("when the vehicle completes its run, tell the car").
#include <functional>
#include <vector>

namespace Bayline {

template <class... Args>
class LevelEvent {
 public:
  using Listener = std::function<void(Args...)>;
  void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return int(listeners_.size()); }
  void Invoke(Args... args) const {
    // A listener may add or remove listeners; the call goes to those present at the start.
    auto copy = listeners_;
    for (auto& l : copy) l(args...);
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace Bayline
