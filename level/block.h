#pragma once
// A movable obstacle: a free body during a run, back at its place after a restore.
//
// The level relies on: Init() (keeps the start pose), Play() at every run start, Restore() at
// every restore. A vehicle counts a contact with an object carrying a Block as a block crash.
#include "engine/core.h"
#include "engine/physics.h"

namespace Bayline {

class Block : public Engine::Component {
 public:
  // Set in the template.
  Engine::Rigidbody* _rigidbody = nullptr;

  void Awake() override;
  void Init();
  void Play();
  void Restore();
  void OnCollisionEnter(const Engine::Collision& collision) override;
  void OnCollisionExit(const Engine::Collision& collision) override;

 protected:
  Engine::Vec3 _startPosition{0};
  Engine::Quat _startRotation{1, 0, 0, 0};
  float _defaultDrag = 0;
  int _groundLayer = 8;
};

}  // namespace Bayline
