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
