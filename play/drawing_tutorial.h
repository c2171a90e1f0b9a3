#pragma once
// The lessons a hand gives on the play screen.
//
// The first line: a hand presses on the first car, slides along its route to its parking spot
// leaving a dotted trail, lifts and starts again; a line of text says what to do, placed where
// it covers neither the car, nor its spot, nor the instruction panel. With the instruction
// switched off remotely the hand alone plays the lesson once on the first level.
//
// The replay: on the first level where lines cross, once a car has parked and another still
// has no line, the hand draws that car's line; then a dot of each car's colour runs from every
// car's start along its line at the same time, and a rewind sign pulses over the parked car:
// a new line sends parked cars back and every car drives again.
#include <vector>

#include "engine/core.h"

namespace Engine {
class RectTransform;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

class Car;
class GameSceneManager;
class Level;

class DrawingTutorial : public Engine::Component {
 public:
  /// A rectangle in the tutorial's own units (its centre the origin, y up).
  struct Box {
    Engine::Vec2 min{0}, max{0};
    bool Overlaps(const Box& o) const {
      return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
    Engine::Vec2 centre() const { return (min + max) * 0.5f; }
  };

  // Set by the play screen's layout.
  Engine::Ref<GameSceneManager> _manager;
  Engine::RectTransform* _hand = nullptr;  // pivot at the fingertip
  Engine::UI::Image* _handImage = nullptr;
  Engine::RectTransform* _caption = nullptr;
  Engine::UI::Text* _captionText = nullptr;
  std::vector<Engine::UI::Image*> _trail;
  /// The replay lesson's dots (one per car, tinted) and its rewind sign.
  std::vector<Engine::UI::Image*> _ghosts;
  Engine::UI::Image* _rewind = nullptr;
  /// The replay lesson's second part: every car's dot along its line (seconds).
  float _replayRun = 1.7f, _replayRest = 0.5f;

  enum class Lesson { FirstLine, Replay };
  /// The state of the lesson that shows (set by the Show calls).
  Lesson lesson() const { return _lesson; }
  bool captionShown() const { return _showCaption; }
  /// The car whose line the hand draws.
  Car* taughtCar() const;

  /// Shows the first-line lesson: with its caption until the player draws, or the hand alone
  /// for `cycles` lessons (0: until the player draws).
  void ShowFirstLine(bool withCaption, int cycles);
  /// Shows the replay lesson for `car`, `cycles` times.
  void ShowReplay(Car& car, int cycles);
  /// Two of the player's cars have hint lines that cross: the order of the lines matters, since
  /// every car drives again whenever a line is added.
  static bool ReplayMatters(const Level& level);
  /// The moment of the replay lesson: a level where the replay matters, a run over in which a
  /// player car parked, and a player car still without a line (the one returned). Null otherwise.
  static Car* ReplayLessonCar(const Level& level);
  /// The stored preference that says the replay lesson was given (its presence).
  static constexpr const char* kReplayLessonPrefKey = "bay-line-replay-lesson-shown";
  /// One lesson: press, slide, hold, lift (seconds).
  float _press = 0.4f, _slide = 1.6f, _hold = 0.45f, _lift = 0.4f;
  /// Bands kept clear for the level label and counters above and the buttons below (the
  /// builder sets them from PlayScreenLayout).
  float _topReserved = 330, _bottomReserved = 430;
  float _trailSpacing = 46;

  DrawingTutorial();
  void OnEnable() override;
  void Update() override;

  /// Where things are now, in the tutorial's units: the route from the first player car to its
  /// spot, the car's and the spot's boxes. False without a level or camera.
  bool Measure(std::vector<Engine::Vec2>& route, Box& car, Box& goal) const;
  /// Where the hand is along the route (0 at the car, 1 at the spot) at `time` into a lesson.
  float ProgressAt(float time) const;
  float cycle() const { return _press + _slide + _hold + _lift; }
  /// One whole lesson of the kind that shows, the replay part included.
  float lessonSeconds() const;
  /// Picks the caption's place: clear of every box in `avoid`, within the free band, as close
  /// to the car as that allows. `size` is the caption's size, `height` the tutorial's.
  static Engine::Vec2 PlaceCaption(Engine::Vec2 size, float height, float width, float topReserved,
                                   float bottomReserved, const std::vector<Box>& avoid, Engine::Vec2 near);

  float time() const { return _time; }

 private:
  void UpdateReplay(float t, const std::vector<Engine::Vec2>& route);

  // Filled by Measure during the replay lesson.
  struct GhostRoute {
    Engine::Ref<Car> car;
    std::vector<Engine::Vec2> points;
    Engine::Vec2 parkedAt{0};
  };
  mutable std::vector<GhostRoute> _ghostRoutes;

  float _time = 0;
  Lesson _lesson = Lesson::FirstLine;
  bool _showCaption = true;
  int _cycles = 0;
  Engine::Ref<Car> _car;
};

/// The tutorial over the play canvas (inactive; the play screen shows it on the first level).
DrawingTutorial* BuildDrawingTutorial(Engine::Transform* canvas);

}  // namespace Bayline
