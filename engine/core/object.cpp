/*
 * Implements the scene graph: transforms with a cached world matrix, components with their
 * lifecycle hooks, and the creation, copying and destruction of objects. Setting a local pose
 * marks the subtree stale, and the next read of a matrix rebuilds it from the parent down.
 * Activation changes spread from an object to its components and children, and flags on each
 * component keep Awake to one call and OnEnable paired with OnDisable. Deferred destruction, Start
 * calls, routines and delayed calls go through the current App, so much of the code checks that
 * one exists.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/routine/routine.h"

namespace Engine {

// ---------------------------------------------------------------- Transform

void Transform::Invalidate() {
  // The version moves on every call, even when the matrix is already stale, so a reader that
  // compares versions notices each change without having to ask for the matrix.
  ++version_;
  if (dirty_) {
    // Descendants are dirty already, but their versions must still move.
    for (auto& c : owner_.children_) c->transform_.Invalidate();
    return;
  }
  dirty_ = true;
  for (auto& c : owner_.children_) c->transform_.Invalidate();
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  Invalidate();
}
void Transform::SetLocalRotation(const Quat& q) {
  // Normalising here keeps rounding errors from building up when a rotation is repeatedly
  // multiplied and stored, as Rotate does.
  localRotation_ = glm::normalize(q);
  Invalidate();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  Invalidate();
}
Vec3 Transform::localEulerAngles() const { return Math::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(const Vec3& d) { SetLocalRotation(Math::Euler(d)); }

const Mat4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    Mat4 local = Math::TRS(localPosition_, localRotation_, localScale_);
    Object* p = owner_.parent_;
    // The parent's matrix is brought up to date by the same call, so the recursion climbs only as
    // far as the first ancestor that is still clean. The order parent * local applies this
    // object's own pose first.
    world_ = p ? p->transform_.localToWorldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }
// Multiplies the local rotations up the chain instead of extracting a rotation from the world
// matrix, which may contain scale.
Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (Object* p = owner_.parent_; p; p = p->parent_) q = p->transform_.localRotation_ * q;
  return q;
}
// Multiplies the scales axis by axis and ignores the rotations between the levels. With a rotated
// child under a non-uniformly scaled parent, the result is therefore only an approximation of the
// real world scale.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Object* p = owner_.parent_; p; p = p->parent_) s *= p->transform_.localScale_;
  return s;
}
Vec3 Transform::eulerAngles() const { return Math::EulerAngles(rotation()); }

void Transform::SetPosition(const Vec3& p) {
  Object* parent = owner_.parent_;
  SetLocalPosition(parent ? Vec3(parent->transform_.worldToLocalMatrix() * Vec4(p, 1)) : p);
}
void Transform::SetRotation(const Quat& q) {
  // Solves parent * local = q for the local rotation.
  Object* parent = owner_.parent_;
  SetLocalRotation(parent ? glm::inverse(parent->transform_.rotation()) * q : q);
}
void Transform::SetEulerAngles(const Vec3& d) { SetRotation(Math::Euler(d)); }
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }
void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
  Vec3 d = worldPoint - position();
  if (glm::length(d) > 1e-6f) SetRotation(Math::LookRotation(d, up));
}
void Transform::Rotate(const Vec3& e) { SetLocalRotation(localRotation_ * Math::Euler(e)); }

Vec3 Transform::TransformPoint(const Vec3& l) const { return Vec3(localToWorldMatrix() * Vec4(l, 1)); }
Vec3 Transform::InverseTransformPoint(const Vec3& w) const { return Vec3(worldToLocalMatrix() * Vec4(w, 1)); }
Vec3 Transform::TransformDirection(const Vec3& l) const { return rotation() * l; }
Vec3 Transform::InverseTransformDirection(const Vec3& w) const { return glm::inverse(rotation()) * w; }
// The 0 in w leaves the translation out but keeps rotation and scale, whereas TransformDirection
// applies the rotation alone.
Vec3 Transform::TransformVector(const Vec3& l) const { return Vec3(localToWorldMatrix() * Vec4(l, 0)); }

Transform* Transform::parent() const { return owner_.parent_ ? &owner_.parent_->transform_ : nullptr; }
Transform* Transform::root() const {
  Object* o = &owner_;
  while (o->parent_) o = o->parent_;
  return &o->transform_;
}
int Transform::childCount() const { return int(owner_.children_.size()); }
Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return &owner_.children_[size_t(i)]->transform_;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  // The walk starts at the object itself, so a transform counts as a child of itself. SetParent
  // relies on this to refuse an object as its own parent.
  for (const Object* o = &owner_; o; o = o->parent_)
    if (&o->transform_ == &ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  Object* self = &owner_;
  Object* np = newParent ? &newParent->owner_ : nullptr;
  if (np == self->parent_ && (np || self->scene_)) return;
  if (np && newParent->IsChildOf(*this)) {
    Log::Error("Transform.SetParent: cannot parent " + self->name() + " under its own descendant");
    return;
  }
  // The world pose and the active state must be read before the move, because both depend on the
  // chain of parents that is about to change.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  bool wasActive = self->activeInHierarchy();

  // Take ownership out of the old place.
  std::unique_ptr<Object> holder;
  if (Object* op = self->parent_) {
    auto& v = op->children_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == self; });
    // Ownership moves into holder first, so the erase removes just an empty slot and the object
    // survives until its new owner takes it.
    holder = std::move(*it);
    v.erase(it);
  } else if (self->scene_) {
    holder = self->scene_->ReleaseRoot(self);
  }
  if (!holder) {
    // A free-standing object (constructed directly) cannot be re-owned here.
    Log::Error("Transform.SetParent: " + self->name() + " is not owned by a scene or parent");
    return;
  }
  self->parent_ = np;
  if (np) {
    np->children_.push_back(std::move(holder));
    self->SetSceneRecursive(np->scene_);
  } else {
    // A child carries the scene of its tree, so unparenting makes it a root of that same scene.
    // The active scene is only the fallback for an object that has none.
    SceneFile* s = self->scene_;
    if (!s && App::current()) s = &App::current()->scenes().active();
    if (!s) {
      Log::Error("Transform.SetParent: no scene to hold " + self->name());
      holder.release();  // leak rather than crash; unreachable in a running app
      return;
    }
    s->AdoptRoot(std::move(holder));
    self->SetSceneRecursive(s);
  }
  if (worldPositionStays) {
    Mat4 inv = np ? np->transform_.worldToLocalMatrix() : Mat4(1);
    localPosition_ = Vec3(inv * Vec4(wp, 1));
    localRotation_ = np ? glm::normalize(glm::inverse(np->transform_.rotation()) * wr) : wr;
    Vec3 ps = np ? np->transform_.lossyScale() : Vec3(1);
    // Divides the old world scale by the new parent's: a world scale of 6 under a parent scale of
    // 2 becomes a local 3. An axis on which the parent's scale is zero gets 0 instead of a
    // division by zero.
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
  }
  dirty_ = false;  // force a fresh Invalidate walk
  // Needed even when the local pose is kept, since a different parent changes the world pose of
  // the whole subtree.
  Invalidate();
  bool nowActive = self->activeInHierarchy();
  if (wasActive != nowActive) self->PropagateActive(nowActive);
}

int Transform::GetSiblingIndex() const {
  if (Object* p = owner_.parent_) {
    auto& v = p->children_;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i].get() == &owner_) return int(i);
  } else if (owner_.scene_) {
    return owner_.scene_->RootIndex(&owner_);
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  if (Object* p = owner_.parent_) {
    auto& v = p->children_;
    int cur = GetSiblingIndex();
    // The index is the final position, counted after the item has been taken out. Moving A to 2 in
    // [A, B, C] leaves [B, C] and inserts at the end, giving [B, C, A].
    index = std::clamp(index, 0, int(v.size()) - 1);
    auto item = std::move(v[size_t(cur)]);
    v.erase(v.begin() + cur);
    v.insert(v.begin() + index, std::move(item));
  } else if (owner_.scene_) {
    owner_.scene_->MoveRoot(&owner_, index);
  }
}
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Each name is matched against direct children only. If several children share a name, the search
// goes on to the next one when the rest of the path fails: "a/b" finds b under the second "a" if
// the first has none.
Transform* Transform::Find(const std::string& path) const {
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (auto& c : owner_.children_)
    if (c->name() == head) {
      if (slash == std::string::npos) return &c->transform_;
      if (Transform* t = c->transform_.Find(path.substr(slash + 1))) return t;
    }
  return nullptr;
}

// ---------------------------------------------------------------- Component

Component::~Component() {
  // Routines and delayed calls are registered under this pointer, so they have to be dropped
  // before the memory goes away.
  if (App* app = App::current()) {
    app->routines().StopAll(this);
    app->CancelInvokes(this);
  }
}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }
bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // On an inactive object only the flag is stored; PropagateActive reads it and calls OnEnable
  // once the object becomes active.
  if (!object_ || !object_->activeInHierarchy() || destroyed_) return;
  if (e) {
    if (!enabledCalled_) {
      // The flag is set before the hook runs, so a component that disables itself inside OnEnable
      // still gets its OnDisable.
      enabledCalled_ = true;
      OnEnable();
    }
    if (!started_)
      if (App* app = App::current()) app->QueueStart(this);
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

void Component::SetDriven(unsigned mask) {
  // Registration happens when the mask goes from none to something. Switching between two non-zero
  // masks just stores the new value.
  bool had = drive_ != DriveNone;
  drive_ = mask;
  if (!had && mask != DriveNone)
    if (App* app = App::current()) app->RegisterDriven(this);
}

Component* Component::CloneTo(Object&) const { return nullptr; }

RoutineHandle Component::StartRoutine(Routine routine) {
  App* app = App::current();
  if (!app) {
    Log::Error("StartRoutine: no app is running");
    return {};
  }
  // Matches PropagateActive, which stops the routines of an object that is deactivated. A
  // component that is merely disabled may still start one.
  if (!object_ || !object_->activeInHierarchy()) {
    Log::Warning("StartRoutine: " + (object_ ? object_->name() : std::string("?")) +
                 " is inactive; the routine was not started");
    return {};
  }
  return app->routines().Start(std::move(routine), this);
}
void Component::StopRoutine(const RoutineHandle& h) {
  if (App* app = App::current()) app->routines().Stop(h);
}
void Component::StopAllRoutines() {
  if (App* app = App::current()) app->routines().StopAll(this);
}
void Component::Invoke(std::function<void()> fn, float delay) {
  if (App* app = App::current()) app->Invoke(std::move(fn), delay, this);
}
void Component::CancelInvoke() {
  if (App* app = App::current()) app->CancelInvokes(this);
}

// ---------------------------------------------------------------- Object

Object::Object(std::string name) : name_(std::move(name)), transform_(*this) {}

// No OnDisable or OnDestroy is called from here. The destruction paths run those hooks beforehand,
// through RunOnDestroyRecursive or DestroyComponentNow, while the objects are still whole.
Object::~Object() {
  // Children first, then own components (in reverse order of addition).
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

Object* Object::Create(std::string name, Transform* parent) {
  auto obj = std::make_unique<Object>(std::move(name));
  Object* raw = obj.get();
  if (parent) {
    raw->parent_ = &parent->gameObject();
    raw->parent_->children_.push_back(std::move(obj));
    raw->scene_ = raw->parent_->scene_;
    return raw;
  }
  App* app = App::current();
  if (!app) {
    Log::Error("Object.Create: no app is running; " + raw->name_ + " has no scene");
    // Without an app nothing can own the object, so ownership passes to the caller.
    // DestroyImmediate has a branch that deletes such an object.
    obj.release();
    return raw;
  }
  SceneFile& s = app->scenes().active();
  raw->scene_ = &s;
  s.AdoptRoot(std::move(obj));
  return raw;
}

Object* Object::CreateIn(SceneFile& scene, std::string name) {
  auto obj = std::make_unique<Object>(std::move(name));
  Object* raw = obj.get();
  raw->scene_ = &scene;
  scene.AdoptRoot(std::move(obj));
  return raw;
}

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

SceneFile* Object::scene() const { return scene_; }

void Object::SetSceneRecursive(SceneFile* s) {
  scene_ = s;
  for (auto& c : children_) c->SetSceneRecursive(s);
}

void Object::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }
void Object::SetLayerRecursively(int layer) {
  SetLayer(layer);
  for (auto& c : children_) c->SetLayerRecursively(layer);
}

void Object::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The back pointer must be set before Awake, since transform(), name() and gameObject() go
  // through it. On an inactive object no hook runs yet; PropagateActive catches up on activation.
  raw->object_ = this;
  components_.push_back(std::move(c));
  if (activeInHierarchy()) {
    raw->awoken_ = true;
    raw->Awake();
    // Tested after Awake because that hook may have disabled or destroyed the component, or
    // already have triggered OnEnable through SetEnabled.
    if (raw->enabled_ && !raw->destroyed_ && !raw->enabledCalled_) {
      raw->enabledCalled_ = true;
      raw->OnEnable();
    }
    if (App* app = App::current()) app->QueueStart(raw);
  }
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  bool now = activeInHierarchy();
  // Under an inactive parent the effective state stays the same, so only the object's own flag
  // changes and no hook runs.
  if (was != now) PropagateActive(now);
}

void Object::PropagateActive(bool nowActive) {
  // Components may add or remove components while being notified: walk by index.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
      }
      if (!c->started_)
        if (App* app = App::current()) app->QueueStart(c);
    } else {
      // Routines stop before OnDisable, and also for components that were disabled and so get no
      // OnDisable call.
      if (App* app = App::current()) app->routines().StopAll(c);
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    Object* ch = children_[i].get();
    // A child switched off by its own flag was inactive before and stays so, and its whole subtree
    // can be skipped.
    if (ch->activeSelf_) ch->PropagateActive(nowActive);
  }
}

void Object::MarkDestroyRecursive() {
  // Marks the subtree at once, so isDestroyed is already true for the rest of the frame although
  // the objects still exist.
  pendingDestroy_ = true;
  for (auto& c : children_) c->MarkDestroyRecursive();
}

void Object::RunOnDestroyRecursive() {
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->RunOnDestroyRecursive();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    // Set before OnDestroy, so component lookups made from the hook skip this component and a
    // second pass does not run its hooks again. A component that never awoke gets no OnDestroy.
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
  }
}

void Object::DestroyComponentNow(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
  if (it == components_.end()) return;
  if (!c->destroyed_) {
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
  }
  // Find again: the hooks may have changed the list.
  it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
  if (it != components_.end()) components_.erase(it);
}

// ---------------------------------------------------------------- free functions

void Destroy(Object* o) {
  // An object already marked, on its own or through an ancestor, is not queued a second time.
  if (!o || o->isDestroyed()) return;
  o->MarkDestroyRecursive();
  if (App* app = App::current()) app->QueueDestroy(o);
}

void Destroy(Component* c) {
  if (!c) return;
  if (App* app = App::current()) app->QueueDestroy(c);
}

void DestroyImmediate(Object* o) {
  if (!o) return;
  // The hooks run while the object is still attached, so they can reach its parent and scene. Only
  // then is it taken from its owner.
  o->MarkDestroyRecursive();
  o->RunOnDestroyRecursive();
  if (Object* p = o->parentObject()) {
    auto& v = const_cast<std::vector<std::unique_ptr<Object>>&>(p->children());
    auto it = std::find_if(v.begin(), v.end(), [&](auto& q) { return q.get() == o; });
    if (it != v.end()) {
      // Erasing an emptied slot keeps the destructors from running in the middle of the vector's
      // erase; the object dies when dead goes out of scope.
      std::unique_ptr<Object> dead = std::move(*it);
      v.erase(it);
    }
  } else if (SceneFile* s = o->scene()) {
    auto dead = s->ReleaseRoot(o);
  } else {
    delete o;  // free-standing object made with new and never adopted
  }
}

Object* Instantiate(const Object& original, Transform* parent) {
  Object* copy = nullptr;
  if (original.factory()) {
    copy = original.factory()(parent);
    if (!copy) return nullptr;
    // The factory is handed on so that a copy can itself be copied in the same way.
    if (!copy->factory()) copy->SetFactory(original.factory());
  } else {
    copy = Object::Create(original.name(), parent);
    // A component that does not override CloneTo returns null and is simply left out of the copy.
    for (auto& c : original.components()) c->CloneTo(*copy);
    for (auto& ch : original.children()) Instantiate(*ch, &copy->transform());
  }
  // Applied on both paths, so the original's current name, layer, local pose and active flag
  // replace whatever the factory set on the top object.
  copy->SetName(original.name());
  copy->SetLayer(original.layer());
  copy->transform().SetLocalPosition(original.transform().localPosition());
  copy->transform().SetLocalRotation(original.transform().localRotation());
  copy->transform().SetLocalScale(original.transform().localScale());
  copy->SetActive(original.activeSelf());
  return copy;
}

}  // namespace Engine
