#pragma once
// Builds a car as a level template holds it: a root with the rigid body, the body collider,
// the vehicle and the car; a touch target on a child; the built-in model of boxes (body,
// cabin, wheels) whose body takes the car's colour.
#include "engine/core.h"
#include "looks/car_skin.h"
#include "looks/game_color.h"

namespace Engine {
class MeshRenderer;
}

namespace Bayline {

class Car;

/// The built-in car model: body and cabin in the car's colour, dark wheels and windows.
class DefaultCarSkin : public CarSkin {
 public:
  /// The renderers whose material takes the car's colour (each has its own material copy,
  /// named "Carbody", so an enemy car can swap it).
  std::vector<Engine::MeshRenderer*> _bodyRenderers;
  void SetColor(GameColor color) override;
  Component* CloneTo(Engine::Object& target) const override;
};

/// Sizes of the built-in car, in world units: about 1.1 wide, 2.2 long and 1 high.
struct CarModelSize {
  static constexpr float kWidth = 1.1f;
  static constexpr float kLength = 2.2f;
  static constexpr float kHeight = 1.0f;
};

struct CarSettings {
  Engine::Vec3 position{0};
  float rotationY = 0;  // degrees
  GameColor color = GameColor::Red;
  bool isAuto = false;
  bool enemy = false;
  bool crashCar = true;
  bool crashBlock = true;
  bool crashPole = true;
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
};

/// Builds the built-in model under `parent` (the model's root carries the DefaultCarSkin).
DefaultCarSkin& BuildDefaultCarModel(Engine::Transform& parent, const std::string& name = "DefaultCarSkin");

/// Builds a whole car under `parent` (not yet initialised: the level's Init does that).
Car& BuildCar(Engine::Transform* parent, const CarSettings& settings, const std::string& name = "Car");

}  // namespace Bayline
