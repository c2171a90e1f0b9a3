#include "play/level_event_log.h"

#include "engine/input/event_system.h"
#include "level/car.h"
#include "common/game_events.h"
#include "level/level.h"
#include "level/vehicle.h"

namespace Bayline {

void LevelEventLog::Begin(const Level& level) {
  name_ = level.gameObject().name();
  cars_.assign(level.cars().size(), {});
  played_ = false;
  coins_ = keys_ = 0;
}

void LevelEventLog::Poll(const Level& level, bool inGame) {
  if (level.isPlayed() && !played_) GameEvents::Emit("run_start", {{"level", name_}});
  if (!level.isPlayed()) coins_ = keys_ = 0;
  played_ = level.isPlayed();
  const auto& cars = level.cars();
  if (cars_.size() < cars.size()) cars_.resize(cars.size());
  for (size_t i = 0; i < cars.size(); ++i) {
    Car* c = cars[i];
    Vehicle* v = c->vehicle();
    if (!v) continue;
    auto& seen = cars_[i];
    bool crashed = v->crashed();
    bool arrived = v->IsRunComplete() && c->isArrivedRoute && !crashed;
    if (crashed && !seen.crashed)
      GameEvents::Emit("car_crash", {{"level", name_},
                                     {"car", int(i)},
                                     {"color", GameColorName(c->bodyColor())},
                                     {"auto", v->isAuto()},
                                     {"enemy", c->isEnemy()}});
    if (arrived && !seen.arrived)
      GameEvents::Emit("car_arrived", {{"level", name_}, {"car", int(i)}, {"color", GameColorName(c->bodyColor())},
                                       {"auto", v->isAuto()}});
    seen.crashed = crashed;
    seen.arrived = arrived;
  }
  // Pick-ups count from 0 at every run start; the level zeroes them again when it is cleared.
  if (inGame) {
    for (; coins_ < level.acquiredCoins; ++coins_)
      GameEvents::Emit("pick_up", {{"level", name_}, {"item", "Coin"}, {"coins", coins_ + 1}});
    for (; keys_ < level.acquiredKeys; ++keys_)
      GameEvents::Emit("pick_up", {{"level", name_}, {"item", "Key"}, {"keys", keys_ + 1}});
  }
}

void LevelEventLog::EndDrag(Level& level, Engine::PointerEventData& eventData, const std::string& name) {
  // A line is finished when its car stops dragging at this end of drag.
  std::vector<bool> before;
  for (Car* c : level.cars()) {
    const auto* s = level.GetCarState(c);
    before.push_back(s && s->dragging);
  }
  level.OnEndDrag(eventData);
  for (size_t i = 0; i < level.cars().size() && i < before.size(); ++i) {
    Car* c = level.cars()[i];
    const auto* s = level.GetCarState(c);
    if (before[i] && s && !s->dragging)
      GameEvents::Emit("line_finished", {{"level", name},
                                         {"car", int(i)},
                                         {"color", GameColorName(c->bodyColor())},
                                         {"points", int(s->points.size())},
                                         {"arrived", s->arrived}});
  }
}

void LevelEventLog::Cleared(const Level& level, int index, const std::string& name, int coins, int keys,
                            const LevelEvaluation& evaluation) {
  // The arrival and pick-ups of the winning step come first; the level has already zeroed its
  // counters, so the pick-ups come from the totals handed over.
  Poll(level, false);
  for (; coins_ < coins; ++coins_)
    GameEvents::Emit("pick_up", {{"level", name_}, {"item", "Coin"}, {"coins", coins_ + 1}});
  for (; keys_ < keys; ++keys_) GameEvents::Emit("pick_up", {{"level", name_}, {"item", "Key"}, {"keys", keys_ + 1}});
  GameEvents::Emit("level_clear", {{"index", index},
                                   {"level", name},
                                   {"coins", coins},
                                   {"keys", keys},
                                   {"runLength", evaluation.runLength},
                                   {"hintLength", evaluation.hintLength},
                                   {"itemCompleted", evaluation.itemCompleted},
                                   {"time", level.time},
                                   {"undoCount", level.undoCount}});
}

}  // namespace Bayline
