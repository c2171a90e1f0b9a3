#pragma once
// Rigid-body physics over Bullet: the world the app loop steps, and its queries.
// (Being written; the signatures below are the contract other modules code against.)
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace Engine {
class Collider;
class Rigidbody;
class Object;

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // nullptr for a static collider
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  /// One step of exactly dt seconds, then contact and trigger callbacks.
  void Step(float dt);

  /// The nearest hit along the ray within maxDistance on the layers of layerMask.
  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
               float maxDistance = INFINITY, uint32_t layerMask = 0xFFFFFFFFu, bool hitTriggers = false);
};
}  // namespace Engine
