#pragma once
// Writes the game's event log (common/game_events.h) for the level on screen, from what the level
// raises (level/level_events.h) and what its runner tells it (prepared, started, undo).
//
// Two kinds of moment. A finished line, the first goal, the first failure and the clear are
// written when they are raised. Run starts, arrivals, crashes and pick-ups are kept until the
// end of the frame's level update (EndOfFrame) or until the clear, and then written in a fixed
// order: the run start, then car by car in the level's car order its crash and its arrival,
// then the coins, then the keys. Contacts come in the physics engine's order, which is not the
// cars' order; kept this way, the log is the same frame for frame on every run of the same
// inputs, and a car that parks is written after the first goal it made.
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "level/level_types.h"

namespace Bayline {

class Level;

class LevelEventLog {
 public:
  LevelEventLog() = default;
  LevelEventLog(const LevelEventLog&) = delete;
  LevelEventLog& operator=(const LevelEventLog&) = delete;

  /// A new level was built and initialised: writes level_prepare and listens to the level (and
  /// no longer to the one before). `index` is the level's index in its bundle.
  void Begin(Level& level, int index, std::string name);
  /// The level takes touches: level_start.
  void Started();
  /// The undo button was pressed; `result` is what Level::Undo returned.
  void Undone(bool result);
  /// After the level's update: writes the run starts, arrivals, crashes and pick-ups raised since
  /// the last call. Pick-ups count only while the owner is in state Game.
  void EndOfFrame();

 private:
  void Listen(Level& level);
  void WriteKept(bool withPickUps);
  void Cleared(int coins, int keys, const LevelEvaluation& evaluation);
  bool ownerInGame() const;

  Engine::Ref<Level> level_;
  std::string name_;
  int index_ = 0;
  // The listeners on a level hold a weak copy; a new level (or the log's end) silences the old
  // ones, whichever outlives the other.
  std::shared_ptr<int> listening_;

  // Kept until EndOfFrame or the clear.
  bool runStarted_ = false;
  std::vector<char> crashed_, arrived_;  // by car index
  std::vector<int> coins_, keys_;        // the counts of the pick-ups, in order
};

}  // namespace Bayline
