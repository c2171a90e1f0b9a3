#pragma once
// The colour-blind assist: besides its colour, every car and its parking spot carry the same
// shape (a circle for red, a square for blue, a triangle for green, a diamond for yellow, a cross
// for anything else), on the car's roof and on the spot's mark. The route ribbon keeps its colour.
//
// The player switches it in the skin screen; the choice is kept in the stored preference
// "bay-line-color-shapes-on" (its presence means on), off by default. Cars and spots listen,
// so a switch applies at once to the level on screen.
#include <functional>

#include "engine/core.h"
#include "looks/game_color.h"

namespace Bayline {

enum class ColorShape { Circle, Square, Triangle, Diamond, Cross };

/// The shape a colour is told by. Bulldozers and unknown values get the cross.
ColorShape ShapeOf(GameColor color);
/// "Circle", "Square", ...
const char* ColorShapeName(ColorShape shape);

class ColorAssist {
 public:
  static constexpr const char* kPrefKey = "bay-line-color-shapes-on";

  /// Read from the run's preferences at the first call.
  static bool IsEnabled();
  /// Stores the choice and tells every listener whose owner is still alive.
  static void SetEnabled(bool on);
  /// `onChange` runs after each SetEnabled while `owner` lives (a car, a spot); a destroyed
  /// owner's listener is dropped.
  static void Listen(Engine::Component& owner, std::function<void(bool)> onChange);
  /// Listeners whose owner is alive (for tests).
  static int listenerCount();
};

}  // namespace Bayline
