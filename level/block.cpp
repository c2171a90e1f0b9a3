#include "level/block.h"

#include "engine/tween/tween.h"
#include "level/layers.h"

namespace Bayline {

void Block::Awake() {
  if (!_rigidbody) _rigidbody = gameObject().GetComponent<Engine::Rigidbody>();
  if (_rigidbody) _defaultDrag = _rigidbody->drag();
  _groundLayer = Layers::Ground;
}

void Block::Init() {
  _startPosition = transform().localPosition();
  _startRotation = transform().localRotation();
}

void Block::Play() {
  Engine::Tween::Kill(&transform());
  if (_rigidbody) {
    _rigidbody->SetIsKinematic(false);
    _rigidbody->Sleep();
  }
  transform().SetLocalPosition(_startPosition);
  transform().SetLocalRotation(_startRotation);
  if (_rigidbody) _rigidbody->WakeUp();
  SetEnabled(true);
}

void Block::Restore() {
  if (_rigidbody) _rigidbody->SetIsKinematic(true);
  Engine::Tween::Kill(&transform());
  if (_startPosition.y < 0) {
    Engine::Vec3 p = transform().localPosition();
    p.y = _startPosition.y;
    transform().SetLocalPosition(p);
  }
  Engine::Tween::LocalMove(transform(), _startPosition, 0.25f);
  Engine::Tween::LocalRotate(transform(), Engine::Math::EulerAngles(_startRotation), 0.25f);
}

void Block::OnCollisionEnter(const Engine::Collision& collision) {
  if (_rigidbody && collision.gameObject && collision.gameObject->layer() == _groundLayer)
    _rigidbody->SetDrag(_defaultDrag);
}

void Block::OnCollisionExit(const Engine::Collision& collision) {
  if (_rigidbody && collision.gameObject && collision.gameObject->layer() == _groundLayer) _rigidbody->SetDrag(0);
}

}  // namespace Bayline
