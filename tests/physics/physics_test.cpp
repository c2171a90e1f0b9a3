// The Bullet binding seen through components and a real App: contacts, triggers, layers,
// queries, body kinds, forces, determinism and the place of callbacks in the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/physics/physics.h"

using namespace Engine;

namespace {

// Every expected speed and fall below follows from this step in seconds: 50 steps make one second,
// so Steps(300) simulates six.
constexpr float kDt = 0.02f;

// Writes every physics callback its object receives into a shared log.
struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  // Whole Collision records are kept so that a test can check normals and speeds after the step.
  // The object pointers inside them are good only while those objects live.
  std::vector<Collision> enters;
  // Builds "own name:event:other name", such as "box:enter:ground", which is the exact text Count
  // looks for. Without a log nothing is written, and a null partner shows as "?".
  void Note(const std::string& what, const Object* other) {
    if (log) log->push_back(gameObject().name() + ":" + what + ":" + (other ? other->name() : "?"));
  }
  void OnCollisionEnter(const Collision& c) override {
    enters.push_back(c);
    Note("enter", c.gameObject);
  }
  void OnCollisionExit(const Collision& c) override { Note("exit", c.gameObject); }
  // The name logged is that of the object holding the other collider, so a sensor on a child
  // appears under the child's name and not its body's.
  void OnTriggerEnter(Collider& other) override { Note("trigger-enter", &other.gameObject()); }
  void OnTriggerExit(Collider& other) override { Note("trigger-exit", &other.gameObject()); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;  // outlives the app, whose teardown may still report
  App app;
  PhysicsWorld& world() { return app.physics(); }

  // A slab 1 thick centred at y -0.5 puts the top face at y 0, reaching 10 units each way in x and
  // z. It has no Rigidbody, so contacts with it carry a null rigidbody.
  Object* Ground(const std::string& name = "ground") {
    Object* g = Object::Create(name);
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>().SetSize({20, 1, 20});
    g->AddComponent<Recorder>().log = &log;
    return g;
  }
  // The collider keeps its default size, which the tests count on being a unit cube: a box placed
  // at y 0.5 starts exactly on the ground, and one that falls must come to rest there.
  Object* Box(const std::string& name, const Vec3& pos, float mass = 1, bool kinematic = false) {
    Object* b = Object::Create(name);
    b->transform().SetPosition(pos);
    auto& rb = b->AddComponent<Rigidbody>();
    rb.SetMass(mass);
    rb.SetIsKinematic(kinematic);
    b->AddComponent<BoxCollider>();
    b->AddComponent<Recorder>().log = &log;
    return b;
  }
  // Steps the world directly instead of through App::Frame, so a test gets an exact number of
  // steps whatever the frame time. Deferred destruction still needs a real frame.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world().Step(kDt);
  }
  // Compares whole entries and counts from the last log.clear(), so counts grow through a test: a
  // second landing gives 2, not 1.
  int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
};

TEST_F(PhysicsTest, ContactBeginsOnceWhileRestingAndEndsOnceWhenLifted) {
  Object* ground = Ground();
  Object* box = Box("box", {0, 2, 0});
  Steps(300);  // falls, lands, settles and falls asleep
  EXPECT_EQ(Count("box:enter:ground"), 1);
  EXPECT_EQ(Count("ground:enter:box"), 1);
  // Falling asleep on the ground must not look like a separation, or resting bodies would send a
  // stray exit and a second enter when they wake.
  EXPECT_EQ(Count("box:exit:ground"), 0);
  // Resting on its true faces: the contact margin does not hold it visibly above the ground.
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.01f);

  auto& hits = box->GetComponent<Recorder>()->enters;
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].collider, ground->GetComponent<BoxCollider>());
  // Each side's record describes its partner: the box sees the ground's collider and no body,
  // while further down the ground sees the box's body and a normal pointing the other way.
  EXPECT_EQ(hits[0].rigidbody, nullptr);
  ASSERT_GT(hits[0].contactCount(), 0);
  EXPECT_NEAR(hits[0].GetContact(0).normal.y, 1.0f, 1e-3f);  // from the ground towards the box
  EXPECT_EQ(hits[0].GetContact(0).thisCollider, box->GetComponent<BoxCollider>());
  // The velocity is the partner's minus the own. With gravity at 9.81 a fall of 1.5 reaches about
  // 5.4 downwards, so the box sees roughly +5.4; a value read after the solver ran would be near
  // zero.
  EXPECT_GT(hits[0].relativeVelocity.y, 3.0f);  // the impact speed, not the resolved rest
  auto& groundHits = ground->GetComponent<Recorder>()->enters;
  ASSERT_EQ(groundHits.size(), 1u);
  EXPECT_EQ(groundHits[0].rigidbody, box->GetComponent<Rigidbody>());
  EXPECT_NEAR(groundHits[0].GetContact(0).normal.y, -1.0f, 1e-3f);

  box->transform().SetPosition({0, 5, 0});  // a teleport of a dynamic body
  Steps(1);
  // One step after the jump is enough for the exit on both sides, long before the box lands again.
  EXPECT_EQ(Count("box:exit:ground"), 1);
  EXPECT_EQ(Count("ground:exit:box"), 1);
  // Four seconds cover the fall of 4.5 and the settling, so the second enter is counted with no
  // second exit.
  Steps(200);
  EXPECT_EQ(Count("box:enter:ground"), 2);
  EXPECT_EQ(Count("box:exit:ground"), 1);
}

TEST_F(PhysicsTest, IgnoredPairsAndMaskedLayersNeitherTouchNorReport) {
  // The ignored pair runs first, on default layers, because the layer mask changed in the second
  // pass stays changed in this world.
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "ignored pair" : "masked layers");
    log.clear();
    Object* ground = Ground("ground" + std::to_string(mode));
    Object* box = Box("box" + std::to_string(mode), {0, 1, 0});
    if (mode == 0) {
      world().IgnoreCollision(*box->GetComponent<Collider>(), *ground->GetComponent<Collider>());
      // Asked with the colliders swapped to show that the ignore holds in both directions. The
      // layer query below swaps its arguments for the same reason.
      EXPECT_TRUE(world().IsCollisionIgnored(*ground->GetComponent<Collider>(), *box->GetComponent<Collider>()));
    } else {
      ground->SetLayer(9);
      box->SetLayer(8);
      world().SetLayerCollision(8, 9, false);
      EXPECT_FALSE(world().GetLayerCollision(9, 8));
      // Switching off the pair 8 and 9 must leave layer 8 against itself alone.
      EXPECT_TRUE(world().GetLayerCollision(8, 8));
    }
    Steps(100);
    // Two seconds of free fall from y 1 end near -18, whereas a box that was held up would stand
    // at 0.5.
    EXPECT_LT(box->transform().position().y, -3.0f);  // fell through
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    DestroyImmediate(ground);
    DestroyImmediate(box);
  }
}

TEST_F(PhysicsTest, SwitchingLayersOffEndsAContactAndOnRestoresIt) {
  Object* ground = Ground();
  Object* box = Box("box", {0, 0.5f, 0});
  // The box stays on layer 0, which makes 0 and 3 the pair switched off and on below.
  ground->SetLayer(3);
  Steps(5);
  EXPECT_EQ(Count("box:enter:ground"), 1);
  world().SetLayerCollision(0, 3, false);
  Steps(1);
  EXPECT_EQ(Count("box:exit:ground"), 1);
  Steps(10);
  // Eleven steps without support are 0.22 s, a drop of about 0.25 from y 0.5, so the box is near
  // 0.25 by now.
  EXPECT_LT(box->transform().position().y, 0.4f);
  world().SetLayerCollision(0, 3, true);
  // The box has sunk into the ground, so it is lifted back before the next step; otherwise the
  // restored contact would begin with a deep overlap.
  box->transform().SetPosition({0, 0.5f, 0});
  Steps(5);
  EXPECT_EQ(Count("box:enter:ground"), 2);
}

TEST_F(PhysicsTest, TriggersReportEnterAndExitWithoutPushing) {
  // The zone fills y 2.5 to 3.5 and has no body of its own. No ground exists yet, since it would
  // stop the ball and spoil the check on its speed.
  Object* zone = Object::Create("zone");
  zone->transform().SetPosition({0, 3, 0});
  auto& zc = zone->AddComponent<BoxCollider>();
  zc.SetSize({4, 1, 4});
  zc.SetIsTrigger(true);
  zone->AddComponent<Recorder>().log = &log;
  Object* ball = Object::Create("ball");
  ball->transform().SetPosition({0, 6, 0});
  ball->AddComponent<Rigidbody>();
  ball->AddComponent<SphereCollider>().SetRadius(0.25f);
  ball->AddComponent<Recorder>().log = &log;
  float lastY = 6;
  std::vector<float> speeds;
  for (int i = 0; i < 80; ++i) {
    Steps(1);
    speeds.push_back(ball->GetComponent<Rigidbody>()->velocity().y);
    lastY = ball->transform().position().y;
  }
  EXPECT_LT(lastY, 1.0f);  // it went straight through
  // Speeds are negative on the way down, so each must be smaller than the one before. Even a
  // slight push from the zone would break the chain.
  for (size_t i = 1; i < speeds.size(); ++i) EXPECT_LT(speeds[i], speeds[i - 1]);  // never slowed
  EXPECT_EQ(Count("zone:trigger-enter:ball"), 1);
  EXPECT_EQ(Count("ball:trigger-enter:zone"), 1);
  EXPECT_EQ(Count("zone:trigger-exit:ball"), 1);
  EXPECT_EQ(Count("ball:trigger-exit:zone"), 1);
  EXPECT_EQ(Count("zone:enter:ball"), 0);

  // A kinematic body driven through its transform also sets the trigger off.
  log.clear();
  Object* car = Box("car", {-5, 3, 0}, 1, true);
  for (int i = 0; i <= 50; ++i) {
    // With half widths of 2 and 0.5 the car overlaps the zone from x -2.5 to 2.5. The 51 positions
    // from -5 to 5 begin and end well outside, giving one enter and one exit.
    car->transform().SetPosition({-5 + i * 0.2f, 3, 0});
    Steps(1);
  }
  EXPECT_EQ(Count("zone:trigger-enter:car"), 1);
  EXPECT_EQ(Count("zone:trigger-exit:car"), 1);
  // Static trigger against static ground: nothing.
  log.clear();
  Ground();
  // The zone now spans y -0.5 to 0.5 and cuts into the ground, so the silence comes from both
  // being static and not from a gap between them.
  zone->transform().SetPosition({0, 0, 0});
  Steps(3);
  EXPECT_TRUE(log.empty());
}

TEST_F(PhysicsTest, RaycastsHonourMasksTriggersAndDistance) {
  Ground();
  // The ray comes down from y 10 and meets the zone's top at 3.5, the crate's at 1 and the
  // ground's at 0, so the height of a hit tells which one answered.
  Object* crate = Box("crate", {0, 0.5f, 0}, 1, true);
  crate->SetLayer(5);
  Object* zone = Object::Create("zone");
  zone->transform().SetPosition({0, 3, 0});
  zone->AddComponent<BoxCollider>().SetIsTrigger(true);

  struct Case {
    const char* name;
    uint32_t mask;
    bool triggers;
    float maxDistance;
    const char* hitName;  // nullptr: no hit
    float hitY;
  } cases[] = {
      {"everything", PhysicsWorld::kAllLayers, false, INFINITY, "crate", 1.0f},
      {"crate layer masked out", ~(1u << 5), false, INFINITY, "ground", 0.0f},
      {"only the crate layer", 1u << 5, false, INFINITY, "crate", 1.0f},
      {"no layers", 0, false, INFINITY, nullptr, 0},
      {"triggers asked for", PhysicsWorld::kAllLayers, true, INFINITY, "zone", 3.5f},
      {"too short", PhysicsWorld::kAllLayers, false, 5.0f, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    // The direction has length 2 on purpose: distances must still come out in world units. In the
    // "too short" case a limit of 5 ends at y 5; multiplied by the raw direction it would reach y
    // 0 and hit the crate.
    const bool got = world().Raycast({0, 10, 0}, {0, -2, 0}, hit, c.maxDistance, c.mask, c.triggers);
    ASSERT_EQ(got, c.hitName != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.collider->gameObject().name(), c.hitName);
    EXPECT_NEAR(hit.point.y, c.hitY, 2e-3f);
    EXPECT_NEAR(hit.distance, 10 - c.hitY, 2e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, hit.collider->attachedRigidbody());
  }
  auto all = world().RaycastAll({0, 10, 0}, {0, -1, 0}, INFINITY, PhysicsWorld::kAllLayers, true);
  // Hits come back nearest first, although the zone was created last.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider->gameObject().name(), "zone");
  EXPECT_EQ(all[1].collider->gameObject().name(), "crate");
  EXPECT_EQ(all[2].collider->gameObject().name(), "ground");
  // The last argument caps the number of hits, here 2 of the 3 available.
  EXPECT_EQ(world().RaycastAll({0, 10, 0}, {0, -1, 0}, INFINITY, PhysicsWorld::kAllLayers, true, 2).size(), 2u);
  RaycastHit none;
  EXPECT_FALSE(world().Raycast({0, 10, 0}, {0, 0, 0}, none));  // no direction
  // A collider moved by its transform is found at once, without a step.
  crate->transform().SetPosition({3, 0.5f, 0});
  RaycastHit moved;
  ASSERT_TRUE(world().Raycast({3, 10, 0}, {0, -1, 0}, moved));
  // The ground lies under the same ray, so a stale crate pose would show up as a hit on "ground"
  // and not as a miss.
  EXPECT_EQ(moved.collider->gameObject().name(), "crate");
}

TEST_F(PhysicsTest, SphereQueriesFindWhatTheyTouchInEnableOrder) {
  Ground();
  std::vector<Object*> boxes;
  for (int i = 0; i < 4; ++i) {
    // Centres at x 0, 1.5, 3 and 4.5 put the facing sides of b1 and b2 at 2.0 and 2.5. The sphere
    // around 2.25 spans 1.25 to 3.25, short of b0's side at 0.5 and b3's at 4.0.
    boxes.push_back(Box("b" + std::to_string(i), {float(i) * 1.5f, 0.5f, 0}, 1, true));
    boxes.back()->SetLayer(i == 2 ? 7 : 0);
  }
  // The sphere reaches b1 and b2 (0.25 from their faces) and the ground, not b0 or b3.
  auto found = world().OverlapSphere({2.25f, 0.5f, 0}, 1.0f, ~1u);  // everything but layer 0
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->gameObject().name(), "b2");
  found = world().OverlapSphere({2.25f, 0.5f, 0}, 1.0f);
  ASSERT_EQ(found.size(), 3u);
  // The order follows creation and not distance, which keeps results the same from run to run.
  EXPECT_EQ(found[0]->gameObject().name(), "ground");
  EXPECT_EQ(found[1]->gameObject().name(), "b1");
  EXPECT_EQ(found[2]->gameObject().name(), "b2");
  EXPECT_EQ(world().OverlapSphere({2.25f, 0.5f, 0}, 1.0f, PhysicsWorld::kAllLayers, 2).size(), 2u);
  EXPECT_TRUE(world().OverlapSphere({0, 50, 0}, 1.0f).empty());

  RaycastHit hit;
  ASSERT_TRUE(world().SphereCast({-5, 0.5f, 0}, 0.25f, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "b0");
  EXPECT_NEAR(hit.distance, 4.25f, 0.02f);  // centre stops 0.25 before the face at x = -0.5
  // Starting inside the ground, the sweep passes over it to the first box.
  ASSERT_TRUE(world().SphereCast({-5, 0.1f, 0}, 0.25f, {1, 0, 0}, hit));
  // At y 0.1 the sphere of radius 0.25 dips 0.15 below the ground's top, so the ground overlaps it
  // at the start and does not count as a hit.
  EXPECT_EQ(hit.collider->gameObject().name(), "b0");
  EXPECT_FALSE(world().SphereCast({-5, 0.5f, 0}, 0.25f, {0, 1, 0}, hit));
}

TEST_F(PhysicsTest, KinematicToDynamicKeepsThePoseAndWakes) {
  Ground();
  Object* car = Box("car", {1, 3, 2}, 2, true);
  car->transform().SetRotation(Math::Euler(0, 30, 0));
  auto& rb = *car->GetComponent<Rigidbody>();
  Steps(20);
  EXPECT_NEAR(car->transform().position().y, 3, 1e-6f);  // kinematic: gravity does nothing
  car->transform().SetPosition({1, 4, 2});               // moved by hand, no step since
  // The switch must take the pose from the transform. Using the pose of the last step would put
  // the body back at y 3.
  rb.SetIsKinematic(false);
  EXPECT_FALSE(rb.IsSleeping());
  EXPECT_NEAR(glm::length(rb.position() - Vec3(1, 4, 2)), 0, 1e-5f);
  EXPECT_LT(Math::Angle(rb.rotation(), Math::Euler(0, 30, 0)), 0.01f);
  // Moving 1 unit by hand must not turn into speed; spread over one step it would be 50 units per
  // second.
  EXPECT_NEAR(glm::length(rb.velocity()), 0, 1e-6f);
  Steps(1);
  EXPECT_LT(car->transform().position().y, 4.0f);  // now it falls
  Steps(10);
  const Vec3 p = car->transform().position();
  // Frozen in mid-fall: the speed gathered so far must not carry a kinematic body any further.
  rb.SetIsKinematic(true);
  Steps(20);
  EXPECT_NEAR(glm::length(car->transform().position() - p), 0, 1e-5f);
  rb.SetIsKinematic(false);
  Steps(300);
  EXPECT_NEAR(car->transform().position().y, 0.5f, 0.01f);  // landed after all
}

TEST_F(PhysicsTest, ForcesChangeVelocityByMode) {
  struct Case {
    ForceMode mode;
    // Velocities along x for a push of 10 on a mass of 2. Force gives 10 / 2 * 0.02 = 0.1 and
    // Acceleration 0.2, both after a step; Impulse gives 5 and VelocityChange 10 at once.
    float expectedBeforeStep, expectedAfterStep;
  } cases[] = {
      {ForceMode::Force, 0, 10.0f / 2 * kDt},   // one step of F/m
      {ForceMode::Acceleration, 0, 10.0f * kDt},
      {ForceMode::Impulse, 10.0f / 2, 10.0f / 2},
      {ForceMode::VelocityChange, 10.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // Bodies stand 10 apart by mode and high up, so those left over from earlier cases cannot
    // touch the one being measured.
    Object* o = Box("b" + std::to_string(int(c.mode)), {float(int(c.mode)) * 10, 20, 0}, 2);
    auto& rb = *o->GetComponent<Rigidbody>();
    rb.SetUseGravity(false);
    Steps(1);
    rb.AddForce({10, 0, 0}, c.mode);
    EXPECT_NEAR(rb.velocity().x, c.expectedBeforeStep, 1e-5f);
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, c.expectedAfterStep, 1e-5f);
    Steps(1);  // a force lasts one step only
    EXPECT_NEAR(rb.velocity().x, c.expectedAfterStep, 1e-5f);
    EXPECT_NEAR(rb.velocity().y, 0, 1e-6f);
  }
  // Off the centre, a push also turns the body.
  Object* o = Box("spin", {0, 40, 0}, 1);
  auto& rb = *o->GetComponent<Rigidbody>();
  rb.SetUseGravity(false);
  // The push acts 0.5 beside the centre: the linear speed is the same 5 as for a central push, and
  // the torque of 2.5 about y adds the spin.
  rb.AddForceAtPosition({0, 0, 5}, {0.5f, 40, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb.velocity().z, 5, 1e-5f);
  EXPECT_GT(std::abs(rb.angularVelocity().y), 1.0f);
  // A force added to a sleeping body wakes it.
  rb.SetVelocity({0, 0, 0});
  rb.SetAngularVelocity({0, 0, 0});
  rb.Sleep();
  EXPECT_TRUE(rb.IsSleeping());
  rb.AddForce({0, 0, 100});
  EXPECT_FALSE(rb.IsSleeping());
  Steps(1);
  EXPECT_GT(rb.velocity().z, 1.0f);
}

TEST_F(PhysicsTest, DragSlowsLikeTheDocumentedFormula) {
  Object* o = Box("b", {0, 20, 0}, 1);
  auto& rb = *o->GetComponent<Rigidbody>();
  rb.SetUseGravity(false);
  rb.SetDrag(2);
  rb.SetVelocity({4, 0, 0});
  Steps(1);
  // 4 / 1.04 is 3.8462. An exponential decay would give 3.8432 and a plain 4 * (1 - 0.04) gives
  // 3.84, both outside the tolerance.
  EXPECT_NEAR(rb.velocity().x, 4 / (1 + 2 * kDt), 1e-4f);
}

// Builds a leaning stack of eight bodies in an App of its own, runs it for ten seconds and returns
// seven floats per body, position then rotation. The App goes away on return, so each call starts
// from a new world.
std::vector<float> RunPile() {
  App app;
  Object* g = Object::Create("ground");
  g->transform().SetPosition({0, -0.5f, 0});
  g->AddComponent<BoxCollider>().SetSize({20, 1, 20});
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 8; ++i) {
    Object* o = Object::Create("b");
    // Small sideways offsets and growing turns make the stack topple, so the result depends on
    // many contacts and on the order in which they are solved.
    o->transform().SetPosition({0.3f * float(i % 3), 0.6f + 1.1f * float(i), 0.2f * float(i % 2)});
    o->transform().SetRotation(Math::Euler(0, 17.0f * float(i), 5));
    bodies.push_back(&o->AddComponent<Rigidbody>());
    if (i % 3 == 2) o->AddComponent<SphereCollider>();
    else o->AddComponent<BoxCollider>();
  }
  bodies[0]->AddForce({50, 0, 0}, ForceMode::Impulse);
  std::vector<float> out;
  for (int s = 0; s < 500; ++s) app.physics().Step(kDt);
  for (Rigidbody* rb : bodies) {
    const Vec3 p = rb->transform().position();
    const Quat q = rb->transform().rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
  }
  return out;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsGiveIdenticalPoses) {
  const auto a = RunPile();
  const auto b = RunPile();
  ASSERT_EQ(a.size(), b.size());
  // Compared exactly and not with a tolerance: one contact solved in a different order is enough
  // to change the last bits.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "value " << i;
}

struct OrderProbe : Component {
  std::vector<std::string>* log = nullptr;
  // Update has to be asked for; the other components here rely on physics callbacks and do not
  // ask.
  OrderProbe() { SetDriven(DriveUpdate); }
  void Update() override { log->push_back("update"); }
  void OnCollisionEnter(const Collision&) override { log->push_back("contact"); }
};

TEST(PhysicsFrame, AFixedStepsContactIsSeenBeforeTheSameFramesUpdate) {
  App app;
  std::vector<std::string> log;
  Object* g = Object::Create("ground");
  g->transform().SetPosition({0, -0.5f, 0});
  g->AddComponent<BoxCollider>().SetSize({20, 1, 20});
  Object* box = Object::Create("box");
  box->transform().SetPosition({0, 0.49f, 0});  // touching from the first step
  box->AddComponent<Rigidbody>();
  box->AddComponent<BoxCollider>();
  box->AddComponent<OrderProbe>().log = &log;
  // The time carried over is 0.0167, then 0.0333, which pays for one step and leaves 0.0133, then
  // 0.03, which pays for a second. That step finds the contact already known, so "contact" appears
  // once.
  for (int i = 0; i < 3; ++i) app.Frame(1 / 60.f);
  // Frame 1 has no fixed step (1/60 < 0.02); frame 2 has the first one.
  EXPECT_EQ(log, (std::vector<std::string>{"update", "contact", "update", "update"}));
}

// With the simulation off the frame loop leaves every body where it is, moving bodies
// included, and switched on again they go on with the velocity they had.
TEST(PhysicsFrame, SwitchedOffTheSimulationFreezesBodiesWithTheirVelocity) {
  App app;
  Object* box = Object::Create("box");
  box->transform().SetPosition({0, 5, 0});
  auto& rb = box->AddComponent<Rigidbody>();
  box->AddComponent<BoxCollider>();
  app.physics().Sync();
  rb.SetVelocity({3, 0, 0});
  app.RunFrames(6);
  const Vec3 at = box->transform().position();
  const Vec3 v = rb.velocity();
  // Makes sure the body is really moving, since a freeze of a body at rest would prove nothing.
  ASSERT_GT(at.x, 0.1f);

  app.physics().SetSimulationEnabled(false);
  app.RunFrames(30);
  // Compared exactly: 30 frames with the simulation off may not shift the body by even a rounding
  // error.
  EXPECT_EQ(box->transform().position(), at);
  EXPECT_EQ(rb.velocity(), v);

  app.physics().SetSimulationEnabled(true);
  app.RunFrames(6);
  EXPECT_GT(box->transform().position().x, at.x + 0.1f);
}

TEST_F(PhysicsTest, RemovingAColliderWhileTouchingEndsTheContactForItsPartner) {
  Object* ground = Ground();
  Object* a = Box("a", {-2, 0.5f, 0});
  Object* b = Box("b", {2, 0.5f, 0});
  Steps(3);
  ASSERT_EQ(Count("ground:enter:a"), 1);
  ASSERT_EQ(Count("ground:enter:b"), 1);
  a->GetComponent<BoxCollider>()->SetEnabled(false);
  // The exit arrives during SetEnabled itself, with no step in between.
  EXPECT_EQ(Count("ground:exit:a"), 1);
  Destroy(b);
  // A frame of 1/60 is shorter than the fixed step of 0.02, so no step runs here and the exit for
  // b comes from its destruction.
  app.Frame(1 / 60.f);  // the deferred destroy runs at the end of the frame
  EXPECT_EQ(Count("ground:exit:b"), 1);
  Steps(5);
  EXPECT_EQ(Count("ground:exit:a"), 1);
  EXPECT_EQ(Count("ground:exit:b"), 1);
  a->GetComponent<BoxCollider>()->SetEnabled(true);
  // Without a collider the body has been falling through the ground, so it is put back before
  // contact can begin again.
  a->transform().SetPosition({-2, 0.5f, 0});
  Steps(2);
  EXPECT_EQ(Count("ground:enter:a"), 2);
  (void)ground;
}

// Changes made from inside callbacks take effect safely.
struct Meddler : Component {
  Object* victim = nullptr;
  int enters = 0;
  void OnCollisionEnter(const Collision& c) override {
    ++enters;
    // Runs while the step's contacts are still being reported, so the reporting must cope with a
    // partner that no longer exists. The pointer is cleared next so that a later enter does not
    // destroy it twice.
    if (victim) DestroyImmediate(victim);  // the other partner of this step's contacts
    victim = nullptr;
    // Switches off the collider the box is touching, from within the report of that very contact.
    c.collider->SetEnabled(false);
    gameObject().AddComponent<SphereCollider>().SetRadius(0.1f);
    if (auto* rb = gameObject().GetComponent<Rigidbody>()) {
      rb->SetIsKinematic(true);
      rb->AddForce({0, 100, 0});
    }
  }
};

TEST_F(PhysicsTest, ChangesInsideCallbacksAreSafe) {
  Object* ground = Ground();
  Object* other = Box("other", {3, 0.5f, 0});
  Object* box = Box("box", {0, 0.5f, 0});
  auto& m = box->AddComponent<Meddler>();
  m.victim = other;
  Steps(5);
  // A lower bound, because the collider added in the callback may bring further enters.
  EXPECT_GE(m.enters, 1);
  EXPECT_FALSE(ground->GetComponent<BoxCollider>()->enabled());
  Steps(5);
  RaycastHit hit;
  EXPECT_TRUE(world().Raycast({0, 10, 0}, {0, -1, 0}, hit));
  // The ground no longer answers rays, and the box is found because turning kinematic kept it from
  // falling away.
  EXPECT_EQ(hit.collider->gameObject().name(), "box");
}

TEST_F(PhysicsTest, ChildCollidersFormOneBodyAndScaleScalesShapes) {
  Ground();
  Object* car = Object::Create("car");
  car->transform().SetPosition({0, 3, 0});
  car->AddComponent<Rigidbody>().SetMass(3);
  car->AddComponent<Recorder>().log = &log;
  Object* front = Object::Create("front", &car->transform());
  front->transform().SetLocalPosition({0, 0, 1});
  front->transform().SetLocalScale({2, 1, 1});
  front->AddComponent<BoxCollider>();
  Object* back = Object::Create("back", &car->transform());
  back->transform().SetLocalPosition({0, 0, -1});
  // The child sits at z -1 and the sphere's own offset adds -0.5, so its centre is at z -1.5,
  // where the second ray comes down.
  back->AddComponent<SphereCollider>().SetCenter({0, 0, -0.5f});
  EXPECT_EQ(front->GetComponent<Collider>()->attachedRigidbody(), car->GetComponent<Rigidbody>());

  RaycastHit hit;
  // x 0.9 is outside an unscaled half width of 0.5 but inside the scaled 1.0, so a hit proves that
  // the scale reached the shape.
  ASSERT_TRUE(world().Raycast({0.9f, 10, 1}, {0, -1, 0}, hit));  // inside the scaled box only
  EXPECT_EQ(hit.collider->gameObject().name(), "front");
  EXPECT_NEAR(hit.point.y, 3.5f, 2e-3f);
  ASSERT_TRUE(world().Raycast({0, 10, -1.5f}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "back");
  EXPECT_EQ(hit.rigidbody, car->GetComponent<Rigidbody>());

  // Puts the car and its children on layer 2 while the ground stays on 0, which lets the masked
  // rays below look past the ground.
  car->SetLayerRecursively(2);
  Steps(200);
  // Both parts moved with the body and came to rest on the ground.
  EXPECT_NEAR(front->transform().position().y, 0.5f, 0.05f);
  // The Recorder sits on the car, which has no collider itself, so contacts of the children must
  // reach the body's object. The count is open upwards because the car may bounce or tip.
  EXPECT_GE(Count("car:enter:ground"), 1);

  // Growing a collider at run time rebuilds the shape (0.7 local is 1.4 world, past the
  // scaled half width of 1).
  auto* box = front->GetComponent<BoxCollider>();
  // Taken through the transform because the car may have shifted or turned while landing.
  const Vec3 aim = front->transform().TransformPoint({0.7f, 0, 0}) + Vec3(0, 10, 0);
  EXPECT_FALSE(world().Raycast(aim, {0, -1, 0}, hit, INFINITY, 1u << 2));
  box->SetSize({3, 1, 1});
  ASSERT_TRUE(world().Raycast(aim, {0, -1, 0}, hit, INFINITY, 1u << 2));
  EXPECT_EQ(hit.collider, box);
}

TEST_F(PhysicsTest, MovePositionDrivesAKinematicBodyThatPushesOthers) {
  Ground();
  Object* pusher = Box("pusher", {-3, 0.5f, 0}, 1, true);
  Object* crate = Box("crate", {0, 0.5f, 0});
  auto& rb = *pusher->GetComponent<Rigidbody>();
  for (int i = 1; i <= 100; ++i) {
    // Each move of 0.05 per step is 2.5 units per second. The pusher meets the crate at x -1, in
    // step 40, and pushes it from there.
    rb.MovePosition({-3 + i * 0.05f, 0.5f, 0});
    Steps(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 2.0f, 1e-4f);
  // The pusher ends at 2 with its face at 2.5, so the crate's centre should be near 3.
  EXPECT_GT(crate->transform().position().x, 2.5f);
  EXPECT_EQ(Count("crate:enter:pusher"), 1);
}

}  // namespace

namespace {

TEST_F(PhysicsTest, ATriggerOnABodyFollowsItAndReportsToTheBodysObject) {
  Ground();
  Object* car = Box("car", {0, 3, 0});
  Object* sensor = Object::Create("sensor", &car->transform());
  sensor->transform().SetLocalPosition({0, 0, 1});
  auto& s = sensor->AddComponent<SphereCollider>();
  s.SetRadius(1.0f);
  s.SetIsTrigger(true);
  EXPECT_EQ(s.attachedRigidbody(), car->GetComponent<Rigidbody>());
  Steps(100);
  // The sensor reaches below the box, so it met the ground; it does not hold the car up.
  EXPECT_NEAR(car->transform().position().y, 0.5f, 0.01f);
  EXPECT_EQ(Count("car:trigger-enter:ground"), 1);
  // The two sides name different objects: the car's Recorder hears of the child's trigger, while
  // the ground is told of the collider that touched it, the sensor.
  EXPECT_EQ(Count("ground:trigger-enter:sensor"), 1);
  RaycastHit hit;
  // At z 1.5 the ray passes the car's box, which ends at 0.5, and meets the sphere 0.5 beside its
  // centre, where the surface is sqrt(1 - 0.25) = 0.866 above it.
  ASSERT_TRUE(world().Raycast({0, 10, 1.5f}, {0, -1, 0}, hit, INFINITY, PhysicsWorld::kAllLayers, true));
  EXPECT_EQ(hit.collider, &s);  // it moved down with the body
  EXPECT_NEAR(hit.point.y, 0.5f + std::sqrt(0.75f), 0.02f);  // the sphere sits at y 0.5
}

TEST_F(PhysicsTest, AColliderMovedUnderABodyJoinsIt) {
  Ground();
  Object* car = Box("car", {0, 3, 0});
  Object* part = Object::Create("part");
  part->transform().SetPosition({0, 3, 2});
  auto& box = part->AddComponent<BoxCollider>();
  Steps(1);
  EXPECT_EQ(box.attachedRigidbody(), nullptr);  // static for now
  part->transform().SetParent(&car->transform());
  // Reparenting is followed by a step before the collider is expected to belong to the car's body.
  Steps(1);
  EXPECT_EQ(box.attachedRigidbody(), car->GetComponent<Rigidbody>());
  Steps(150);
  EXPECT_NEAR(part->transform().position().y, 0.5f, 0.05f);  // fell with the car
}

}  // namespace
