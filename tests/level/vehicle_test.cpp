// Driving: routes, speed, arrival, stalls, collider scaling, skins.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "looks/car_skin.h"
#include "level/level_fx.h"
#include "level/start_line.h"
#include "level_host.h"

using namespace Bayline;
using BaylineTest::LevelWorld;
using Engine::Vec3;

namespace {

TEST(Driving, ATapSizedDragGivesARouteOfOnePointThatCompletesAtOnce) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  w.AddCar({4, 0, -8}, GameColor::Blue);  // keeps the level open
  w.AddGoal({0, 0, 8});
  w.Start();
  int completes = 0;
  // Added before the drag, since the drag starts the run without a call to Play.
  car.vehicle()->_onCompleteRun.AddListener([&](Vehicle&) { ++completes; });
  // The finger ends 0.22 from its start, less than the 0.25 between points of a line, so the line
  // keeps only its first point.
  w.Drag(0, {{0, 0, -8}, {0, 0, -7.78f}}, 2);
  ASSERT_TRUE(car.vehicle()->HasRoute());
  const auto& route = *car.vehicle()->route();
  // Smoothing gives 8 samples per point and one more: 8 * 1 + 1 = 9, all on the same spot.
  ASSERT_EQ(route.size(), 9u);
  for (const Vec3& p : route) EXPECT_EQ(p, Vec3(0, 0, -8));
  w.Frames(3);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(car.vehicle()->IsRunComplete());
  EXPECT_FALSE(car.vehicle()->IsMoving());
  EXPECT_LT(glm::length(car.transform().position() - Vec3(0, 0, -8)), 0.01f);
}

TEST(Driving, CarsOfOneRunDriveTogetherAtTheSameSpeed) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& a = w.AddCar({-3, 0, -8});
  Car& b = w.AddCar({3, 0, -8});
  // Far beyond the ends of both routes, so no car can clear the level while the test is measuring.
  w.AddGoal({0, 0, 30});
  w.Start();
  EXPECT_FLOAT_EQ(a.vehicle()->speed(), 16.5f);
  // Routes of 4 and 16 units: at 16.5 units per second the first takes about 0.24 s and the second
  // about 0.97 s, so b is still under way when a finishes.
  a.vehicle()->SetRoute({{-3, 0, -8}, {-3, 0, -4}});
  b.vehicle()->SetRoute({{3, 0, -8}, {3, 0, 8}});
  EXPECT_FALSE(a.vehicle()->IsMoving());  // not yet started
  w.level->Play();
  w.Frames(6);  // 0.1 s: five physics steps
  const float da = a.transform().position().z + 8, db = b.transform().position().z + 8;
  EXPECT_NEAR(da, db, 0.02f);
  // 1.65 units expected. One physics step of 0.02 s covers 0.33, so the tolerance of 0.1 would
  // show a single step too few or too many.
  EXPECT_NEAR(da, 16.5f * 0.1f, 0.1f);
  ASSERT_TRUE(w.RunUntil([&] { return a.vehicle()->IsRunComplete(); }, 60));
  EXPECT_TRUE(b.vehicle()->IsMoving());
  EXPECT_NEAR(a.transform().position().z, -4, 0.05f);
  // Still 4 after the run: the length is that of the whole route, not of what is left to drive.
  EXPECT_NEAR(a.vehicle()->CalcRouteLength(), 4, 1e-4f);
}

TEST(Driving, ACarPinnedAgainstAWallFinishesItsRunThreeSecondsLater) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  // A kerb across the road: solid, not drawable, never a crash.
  Engine::Object* wall = w.AddGround(0, 0.5f, 12, 1, Layers::Wall);
  // AddGround sinks its slab below y = 0; this lifts it to span y from 0 to 1 and z from -4.5 to
  // -3.5, across the car's way.
  wall->transform().SetLocalPosition({0, 0.5f, -4});
  Car& car = w.AddCar({0, 0, -8});
  w.AddCar({4, 0, -8}, GameColor::Blue);
  w.AddGoal({0, 0, 8});
  w.Start();
  car.vehicle()->SetRoute({{0, 0, -8}, {0, 0, 0}, {0, 0, 8}});
  w.level->Play();
  // One second: long enough to reach the wall, which is under 4 units away, but too short for the
  // three-second stall to end the run.
  w.Frames(60);
  EXPECT_FALSE(car.vehicle()->crashed());
  EXPECT_TRUE(car.vehicle()->IsMoving());
  EXPECT_LT(car.transform().position().z, -5.0f);
  EXPECT_FALSE(w.level->GetCarState(&car)->onceCompleteRunOrCrash);
  // 200 more frames are about 3.3 s, enough for the rest of the stall, which began during the
  // first second.
  ASSERT_TRUE(w.RunUntil([&] { return w.level->GetCarState(&car)->onceCompleteRunOrCrash; }, 200));
  EXPECT_GE(car.moveStoppedDuration(), 3.0f);
  EXPECT_TRUE(w.host->contacts.empty());
  // Its marker asks for a new line: the line does not end on the goal.
  EXPECT_TRUE(w.level->GetCarState(&car)->startLine->isShown());
  EXPECT_TRUE(w.level->GetCarState(&car)->startLine->isStrong());
}

TEST(Driving, WithoutARouteNeitherMovingNorComplete) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  w.Start();
  w.level->Play();
  w.Frames(2);
  // Both are false, so a car that is not moving must not be taken for one that has finished.
  EXPECT_FALSE(car.vehicle()->IsMoving());
  EXPECT_FALSE(car.vehicle()->IsRunComplete());
  EXPECT_EQ(car.vehicle()->CalcRouteLength(), 0);
  // It stands as a physical obstacle during the run.
  EXPECT_FALSE(car.vehicle()->rigidbody()->isKinematic());
}

TEST(Driving, BoxColliderShrinksTowardTheGround) {
  LevelWorld w;
  Car& car = w.AddCar({0, 0, 0});
  w.Start();
  auto* box = dynamic_cast<Engine::BoxCollider*>(car.collider());
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->size().y, 0.9f, 1e-6f);
  // Half of the 0.9 height, so the bottom face stays at y = 0 and only the top comes down.
  EXPECT_NEAR(box->center().y, 0.45f, 1e-6f);
  EXPECT_NEAR(box->size().z, 2.2f * 0.9f, 1e-6f);
}

// Remembers the last colour it was given. It starts at a value that is no car colour, and CloneTo
// does not copy it, so a match proves that SetColor was called on the clone itself.
class TintSkin : public CarSkin {
 public:
  GameColor last = GameColor(-1);
  void SetColor(GameColor color) override { last = color; }
  Component* CloneTo(Engine::Object& target) const override { return &target.AddComponent<TintSkin>(); }
};

TEST(Driving, ChosenSkinReplacesTheBuiltInModelAndTakesTheCarsColour) {
  LevelWorld w;
  Engine::Object* skinTemplate = Engine::Object::Create("SkinTemplate");
  skinTemplate->AddComponent<TintSkin>();
  // The template only serves as a source for CloneTo; inactive, it takes no part in the scene.
  skinTemplate->SetActive(false);
  w.host->skinTemplate = skinTemplate;
  Car& car = w.AddCar({0, 0, 0}, GameColor::Green);
  Car& dozer = w.AddCar({3, 0, 0}, GameColor::Bulldozer);
  w.Start();
  auto* skin = dynamic_cast<TintSkin*>(car.carSkin());
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->last, GameColor::Green);
  // The built-in model is switched off, not destroyed, which is why it can return below.
  EXPECT_FALSE(car._defaultCarSkin->gameObject().activeSelf());
  EXPECT_EQ(dozer.carSkin(), nullptr);  // keeps its own model
  // Without a chosen skin the built-in model comes back.
  w.host->skinTemplate = nullptr;
  // Clearing the template alone does not bring the old model back; this call makes the level
  // choose again.
  w.level->UpdateCarSkin();
  EXPECT_EQ(car.carSkin(), car._defaultCarSkin);
  EXPECT_TRUE(car._defaultCarSkin->gameObject().activeSelf());
}

}  // namespace
