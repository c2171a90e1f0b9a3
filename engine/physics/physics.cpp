#include "engine/physics/physics.h"
namespace Engine {
PhysicsWorld::PhysicsWorld() = default;
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {}
bool PhysicsWorld::Raycast(const Vec3&, const Vec3&, RaycastHit&, float, uint32_t, bool) { return false; }
}  // namespace Engine
