#pragma once
// The first level's drawing lesson: a hand presses on the first car, slides along its route to
// its parking spot leaving a dotted trail, lifts and starts again; a line of text says what to
// do, placed where it covers neither the car, nor its spot, nor the instruction panel.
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

class GameSceneManager;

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
  /// One lesson: press, slide, hold, lift (seconds).
  float _press = 0.4f, _slide = 1.6f, _hold = 0.45f, _lift = 0.4f;
  /// Bands kept clear for the level label and counters above and the buttons below.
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
  /// Picks the caption's place: clear of every box in `avoid`, within the free band, as close
  /// to the car as that allows. `size` is the caption's size, `height` the tutorial's.
  static Engine::Vec2 PlaceCaption(Engine::Vec2 size, float height, float width, float topReserved,
                                   float bottomReserved, const std::vector<Box>& avoid, Engine::Vec2 near);

  float time() const { return _time; }

 private:
  float _time = 0;
};

/// The tutorial over the play canvas (inactive; the play screen shows it on the first level).
DrawingTutorial* BuildDrawingTutorial(Engine::Transform* canvas);

}  // namespace Bayline
