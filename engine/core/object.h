#pragma once
// Objects, their transforms and their components.
//
// An Object is owned by its parent (or, for a root, by its scene file). Components are owned
// by their object. Destroy is deferred to the end of the frame; anything that may outlive its
// target holds a Ref<T>.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace Engine {

class Object;
class Component;
class SceneFile;
class Collider;
struct Collision;
class Routine;
class RoutineHandle;

/// Position, rotation and scale of an object relative to its parent, with the hierarchy.
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& gameObject() const { return owner_; }

  // Local pose.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vec3& degrees);

  // World pose.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& degrees);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;
  void LookAt(const Vec3& worldPoint, const Vec3& up = {0, 1, 0});
  void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(const Vec3& eulerDegrees);  // about the local axes

  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;
  Vec3 InverseTransformDirection(const Vec3& world) const;
  Vec3 TransformVector(const Vec3& local) const;

  // Hierarchy.
  Transform* parent() const;
  Transform* root() const;
  int childCount() const;
  Transform* GetChild(int index) const;
  /// Moves this object under `parent` (nullptr: to the roots of its scene file).
  /// With worldPositionStays the world pose is kept, else the local pose.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& ancestor) const;
  /// Finds a descendant by name; "a/b" walks a path of names.
  Transform* Find(const std::string& path) const;

  /// Called whenever the world pose of this transform may have changed.
  uint64_t version() const { return version_; }

 private:
  friend class Object;
  void Invalidate();

  Object& owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = true;
  uint64_t version_ = 0;
};

/// Base class of every component. Subclasses override the hooks they need.
///
/// Update, FixedUpdate and LateUpdate are only called for components that ask the engine to
/// drive them (SetDriven); everything else is driven by its owner.
/// If you override OnEnable or OnDisable you need not call the base class.
class Component : public Tracked {
 public:
  enum Drive : unsigned { DriveNone = 0, DriveUpdate = 1, DriveFixedUpdate = 2, DriveLateUpdate = 4 };

  Component() = default;
  ~Component() override;

  Object& gameObject() const { return *object_; }
  Transform& transform() const;
  const std::string& name() const;
  bool enabled() const { return enabled_; }
  /// Destroyed, and gone at the end of the frame: lookups such as GetComponents skip it.
  bool isDestroyed() const { return destroyed_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void OnDestroy() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}

  // Physics callbacks, raised after the physics step.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

  /// The program goes to the background (true) or comes back (false): a phone switching apps,
  /// a desktop window minimised or restored. Active components hear it, in hierarchy order.
  virtual void OnApplicationPause(bool /*paused*/) {}

  /// Copies this component onto `target` when the object is instantiated from an existing
  /// instance rather than from a prefab factory. Components that can be copied override it.
  virtual Component* CloneTo(Object& target) const;

  // Stepped routines hosted by this component; they stop when it is destroyed or its object
  // is deactivated (not when the component is merely disabled).
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  /// Calls `fn` after `delay` scaled seconds, unless this component is destroyed first.
  void Invoke(std::function<void()> fn, float delay);
  void CancelInvoke();

  unsigned drive() const { return drive_; }
  bool started() const { return started_; }

 protected:
  /// Asks the engine to call Update / FixedUpdate / LateUpdate (a mask of Drive bits).
  void SetDriven(unsigned mask);

 private:
  friend class Object;
  friend class App;
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
  unsigned drive_ = DriveNone;
};

/// A named node of the scene graph.
class Object final : public Tracked {
 public:
  explicit Object(std::string name = "Object");
  ~Object() override;

  /// Creates an object under `parent`, or as a root of the active scene file.
  static Object* Create(std::string name, Transform* parent = nullptr);
  /// Creates a root in the given scene file.
  static Object* CreateIn(SceneFile& scene, std::string name);

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  int layer() const { return layer_; }
  void SetLayer(int layer);
  void SetLayerRecursively(int layer);
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  SceneFile* scene() const;
  bool isDestroyed() const { return pendingDestroy_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }

  /// The first component of class T or derived from it.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  /// The first component whose own class is exactly T.
  template <class T>
  T* GetExactComponent() const {
    for (auto& c : components_)
      if (const Component& ref = *c; !c->destroyed_ && typeid(ref) == typeid(T)) return static_cast<T*>(c.get());
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy())
      if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Object* parentObject() const { return parent_; }
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }

  /// The prefab factory that built this object, used to instantiate copies of it.
  using Factory = std::function<Object*(Transform* parent)>;
  void SetFactory(Factory f) { factory_ = std::move(f); }
  const Factory& factory() const { return factory_; }

  // Internal: lifecycle plumbing shared with the scene and the app.
  void Attach(std::unique_ptr<Component> c);
  void MarkDestroyRecursive();
  void RunOnDestroyRecursive();
  void DestroyComponentNow(Component* c);

 private:
  friend class Transform;
  friend class SceneFile;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (includeInactive || activeInHierarchy())
      for (auto& c : components_)
        if (!c->destroyed_)
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }
  void PropagateActive(bool nowActive);
  void SetSceneRecursive(SceneFile* s);

  std::string name_;
  bool activeSelf_ = true;
  bool pendingDestroy_ = false;
  int layer_ = 0;
  Transform transform_;
  Object* parent_ = nullptr;
  SceneFile* scene_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<Object>> children_;
  Factory factory_;
};

/// Destroys an object (with its children) or a component at the end of the frame.
void Destroy(Object* object);
void Destroy(Component* component);
/// Destroys at once. Only for the few places that cannot wait for the end of the frame.
void DestroyImmediate(Object* object);

/// Builds a copy of `original` under `parent`: through its prefab factory when it has one,
/// else by copying its transform, layer, name and the components that can be copied.
Object* Instantiate(const Object& original, Transform* parent = nullptr);

}  // namespace Engine
