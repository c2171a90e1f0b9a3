/*
 * Turns what a level raises into event log entries, some at once and some gathered first. Begin
 * must come before the rest: it resets the gathered state and attaches listeners that either emit
 * directly or just mark a car or store a count. The end of a frame and a clear both go through
 * WriteKept, which empties what it gathered after writing, so nothing is written twice. The level
 * is held by a reference that can be null, which the methods reading it check.
 */
#include "play/level_event_log.h"

#include "level/car.h"
#include "common/game_events.h"
#include "level/item.h"
#include "level/level.h"
#include "level/vehicle.h"
#include "common/game_events.h"

namespace Bayline {

namespace {

// Marks car `index` in a per-car list, growing it as needed.
void Mark(std::vector<char>& marks, int index) {
  // A negative index is dropped, since as a size_t it would be huge. Index 3 on an empty list
  // grows it to four entries: 0, 0, 0, 1.
  if (index < 0) return;
  if (marks.size() <= size_t(index)) marks.resize(size_t(index) + 1, 0);
  marks[size_t(index)] = 1;
}

}  // namespace

void LevelEventLog::Begin(Level& level, int index, std::string name) {
  level_ = &level;
  index_ = index;
  name_ = std::move(name);
  // What was kept from the former level must go, or its car indexes would mark cars of the new
  // one.
  runStarted_ = false;
  crashed_.clear();
  arrived_.clear();
  coins_.clear();
  keys_.clear();
  // Written before the listeners are attached, so no entry of theirs for this level can precede
  // it.
  GameEvents::Emit("level_prepare", {{"index", index_}, {"level", name_}});
  Listen(level);
}

void LevelEventLog::Listen(Level& level) {
  // Replacing the token also covers a second Begin on the same level: the first listeners stay
  // attached but go quiet, so events are not logged twice.
  listening_ = std::make_shared<int>(0);
  std::weak_ptr<int> alive = listening_;
  // Each listener checks that the log still listens to this level before it touches the log.
  auto guard = [alive](auto&& body) {
    // The wrapper keeps copies of the weak pointer and the body, because the level calls it after
    // Listen has returned.
    return [alive, body](auto&&... args) {
      if (!alive.expired()) body(args...);
    };
  };
  LevelEvents& e = level.events();
  e.lineFinished.AddListener(guard([this](int car, const Car& c, int points, bool arrived) {
    GameEvents::Emit("line_finished", {{"level", name_},
                                       {"car", car},
                                       {"color", GameColorName(c.bodyColor())},
                                       {"points", points},
                                       {"arrived", arrived}});
  }));
  // A flag, not a count: several run starts in one frame give a single entry.
  e.runStart.AddListener(guard([this] { runStarted_ = true; }));
  e.arrived.AddListener(guard([this](int car, const Car&) { Mark(arrived_, car); }));
  e.crashed.AddListener(guard([this](int car, const Car&) { Mark(crashed_, car); }));
  // Anything that is not a key goes into the coin list.
  e.pickedUp.AddListener(guard([this](const Item& item, int count) {
    (item.type() == Item::Type::Key ? keys_ : coins_).push_back(count);
  }));
  e.firstGoal.AddListener(guard([this] { GameEvents::Emit("first_goal", {{"level", name_}}); }));
  e.failedOnce.AddListener(
      guard([this] { GameEvents::Emit("level_fail_once", {{"index", index_}, {"level", name_}}); }));
  e.cleared.AddListener(guard([this](int coins, int keys, const LevelEvaluation& evaluation) {
    Cleared(coins, keys, evaluation);
  }));
}

void LevelEventLog::Started() {
  Level* l = level_.get();
  if (!l) return;
  GameEvents::Emit("level_start", {{"index", index_},
                                   {"level", name_},
                                   {"cars", int(l->cars().size())},
                                   {"challenge", l->isChallenge},
                                   {"bonus", l->type() == Level::Type::Bonus}});
}

// A refused undo is logged too, and with no level the count is written as 0.
void LevelEventLog::Undone(bool result) {
  Level* l = level_.get();
  GameEvents::Emit("undo", {{"level", name_}, {"result", result}, {"undoCount", l ? l->undoCount : 0}});
}

// No level or no owner counts as being in the game, so a level run without an owner still gets its
// pick-ups and clear logged.
bool LevelEventLog::ownerInGame() const {
  Level* l = level_.get();
  ILevelOwner* owner = l ? l->manager() : nullptr;
  return !owner || owner->state() == ILevelOwner::State::Game;
}

void LevelEventLog::EndOfFrame() { WriteKept(ownerInGame()); }

void LevelEventLog::WriteKept(bool withPickUps) {
  Level* l = level_.get();
  // If the level is gone, the kept events are dropped below instead of waiting for the next one.
  if (l) {
    if (runStarted_) GameEvents::Emit("run_start", {{"level", name_}});
    const auto& cars = l->cars();
    for (size_t i = 0; i < cars.size(); ++i) {
      // The mark lists reach only as far as the highest marked car. With five cars and only car 1
      // arrived, arrived_ has two entries, and the bounds test makes cars 2 to 4 count as
      // unmarked.
      const bool crashed = i < crashed_.size() && crashed_[i];
      const bool arrived = i < arrived_.size() && arrived_[i];
      if (!crashed && !arrived) continue;
      const Car& c = *cars[i];
      const Vehicle* v = c.vehicle();
      const bool isAuto = v && v->isAuto();
      if (crashed)
        GameEvents::Emit("car_crash", {{"level", name_},
                                       {"car", int(i)},
                                       {"color", GameColorName(c.bodyColor())},
                                       {"auto", isAuto},
                                       {"enemy", c.isEnemy()}});
      if (arrived)
        GameEvents::Emit("car_arrived", {{"level", name_},
                                         {"car", int(i)},
                                         {"color", GameColorName(c.bodyColor())},
                                         {"auto", isAuto}});
    }
    // Pick-ups held back here are still cleared below, so they do not turn up in a later frame.
    if (withPickUps) {
      for (int n : coins_) GameEvents::Emit("pick_up", {{"level", name_}, {"item", "Coin"}, {"coins", n}});
      for (int n : keys_) GameEvents::Emit("pick_up", {{"level", name_}, {"item", "Key"}, {"keys", n}});
    }
  }
  runStarted_ = false;
  crashed_.clear();
  arrived_.clear();
  coins_.clear();
  keys_.clear();
}

void LevelEventLog::Cleared(int coins, int keys, const LevelEvaluation& evaluation) {
  // A level cleared when its owner no longer plays it (skipped, replaced) is not a clear.
  if (!ownerInGame()) return;
  // The arrival and pick-ups of the winning step come first.
  WriteKept(true);
  const Level* l = level_.get();
  GameEvents::Emit("level_clear", {{"index", index_},
                                   {"level", name_},
                                   {"coins", coins},
                                   {"keys", keys},
                                   {"runLength", evaluation.runLength},
                                   {"hintLength", evaluation.hintLength},
                                   {"itemCompleted", evaluation.itemCompleted},
                                   {"time", l ? l->time : 0.0f},
                                   {"undoCount", l ? l->undoCount : 0}});
}

}  // namespace Bayline
