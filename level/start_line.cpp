#include "level/start_line.h"

#include "level/car.h"
#include "level/layers.h"

namespace Bayline {

void StartLine::Init(Car& car) {
  _car = &car;
  Engine::Transform& ct = car.transform();
  transform().SetPosition(ct.position() + ct.forward() * _vehicleOffset + Engine::Vec3(0, 0.1f, 0));
  transform().SetLocalRotation(ct.localRotation());
  if (_startPointSprite) _startPointSprite->color = car.GetRouteLineColor();
  HideStartPoint();
}

void StartLine::HideStartPoint() {
  shown_ = false;
  if (_startPointSprite) _startPointSprite->gameObject().SetActive(false);
}

void StartLine::ShowStartPoint(bool isStrong) {
  shown_ = true;
  strong_ = isStrong;
  if (_startPointSprite) _startPointSprite->gameObject().SetActive(true);
}

Engine::Component* StartLine::CloneTo(Engine::Object& target) const {
  auto& c = target.AddComponent<StartLine>();
  c._collider = target.GetComponent<Engine::SphereCollider>();
  c._startPointSprite = target.GetComponentInChildren<Engine::SpriteRenderer>(true);
  return &c;
}

}  // namespace Bayline
