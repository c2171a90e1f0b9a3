#include "level/block.h"

#include "engine/tween.h"
#include "level/layers.h"

namespace Bayline {

namespace {
constexpr float kRestoreDuration = 0.25f;
}

void Block::Awake() {
  if (!_rigidbody) _rigidbody = gameObject().GetComponent<Engine::Rigidbody>();
  _defaultDrag = _rigidbody ? _rigidbody->drag() : 0.0f;
  _groundLayer = Layers::Ground;
}

void Block::Init() {
  if (!_rigidbody) _rigidbody = gameObject().GetComponent<Engine::Rigidbody>();
  _startPosition = transform().localPosition();
  _startRotation = transform().localRotation();
  // Until the first run the block waits at its place and only kinematic pushes move it.
  if (_rigidbody) _rigidbody->SetIsKinematic(true);
}

void Block::Play() {
  Engine::Tween::Kill(&transform());
  if (_rigidbody) {
    _rigidbody->SetIsKinematic(false);
    _rigidbody->Sleep();
  }
  transform().SetLocalPosition(_startPosition);
  transform().SetLocalRotation(_startRotation);
  if (_rigidbody) {
    _rigidbody->SetVelocity(Engine::Vec3(0));
    _rigidbody->SetAngularVelocity(Engine::Vec3(0));
    _rigidbody->WakeUp();
  }
  SetEnabled(true);
}

void Block::Restore() {
  if (_rigidbody) _rigidbody->SetIsKinematic(true);
  Engine::Transform& t = transform();
  Engine::Tween::Kill(&t);
  if (_startPosition.y < 0) {
    // Below the ground the tween would drag the block through it; it starts at its own height.
    Engine::Vec3 p = t.localPosition();
    p.y = _startPosition.y;
    t.SetLocalPosition(p);
  }
  Engine::Tween::LocalMove(t, _startPosition, kRestoreDuration);
  Engine::Tween::LocalRotate(t, Engine::Math::EulerAngles(_startRotation), kRestoreDuration);
}

void Block::OnCollisionEnter(const Engine::Collision& collision) {
  if (_rigidbody && collision.gameObject && collision.gameObject->layer() == _groundLayer)
    _rigidbody->SetDrag(_defaultDrag);
}

void Block::OnCollisionExit(const Engine::Collision& collision) {
  // Pushed off the ground, the block falls without drag.
  if (_rigidbody && collision.gameObject && collision.gameObject->layer() == _groundLayer) _rigidbody->SetDrag(0);
}

}  // namespace Bayline
