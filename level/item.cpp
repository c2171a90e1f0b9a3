#include "level/item.h"

#include "level/level.h"
#include "level/level_fx.h"
#include "level/vehicle.h"

namespace Bayline {

void Item::Init(Level* level) {
  _level = level;
  // A copied item finds its parts on its own object (the template's belong to the template).
  if (!_collider) _collider = gameObject().GetComponentInChildren<Engine::Collider>(true);
  if (!_animator) _animator = gameObject().GetComponentInChildren<StateAnimator>(true);
  collected_ = false;
  if (_collider) _collider->SetEnabled(true);
}

void Item::Format() {
  collected_ = false;
  if (_animator) _animator->Play("Idle");
}

void Item::Play() {
  Format();
  if (_collider) _collider->SetEnabled(true);
}

void Item::Restore() {
  if (_collider) _collider->SetEnabled(false);
  Format();
}

void Item::OnTriggerEnter(Engine::Collider& other) {
  // Any vehicle takes it: automatic and enemy cars too.
  if (collected_ || !other.gameObject().GetComponent<Vehicle>()) return;
  collected_ = true;
  if (_collider) _collider->SetEnabled(false);
  if (_animator) _animator->Play("Get");
  if (_level) _level->OnPickedUp(*this);
}

Engine::Component* Item::CloneTo(Engine::Object& target) const {
  auto& c = target.AddComponent<Item>();
  c._type = _type;
  c.SetEnabled(enabled());
  return &c;
}

}  // namespace Bayline
