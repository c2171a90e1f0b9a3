#include "level/item.h"

#include "level/level.h"
#include "level/level_fx.h"
#include "level/vehicle.h"

namespace Bayline {

void Item::Init(Level* level) {
  _level = level;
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
  if (collected_ || !other.gameObject().GetComponent<Vehicle>()) return;
  collected_ = true;
  if (_collider) _collider->SetEnabled(false);
  if (_animator) _animator->Play("Get");
  if (_level) _level->OnPickedUp(*this);
}

Engine::Component* Item::CloneTo(Engine::Object& target) const {
  auto& c = target.AddComponent<Item>();
  c._type = _type;
  c._animator = target.GetComponent<StateAnimator>();
  c._collider = target.GetComponent<Engine::Collider>();
  return &c;
}

}  // namespace Bayline
