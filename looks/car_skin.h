#pragma once
// The base of every car model a car can wear. The skin catalogue's family of skins derives
// from it; the car only ever calls SetColor.
#include <cstdint>

#include "engine/core.h"
#include "looks/game_color.h"

namespace Bayline {

class CarSkin : public Engine::Component {
 public:
  int32_t _id = 0;
  int32_t id() const { return _id; }

  /// Recolours the model for a car of `color`. Subclasses decide what that means.
  virtual void SetColor(GameColor color) = 0;
  void SetRed() { SetColor(GameColor::Red); }
  void SetBlue() { SetColor(GameColor::Blue); }
  void SetGreen() { SetColor(GameColor::Green); }
  void SetYellow() { SetColor(GameColor::Yellow); }
};

}  // namespace Bayline
