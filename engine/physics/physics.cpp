#include "engine/physics/physics.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "engine/core/app.h"
#include "engine/core/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

// How the components map onto Bullet
// ----------------------------------
// Every Bullet object is an "actor" in a slot table; the Bullet object carries its slot and
// the slot's generation in its user indices, so nothing read back from Bullet (manifolds, ray
// hits) is trusted before it is checked against the table. Three kinds of actor exist:
//  - a body: one btRigidBody per Rigidbody; the solid colliders on its object and children
//    are the children of its compound shape (or its only shape, when there is one collider
//    sitting at the body's origin);
//  - a static: one btRigidBody of mass 0 per solid collider that has no body;
//  - a trigger: one object per trigger collider, with no contact response. A trigger on a
//    body is a kinematic object that follows the body; Bullet cannot mark a single child of a
//    compound as "no response", which is why triggers never join the body's compound.
// Components only mark things dirty; Sync() rebuilds what changed before each step and query,
// so creating, destroying and reshaping colliders is safe at any moment.
//
// Layers act on Bullet objects: a body collides on the layer of the Rigidbody's object, a
// static or trigger collider on its own object's layer. Queries filter each collider by its
// own object's layer.

namespace Engine {

namespace {

btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 FromBt(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat FromBt(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }
btTransform Pose(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }
bool SamePose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// Thresholds below Bullet's defaults (0.8 m/s, 1 rad/s), which put slowly sliding blocks to
// sleep in mid-slide.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Boxes embed their margin, but it rounds their edges and corners; keep it small.
constexpr float kBoxMargin = 0.01f;
constexpr float kMinExtent = 1e-4f;
// Rays and sweeps of "infinite" length stop here, far beyond any level.
constexpr float kFarDistance = 10000.0f;
// How far apart two shapes may drift and still be touching once their contact has begun
// (half of Bullet's contact breaking threshold).
constexpr float kStayTouching = 0.01f;

// Linear drag divides the velocity by (1 + drag * dt) each step; Bullet multiplies it by
// (1 - damping)^dt, so solve for the damping that gives the same factor at this step length.
btScalar DampingFor(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  const double keep = std::pow(1.0 + double(drag) * dt, -1.0 / dt);
  return btScalar(std::clamp(1.0 - keep, 0.0, 1.0));
}

enum class ShapeType { Box, Sphere };

// A collider's shape relative to the frame of the Bullet object holding it. Built from the
// local transforms only, so it is exact and does not drift as the body moves.
struct Geom {
  ShapeType type = ShapeType::Box;
  Vec3 dims{0};  // box half extents; sphere radius in x
  Vec3 pos{0};
  Quat rot{1, 0, 0, 0};
  bool operator==(const Geom& o) const {
    return type == o.type && dims == o.dims && pos == o.pos && rot == o.rot;
  }
  bool AtOrigin() const { return pos == Vec3(0) && rot == Quat(1, 0, 0, 0); }
};

Vec3 ScaleDownTo(const Object& o) {
  Vec3 s = o.transform().localScale();
  for (const Object* p = o.parentObject(); p; p = p->parentObject()) s *= p->transform().localScale();
  return s;
}

// Composes the local transforms from below `root` down to `o` onto p, q, s, outermost first.
// Recursion walks the few levels between a collider and its body without a list on the heap
// (this runs for every moving collider on every step).
void ComposeDownTo(const Object* o, const Object& root, Vec3& p, Quat& q, Vec3& s) {
  if (!o || o == &root) return;
  ComposeDownTo(o->parentObject(), root, p, q, s);
  const Transform& t = o->transform();
  p += q * (s * t.localPosition());
  q = q * t.localRotation();
  s *= t.localScale();
}

Geom ComputeGeom(const Collider& c, const Object& root) {
  Geom g;
  Vec3 s = ScaleDownTo(root);
  Vec3 p(0);
  Quat q(1, 0, 0, 0);
  ComposeDownTo(&c.gameObject(), root, p, q, s);
  if (c.center() != Vec3(0)) p += q * (s * c.center());
  g.pos = p;
  g.rot = q;
  const Vec3 as = glm::abs(s);
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    g.type = ShapeType::Box;
    g.dims = glm::max(glm::abs(box->size()) * as * 0.5f, Vec3(kMinExtent));
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    g.type = ShapeType::Sphere;
    g.dims = Vec3(std::max(std::abs(sphere->radius()) * std::max({as.x, as.y, as.z}), kMinExtent), 0, 0);
  }
  return g;
}

std::unique_ptr<btCollisionShape> MakeShape(const Geom& g) {
  if (g.type == ShapeType::Sphere) return std::make_unique<btSphereShape>(g.dims.x);
  auto box = std::make_unique<btBoxShape>(ToBt(g.dims));
  const float smallest = std::min({g.dims.x, g.dims.y, g.dims.z});
  box->setMargin(std::min(kBoxMargin, smallest * 0.5f));
  return box;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Actor {
  enum Kind { kBody, kStatic, kTrigger };
  Kind kind = kStatic;
  int slot = -1;
  int generation = 0;
  Ref<Rigidbody> rb;  // the body itself, or the body a trigger follows
  std::vector<Ref<Collider>> colliders;
  std::vector<Geom> geoms;
  std::unique_ptr<btRigidBody> object;
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  bool compound = false;
  bool inWorld = false;
  bool shapeDirty = true;
  uint64_t rootVersion = ~0ull;
  int layer = 0;
  uint32_t layerBits = 0;
  btVector3 preStepVelocity{0, 0, 0};
  btTransform lastWritten = btTransform::getIdentity();
  bool written = false;
  bool movedByTarget = false;
  std::vector<const btCollisionObject*> ignoring;  // objects set with setIgnoreCollisionCheck

  bool dynamic() const { return kind == kBody && rb && !rb->isKinematic(); }
  bool hasBody() const { return bool(rb); }
  Collider* ColliderAt(int index) const {
    if (colliders.empty()) return nullptr;
    if (!compound || index < 0 || index >= int(colliders.size())) return colliders[0].get();
    return colliders[size_t(index)].get();
  }
  Object* RootObject() const {
    if (kind == kBody) return rb ? &rb->gameObject() : nullptr;
    Collider* c = colliders.empty() ? nullptr : colliders[0].get();
    return c ? &c->gameObject() : nullptr;
  }
};

namespace {

// One touching pair of colliders, a before b in enable order.
struct Touch {
  Ref<Collider> a, b;
  Ref<Rigidbody> ra, rb;
  bool trigger = false;
  Vec3 velA{0}, velB{0};
  struct Point {
    Vec3 point, normalBtoA;
    float separation;
  };
  // Bullet keeps at most four points in a manifold, and a pair of colliders has one manifold:
  // the points live in place, so a step's contacts are collected without touching the heap.
  static constexpr int kMaxPoints = 8;
  std::array<Point, kMaxPoints> points;
  int pointCount = 0;
  float deepest = 1e30f;
  void Add(const Point& p) {
    if (pointCount < kMaxPoints) points[size_t(pointCount++)] = p;
  }
};
using PairKey = std::pair<uint64_t, uint64_t>;

// The pairs touching after a step, sorted by key. Two lists take turns (the last step's and
// this one's), so their storage is reused from step to step.
struct TouchEntry {
  PairKey key;
  Touch touch;
};
using TouchList = std::vector<TouchEntry>;

TouchList::iterator LowerBound(TouchList& list, const PairKey& key) {
  return std::lower_bound(list.begin(), list.end(), key, [](const TouchEntry& e, const PairKey& k) { return e.key < k; });
}
const Touch* FindTouch(const TouchList& list, const PairKey& key) {
  auto it = LowerBound(const_cast<TouchList&>(list), key);
  return it != list.end() && it->key == key ? &it->touch : nullptr;
}

struct Event {
  PairKey key;
  Touch touch;
  bool enter = false;
  bool toA = true, toB = true;
  bool cancelled = false;
  bool delivered = false;
};

}  // namespace

struct PhysicsWorld::Impl {
  class Dispatcher : public btCollisionDispatcher {
   public:
    Dispatcher(btCollisionConfiguration* config, Impl* impl) : btCollisionDispatcher(config), impl_(impl) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
      return btCollisionDispatcher::needsCollision(a, b) && impl_->Allowed(a, b);
    }
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
      return btCollisionDispatcher::needsResponse(a, b) && impl_->Allowed(a, b);
    }

   private:
    Impl* impl_;
  };

  // Which pairs the broadphase keeps at all: those that can ever produce a callback or a
  // response. What may change from step to step (layers, ignored pairs) is checked by the
  // dispatcher instead, so it needs no re-insertion.
  struct PairFilter : public btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      const Actor* a = impl->ActorOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
      const Actor* b = impl->ActorOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
      if (!a || !b || a == b || a->colliders.empty() || b->colliders.empty()) return false;
      if (a->hasBody() && a->rb == b->rb.get()) return false;  // parts of one body
      const bool triggerPair = a->kind == Actor::kTrigger || b->kind == Actor::kTrigger;
      if (triggerPair) return a->hasBody() || b->hasBody();
      return a->dynamic() || b->dynamic();
    }
  };

  explicit Impl(PhysicsWorld& o)
      : owner(o),
        dispatcher(&config, this),
        world(&dispatcher, &broadphase, &solver, &config) {
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(ToBt(o.gravity_));
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), 0xFFFFFFFFu);
  }
  ~Impl() {
    for (auto& a : actors)
      if (a && a->inWorld) world.removeRigidBody(a->object.get());
  }

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  PairFilter filter;

  std::vector<std::unique_ptr<Actor>> actors;  // slot table; empty slots are reused
  std::vector<int> generations;
  std::vector<Rigidbody*> bodies;    // enabled bodies, in enable order
  std::vector<Collider*> colliders;  // enabled colliders, in enable order
  uint64_t nextSerial = 1;
  bool structureDirty = false;
  bool geomDirty = false;
  bool refilter = false;
  bool ignoresDirty = false;
  uint32_t layerMatrix[kLayerCount];
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> ignored;
  float dt = 0.02f;

  TouchList touching;
  TouchList collected;  // this step's pairs while they are compared with `touching`
  bool dispatching = false;
  int delivering = 0;  // DeliverSide calls running
  std::vector<Ref<Component>> targetScratch;
  Collision collisionScratch;
  std::vector<Event> events;
  std::vector<Event> lateExits;

  // --- lookup ------------------------------------------------------------------------------

  Actor* ActorOf(const btCollisionObject* o) const {
    if (!o) return nullptr;
    const int slot = o->getUserIndex();
    if (slot < 0 || slot >= int(actors.size())) return nullptr;
    Actor* a = actors[size_t(slot)].get();
    if (!a || a->generation != o->getUserIndex2() || a->object.get() != o) return nullptr;
    return a;
  }
  static uint64_t SerialOf(const Collider& c) { return c.serial_; }
  Actor* ActorAt(int slot) const {
    return slot >= 0 && slot < int(actors.size()) ? actors[size_t(slot)].get() : nullptr;
  }

  bool Allowed(const btCollisionObject* oa, const btCollisionObject* ob) const {
    const Actor* a = ActorOf(oa);
    const Actor* b = ActorOf(ob);
    if (!a || !b) return false;
    if (!(layerMatrix[a->layer] & (1u << b->layer))) return false;
    return oa->checkCollideWithOverride(ob) && ob->checkCollideWithOverride(oa);
  }

  Rigidbody* FindBody(const Collider& c) const {
    for (const Object* o = &c.gameObject(); o; o = o->parentObject())
      if (auto* rb = o->GetComponent<Rigidbody>())
        if (rb->world_ == &owner) return rb;
    return nullptr;
  }

  // --- actors ------------------------------------------------------------------------------

  Actor& NewActor(Actor::Kind kind) {
    int slot = -1;
    for (size_t i = 0; i < actors.size(); ++i)
      if (!actors[i]) {
        slot = int(i);
        break;
      }
    if (slot < 0) {
      slot = int(actors.size());
      actors.emplace_back();
      generations.push_back(0);
    }
    auto a = std::make_unique<Actor>();
    a->kind = kind;
    a->slot = slot;
    a->generation = ++generations[size_t(slot)];
    a->shape = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, a->shape.get());
    a->object = std::make_unique<btRigidBody>(info);
    a->object->setUserIndex(slot);
    a->object->setUserIndex2(a->generation);
    a->object->setSleepingThresholds(kSleepLinear, kSleepAngular);
    actors[size_t(slot)] = std::move(a);
    ignoresDirty = true;
    return *actors[size_t(slot)];
  }

  void WakePartners(btCollisionObject* o) {
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getBody0() == o) const_cast<btCollisionObject*>(m->getBody1())->activate(true);
      if (m->getBody1() == o) const_cast<btCollisionObject*>(m->getBody0())->activate(true);
    }
  }

  void RemoveFromWorld(Actor& a) {
    if (!a.inWorld) return;
    world.removeRigidBody(a.object.get());
    a.inWorld = false;
  }

  void AddToWorld(Actor& a) {
    if (a.inWorld) return;
    world.addRigidBody(a.object.get(), 1, -1);
    a.inWorld = true;
  }

  void DestroyActor(int slot) {
    Actor* a = ActorAt(slot);
    if (!a) return;
    if (a->inWorld) WakePartners(a->object.get());
    RemoveFromWorld(*a);
    for (auto& other : actors)
      if (other && other.get() != a) {
        auto it = std::find(other->ignoring.begin(), other->ignoring.end(), a->object.get());
        if (it != other->ignoring.end()) {
          other->object->setIgnoreCollisionCheck(a->object.get(), false);
          other->ignoring.erase(it);
        }
      }
    for (auto& ref : a->colliders)
      if (Collider* c = ref.get())
        if (c->actor_ == slot) c->actor_ = -1;
    if (a->kind == Actor::kBody)
      if (Rigidbody* rb = a->rb.get())
        if (rb->actor_ == slot) rb->actor_ = -1;
    actors[size_t(slot)].reset();
  }

  // Flags, mass and damping of a body from its component. Call while out of the world.
  void ApplyBodySettings(Actor& a) {
    Rigidbody& rb = *a.rb;
    btRigidBody& o = *a.object;
    int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (rb.kinematic_) {
      o.setMassProps(0, btVector3(0, 0, 0));
      o.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      o.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      btVector3 inertia(0, 0, 0);
      a.shape->calculateLocalInertia(rb.mass_, inertia);
      o.setCollisionFlags(flags);
      o.setMassProps(rb.mass_, inertia);
      o.forceActivationState(ACTIVE_TAG);
    }
    o.updateInertiaTensor();
    o.setDamping(DampingFor(rb.drag_, dt), DampingFor(rb.angularDrag_, dt));
    o.setFlags(rb.useGravity_ ? 0 : BT_DISABLE_WORLD_GRAVITY);
    o.setGravity(rb.useGravity_ ? world.getGravity() : btVector3(0, 0, 0));
    const unsigned k = rb.constraints_;
    o.setLinearFactor(btVector3(k & FreezePositionX ? 0 : 1, k & FreezePositionY ? 0 : 1, k & FreezePositionZ ? 0 : 1));
    o.setAngularFactor(btVector3(k & FreezeRotationX ? 0 : 1, k & FreezeRotationY ? 0 : 1, k & FreezeRotationZ ? 0 : 1));
  }

  void ApplyKindFlags(Actor& a) {
    btRigidBody& o = *a.object;
    if (a.kind == Actor::kBody) {
      ApplyBodySettings(a);
      return;
    }
    o.setMassProps(0, btVector3(0, 0, 0));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (a.kind == Actor::kTrigger) {
      flags = btCollisionObject::CF_NO_CONTACT_RESPONSE |
              (a.hasBody() ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
      if (a.hasBody()) o.forceActivationState(DISABLE_DEACTIVATION);
    }
    o.setCollisionFlags(flags);
    o.updateInertiaTensor();
  }

  // Replaces the Bullet shape from the actor's colliders, keeping the object, its pose and
  // its velocity, then puts it (back) into the world.
  void BuildShape(Actor& a) {
    const bool wasIn = a.inWorld;
    RemoveFromWorld(a);
    Object* root = a.kind == Actor::kTrigger && a.rb ? &a.rb->gameObject() : a.RootObject();
    a.geoms.clear();
    std::vector<std::unique_ptr<btCollisionShape>> children;
    for (auto& ref : a.colliders) {
      Collider* c = ref.get();
      Geom g = c && root ? ComputeGeom(*c, *root) : Geom{};
      if (c) c->seenVersion_ = c->transform().version();
      a.geoms.push_back(g);
      children.push_back(MakeShape(g));
    }
    std::unique_ptr<btCollisionShape> shape;
    a.compound = false;
    if (children.empty()) {
      shape = std::make_unique<btEmptyShape>();
    } else if (children.size() == 1 && a.geoms[0].AtOrigin()) {
      shape = std::move(children[0]);
      children.clear();
    } else {
      auto comp = std::make_unique<btCompoundShape>(true, int(children.size()));
      for (size_t i = 0; i < children.size(); ++i)
        comp->addChildShape(Pose(a.geoms[i].pos, a.geoms[i].rot), children[i].get());
      shape = std::move(comp);
      a.compound = true;
    }
    a.object->setCollisionShape(shape.get());
    a.shape = std::move(shape);
    a.childShapes = std::move(children);
    a.shapeDirty = false;
    ApplyKindFlags(a);
    if (a.kind == Actor::kBody && wasIn) a.object->activate(true);
    AddToWorld(a);
  }

  void Teleport(Actor& a, const btTransform& pose) {
    a.object->setWorldTransform(pose);
    a.object->setInterpolationWorldTransform(pose);
    if (a.dynamic()) a.object->activate(true);
    if (a.inWorld) world.updateSingleAabb(a.object.get());
  }

  // A kinematic move: Bullet derives the velocity from the last step's pose.
  void MoveKinematic(Actor& a, const btTransform& pose) {
    a.object->setWorldTransform(pose);
    if (a.inWorld) world.updateSingleAabb(a.object.get());
  }

  btTransform RootPose(const Actor& a) const {
    Object* root = a.RootObject();
    if (!root) return btTransform::getIdentity();
    return Pose(root->transform().position(), root->transform().rotation());
  }

  Actor& CreateBodyActor(Rigidbody& rb) {
    Actor& a = NewActor(Actor::kBody);
    a.rb = &rb;
    rb.actor_ = a.slot;
    BuildShape(a);
    Teleport(a, RootPose(a));
    a.rootVersion = rb.transform().version();
    if (!rb.kinematic_) {
      a.object->setLinearVelocity(ToBt(rb.velocity_));
      a.object->setAngularVelocity(ToBt(rb.angularVelocity_));
    }
    rb.velocity_ = Vec3(0);
    rb.angularVelocity_ = Vec3(0);
    return a;
  }

  Actor& CreateColliderActor(Collider& c, Rigidbody* rb) {
    Actor& a = NewActor(c.trigger_ ? Actor::kTrigger : Actor::kStatic);
    a.rb = rb;
    a.colliders.push_back(&c);
    c.actor_ = a.slot;
    c.child_ = 0;
    BuildShape(a);
    if (rb && rb->actor_ >= 0) {
      Teleport(a, actors[size_t(rb->actor_)]->object->getWorldTransform());
    } else {
      Teleport(a, RootPose(a));
    }
    a.rootVersion = c.transform().version();
    return a;
  }

  // --- structure ---------------------------------------------------------------------------

  // Puts every enabled collider into the Bullet object it belongs to now.
  void Restructure() {
    structureDirty = false;
    for (Rigidbody* rb : bodies)
      if (!ActorAt(rb->actor_)) CreateBodyActor(*rb);
    std::map<Rigidbody*, std::vector<Collider*>> solid;
    for (Collider* c : colliders) {
      Rigidbody* rb = FindBody(*c);
      Actor* cur = ActorAt(c->actor_);
      if (c->trigger_) {
        if (cur && cur->kind == Actor::kTrigger && cur->rb.get() == rb) continue;
        Detach(*c);
        CreateColliderActor(*c, rb);
      } else if (rb) {
        solid[rb].push_back(c);
        if (cur && cur->kind != Actor::kBody) Detach(*c);
        else if (cur && cur->rb.get() != rb) cur->shapeDirty = true;  // leaving another body
      } else {
        if (cur && cur->kind == Actor::kStatic) continue;
        Detach(*c);
        CreateColliderActor(*c, nullptr);
      }
    }
    for (Rigidbody* rb : bodies) {
      Actor& a = *actors[size_t(rb->actor_)];
      auto it = solid.find(rb);
      std::vector<Collider*> want = it == solid.end() ? std::vector<Collider*>{} : it->second;
      bool same = want.size() == a.colliders.size();
      for (size_t i = 0; same && i < want.size(); ++i) same = a.colliders[i].get() == want[i];
      if (same && !a.shapeDirty) continue;
      a.colliders.clear();
      for (size_t i = 0; i < want.size(); ++i) {
        a.colliders.push_back(want[i]);
        want[i]->actor_ = a.slot;
        want[i]->child_ = int(i);
      }
      BuildShape(a);
    }
    // Body actors left holding colliders that went elsewhere were rebuilt above; actors
    // whose body is gone were destroyed by RemoveBody.
    ignoresDirty = true;
  }

  // Takes a collider out of its current Bullet object.
  void Detach(Collider& c) {
    Actor* a = ActorAt(c.actor_);
    c.actor_ = -1;
    if (!a) return;
    if (a->kind == Actor::kBody) {
      for (auto& ref : a->colliders)
        if (ref.get() == &c) ref.Reset();
      a->shapeDirty = true;
      structureDirty = true;
    } else {
      DestroyActor(a->slot);
    }
  }

  void ApplyIgnores() {
    ignoresDirty = false;
    // Drop pairs whose colliders are gone, then set each object's list to what is wanted.
    ignored.erase(std::remove_if(ignored.begin(), ignored.end(),
                                 [](auto& p) { return !p.first || !p.second; }),
                  ignored.end());
    for (auto& a : actors) {
      if (!a) continue;
      std::vector<const btCollisionObject*> want;
      for (auto& [x, y] : ignored) {
        Actor* ax = ActorAt(x->actor_);
        Actor* ay = ActorAt(y->actor_);
        if (!ax || !ay || ax == ay) continue;
        if (ax == a.get()) want.push_back(ay->object.get());
        if (ay == a.get()) want.push_back(ax->object.get());
      }
      for (const btCollisionObject* o : a->ignoring)
        if (std::find(want.begin(), want.end(), o) == want.end())
          a->object->setIgnoreCollisionCheck(o, false);
      for (const btCollisionObject* o : want)
        if (std::find(a->ignoring.begin(), a->ignoring.end(), o) == a->ignoring.end())
          a->object->setIgnoreCollisionCheck(o, true);
      a->ignoring = std::move(want);
    }
    refilter = true;
  }

  // Drops the cached contacts of pairs that may no longer collide.
  void Refilter() {
    refilter = false;
    btOverlappingPairCache* cache = world.getPairCache();
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      btBroadphasePair& p = pairs[i];
      auto* oa = static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject);
      auto* ob = static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject);
      if (p.m_algorithm && !Allowed(oa, ob)) cache->cleanOverlappingPair(p, &dispatcher);
    }
  }

  void EnsureStructure() {
    if (structureDirty) Restructure();
  }

  // --- poses -------------------------------------------------------------------------------

  // Checks one actor's colliders for a new place relative to the actor, a new size, or a new
  // owner, and refreshes the actor's layer.
  void CheckGeometry(Actor& a) {
    Object* root = a.kind == Actor::kTrigger && a.rb ? &a.rb->gameObject() : a.RootObject();
    uint32_t bits = 0;
    for (size_t i = 0; i < a.colliders.size(); ++i) {
      Collider* c = a.colliders[i].get();
      if (!c) {
        a.shapeDirty = true;
        continue;
      }
      bits |= 1u << (c->gameObject().layer() & 31);
      if (c->transform().version() == c->seenVersion_) continue;
      c->seenVersion_ = c->transform().version();
      Rigidbody* owner = FindBody(*c);
      const bool moved = a.kind == Actor::kBody ? owner != a.rb.get()
                                                 : (a.kind == Actor::kStatic ? owner != nullptr : owner != a.rb.get());
      if (moved) {
        structureDirty = true;
        continue;
      }
      if (root && !(ComputeGeom(*c, *root) == a.geoms[i])) a.shapeDirty = true;
    }
    a.layerBits = bits;
    if (Object* r = a.RootObject()) {
      const int layer = r->layer() & 31;
      if (layer != a.layer) {
        a.layer = layer;
        refilter = true;
      }
    }
  }

  void SyncPoses() {
    for (auto& ptr : actors) {
      if (!ptr || ptr->kind == Actor::kTrigger) continue;
      Actor& a = *ptr;
      CheckGeometry(a);
      if (a.shapeDirty) BuildShape(a);
      Object* root = a.RootObject();
      if (!root) continue;
      const uint64_t v = root->transform().version();
      if (a.kind == Actor::kBody) {
        Rigidbody& rb = *a.rb;
        if (v != a.rootVersion) {
          if (rb.kinematic_) MoveKinematic(a, RootPose(a));
          else Teleport(a, RootPose(a));
          a.rootVersion = v;
        }
        if (rb.hasMoveTarget_ || rb.hasMoveRotation_) {
          btTransform target = a.object->getWorldTransform();
          if (rb.hasMoveTarget_) target.setOrigin(ToBt(rb.movePosition_));
          if (rb.hasMoveRotation_) target.setRotation(ToBt(rb.moveRotation_));
          rb.hasMoveTarget_ = rb.hasMoveRotation_ = false;
          if (rb.kinematic_) {
            MoveKinematic(a, target);
            a.movedByTarget = true;
          } else {
            Teleport(a, target);
          }
        }
      } else if (v != a.rootVersion) {
        Teleport(a, RootPose(a));
        a.rootVersion = v;
      }
    }
    for (auto& ptr : actors) {
      if (!ptr || ptr->kind != Actor::kTrigger) continue;
      Actor& a = *ptr;
      CheckGeometry(a);
      if (a.shapeDirty) BuildShape(a);
      if (Rigidbody* rb = a.rb.get()) {
        if (Actor* body = ActorAt(rb->actor_)) MoveKinematic(a, body->object->getWorldTransform());
      } else if (Object* root = a.RootObject()) {
        const uint64_t v = root->transform().version();
        if (v != a.rootVersion) {
          Teleport(a, RootPose(a));
          a.rootVersion = v;
        }
      }
    }
  }

  void WriteBack() {
    for (auto& ptr : actors) {
      if (!ptr || ptr->kind != Actor::kBody || !ptr->rb) continue;
      Actor& a = *ptr;
      Rigidbody& rb = *a.rb;
      if (rb.kinematic_ && !a.movedByTarget) continue;
      a.movedByTarget = false;
      const btTransform& tr = a.object->getWorldTransform();
      if (!a.written || !SamePose(tr, a.lastWritten)) {
        rb.transform().SetPositionAndRotation(FromBt(tr.getOrigin()), glm::normalize(FromBt(tr.getRotation())));
        a.lastWritten = tr;
        a.written = true;
      }
      a.rootVersion = rb.transform().version();
      for (auto& ref : a.colliders)
        if (Collider* c = ref.get()) c->seenVersion_ = c->transform().version();
    }
    for (auto& ptr : actors)
      if (ptr && ptr->kind == Actor::kTrigger && ptr->rb)
        if (Actor* body = ActorAt(ptr->rb->actor_)) {
          MoveKinematic(*ptr, body->object->getWorldTransform());
          if (Collider* c = ptr->colliders[0].get()) c->seenVersion_ = c->transform().version();
        }
  }

  void Sync() {
    for (int pass = 0; pass < 3; ++pass) {
      EnsureStructure();
      if (ignoresDirty) ApplyIgnores();
      SyncPoses();
      if (!structureDirty) break;
    }
    if (ignoresDirty) ApplyIgnores();
    if (refilter) Refilter();
  }

  // --- contacts ----------------------------------------------------------------------------

  Vec3 PreStepVelocity(Rigidbody* rb) const {
    if (!rb) return Vec3(0);
    Actor* a = ActorAt(rb->actor_);
    return a ? FromBt(a->preStepVelocity) : Vec3(0);
  }

  // This step's touching pairs into `now` (emptied first).
  void Collect(TouchList& now) const {
    now.clear();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = const_cast<Dispatcher&>(dispatcher).getManifoldByIndexInternal(i);
      const Actor* a0 = ActorOf(m->getBody0());
      const Actor* a1 = ActorOf(m->getBody1());
      if (!a0 || !a1 || !Allowed(m->getBody0(), m->getBody1())) continue;
      const bool trigger = a0->kind == Actor::kTrigger || a1->kind == Actor::kTrigger;
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.getDistance() >= kStayTouching) continue;
        Collider* c0 = a0->ColliderAt(pt.m_index0);
        Collider* c1 = a1->ColliderAt(pt.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        Vec3 n = FromBt(pt.m_normalWorldOnB);  // from body1 towards body0
        if (c0->serial_ > c1->serial_) {
          std::swap(c0, c1);
          n = -n;
        }
        const PairKey key{c0->serial_, c1->serial_};
        auto it = LowerBound(now, key);
        const bool fresh = it == now.end() || it->key != key;
        if (fresh) it = now.insert(it, TouchEntry{key, Touch{}});
        Touch& t = it->touch;
        if (fresh) {
          t.a = c0;
          t.b = c1;
          t.ra = c0->actor_ >= 0 ? ActorAt(c0->actor_)->rb.get() : nullptr;
          t.rb = c1->actor_ >= 0 ? ActorAt(c1->actor_)->rb.get() : nullptr;
          t.trigger = trigger;
          t.velA = PreStepVelocity(t.ra.get());
          t.velB = PreStepVelocity(t.rb.get());
        }
        const Vec3 mid = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
        t.Add({mid, n, float(pt.getDistance())});
        t.deepest = std::min(t.deepest, float(pt.getDistance()));
      }
    }
    // A contact begins when the shapes overlap; once begun it lasts while they stay within a
    // hair of each other, so a body pushed or resting, whose points hover about zero after
    // the solver, does not flicker between enter and exit.
    now.erase(std::remove_if(now.begin(), now.end(),
                             [this](const TouchEntry& e) { return e.touch.deepest >= 0 && !FindTouch(touching, e.key); }),
              now.end());
  }

  static void TargetsOf(Collider& c, Rigidbody* rb, std::vector<Ref<Component>>& out) {
    out.clear();
    Object* o1 = &c.gameObject();
    for (const auto& comp : o1->components())
      if (!comp->isDestroyed()) out.emplace_back(comp.get());
    if (rb && &rb->gameObject() != o1)
      for (const auto& comp : rb->gameObject().components())
        if (!comp->isDestroyed()) out.emplace_back(comp.get());
  }

  void DeliverSide(const Touch& t, bool enter, bool sideA) {
    Collider* self = sideA ? t.a.get() : t.b.get();
    Collider* other = sideA ? t.b.get() : t.a.get();
    // An object on its way out (destroyed this frame, or its scene unloading) hears nothing.
    if (!self || !other || self->gameObject().isDestroyed()) return;
    Rigidbody* selfRb = sideA ? t.ra.get() : t.rb.get();
    Rigidbody* otherRb = sideA ? t.rb.get() : t.ra.get();
    // The lists live in the world and are reused; a delivery nested in a callback (one that
    // ends another contact at once) gets lists of its own.
    std::vector<Ref<Component>> nestedTargets;
    Collision nestedCollision;
    const bool outermost = delivering++ == 0;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{delivering};
    std::vector<Ref<Component>>& targets = outermost ? targetScratch : nestedTargets;
    Collision& col = outermost ? collisionScratch : nestedCollision;
    TargetsOf(*self, selfRb, targets);
    if (t.trigger) {
      for (auto& ref : targets) {
        Component* comp = ref.get();
        Collider* o = sideA ? t.b.get() : t.a.get();
        if (!comp || !o) continue;
        if (enter) comp->OnTriggerEnter(*o);
        else comp->OnTriggerExit(*o);
      }
      return;
    }
    col.contacts.clear();
    col.collider = other;
    col.rigidbody = otherRb;
    col.gameObject = &other->gameObject();
    col.relativeVelocity = sideA ? t.velB - t.velA : t.velA - t.velB;
    if (enter) {
      for (int i = 0; i < t.pointCount; ++i) {
        const Touch::Point& p = t.points[size_t(i)];
        col.contacts.push_back({p.point, sideA ? p.normalBtoA : -p.normalBtoA, p.separation, self, other});
      }
    }
    for (auto& ref : targets) {
      Component* comp = ref.get();
      if (!comp || !(sideA ? t.b : t.a)) continue;
      if (enter) comp->OnCollisionEnter(col);
      else comp->OnCollisionExit(col);
    }
    targets.clear();
  }

  void Deliver(const Event& e) {
    if (e.toA) DeliverSide(e.touch, e.enter, true);
    if (e.toB) DeliverSide(e.touch, e.enter, false);
  }

  void CompareAndDispatch() {
    Collect(collected);
    // Nothing is being delivered here, so `events` is empty and takes the list.
    for (const TouchEntry& e : touching) {
      const Touch* t = FindTouch(collected, e.key);
      if (!t || t->trigger != e.touch.trigger) events.push_back({e.key, e.touch, false});
    }
    for (const TouchEntry& e : collected) {
      const Touch* t = FindTouch(touching, e.key);
      if (!t || t->trigger != e.touch.trigger) events.push_back({e.key, e.touch, true});
    }
    touching.swap(collected);
    if (events.empty()) return;
    dispatching = true;
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].cancelled) continue;
      events[i].delivered = true;
      const Event e = events[i];
      Deliver(e);
    }
    while (!lateExits.empty()) {
      Event e = std::move(lateExits.front());
      lateExits.erase(lateExits.begin());
      Deliver(e);
    }
    events.clear();
    dispatching = false;
  }

  // A collider leaves the world while touching: its partners hear the end of the contact.
  // Outside the callbacks this happens at once (the collider still exists while it is being
  // disabled or destroyed); inside them it waits for the running callbacks to finish, and a
  // contact whose enter was not delivered yet is simply dropped.
  void EndTouchesOf(Collider& c, bool alive) {
    std::vector<Event> ended;
    for (auto it = touching.begin(); it != touching.end();) {
      if (it->key.first != c.serial_ && it->key.second != c.serial_) {
        ++it;
        continue;
      }
      Event e{it->key, std::move(it->touch), false};
      const bool isA = it->key.first == c.serial_;
      e.toA = !isA;
      e.toB = isA;
      it = touching.erase(it);
      if (dispatching) {
        bool dropped = false;
        for (auto& pending : events)
          if (pending.key == e.key && pending.enter && !pending.delivered) {
            pending.cancelled = true;
            dropped = true;
          }
        if (!dropped && alive) lateExits.push_back(std::move(e));
      } else if (alive) {
        ended.push_back(std::move(e));
      }
    }
    for (auto& e : ended) Deliver(e);
  }
};

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() {
  for (Collider* c : impl_->colliders) {
    c->world_ = nullptr;
    c->actor_ = -1;
  }
  for (Rigidbody* rb : impl_->bodies) {
    rb->world_ = nullptr;
    rb->actor_ = -1;
  }
}

void PhysicsWorld::SetGravity(const Vec3& g) {
  gravity_ = g;
  impl_->world.setGravity(ToBt(g));
  for (auto& a : impl_->actors)
    if (a && a->dynamic() && a->rb->useGravity_) {
      a->object->setGravity(ToBt(g));
      a->object->activate(true);
    }
}

void PhysicsWorld::Sync() { impl_->Sync(); }

void PhysicsWorld::Step(float dt) {
  if (!(dt > 0)) return;
  Impl& I = *impl_;
  if (dt != I.dt) {
    I.dt = dt;
    for (auto& a : I.actors)
      if (a && a->kind == Actor::kBody && a->rb)
        a->object->setDamping(DampingFor(a->rb->drag_, dt), DampingFor(a->rb->angularDrag_, dt));
  }
  I.Sync();
  for (auto& a : I.actors)
    if (a && a->kind == Actor::kBody) a->preStepVelocity = a->object->getLinearVelocity();
  // One step of exactly dt: no sub-steps, no interpolation.
  I.world.stepSimulation(dt, 0, dt);
  I.WriteBack();
  I.CompareAndDispatch();
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
  if (rb.world_ == this) return;
  rb.world_ = this;
  rb.serial_ = impl_->nextSerial++;
  rb.actor_ = -1;
  impl_->bodies.push_back(&rb);
  impl_->structureDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  if (rb.world_ != this) return;
  Impl& I = *impl_;
  if (Actor* a = I.ActorAt(rb.actor_)) {
    // Keep what the simulation knew, so a body enabled again resumes from its last pose.
    if (a->kind == Actor::kBody) {
      for (auto& ref : a->colliders)
        if (Collider* c = ref.get()) c->seenVersion_ = ~0ull;
    }
    I.DestroyActor(rb.actor_);
  }
  I.bodies.erase(std::remove(I.bodies.begin(), I.bodies.end(), &rb), I.bodies.end());
  rb.world_ = nullptr;
  rb.actor_ = -1;
  I.structureDirty = true;
}

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.world_ == this) return;
  c.world_ = this;
  c.serial_ = impl_->nextSerial++;
  c.actor_ = -1;
  c.seenVersion_ = ~0ull;
  impl_->colliders.push_back(&c);
  impl_->structureDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c, bool alive) {
  if (c.world_ != this) return;
  Impl& I = *impl_;
  I.colliders.erase(std::remove(I.colliders.begin(), I.colliders.end(), &c), I.colliders.end());
  I.Detach(c);
  I.structureDirty = true;
  I.ignoresDirty = true;
  c.world_ = nullptr;
  I.EndTouchesOf(c, alive);
}

void PhysicsWorld::ColliderChanged(Collider& c, bool structural) {
  if (structural) impl_->structureDirty = true;
  c.seenVersion_ = ~0ull;
  impl_->geomDirty = true;
}

void PhysicsWorld::BodyChanged(Rigidbody& rb) {
  Impl& I = *impl_;
  I.EnsureStructure();
  Actor* a = I.ActorAt(rb.actor_);
  if (!a) return;
  // Bullet wants a body taken out of the world while it changes between dynamic and
  // kinematic, so its broadphase pairs and island data are rebuilt for the new kind.
  const btTransform pose = a->object->getWorldTransform();
  I.RemoveFromWorld(*a);
  I.ApplyBodySettings(*a);
  a->object->setLinearVelocity(btVector3(0, 0, 0));
  a->object->setAngularVelocity(btVector3(0, 0, 0));
  a->object->clearForces();
  a->object->setWorldTransform(pose);
  a->object->setInterpolationWorldTransform(pose);
  a->object->setInterpolationLinearVelocity(btVector3(0, 0, 0));
  a->object->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  I.AddToWorld(*a);
  a->object->activate(true);
}

namespace {

bool ColliderPasses(const Collider* c, uint32_t mask, bool triggers) {
  return c && (mask & (1u << (c->gameObject().layer() & 31))) && (triggers || !c->isTrigger());
}

RaycastHit MakeHit(Collider* c, const Actor* a, const Vec3& point, const Vec3& normal, float distance) {
  RaycastHit h;
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  h.collider = c;
  h.rigidbody = a->rb.get();
  return h;
}

// The hits of one ray. The nearest-only form keeps its one hit in place: Raycast is called
// many times a frame while a line is drawn and the pointer is over the level.
struct RayCallback : btCollisionWorld::RayResultCallback {
  PhysicsWorld::Impl* impl = nullptr;
  uint32_t mask = 0;
  bool triggers = false;
  bool nearestOnly = false;
  Vec3 origin{0}, dir{0};
  float dist = 0;
  bool hasNearest = false;
  RaycastHit nearest;
  std::vector<std::pair<RaycastHit, uint64_t>> hits;  // all hits, when not nearest only
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Actor* a = impl->ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return a && (a->layerBits & mask) && (triggers || a->kind != Actor::kTrigger);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Actor* a = impl->ActorOf(r.m_collisionObject);
    if (!a) return m_closestHitFraction;
    Collider* c = a->ColliderAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    if (!ColliderPasses(c, mask, triggers)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() > 0) n.normalize();
    const float f = float(r.m_hitFraction);
    RaycastHit h = MakeHit(c, a, origin + dir * (dist * f), FromBt(n), dist * f);
    if (nearestOnly) {
      if (hasNearest && nearest.distance <= h.distance) return m_closestHitFraction;
      nearest = h;
      hasNearest = true;
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      return r.m_hitFraction;
    }
    hits.push_back({h, PhysicsWorld::Impl::SerialOf(*c)});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep looking further along the ray
  }
};

// Casts the ray into `cb` (set to nearest only or not beforehand); false when the ray is empty.
bool CastRay(PhysicsWorld::Impl& I, const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
             bool hitTriggers, RayCallback& cb) {
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return false;
  I.Sync();
  const Vec3 dir = direction / len;
  const float dist = std::min(maxDistance, kFarDistance);
  cb.impl = &I;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.origin = origin;
  cb.dir = dir;
  cb.dist = dist;
  I.world.rayTest(ToBt(origin), ToBt(origin + dir * dist), cb);
  return true;
}

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, bool hitTriggers) {
  RayCallback cb;
  cb.nearestOnly = true;
  if (!CastRay(*impl_, origin, direction, maxDistance, layerMask, hitTriggers, cb) || !cb.hasNearest) return false;
  hit = cb.nearest;
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, bool hitTriggers, int maxHits) {
  std::vector<RaycastHit> out;
  if (maxHits <= 0) return out;
  if (maxHits == 1) {
    RaycastHit hit;
    if (Raycast(origin, direction, hit, maxDistance, layerMask, hitTriggers)) out.push_back(hit);
    return out;
  }
  RayCallback cb;
  if (!CastRay(*impl_, origin, direction, maxDistance, layerMask, hitTriggers, cb)) return out;
  // A ray may report a collider more than once (a compound's children): keep the nearest.
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& x, auto& y) {
    return x.first.distance != y.first.distance ? x.first.distance < y.first.distance : x.second < y.second;
  });
  std::vector<uint64_t> seen;
  for (auto& [h, serial] : cb.hits) {
    if (std::find(seen.begin(), seen.end(), serial) != seen.end()) continue;
    seen.push_back(serial);
    out.push_back(h);
    if (int(out.size()) >= maxHits) break;
  }
  return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   int maxHits, bool hitTriggers) {
  std::vector<Collider*> out;
  if (!(radius > 0) || maxHits <= 0) return out;
  Impl& I = *impl_;
  I.Sync();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(Pose(center, Quat(1, 0, 0, 0)));

  struct Callback : btCollisionWorld::ContactResultCallback {
    Impl* impl;
    const btCollisionObject* probe;
    uint32_t mask;
    bool triggers;
    std::vector<Collider*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const Actor* a = impl->ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return a && (a->layerBits & mask) && (triggers || a->kind != Actor::kTrigger);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      if (cp.getDistance() > 0) return 0;
      const bool probeFirst = w0->getCollisionObject() == probe;
      const Actor* a = impl->ActorOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject());
      if (!a) return 0;
      Collider* c = a->ColliderAt(probeFirst ? index1 : index0);
      if (ColliderPasses(c, mask, triggers) && std::find(found.begin(), found.end(), c) == found.end())
        found.push_back(c);
      return 0;
    }
  } cb;
  cb.impl = &I;
  cb.probe = &probe;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  I.world.contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(), [](Collider* x, Collider* y) { return x->serial_ < y->serial_; });
  if (int(cb.found.size()) > maxHits) cb.found.resize(size_t(maxHits));
  return cb.found;
}

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                              float maxDistance, uint32_t layerMask, bool hitTriggers) {
  const float len = glm::length(direction);
  if (!(len > 0) || !(radius > 0) || !(maxDistance > 0)) return false;
  Impl& I = *impl_;
  I.Sync();
  const Vec3 dir = direction / len;
  const float dist = std::min(maxDistance, kFarDistance);
  // What the sphere overlaps where it starts is not in its way.
  const std::vector<Collider*> start = OverlapSphere(origin, radius, layerMask, 1 << 20, hitTriggers);
  btSphereShape sphere(radius);

  struct Callback : btCollisionWorld::ConvexResultCallback {
    Impl* impl;
    uint32_t mask;
    bool triggers;
    const std::vector<Collider*>* skip;
    float dist;
    Vec3 origin, dir;
    bool found = false;
    RaycastHit best;
    uint64_t bestSerial = 0;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const Actor* a = impl->ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return a && (a->layerBits & mask) && (triggers || a->kind != Actor::kTrigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      const Actor* a = impl->ActorOf(r.m_hitCollisionObject);
      if (!a) return m_closestHitFraction;
      Collider* c = a->ColliderAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
      if (!ColliderPasses(c, mask, triggers)) return m_closestHitFraction;
      if (std::find(skip->begin(), skip->end(), c) != skip->end()) return m_closestHitFraction;
      const float d = dist * float(r.m_hitFraction);
      if (found && (best.distance < d || (best.distance == d && bestSerial < c->serial_))) return m_closestHitFraction;
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      if (n.length2() > 0) n.normalize();
      best = MakeHit(c, a, FromBt(r.m_hitPointLocal), FromBt(n), d);
      bestSerial = c->serial_;
      found = true;
      m_closestHitFraction = r.m_hitFraction;
      return r.m_hitFraction;
    }
  } cb;
  cb.impl = &I;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.skip = &start;
  cb.dist = dist;
  cb.origin = origin;
  cb.dir = dir;
  const btTransform from = Pose(origin, Quat(1, 0, 0, 0));
  const btTransform to = Pose(origin + dir * dist, Quat(1, 0, 0, 0));
  I.world.convexSweepTest(&sphere, from, to, cb);
  if (!cb.found) return false;
  hit = cb.best;
  return true;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    Log::Warning("physics: SetLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                 ") ignored: layers are 0-31");
    return;
  }
  Impl& I = *impl_;
  if (collide) {
    I.layerMatrix[a] |= 1u << b;
    I.layerMatrix[b] |= 1u << a;
  } else {
    I.layerMatrix[a] &= ~(1u << b);
    I.layerMatrix[b] &= ~(1u << a);
  }
  I.refilter = true;
  // Wake everything so pairs that may collide again are looked at in the next step.
  for (auto& act : I.actors)
    if (act && act->dynamic()) act->object->activate(true);
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (impl_->layerMatrix[a] >> b) & 1u;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  Impl& I = *impl_;
  auto& list = I.ignored;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) {
    return (p.first == &a && p.second == &b) || (p.first == &b && p.second == &a);
  });
  if (ignore && it == list.end()) list.emplace_back(&a, &b);
  if (!ignore && it != list.end()) {
    list.erase(it);
    for (Collider* c : {&a, &b})
      if (Actor* act = I.ActorAt(c->actor_))
        if (act->dynamic()) act->object->activate(true);
  }
  I.ignoresDirty = true;
}

bool PhysicsWorld::IsCollisionIgnored(Collider& a, Collider& b) const {
  for (auto& p : impl_->ignored)
    if ((p.first == &a && p.second == &b) || (p.first == &b && p.second == &a)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

namespace {
PhysicsWorld* CurrentWorld() {
  App* app = App::current();
  return app ? &app->physics() : nullptr;
}
}  // namespace

Rigidbody::~Rigidbody() {
  if (world_) world_->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = CurrentWorld()) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (world_) world_->RemoveBody(*this);
}

// The Bullet body behind a component, built now if it is still pending.
static btRigidBody* BodyOf(PhysicsWorld::Impl* impl, int slot) {
  if (!impl) return nullptr;
  impl->EnsureStructure();
  Actor* a = impl->ActorAt(slot);
  return a ? a->object.get() : nullptr;
}

#define BL_BODY() BodyOf(world_ ? world_->impl_.get() : nullptr, actor_)

void Rigidbody::SetMass(float mass) {
  if (!(mass > 0)) {
    Log::Warning("physics: mass " + std::to_string(mass) + " of \"" + name() + "\" is not positive; kept " +
                 std::to_string(mass_));
    return;
  }
  mass_ = mass;
  if (btRigidBody* b = BL_BODY(); b && !kinematic_) {
    btVector3 inertia(0, 0, 0);
    b->getCollisionShape()->calculateLocalInertia(mass, inertia);
    b->setMassProps(mass, inertia);
    b->updateInertiaTensor();
    if (useGravity_) b->setGravity(world_->impl_->world.getGravity());
    b->activate(true);
  }
}

void Rigidbody::SetDrag(float drag) {
  drag_ = std::max(0.0f, drag);
  if (btRigidBody* b = BL_BODY())
    b->setDamping(DampingFor(drag_, world_->impl_->dt), DampingFor(angularDrag_, world_->impl_->dt));
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = std::max(0.0f, drag);
  if (btRigidBody* b = BL_BODY())
    b->setDamping(DampingFor(drag_, world_->impl_->dt), DampingFor(angularDrag_, world_->impl_->dt));
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  // Take up a transform moved by hand since the last step, so the switch keeps that pose.
  if (world_) world_->impl_->Sync();
  kinematic_ = kinematic;
  if (world_) world_->BodyChanged(*this);
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  if (btRigidBody* b = BL_BODY()) {
    b->setFlags(use ? 0 : BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(use ? world_->impl_->world.getGravity() : btVector3(0, 0, 0));
    b->activate(true);
  }
}

void Rigidbody::SetConstraints(unsigned constraints) {
  constraints_ = constraints;
  if (btRigidBody* b = BL_BODY()) {
    const unsigned k = constraints;
    b->setLinearFactor(btVector3(k & FreezePositionX ? 0 : 1, k & FreezePositionY ? 0 : 1, k & FreezePositionZ ? 0 : 1));
    b->setAngularFactor(btVector3(k & FreezeRotationX ? 0 : 1, k & FreezeRotationY ? 0 : 1, k & FreezeRotationZ ? 0 : 1));
    b->activate(true);
  }
}

Vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = BL_BODY())
    return FromBt(b->getLinearVelocity());
  return velocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
  if (btRigidBody* b = BL_BODY()) {
    if (kinematic_) return;
    b->activate(true);
    b->setLinearVelocity(ToBt(v));
  } else {
    velocity_ = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* b = BL_BODY())
    return FromBt(b->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (btRigidBody* b = BL_BODY()) {
    if (kinematic_) return;
    b->activate(true);
    b->setAngularVelocity(ToBt(w));
  } else {
    angularVelocity_ = w;
  }
}

Vec3 Rigidbody::position() const {
  if (btRigidBody* b = BL_BODY())
    return FromBt(b->getWorldTransform().getOrigin());
  return transform().position();
}

Quat Rigidbody::rotation() const {
  if (btRigidBody* b = BL_BODY())
    return glm::normalize(FromBt(b->getWorldTransform().getRotation()));
  return transform().rotation();
}

void Rigidbody::SetPosition(const Vec3& p) {
  transform().SetPosition(p);
  if (world_) world_->impl_->Sync();
}

void Rigidbody::SetRotation(const Quat& q) {
  transform().SetRotation(q);
  if (world_) world_->impl_->Sync();
}

void Rigidbody::MovePosition(const Vec3& p) {
  if (!world_) {
    transform().SetPosition(p);
    return;
  }
  hasMoveTarget_ = true;
  movePosition_ = p;
}

void Rigidbody::MoveRotation(const Quat& q) {
  if (!world_) {
    transform().SetRotation(q);
    return;
  }
  hasMoveRotation_ = true;
  moveRotation_ = q;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  btRigidBody* b = BL_BODY();
  if (!b || kinematic_) return;
  b->activate(true);
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    case ForceMode::Acceleration: b->applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->applyCentralImpulse(f * mass_); break;
  }
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& point, ForceMode mode) {
  btRigidBody* b = BL_BODY();
  if (!b || kinematic_) return;
  b->activate(true);
  const btVector3 f = ToBt(force);
  const btVector3 rel = ToBt(point) - b->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: b->applyForce(f, rel); break;
    case ForceMode::Acceleration: b->applyForce(f * mass_, rel); break;
    case ForceMode::Impulse: b->applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: b->applyImpulse(f * mass_, rel); break;
  }
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  btRigidBody* b = BL_BODY();
  if (!b || kinematic_) return;
  b->activate(true);
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Mass-free modes act on the angular velocity directly, as if the inertia were 1.
      const btVector3 dw = t * b->getAngularFactor();
      if (mode == ForceMode::VelocityChange) b->setAngularVelocity(b->getAngularVelocity() + dw);
      else b->setAngularVelocity(b->getAngularVelocity() + dw * world_->impl_->dt);
      break;
    }
  }
}

void Rigidbody::Sleep() {
  btRigidBody* b = BL_BODY();
  if (!b || kinematic_) return;
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (btRigidBody* b = BL_BODY(); b && !kinematic_) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = BL_BODY();
  return b && b->getActivationState() == ISLAND_SLEEPING;
}

#undef BL_BODY

// ---------------------------------------------------------------------------------------------
// Colliders

Collider::~Collider() {
  if (world_) world_->RemoveCollider(*this, false);
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = CurrentWorld()) w->AddCollider(*this);
}

void Collider::OnDisable() {
  if (world_) world_->RemoveCollider(*this, true);
}

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == trigger_) return;
  trigger_ = trigger;
  if (world_) world_->ColliderChanged(*this, true);
}

void Collider::SetCenter(const Vec3& c) {
  center_ = c;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (world_) world_->ColliderChanged(*this, false);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!world_) return nullptr;
  world_->impl_->EnsureStructure();
  Actor* a = world_->impl_->ActorAt(actor_);
  return a ? a->rb.get() : nullptr;
}

void BoxCollider::SetSize(const Vec3& s) {
  size_ = s;
  ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

}  // namespace Engine
