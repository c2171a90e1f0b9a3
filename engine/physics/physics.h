#pragma once
// Rigid-body physics over Bullet: bodies, colliders, layers, queries, contacts and triggers.
//
// The app owns one PhysicsWorld (App::current()->physics()) and steps it at the fixed rate.
// Components register themselves with it when enabled; the Bullet objects behind them are
// (re)built lazily at the next step or query, so adding, removing, enabling or reshaping
// colliders is safe at any time, including inside contact callbacks.
//
// Bullet stays out of this header: the world keeps its Bullet state behind a pointer.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {
class Collider;
class Rigidbody;
class Object;
class PhysicsWorld;

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // nullptr for a static collider
};

/// One point of a contact, as seen from the object receiving the callback.
struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};        // points from the other collider towards this one
  float separation = 0;  // negative while penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

/// What OnCollisionEnter / OnCollisionExit receive: the other side of the pair.
/// Pointers are valid for the duration of the callback only.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // its body, nullptr when it is static
  Object* gameObject = nullptr;    // the other collider's object
  /// Velocity of the other body minus this one's, taken before the step that made the
  /// contact, so it measures the impact rather than the resolved rest.
  Vec3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;  // empty on exit
  int contactCount() const { return int(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[size_t(i)]; }
};

enum class ForceMode {
  Force,           // applied over the next step: delta v = F / m * dt
  Acceleration,    // like Force, ignoring mass: delta v = a * dt
  Impulse,         // at once: delta v = J / m
  VelocityChange,  // at once: delta v = value
};

/// Axes a body may not move along or turn about (world axes), combinable with |.
enum RigidbodyConstraints : unsigned {
  FreezeNone = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};

class PhysicsWorld {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// One step of exactly dt seconds, then contact and trigger callbacks.
  void Step(float dt);

  Vec3 gravity() const { return gravity_; }
  void SetGravity(const Vec3& g);

  /// Whether the frame loop steps the world. Switched off, every body keeps its pose and its
  /// velocity until it is switched on again (a screen over the level freezes it); Step itself
  /// still runs when called directly.
  bool simulationEnabled() const { return simulationEnabled_; }
  void SetSimulationEnabled(bool enabled) { simulationEnabled_ = enabled; }

  /// The nearest hit along the ray within maxDistance on the layers of layerMask.
  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
               float maxDistance = INFINITY, uint32_t layerMask = 0xFFFFFFFFu, bool hitTriggers = false);
  /// Every hit along the ray, nearest first, at most maxHits.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = INFINITY,
                                     uint32_t layerMask = kAllLayers, bool hitTriggers = false,
                                     int maxHits = 64);
  /// The first collider a sphere swept along direction touches. Colliders the sphere already
  /// overlaps at the origin are not reported.
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                  float maxDistance = INFINITY, uint32_t layerMask = kAllLayers, bool hitTriggers = false);
  /// The colliders overlapping the sphere, in the order they were enabled, at most maxHits.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                       int maxHits = 64, bool hitTriggers = false);

  /// Layer pairs that do not collide neither touch nor raise callbacks. All pairs collide
  /// at first.
  void SetLayerCollision(int a, int b, bool collide);
  bool GetLayerCollision(int a, int b) const;
  /// Switches contacts between the Bullet objects of two colliders off (or back on).
  /// Colliders sharing a body share its object, so this acts on whole bodies.
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool IsCollisionIgnored(Collider& a, Collider& b) const;

  /// Builds or updates the Bullet side from the components now (steps and queries do it).
  void Sync();

  struct Impl;

 private:
  friend class Rigidbody;
  friend class Collider;
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c, bool alive);
  void ColliderChanged(Collider& c, bool structural);
  void BodyChanged(Rigidbody& rb);

  Vec3 gravity_{0, -9.81f, 0};  // before impl_: the Bullet world reads it when built
  bool simulationEnabled_ = true;
  std::unique_ptr<Impl> impl_;
};

/// A simulated body. Colliders on its object and its children form its shape; its pose is
/// the pose of its object (the centre of mass sits at the object's origin).
///
/// Dynamic bodies write their pose to their transform after each step; a transform set by
/// hand teleports them. Kinematic bodies follow their transform (or MovePosition targets)
/// and push dynamic bodies out of the way.
class Rigidbody final : public Component {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);
  /// Linear drag: each step the velocity is divided by (1 + drag * dt).
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool isKinematic() const { return kinematic_; }
  /// Switching keeps the body where it is and wakes it; a body made dynamic starts at rest.
  void SetIsKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  unsigned constraints() const { return constraints_; }
  void SetConstraints(unsigned constraints);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vec3& w);

  /// The body's pose in the simulation (equal to the transform's after each step).
  Vec3 position() const;
  Quat rotation() const;
  /// Sets the pose at once, through the transform: a dynamic body is teleported, a kinematic
  /// one is moved there (and pushes what is in its way in the next step).
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  /// Moves a kinematic body to the target during the next step, so it pushes what is in its
  /// way; a dynamic body is teleported there at the next step.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& point, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  PhysicsWorld* world_ = nullptr;
  int actor_ = -1;        // slot of its Bullet body in the world
  uint64_t serial_ = 0;   // registration order, for a fixed order of bodies
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool kinematic_ = false;
  bool useGravity_ = true;
  unsigned constraints_ = FreezeNone;
  // Kept while no Bullet body exists (not yet enabled), applied when it is made.
  Vec3 velocity_{0};
  Vec3 angularVelocity_{0};
  bool hasMoveTarget_ = false;
  Vec3 movePosition_{0};
  bool hasMoveRotation_ = false;
  Quat moveRotation_{1, 0, 0, 0};
};

/// Base of the collider shapes. Without a Rigidbody on its object or a parent, a collider is
/// static. The object's scale scales the shape.
class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return trigger_; }
  /// A trigger has no contact response and raises OnTriggerEnter / OnTriggerExit.
  void SetIsTrigger(bool trigger);
  const Vec3& center() const { return center_; }
  void SetCenter(const Vec3& c);
  /// The body this collider moves with (nullptr when static or not enabled).
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  /// Called by the shapes when their dimensions change: the shape is rebuilt at the next step.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  PhysicsWorld* world_ = nullptr;
  int actor_ = -1;       // slot of the Bullet object holding this collider
  int child_ = 0;        // index in that object's compound shape
  uint64_t serial_ = 0;  // registration order: fixes the order of contacts and query results
  uint64_t seenVersion_ = ~0ull;
  bool trigger_ = false;
  Vec3 center_{0};
};

class BoxCollider final : public Collider {
 public:
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& s);

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);

 private:
  float radius_ = 0.5f;
};

}  // namespace Engine
