#pragma once
// A car of a level: its colour, its look (skin, animations) and its link to the level. The
// vehicle on the same object does the driving.
#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "looks/game_color.h"
#include "level/level_types.h"

namespace Bayline {

class Level;
class Vehicle;
class CarSkin;
class StateAnimator;

class Car : public Engine::Component {
 public:
  /// Seconds without progress along the route after which the run counts as finished.
  static constexpr float kStallDuration = 3.0f;

  // Set in the car template.
  Vehicle* _vehicle = nullptr;
  GameColor _bodyColor = GameColor::Red;
  Engine::Collider* _collider = nullptr;
  StateAnimator* _animator = nullptr;
  CarSkin* _defaultCarSkin = nullptr;
  CarSkin* _autoCarSkin = nullptr;
  Engine::MaterialPtr _enemyCarBodyMaterial;
  bool _enemy = false;

  // Run time.
  bool isArrivedRoute = false;

  /// Keeps the level, wires the vehicle's events to this car, initialises the vehicle, shows
  /// the skin and scales the box collider. `level` may be null (a car shown on its own).
  void Init(Level* level, CrashDeformationParams* crashDeformParam);
  void UpdateCarSkin();
  void SetColor();
  void SetColor(GameColor gameColor);
  Engine::Color GetRouteLineColor() const;
  void SetAutoCarSkin();
  void PlayArrived();

  // Vehicle event handlers.
  void OnPlay();
  void OnRestore();
  void OnMove(Vehicle& vehicle, int beforeIndex, int afterIndex);
  void OnCompleteRun();
  void OnArrived();
  void OnCrashVehicle(const Engine::Collision& collision);

  Vehicle* vehicle() const { return _vehicle; }
  GameColor bodyColor() const { return _bodyColor; }
  Engine::Collider* collider() const { return _collider; }
  bool isEnemy() const { return _enemy; }
  CarSkin* carSkin() const { return _carSkin; }
  Level* level() const { return _level; }
  float moveStoppedDuration() const { return _moveStoppedDuration; }

 private:
  void ConnectVehicleEvents();

  CarSkin* _carSkin = nullptr;
  Engine::Ref<Engine::Object> _skinInstance;  // a skin created by UpdateCarSkin
  Level* _level = nullptr;
  float _moveStoppedDuration = 0;
  bool _eventsConnected = false;
};

}  // namespace Bayline
