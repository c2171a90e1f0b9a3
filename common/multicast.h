#pragma once
// A multicast notification with explicit subscribe and unsubscribe.
#include <functional>
#include <vector>

namespace Bayline {

template <class... Args>
class Multicast {
 public:
  using Handler = std::function<void(Args...)>;
  /// Returns an id for Remove.
  int Add(Handler h) {
    handlers_.push_back({next_, std::move(h)});
    return next_++;
  }
  void Remove(int id) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == id) {
        handlers_.erase(it);
        return;
      }
  }
  bool empty() const { return handlers_.empty(); }
  void Invoke(Args... args) const {
    auto copy = handlers_;  // handlers may unsubscribe while being called
    for (auto& [id, h] : copy) h(args...);
  }
  void Clear() { handlers_.clear(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int next_ = 1;
};

}  // namespace Bayline
