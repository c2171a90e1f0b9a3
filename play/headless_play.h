#pragma once
// Playing without hands: the autoplayer draws each level's hint lines as touch drags, the
// script player replays timed pointer events from a file (docs/script-format.md). Both only
// inject pointer events, exactly as fingers would, so what they exercise is the real game.
//
// Call BeforeFrame() once before every App::Frame(); events injected there are delivered at
// the start of that frame.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core.h"

namespace Engine {
class EventSystem;
}

namespace Bayline {

class GameSceneManager;
class LevelHost;
class Level;

/// What the players need of whatever shows the level: the play screen, or the level host of
/// the tools.
class PlayTarget {
 public:
  virtual ~PlayTarget() = default;
  /// The level on screen, or null.
  virtual Level* level() const = 0;
  /// The level takes touches now.
  virtual bool playing() const = 0;
  virtual int levelIndex() const = 0;
  virtual std::string levelName() const = 0;
  /// Levels cleared so far (skips do not count).
  virtual int clearedCount() const = 0;
  /// The undo button.
  virtual void Undo() = 0;
  /// Answers whatever stands between the player and drawing (a challenge offer is taken).
  virtual void Settle() {}

  /// The play screen's controller, or the level host, seen as a target.
  static std::unique_ptr<PlayTarget> Of(GameSceneManager& manager);
  static std::unique_ptr<PlayTarget> Of(LevelHost& host);
};

/// Draws the hint lines of the level on screen, one finger per line, all at once, and waits
/// for the level to be cleared.
class Autoplayer {
 public:
  /// World units a finger moves per frame (a brisk but human drag).
  static constexpr float kStepPerFrame = 0.35f;
  /// Frames a fresh level is left alone before the fingers go down.
  static constexpr int kSettleFrames = 3;
  /// Simulated seconds a level may take after its lines are drawn before it counts as failed.
  static constexpr float kClearTimeout = 30.0f;
  /// Simulated seconds the game may go without a level to play (reward screens, ads) before
  /// the run counts as failed: it waits on something nobody answers.
  static constexpr float kBetweenLevelsTimeout = 300.0f;

  /// `levels`: how many clears to play; 0 or less plays until stopped.
  Autoplayer(LevelHost& host, int levels);
  Autoplayer(GameSceneManager& manager, int levels);
  ~Autoplayer();

  void BeforeFrame();
  bool done() const { return done_; }
  bool failed() const { return !failure_.empty(); }
  /// Which level failed and why.
  const std::string& failure() const { return failure_; }
  int cleared() const { return cleared_; }

  struct Stroke {
    int pointerId = 0;
    std::vector<Engine::Vec3> points;  // world points, kStepPerFrame apart
  };
  /// The drags that clear `level`: for each hint line of a car that is not automatic, from
  /// the car's position along the line. Empty when the level has no such hint line.
  static std::vector<Stroke> PlanStrokes(const Level& level);

 private:
  std::unique_ptr<PlayTarget> host_;
  int target_;
  int cleared_ = 0;
  int seenClears_ = 0;
  int preparedIndex_ = -1;
  const void* preparedLevel_ = nullptr;
  int settle_ = 0;
  int step_ = -1;  // -1: not drawing yet
  float waited_ = 0;
  float between_ = 0;  // simulated seconds without a level to play
  std::vector<Stroke> strokes_;
  /// In a window nobody closes the house ads: taps their close button (or an overdue ad's
  /// emergency button) as a player who watches each to its end would. True while it is busy.
  bool AnswerAd(Engine::EventSystem& events);
  bool adTapDown_ = false;
  Engine::Vec2 adTapAt_{0, 0};
  /// While the fingers draw, presses become drags at once: with the drag threshold a line would
  /// begin only some way along its stroke and cut the corners before that point, the more so
  /// the smaller the level is framed. The threshold is kept here meanwhile.
  void HoldDragThreshold(Engine::EventSystem& events, bool hold);
  std::optional<float> heldDragThreshold_;
  bool done_ = false;
  std::string failure_;
};

/// Replays pointer events from JSON lines: {"frame": N, "type": "down"|"move"|"up", "id": I,
/// "x": X, "y": Y} in screen pixels, or with "world": [x, y, z] instead of x and y;
/// {"frame": N, "type": "undo"} presses the undo button.
class ScriptPlayer {
 public:
  struct Entry {
    int frame = 0;
    enum class Type { Down, Move, Up, Undo } type = Type::Down;
    int id = 0;
    bool world = false;
    Engine::Vec3 position{0};
  };
  /// Reads the script; bad lines are skipped, and one warning counts them and names the first.
  /// False (and an error) when the file cannot be read, is a folder, or holds lines but no event.
  bool Load(const std::string& path);
  /// Parses one line; false (and `error`) when it is not an event.
  static bool ParseLine(const std::string& line, Entry& out, std::string& error);

  /// Injects the events of frame `frame` (counted from 0 at the first BeforeFrame).
  void BeforeFrame(LevelHost* host);
  void BeforeFrame(GameSceneManager* manager);
  void BeforeFrame(PlayTarget* target);
  bool finished() const { return next_ >= entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  size_t next_ = 0;
  int frame_ = 0;
};

}  // namespace Bayline
