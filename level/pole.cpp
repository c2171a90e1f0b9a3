/*
 * Lowers a bollard for each run and raises it shortly after vehicles leave its trigger. Init and
 * Play put the tween target at the lowered position. Trigger events then start a countdown,
 * directly for an ungrouped pole or through the level for a grouped one. FixedUpdate runs that
 * countdown, starts the rise and makes the rigidbody follow the target. Init and Restore switch
 * the trigger off and Play switches it on, so contacts count only after Play.
 */
#include "level/pole.h"

#include "engine/core.h"
#include "engine/tween.h"
#include "level/level.h"
#include "level/vehicle.h"

namespace Bayline {

namespace {
constexpr float kTriggerSize = 1.5f;
constexpr float kRestoreDuration = 0.25f;
constexpr float kAppearDuration = 0.35f;
}  // namespace

void Pole::Awake() {
  // The bollard follows its tween target in every physics step, whoever owns the pole.
  SetDriven(DriveFixedUpdate);
}

void Pole::Init(Level* level) {
  if (_collider) {
    Engine::Vec3 size = _collider->size();
    size.x = kTriggerSize;
    size.z = kTriggerSize;
    _collider->SetSize(size);
  }
  _appearTimer = kNever;
  _level = level;
  if (_collider) _collider->SetEnabled(false);
  if (_tweenDummy) _tweenDummy->SetLocalPosition(_closePosition);
  // Retracted from the first step on: the body is placed, not moved, so nothing is pushed.
  if (_rigidbody && _tweenDummy) _rigidbody->SetPosition(_tweenDummy->position());
  pressed_ = false;
  if (_slitRenderer && _normalSlitMaterial) _slitRenderer->SetSharedMaterial(_normalSlitMaterial);
}

void Pole::Play() {
  _resetTime = Engine::Time::time;
  _appearTimer = kNever;
  if (_collider) _collider->SetEnabled(true);
  if (_tweenDummy) {
    Engine::Tween::Kill(_tweenDummy);
    _tweenDummy->SetLocalPosition(_closePosition);
  }
  pressed_ = false;
  if (_slitRenderer && _normalSlitMaterial) _slitRenderer->SetSharedMaterial(_normalSlitMaterial);
}

void Pole::Restore() {
  _resetTime = Engine::Time::time;
  // Cancels a rise that is still counting down, which would otherwise bring the pole up again
  // after the restore.
  _appearTimer = kNever;
  if (_collider) _collider->SetEnabled(false);
  if (_tweenDummy) {
    Engine::Tween::Kill(_tweenDummy);
    Engine::Tween::LocalMove(*_tweenDummy, _closePosition, kRestoreDuration)
        .SetEase(Engine::Ease::InBack)
        .SetUpdate(Engine::UpdateType::Physics);
  }
  pressed_ = false;
  if (_slitRenderer && _normalSlitMaterial) _slitRenderer->SetSharedMaterial(_normalSlitMaterial);
}

void Pole::FixedUpdate() {
  // kNever is the largest float, and subtracting one small step rounds back to it, so an idle
  // timer does not run out. A real countdown does: 0.1 s in steps of 0.03 s drops below zero in
  // the fourth step.
  _appearTimer -= Engine::Time::fixedDeltaTime;
  if (_appearTimer <= 0) Appear();
  if (_rigidbody && _tweenDummy) _rigidbody->MovePosition(_tweenDummy->position());
}

void Pole::Appear() {
  // Disarmed first, so the next physics step does not start the rise again.
  _appearTimer = kNever;
  if (!_tweenDummy) return;
  Engine::Tween::Kill(_tweenDummy);
  Engine::Tween::LocalMove(*_tweenDummy, Engine::Vec3(0), kAppearDuration)
      .SetEase(Engine::Ease::OutBack)
      .SetUpdate(Engine::UpdateType::Physics);
}

void Pole::Press() {
  pressed_ = true;
  if (_slitRenderer && _triggeredSlitMaterial) _slitRenderer->SetSharedMaterial(_triggeredSlitMaterial);
}

void Pole::TryAppear(int group) {
  if (group >= 0 && group == _group) _appearTimer = kAppearDelay;
}

void Pole::TryPress(int group) {
  if (group >= 0 && group == _group) Press();
}

void Pole::OnTriggerEnter(Engine::Collider& other) {
  // After a reset at 10.00 s, a contact at 10.02 s is ignored and one at 10.04 s counts.
  if (Engine::Time::time < _resetTime + kResetGuard) return;
  if (!other.gameObject().GetComponent<Vehicle>()) return;
  if (_group < 0) Press();
  else if (_level) _level->OnPoleEnter(_group);
}

void Pole::OnTriggerExit(Engine::Collider& other) {
  if (Engine::Time::time < _resetTime + kResetGuard) return;
  if (!other.gameObject().GetComponent<Vehicle>()) return;
  if (_group >= 0) {
    if (_level) _level->OnPoleExit(_group);
  } else {
    _appearTimer = kAppearDelay;
  }
}

}  // namespace Bayline
