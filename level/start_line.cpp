#include "level/start_line.h"

#include <cmath>

#include "engine/core.h"
#include "level/car.h"
#include "level/layers.h"
#include "level/level.h"
#include "level/part_looks.h"

namespace Bayline {

namespace {
constexpr float kStrongSize = 5.0f;
constexpr float kUndoSize = 2.0f;
constexpr float kNormalSize = 3.0f;
constexpr float kHeight = 0.1f;
// The invitation: about a fifth larger at its widest, a little over once a second.
constexpr float kInviteGrowth = 0.22f;
constexpr float kInviteRate = 1.2f;

// The object that carries the point's size, when it belongs to this marker.
Engine::Transform* SizeHolder(const Engine::SpriteRenderer& point, const Engine::Transform& marker) {
  Engine::Transform* parent = point.transform().parent();
  return parent && (parent == &marker || parent->IsChildOf(marker)) ? parent : nullptr;
}
}  // namespace

void StartLine::Awake() { SetDriven(DriveUpdate); }

void StartLine::Init(Car& car) {
  _car = &car;
  if (!_collider) _collider = gameObject().GetComponentInChildren<Engine::SphereCollider>(true);
  // A bare marker gets the built-in start point.
  if (!_startPointSprite) _startPointSprite = gameObject().GetComponentInChildren<Engine::SpriteRenderer>(true);
  if (!_startPointSprite) _startPointSprite = &PartLooks::BuildStartPoint(transform());
  if (_collider) {
    // The pointer ray sees only the touch layers. A template copy takes its template's layer,
    // which is not necessarily ours, so the marker sets its own.
    _collider->gameObject().SetLayer(Layers::StartLine);
    // The point is hidden by switching its object off; a touch collider under it would go
    // off with it, and a crashed car would have nothing left to touch.
    const Engine::Transform& point = _startPointSprite->transform();
    hideRendererOnly_ = _collider->transform().IsChildOf(point);
  }
  const Engine::Transform& ct = car.transform();
  transform().SetPosition(ct.position() + ct.forward() * _vehicleOffset + Engine::Vec3(0, kHeight, 0));
  transform().SetLocalRotation(ct.localRotation());
  const Engine::Color c = car.GetRouteLineColor();
  _startPointSprite->color = Engine::Color(c.r, c.g, c.b, _startPointSprite->color.a);
  HideStartPoint();
}

void StartLine::HideStartPoint() {
  shown_ = false;
  strong_ = false;
  SetInviting(false);
  if (!_startPointSprite) return;
  if (hideRendererOnly_) _startPointSprite->SetEnabled(false);
  else _startPointSprite->gameObject().SetActive(false);
}

void StartLine::ShowStartPoint(bool isStrong) {
  shown_ = true;
  strong_ = isStrong;
  if (!_startPointSprite) return;
  _startPointSprite->gameObject().SetActive(true);
  _startPointSprite->SetEnabled(true);
  const bool undoEnabled = _car && _car->level() && _car->level()->tuning().undoEnabled;
  const float x = isStrong ? kStrongSize : (undoEnabled ? kUndoSize : kNormalSize);
  size_ = x;
  // The point's parent carries the size; a point sitting on the marker itself (a template
  // without a root for it) must not scale the markers' shared container.
  if (Engine::Transform* parent = SizeHolder(*_startPointSprite, transform())) parent->SetLocalScale(Engine::Vec3(x));
  // A strong marker is easier to touch as well as to see.
  if (_collider) _collider->SetRadius(x * 0.5f);
}

void StartLine::SetInviting(bool inviting) {
  if (inviting_ == inviting) return;
  inviting_ = inviting;
  if (inviting || !_startPointSprite) return;
  if (Engine::Transform* parent = SizeHolder(*_startPointSprite, transform())) parent->SetLocalScale(Engine::Vec3(size_));
}

void StartLine::Update() {
  if (!_startPointSprite || still_) return;
  if (inviting_ && shown_)
    if (Engine::Transform* parent = SizeHolder(*_startPointSprite, transform())) {
      const float k = 0.5f - 0.5f * std::cos(2 * Engine::Math::kPi * kInviteRate * Engine::Time::realtimeSinceStartup);
      parent->SetLocalScale(Engine::Vec3(size_ * (1 + kInviteGrowth * k)));
    }
  const float t = 2.0f * Engine::Time::realtimeSinceStartup;
  const float u = t - std::floor(t);
  const float s = (1 - std::cos(2 * Engine::Math::kPi * std::min(u, 0.5f))) * 0.5f;
  _startPointSprite->transform().SetLocalScale({s, s, 1});
  _startPointSprite->color.a = (std::cos(Engine::Math::kPi * u) + 1) * 0.5f;
}

Engine::Component* StartLine::CloneTo(Engine::Object& target) const {
  // The copy finds its own collider and sprite at Init.
  auto& c = target.AddComponent<StartLine>();
  c.SetEnabled(enabled());
  return &c;
}

}  // namespace Bayline
