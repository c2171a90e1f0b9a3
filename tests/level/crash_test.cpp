// Crashes: which contacts count, the push, the dent, and the automatic restore.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "level/pole.h"
#include "level_host.h"

using namespace Bayline;
using BaylineTest::LevelWorld;
using Engine::Vec3;

namespace {

// Follows a vehicle's crash from the contact to the restore, in a small level built anew by each
// test. Most tests bypass the physics and pass a contact built by this helper straight to
// OnCollisionEnter; one lets a driving car run into a parked one. Order matters: objects are
// added, the level is started, routes are set and Play is called, since a contact before Play does
// not count. The outcome is read from the vehicle, the host's list of contacts, the meshes and the
// level's restore timer.
Engine::Collision ContactWith(Engine::Object& other, const Vec3& point, const Vec3& normal = {0, 0, -1}) {
  Engine::Collision c;
  c.gameObject = &other;
  c.collider = other.GetComponent<Engine::Collider>();
  c.contacts.push_back({point, normal, -0.01f, nullptr, c.collider});
  return c;
}

TEST(VehicleHash, JitterHashOfKnownValues) {
  EXPECT_EQ(Vehicle::HashFloat(0), 0.0f);
  // The sign matters: 1 and -1 give different values, about 0.068 and 0.061.
  EXPECT_NEAR(Vehicle::HashFloat(1.0f), 0.0684819370508194f, 1e-7f);
  EXPECT_NEAR(Vehicle::HashFloat(-1.0f), 0.060543522238731384f, 1e-7f);
  EXPECT_NEAR(Vehicle::HashFloat(0.123f), 0.9998002052307129f, 1e-7f);
  // Saturates instead of overflowing.
  EXPECT_GE(Vehicle::HashFloat(1e30f), 0.0f);
  // For huge input of either sign the test asks just that the result is not negative, not for an
  // exact value.
  EXPECT_GE(Vehicle::HashFloat(-1e30f), 0.0f);
}

enum class Other { Car, Block, Pole, PoleCollider, Wall, Ground };
// The three flags are copied onto the vehicle before the contact; the last field is the expected
// outcome.
struct CrashCase {
  Other other;
  bool crashCar, crashBlock, crashPole;
  bool crashes;
};

class CrashRules : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashRules, OnlyCarsBlocksAndPolesCountAndOnlyByTheirFlag) {
  const CrashCase k = GetParam();
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  Engine::Object* other = nullptr;
  switch (k.other) {
    case Other::Car: other = &w.AddCar({4, 0, -8}).gameObject(); break;
    case Other::Block: other = &w.AddBlock({0, 0.5f, 0}).gameObject(); break;
    case Other::Pole:
      other = Engine::Object::Create("Pole", &w.root->transform());
      other->AddComponent<Pole>();
      break;
    case Other::PoleCollider:
      other = Engine::Object::Create("Bollard", &w.root->transform());
      other->AddComponent<PoleCollider>();
      break;
    case Other::Wall: other = w.AddGround(0, 5, 12, 1, Layers::Wall); break;
    case Other::Ground: other = w.AddGround(0, 0, 1, 1); break;
  }
  w.Start();
  car.vehicle()->_crashCar = k.crashCar;
  car.vehicle()->_crashBlock = k.crashBlock;
  car.vehicle()->_crashPole = k.crashPole;
  car.vehicle()->SetRoute({{0, 0, -8}, {0, 0, 8}});
  w.level->Play();
  // The contact point is the same for all six kinds, wherever the other object stands, so the
  // outcome depends on its kind and the flags.
  car.vehicle()->OnCollisionEnter(ContactWith(*other, {0, 0.5f, -7}));
  // A contact that counts marks the vehicle as crashed, disables it and reports one contact to the
  // host; an ignored one does none of these.
  EXPECT_EQ(car.vehicle()->crashed(), k.crashes);
  EXPECT_EQ(car.vehicle()->enabled(), !k.crashes);
  EXPECT_EQ(w.host->contacts.size(), k.crashes ? 1u : 0u);
}

// Cars, blocks and poles each get one row with just their own flag set, which crashes, and one
// with just the other two set, which does not. PoleCollider answers to the same flag as Pole. Wall
// and ground have all flags set and still must not crash.
INSTANTIATE_TEST_SUITE_P(
    Level, CrashRules,
    ::testing::Values(CrashCase{Other::Car, true, false, false, true}, CrashCase{Other::Car, false, true, true, false},
                      CrashCase{Other::Block, false, true, false, true},
                      CrashCase{Other::Block, true, false, true, false},
                      CrashCase{Other::Pole, false, false, true, true}, CrashCase{Other::Pole, true, true, false, false},
                      CrashCase{Other::PoleCollider, false, false, true, true},
                      CrashCase{Other::Wall, true, true, true, false}, CrashCase{Other::Ground, true, true, true, false}));

TEST(Crash, AContactWhileRestoringOrBeforeTheRunIsIgnored) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  Car& other = w.AddCar({4, 0, -8});
  w.Start();
  car.vehicle()->OnCollisionEnter(ContactWith(other.gameObject(), {0, 0.5f, -7}));
  EXPECT_FALSE(car.vehicle()->crashed());
  w.level->Play();
  w.Frames(3);
  w.level->Restore();
  // No frame runs after Restore, so this contact comes before the car has had time to return.
  car.vehicle()->OnCollisionEnter(ContactWith(other.gameObject(), {0, 0.5f, -7}));
  EXPECT_FALSE(car.vehicle()->crashed());
  EXPECT_TRUE(w.host->contacts.empty());
}

TEST(Crash, ADrivingCarHitsAParkedCarAndBothCrash) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& parked = w.AddCar({0, 0, 2});
  Car& driver = w.AddCar({0, 0, -8});
  w.AddGoal({5, 0, 10});
  w.Start();
  // A route of a single point is complete at once, yet the vehicle stays enabled, so it can still
  // crash when it is hit.
  parked.vehicle()->SetRoute({{0, 0, 2}});
  driver.vehicle()->SetRoute({{0, 0, -8}, {0, 0, 8}});
  w.level->Play();
  w.Frames(2);
  ASSERT_TRUE(parked.vehicle()->IsRunComplete());
  ASSERT_TRUE(parked.vehicle()->enabled());
  ASSERT_TRUE(w.RunUntil([&] { return driver.vehicle()->crashed(); }, 120));
  EXPECT_TRUE(parked.vehicle()->crashed());
  // Each car reports its own side of the collision, which makes two contacts.
  EXPECT_EQ(w.host->contacts.size(), 2u);
  EXPECT_FALSE(w.host->contacts[0].isAuto);
  // Pushed up and away: the driver goes back and up, the parked car forward and up.
  w.Frames(5);
  EXPECT_GT(driver.transform().position().y, 0.05f);
  EXPECT_GT(parked.transform().position().z, 2.0f);
  // Both are done; the player is invited to redraw.
  EXPECT_TRUE(w.level->GetCarState(&driver)->onceCompleteRunOrCrash);
  // Stays at 1 although two cars crashed.
  EXPECT_EQ(w.host->firstFailure, 1);
}

TEST(Crash, DentsCopiesOfTheMeshesAndRestoreShowsTheAuthoredOnes) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  Car& other = w.AddCar({4, 0, -8});
  w.host->crashParams.strength = 1;
  // Without randomness the dent depends on the hit alone.
  w.host->crashParams.randomness = 0;
  w.Start();
  std::vector<Engine::MeshFilter*> filters = car.gameObject().GetComponentsInChildren<Engine::MeshFilter>();
  ASSERT_FALSE(filters.empty());
  std::vector<Engine::MeshPtr> authored;
  // Keeps the mesh pointers, so the checks below can tell a swapped mesh from one changed in
  // place.
  for (auto* f : filters) authored.push_back(f->mesh);
  // A copy of the vertices, not a reference, since a change to the authored mesh would otherwise
  // go unnoticed.
  const std::vector<Vec3> before = authored[0]->vertices;
  car.vehicle()->SetRoute({{0, 0, -8}, {0, 0, 8}});
  w.level->Play();
  // Hit from the front: the contact normal pushes back along -z.
  car.vehicle()->OnCollisionEnter(ContactWith(other.gameObject(), {0, 0.5f, -7}, {0, 0, -1}));
  ASSERT_TRUE(car.vehicle()->crashed());
  for (size_t i = 0; i < filters.size(); ++i) {
    EXPECT_NE(filters[i]->mesh, authored[i]);
    EXPECT_EQ(filters[i]->mesh->name, authored[i]->name + "_deformed");
  }
  EXPECT_EQ(authored[0]->vertices, before);  // the authored mesh is never touched
  // Vertices on the far side of the plane through the car's centre are flattened onto it.
  bool moved = false;
  for (size_t i = 0; i < before.size(); ++i)
    if (filters[0]->mesh->vertices[i] != before[i]) moved = true;
  EXPECT_TRUE(moved);
  w.level->Restore();
  // Compares pointers: Restore must put the very same meshes back, not equal copies, and must do
  // so without waiting for a frame.
  for (size_t i = 0; i < filters.size(); ++i) EXPECT_EQ(filters[i]->mesh, authored[i]);
}

TEST(Crash, WithoutDeformationTheMeshesAreStillSwappedForIdenticalCopies) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  Car& other = w.AddCar({4, 0, -8});
  w.host->crashParams.strength = 0;
  w.host->crashParams.randomness = 0;
  w.Start();
  auto filters = car.gameObject().GetComponentsInChildren<Engine::MeshFilter>();
  std::vector<Engine::MeshPtr> authored;
  for (auto* f : filters) authored.push_back(f->mesh);
  car.vehicle()->SetRoute({{0, 0, -8}, {0, 0, 8}});
  w.level->Play();
  // An off-centre, slanted hit; the normal still has length 1, as 0.36 + 0.64 = 1. With strength 0
  // even this must leave vertices and normals as they were.
  car.vehicle()->OnCollisionEnter(ContactWith(other.gameObject(), {0.3f, 0.5f, -7}, {0.6f, 0, -0.8f}));
  for (size_t i = 0; i < filters.size(); ++i) {
    ASSERT_NE(filters[i]->mesh, authored[i]);
    EXPECT_EQ(filters[i]->mesh->vertices, authored[i]->vertices);
    EXPECT_EQ(filters[i]->mesh->subMeshes, authored[i]->subMeshes);
    EXPECT_EQ(filters[i]->mesh->normals, authored[i]->normals);
  }
}

TEST(CrashRestore, ACrashedRunRestoresItselfOnceNothingMoves) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({-3, 0, -8});
  Car& other = w.AddCar({3, 0, -8});
  // Both routes end at z = 8, well short of this goal, so neither car finishes on it.
  w.AddGoal({0, 0, 30});
  w.host->tuning.autoCrashRestoreTime = 2;
  w.Start();
  car.vehicle()->SetRoute({{-3, 0, -8}, {-3, 0, 8}});
  other.vehicle()->SetRoute({{3, 0, -8}, {3, 0, -7}, {3, 0, 8}});
  w.level->Play();
  w.Frames(2);
  car.vehicle()->OnCollisionEnter(ContactWith(other.gameObject(), {-3, 0.5f, -6}));
  ASSERT_TRUE(car.vehicle()->crashed());
  // The other car still drives: the timer stays at zero.
  w.Frames(20);
  EXPECT_TRUE(other.vehicle()->IsMoving());
  EXPECT_EQ(w.level->afterCrashRestoreTimer(), 0);
  // The restore time is counted only from here, when the second car has stopped too.
  ASSERT_TRUE(w.RunUntil([&] { return !other.vehicle()->IsMoving(); }, 120));
  EXPECT_TRUE(w.level->isPlayed());
  w.Frames(100);  // 1.67 s
  EXPECT_TRUE(w.level->isPlayed());
  EXPECT_GT(w.level->afterCrashRestoreTimer(), 1.5f);
  // Now 125 frames, about 2.08 s, have passed since the last car stopped. That is over the limit
  // of 2 s, so the level restores itself and the timer goes back to zero.
  w.Frames(25);
  EXPECT_FALSE(w.level->isPlayed());
  EXPECT_FALSE(car.vehicle()->crashed());
  EXPECT_EQ(w.level->afterCrashRestoreTimer(), 0);
}

struct LoneCrash {
  bool enemy;
  GameColor color;
};
class CrashRestoreIgnores : public ::testing::TestWithParam<LoneCrash> {};

TEST_P(CrashRestoreIgnores, EnemyAndBulldozerCrashesNeverStartTheTimer) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({-3, 0, -8}, GetParam().color, 0, GetParam().enemy, GetParam().enemy);
  Engine::Object* block = &w.AddBlock({-3, 0.5f, 0}).gameObject();
  // Short on purpose: the 90 frames below last 1.5 s, three times this limit, so a timer that had
  // started would have restored the level by then.
  w.host->tuning.autoCrashRestoreTime = 0.5f;
  w.Start();
  car.vehicle()->SetRoute({{-3, 0, -8}, {-3, 0, 8}});
  w.level->Play();
  w.Frames(2);
  car.vehicle()->OnCollisionEnter(ContactWith(*block, {-3, 0.5f, -6}));
  ASSERT_TRUE(car.vehicle()->crashed());
  // These crashes are reported as automatic, unlike the one between two ordinary cars above.
  EXPECT_TRUE(w.host->contacts.back().isAuto);
  w.Frames(90);
  EXPECT_EQ(w.level->afterCrashRestoreTimer(), 0);
  EXPECT_TRUE(w.level->isPlayed());
  EXPECT_TRUE(car.vehicle()->crashed());
}

// One row is an enemy of an ordinary colour, the other a bulldozer that is no enemy, so each
// property must keep the timer off by itself.
INSTANTIATE_TEST_SUITE_P(Level, CrashRestoreIgnores,
                         ::testing::Values(LoneCrash{true, GameColor::Red}, LoneCrash{false, GameColor::Bulldozer}));

}  // namespace
