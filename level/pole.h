#pragma once
// Retractable bollards: a pole lies in its slot until a car has driven over it, then rises.
//
// The level relies on: Init(level), Play() at every run start, Restore() at every restore,
// TryPress(group) and TryAppear(group) (called for every pole from Level::OnPoleEnter and
// Level::OnPoleExit, which count the vehicles per group), group(), and the local position for
// the camera's bounding box. A vehicle counts a contact with a Pole or a PoleCollider as a
// pole crash.
#include <limits>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"

namespace Bayline {

class Level;

/// Marks the solid parts of a pole: a car touching one hit the pole.
class PoleCollider : public Engine::Component {};

class Pole : public Engine::Component {
 public:
  static constexpr float kNever = std::numeric_limits<float>::max();
  static inline const Engine::Vec3 _closePosition{0, -2.1f, 0};

  // Set in the template.
  int _group = -1;
  Engine::BoxCollider* _collider = nullptr;  // the slot's trigger
  Engine::RendererComponent* _slitRenderer = nullptr;
  Engine::MaterialPtr _normalSlitMaterial;
  Engine::MaterialPtr _triggeredSlitMaterial;
  Engine::Rigidbody* _rigidbody = nullptr;
  Engine::Transform* _tweenDummy = nullptr;

  void Init(Level* level);
  void Play();
  void Restore();
  void Appear();
  void Press();
  void TryAppear(int group);
  void TryPress(int group);

  void Awake() override;
  /// Counts down to the rise and moves the bollard's body after its animated target.
  void FixedUpdate() override;
  void OnTriggerEnter(Engine::Collider& other) override;
  void OnTriggerExit(Engine::Collider& other) override;

  /// A car entering or leaving a slot this soon after a run start or a restore was put there
  /// by the reset; it did not drive in.
  static constexpr float kResetGuard = 0.033333335f;
  /// Seconds between the last car leaving the slot(s) and the rise.
  static constexpr float kAppearDelay = 0.1f;

  int group() const { return _group; }
  float appearTimer() const { return _appearTimer; }
  bool pressed() const { return pressed_; }

 protected:
  Level* _level = nullptr;
  float _resetTime = 0;
  float _appearTimer = kNever;
  bool pressed_ = false;
};

}  // namespace Bayline
