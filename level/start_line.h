#pragma once
// The start marker in front of a car: a pulsing point that invites a line, and a touch target.
//
// The level relies on: Init(car) (placed 2.5 in front of the car), ShowStartPoint(isStrong),
// HideStartPoint(), car(), and on a touch on the marker's collider reaching the level with the
// marker's object, or the child that holds the collider, as the pressed object (the level then
// finds the car through car()). The collider stays touchable while the point is hidden, on the
// start-marker layer, wherever the car has gone.
#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"

namespace Bayline {

class Car;

class StartLine : public Engine::Component {
 public:
  static constexpr float _vehicleOffset = 2.5f;

  // Set in the template.
  Engine::SphereCollider* _collider = nullptr;
  Engine::SpriteRenderer* _startPointSprite = nullptr;

  void Init(Car& car);
  void ShowStartPoint(bool isStrong);
  void HideStartPoint();
  /// After a failed run the shown marker breathes, growing and shrinking about its size, to
  /// invite a new line; hiding it ends that.
  void SetInviting(bool inviting);
  bool isInviting() const { return inviting_; }
  /// While still the marker keeps its look and stops pulsing and breathing: out of sight (another
  /// screen stands over the level) it would only make frames nobody sees.
  void SetStill(bool still) { still_ = still; }
  void Awake() override;
  /// The start point pulses: it grows in the first quarter second of every half second and
  /// fades out over the half second.
  void Update() override;
  Component* CloneTo(Engine::Object& target) const override;

  Car* car() const { return _car; }
  /// The marker is showing, and whether it was shown strong (for tests and tools).
  bool isShown() const { return shown_; }
  bool isStrong() const { return strong_; }

 protected:
  Car* _car = nullptr;
  bool shown_ = false;
  bool strong_ = false;
  bool inviting_ = false;
  bool still_ = false;
  float size_ = 1;
  bool hideRendererOnly_ = false;  // the touch collider lies under the start point
};

}  // namespace Bayline
