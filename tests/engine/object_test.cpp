/*
 * Checks the engine's object tree: transform poses, component lifecycle, lookup along the
 * hierarchy, copying through a factory and loading a second scene. Each test makes its own App
 * before it creates objects. The lifecycle tests attach a Life component, whose hooks append to
 * the shared gEvents, then compare that list step by step, clearing it in between. Destroying
 * objects and loading or unloading scenes finish only during a frame, so those tests call Frame
 * before they look at the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/scene_file.h"

using namespace Engine;

namespace {
std::vector<std::string> gEvents;

// Puts its tag before each hook name, so an entry such as "a.awake" tells whose hook ran.
struct Life : Component {
  std::string tag;
  explicit Life(std::string t = "c") : tag(std::move(t)) {}
  void Awake() override { gEvents.push_back(tag + ".awake"); }
  void OnEnable() override { gEvents.push_back(tag + ".enable"); }
  void OnDisable() override { gEvents.push_back(tag + ".disable"); }
  void Start() override { gEvents.push_back(tag + ".start"); }
  void OnDestroy() override { gEvents.push_back(tag + ".destroy"); }
};
struct Base : Component {};
struct Derived : Base {};

// Poses pass through float rotations and matrices, so they are compared within a distance of
// 0.0001 and not for equality.
bool Near(const Vec3& a, const Vec3& b) { return glm::length(a - b) < 1e-4f; }
}  // namespace

TEST(Transform, WorldPoseFollowsParentsAndSetParentKeepsOrResetsIt) {
  App app;
  Object* parent = Object::Create("parent");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalRotation(Math::Euler(0, 90, 0));
  parent->transform().SetLocalScale({2, 2, 2});
  Object* child = Object::Create("child", &parent->transform());
  child->transform().SetLocalPosition({0, 0, 1});
  // +90 about y turns forward (z) into right (x); scale 2 doubles the offset.
  EXPECT_TRUE(Near(child->transform().position(), {12, 0, 0}));
  EXPECT_TRUE(Near(child->transform().forward(), {1, 0, 0}));

  parent->transform().SetLocalPosition({0, 0, 0});  // cached world matrix must follow
  EXPECT_TRUE(Near(child->transform().position(), {2, 0, 0}));

  Object* other = Object::Create("other");
  other->transform().SetLocalPosition({0, 5, 0});
  // True keeps the world pose, so the local one is recomputed: world (2, 0, 0) under a parent at
  // (0, 5, 0) gives local (2, -5, 0). The scale 2 that came from the old parent moves into the
  // child's own scale.
  child->transform().SetParent(&other->transform(), true);
  EXPECT_TRUE(Near(child->transform().position(), {2, 0, 0}));
  EXPECT_TRUE(Near(child->transform().lossyScale(), {2, 2, 2}));
  EXPECT_TRUE(Near(child->transform().localPosition(), {2, -5, 0}));
  // With false the local numbers stay and the world pose changes: (2, -5, 0), doubled and turned
  // by 90 degrees about y, lands at about (0, -10, -4).
  child->transform().SetParent(&parent->transform(), false);  // keeps the local pose
  EXPECT_TRUE(Near(child->transform().localPosition(), {2, -5, 0}));
  EXPECT_EQ(child->transform().parent(), &parent->transform());
  EXPECT_EQ(parent->transform().childCount(), 1);
  EXPECT_EQ(other->transform().childCount(), 0);
}

TEST(Transform, EulerRoundTripAndInverseTransforms) {
  for (Vec3 e : {Vec3(0, 0, 0), Vec3(30, 45, 60), Vec3(10, 270, 5), Vec3(350, 120, 200)}) {
    Quat q = Math::Euler(e);
    // Compares the rotations and not the angles, since different angles can mean the same turn:
    // 270 about y equals -90.
    Quat back = Math::Euler(Math::EulerAngles(q));
    EXPECT_LT(Math::Angle(q, back), 0.01f) << e.x << "," << e.y << "," << e.z;
  }
  App app;
  Object* o = Object::Create("o");
  o->transform().SetPositionAndRotation({1, 2, 3}, Math::Euler(10, 20, 30));
  Vec3 p{4, -1, 7};
  EXPECT_TRUE(Near(o->transform().InverseTransformPoint(o->transform().TransformPoint(p)), p));
  EXPECT_TRUE(Near(Math::LookRotation({0, 0, 1}) * Vec3(0, 0, 1), {0, 0, 1}));
  // LookRotation must turn the forward axis z onto the given direction.
  EXPECT_TRUE(Near(Math::LookRotation({1, 0, 0}) * Vec3(0, 0, 1), {1, 0, 0}));
}

TEST(Object, LifecycleOrderAndDeferredDestroy) {
  gEvents.clear();
  App app;
  Object* o = Object::Create("o");
  auto& c = o->AddComponent<Life>("a");
  // Both hooks have run by the time AddComponent returns; Start waits for the next frame.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a.awake", "a.enable"}));
  Ref<Object> ref(o);
  Ref<Life> cref(&c);
  app.Frame();
  EXPECT_EQ(gEvents.back(), "a.start");
  gEvents.clear();
  o->SetActive(false);
  o->SetActive(true);
  c.SetEnabled(false);
  // Switching the object off and on gives the first two entries, disabling the component the
  // third. Awake is not repeated.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a.disable", "a.enable", "a.disable"}));
  gEvents.clear();
  // Enabled again before the destroy, so the list can show that an enabled component gets
  // OnDisable before OnDestroy.
  c.SetEnabled(true);
  Destroy(o);
  EXPECT_TRUE(ref);  // deferred to the end of the frame
  app.Frame();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a.enable", "a.disable", "a.destroy"}));
}

TEST(Object, InactiveParentDelaysAwakeUntilActivated) {
  gEvents.clear();
  App app;
  Object* parent = Object::Create("p");
  parent->SetActive(false);
  Object* child = Object::Create("c", &parent->transform());
  // The child itself is active; its switched-off parent alone holds back Awake and OnEnable.
  child->AddComponent<Life>("k");
  EXPECT_TRUE(gEvents.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"k.awake", "k.enable"}));
}

TEST(Object, ComponentLookupExactDerivedChildrenParents) {
  App app;
  Object* root = Object::Create("root");
  Object* mid = Object::Create("mid", &root->transform());
  Object* leaf = Object::Create("leaf", &mid->transform());
  auto& d = leaf->AddComponent<Derived>();
  auto& b = root->AddComponent<Base>();
  EXPECT_EQ(leaf->GetComponent<Base>(), &d);            // derived counts for a base lookup
  EXPECT_EQ(leaf->GetExactComponent<Base>(), nullptr);  // but not for an exact one
  EXPECT_EQ(leaf->GetExactComponent<Derived>(), &d);
  EXPECT_EQ(root->GetComponentInChildren<Derived>(), &d);
  // The search starts at the object itself, so leaf finds its own component before the one on
  // root. mid has none and climbs to root.
  EXPECT_EQ(leaf->GetComponentInParent<Base>(), &d);
  EXPECT_EQ(mid->GetComponentInParent<Base>(), &b);
  EXPECT_EQ(root->GetComponentsInChildren<Base>().size(), 2u);
  leaf->SetActive(false);
  // Inactive objects are skipped unless the argument is true.
  EXPECT_EQ(root->GetComponentInChildren<Derived>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Derived>(true), &d);
  // The path starts below root, so it does not contain root's name, and it finds leaf although
  // leaf is inactive.
  EXPECT_EQ(root->transform().Find("mid/leaf"), &leaf->transform());
}

TEST(Object, LayersAreClampedAndInstantiateUsesTheFactory) {
  App app;
  Object* o = Object::Create("o");
  // 31 is the highest layer, so 40 is brought down to it.
  o->SetLayer(40);
  EXPECT_EQ(o->layer(), 31);
  int built = 0;
  o->SetFactory([&](Transform* parent) {
    ++built;
    Object* x = Object::Create("built", parent);
    x->AddComponent<Base>();
    return x;
  });
  o->transform().SetLocalScale({3, 3, 3});
  // The copy is built by the factory, which names it "built" at scale 1; the name and local scale
  // are then taken over from the source, giving "o" and 3.
  Object* copy = Instantiate(*o);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(copy->name(), "o");
  EXPECT_NE(copy->GetComponent<Base>(), nullptr);
  EXPECT_EQ(copy->transform().localScale(), Vec3(3));
}

TEST(SceneFiles, AdditiveLoadCompletesInALaterFrameAndUnloadDestroys) {
  App app;
  // Registering only stores the function; it runs when the scene is loaded and fills it with one
  // root object.
  app.scenes().Register("Extra", [](SceneFile& s) { Object::CreateIn(s, "extraRoot"); });
  auto op = app.scenes().LoadAdditiveAsync("Extra");
  bool done = false;
  op->OnCompleted([&] { done = true; });
  EXPECT_FALSE(done);
  EXPECT_EQ(app.scenes().GetSceneByName("Extra"), nullptr);
  app.Frame();
  ASSERT_TRUE(done);
  SceneFile* s = app.scenes().GetSceneByName("Extra");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->GetRootObjects().size(), 1u);
  Ref<Object> root(s->GetRootObjects()[0]);
  // The App starts with one scene, and the loaded one is added beside it.
  EXPECT_EQ(app.scenes().sceneCount(), 2);
  app.scenes().UnloadAsync(s);
  app.Frame();
  EXPECT_FALSE(root);
  EXPECT_EQ(app.scenes().sceneCount(), 1);

  bool unknownDone = false;
  // An unknown name must complete too, or code waiting for the load would never go on.
  app.scenes().LoadAdditiveAsync("Nope")->OnCompleted([&] { unknownDone = true; });
  app.Frame();
  EXPECT_TRUE(unknownDone);  // completes, without a scene, and logs
  EXPECT_EQ(app.scenes().sceneCount(), 1);
}
