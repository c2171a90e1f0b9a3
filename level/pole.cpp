#include "level/pole.h"

#include "engine/core/time.h"
#include "engine/tween/tween.h"
#include "level/level.h"

namespace Bayline {

// The slot trigger, the physics-step timer and the rise are filled in with the pole's look;
// the level only needs the operations below to exist and to keep its group counts.

void Pole::Init(Level* level) {
  _level = level;
  _appearTimer = kNever;
  if (_collider) {
    Engine::Vec3 s = _collider->size();
    _collider->SetSize({1.5f, s.y, 1.5f});
    _collider->SetEnabled(false);
  }
  if (_tweenDummy) _tweenDummy->SetLocalPosition(_closePosition);
  pressed_ = false;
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
}

void Pole::Restore() {
  _resetTime = Engine::Time::time;
  _appearTimer = kNever;
  if (_collider) _collider->SetEnabled(false);
  if (_tweenDummy) {
    Engine::Tween::Kill(_tweenDummy);
    Engine::Tween::LocalMove(*_tweenDummy, _closePosition, 0.25f)
        .SetEase(Engine::Ease::InBack)
        .SetUpdate(Engine::UpdateType::Physics);
  }
  pressed_ = false;
}

void Pole::Appear() {
  _appearTimer = kNever;
  if (!_tweenDummy) return;
  Engine::Tween::Kill(_tweenDummy);
  Engine::Tween::LocalMove(*_tweenDummy, {0, 0, 0}, 0.35f)
      .SetEase(Engine::Ease::OutBack)
      .SetUpdate(Engine::UpdateType::Physics);
}

void Pole::Press() { pressed_ = true; }

void Pole::TryAppear(int group) {
  if (group >= 0 && group == _group) _appearTimer = 0.1f;
}

void Pole::TryPress(int group) {
  if (group >= 0 && group == _group) Press();
}

}  // namespace Bayline
