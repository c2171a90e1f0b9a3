#pragma once
// Writes the game's event log (level/game_events.h) for the level on screen: what the owner
// hears from the level directly (first goal, first failure, clear, undo) and what it reads from
// the level after each frame's update, in the level's car order (runs, arrivals, crashes,
// pick-ups), so the log is the same frame for frame on every run of the same inputs.
#include <string>
#include <vector>

#include "level/level_types.h"

namespace Engine {
struct PointerEventData;
}

namespace Bayline {

class Level;

class LevelEventLog {
 public:
  /// A new level is on screen.
  void Begin(const Level& level);
  /// After the level's update: runs, arrivals, crashes and pick-ups since the last look.
  void Poll(const Level& level, bool inGame);
  /// Wraps the level's end of drag, logging every line it finished.
  void EndDrag(Level& level, Engine::PointerEventData& eventData, const std::string& name);
  /// The level was cleared: the last arrivals and pick-ups first, then the clear itself.
  void Cleared(const Level& level, int index, const std::string& name, int coins, int keys,
               const LevelEvaluation& evaluation);

 private:
  struct CarSeen {
    bool crashed = false;
    bool arrived = false;
  };
  std::string name_;
  std::vector<CarSeen> cars_;
  bool played_ = false;
  int coins_ = 0;
  int keys_ = 0;
};

}  // namespace Bayline
