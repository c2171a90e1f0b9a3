#pragma once
// Listener lists a template wires up ("when the vehicle completes its run, tell the car"), and
// the moments of a level's play that the level raises as they happen.
#include <functional>
#include <vector>

namespace Bayline {

class Car;
class Item;
struct LevelEvaluation;

template <class... Args>
class LevelEvent {
 public:
  using Listener = std::function<void(Args...)>;
  void AddListener(Listener l) { (invoking_ ? added_ : listeners_).push_back(std::move(l)); }
  void RemoveAllListeners() {
    added_.clear();
    if (invoking_) cleared_ = true;
    else listeners_.clear();
  }
  int listenerCount() const { return int((cleared_ ? 0 : listeners_.size()) + added_.size()); }
  /// A listener may add or remove listeners; the call goes to those present at the start. The
  /// list is not copied for the call (a car's move event is raised every step): changes made
  /// by listeners wait in `added_` and `cleared_` until the outermost call returns.
  void Invoke(Args... args) const {
    const size_t count = listeners_.size();
    ++invoking_;
    struct Done {
      const LevelEvent& e;
      ~Done() { e.EndInvoke(); }
    } done{*this};
    for (size_t i = 0; i < count; ++i) listeners_[i](args...);
  }

 private:
  void EndInvoke() const {
    if (--invoking_ > 0) return;
    if (cleared_) listeners_.clear();
    cleared_ = false;
    for (auto& l : added_) listeners_.push_back(std::move(l));
    added_.clear();
  }

  mutable std::vector<Listener> listeners_;
  mutable std::vector<Listener> added_;  // added while a call runs
  mutable bool cleared_ = false;         // removed while a call runs
  mutable int invoking_ = 0;
};

/// What happens in a level, raised by the level at the moment it happens, for whoever watches
/// (the play screen's event log, tests). The owner hears the few moments it must act on through
/// ILevelOwner (level_owner.h) as well, always after the listeners here. A car is named by its
/// index in Level::cars() as well as by reference. Listeners must not destroy the level.
struct LevelEvents {
  /// A finger let go of a car's line: its raw points, and whether it ends on the car's goal.
  LevelEvent<int, const Car&, int, bool> lineFinished;
  /// Every car with a route starts driving.
  LevelEvent<> runStart;
  /// A car finished a route that ends on its goal.
  LevelEvent<int, const Car&> arrived;
  /// A car crashed (into a car, a block or a pole): once per car and run, so a collision of two
  /// cars raises it twice, once for each.
  LevelEvent<int, const Car&> crashed;
  /// A coin or key was taken; the count is that kind's total in this run.
  LevelEvent<const Item&, int> pickedUp;
  /// The first car of the level parked.
  LevelEvent<> firstGoal;
  /// Every car finished or crashed once without a clear (once per level).
  LevelEvent<> failedOnce;
  /// The level was cleared (once per level): the run's coins and keys and its evaluation.
  LevelEvent<int, int, const LevelEvaluation&> cleared;
};

}  // namespace Bayline
