// Drawing lines with fingers: steps, straight stretches, walls, snapping, several fingers, undo.
#include <gtest/gtest.h>

#include "engine/render/sprite.h"
#include "level/path_renderer.h"
#include "level/start_line.h"
#include "level_host.h"

using namespace Bayline;
using BaylineTest::LevelWorld;
using Engine::Vec3;

namespace {

TEST(Drawing, StraightDragKeepsOnlyTheEndsOfTheStretch) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  w.AddGoal({5, 0, 10});
  w.Start();
  w.Drag(0, {{0, 0, -8}, {0, 0, -2}}, 12, false);
  const Level::CarState* s = w.level->GetCarState(&car);
  ASSERT_EQ(s->points.size(), 2u);
  EXPECT_EQ(s->points[0], Vec3(0, 0, -8));
  EXPECT_NEAR(s->points[1].z, -2.0f, 0.25f);
  EXPECT_NEAR(s->points[1].x, 0.0f, 1e-3f);
  // The ribbon shows the smoothed line at display height.
  ASSERT_EQ(s->routeLine->GetPositions().size(), 17u);
  EXPECT_FLOAT_EQ(s->routeLine->GetPositions().front().y, 0.5f);
  w.Up(0, {0, 0, -2});
  const auto& route = *car.vehicle()->route();
  ASSERT_EQ(route.size(), 17u);
  EXPECT_EQ(route.front(), s->points.front());
  EXPECT_EQ(route.back(), s->points.back());
  EXPECT_FALSE(car.isArrivedRoute);
}

TEST(Drawing, LineSlidesAlongTheEdgeOfTheGround) {
  LevelWorld w;
  // Ground ends at z = 0: beyond it nothing is drawable.
  w.AddGround(0, -6, 12, 12);
  Car& car = w.AddCar({0, 0, -8});
  w.AddGoal({5, 0, 10});
  w.Start();
  w.Drag(0, {{0, 0, -8}, {3, 0, 4}}, 16, false);
  const Level::CarState* s = w.level->GetCarState(&car);
  ASSERT_GE(s->points.size(), 3u);
  for (const Vec3& p : s->points) {
    EXPECT_TRUE(w.level->IsOnGround(p)) << p.x << "," << p.z;
    EXPECT_LE(p.z, 0.02f);  // the ray test sees the slab's edge within a hair
  }
  // It reached the edge and went on sideways toward the finger.
  EXPECT_GT(s->points.back().z, -0.5f);
  EXPECT_GT(s->points.back().x, 2.0f);
}

TEST(Drawing, LineStraightAtTheEdgeStopsThere) {
  LevelWorld w;
  w.AddGround(0, -6, 12, 12);
  Car& car = w.AddCar({0, 0, -8});
  w.AddGoal({5, 0, 10});
  w.Start();
  w.Drag(0, {{0, 0, -8}, {0, 0, 6}}, 16, false);
  const Level::CarState* s = w.level->GetCarState(&car);
  for (const Vec3& p : s->points) EXPECT_TRUE(w.level->IsOnGround(p));
  EXPECT_GT(s->points.back().z, -0.5f);
  EXPECT_LT(std::fabs(s->points.back().x), 1.0f);
}

// The ground test looks at the level's slabs directly; it answers as a ray cast down through
// the point would, for slabs turned, scaled and off-centre, and leaves out what a line may
// not be drawn on.
TEST(Drawing, GroundTestAgreesWithARayCastDown) {
  LevelWorld w;
  w.AddGround(0, 0, 6, 10);
  Engine::Object* turned = w.AddGround(7, 4, 3, 5);
  turned->transform().SetLocalRotation(Engine::Math::Euler(0, 35, 0));
  turned->transform().SetLocalScale({1.5f, 1, 0.8f});
  turned->GetComponent<Engine::BoxCollider>()->SetCenter({0.5f, 0, -0.5f});
  w.AddGround(-8, 0, 4, 4, Layers::Wall);          // not drawable
  w.AddGround(-8, 8, 4, 4)->SetActive(false);      // not in the world
  w.AddCar({0, 0, -3});
  w.Start();
  int on = 0, checked = 0;
  for (float x = -11; x <= 11; x += 0.37f)
    for (float z = -7; z <= 11; z += 0.41f) {
      const Vec3 p(x, 0, z);
      Engine::RaycastHit hit;
      const bool ray = w.app.physics().Raycast(p + Vec3(0, 1, 0), Vec3(0, -1, 0), hit, 1.99f,
                                               Layers::kDrawableLayerMask);
      EXPECT_EQ(w.level->IsOnGround(p), ray) << x << "," << z;
      on += ray ? 1 : 0;
      ++checked;
    }
  EXPECT_GT(on, 100);
  EXPECT_LT(on, checked / 2);
}

// Candidates every 0.25 along x = 0 from z = -8: the one at z = 6.25 is 1.99 short of a goal at
// z = 8.24.
struct SnapCase {
  float goalX;
  bool snaps;
};
class Snapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapping, SnapsWithinOneAndAHalfToTheSide) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  w.AddGoal({GetParam().goalX, 0, 8.24f});
  w.Start();
  w.Drag(0, {{0, 0, -8}, {0, 0, 6.3f}}, 20, false);
  const Level::CarState* s = w.level->GetCarState(&car);
  EXPECT_EQ(s->arrived, GetParam().snaps);
  if (GetParam().snaps) {
    EXPECT_EQ(s->points.back(), Vec3(GetParam().goalX, 0, 8.24f));
    // Once snapped, further moves change nothing.
    const size_t n = s->points.size();
    w.Move(0, {-3, 0, 0});
    EXPECT_EQ(s->points.size(), n);
  } else {
    EXPECT_NEAR(s->points.back().z, 6.25f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Level, Snapping, ::testing::Values(SnapCase{1.49f, true}, SnapCase{1.5f, false}));

TEST(Drawing, TwoFingersStartTheReplayOnlyWhenTheSecondLetsGo) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& a = w.AddCar({-3, 0, -8});
  Car& b = w.AddCar({3, 0, -8});
  w.AddGoal({-3, 0, 8});
  w.AddGoal({3, 0, 8});
  w.Start();
  w.Down(0, {-3, 0, -8});
  w.Down(1, {3, 0, -8});
  for (int k = 1; k <= 10; ++k) {
    w.Move(0, {-3, 0, -8 + 1.6f * float(k)});
    w.Move(1, {3, 0, -8 + 1.2f * float(k)});
  }
  EXPECT_TRUE(w.level->GetCarState(&a)->dragging);
  EXPECT_TRUE(w.level->GetCarState(&b)->dragging);
  w.Up(0, {-3, 0, 8});
  EXPECT_TRUE(a.vehicle()->HasRoute());
  EXPECT_FALSE(w.level->isPlayed());
  EXPECT_FALSE(a.vehicle()->enabled());
  w.Up(1, {3, 0, 4});
  EXPECT_TRUE(w.level->isPlayed());
  EXPECT_TRUE(a.vehicle()->enabled());
  EXPECT_TRUE(b.vehicle()->enabled());
  ASSERT_EQ(w.level->touchedVehicles().size(), 2u);
  EXPECT_EQ(w.level->touchedVehicles()[1], b.vehicle());
  // The line edited last lies on top.
  EXPECT_GT(w.level->GetCarState(&b)->routeLine->transform().localPosition().y,
            w.level->GetCarState(&a)->routeLine->transform().localPosition().y);
}

TEST(Drawing, UndoWhileDrivingRestoresAndTheNextUndoRemovesTheLine) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8});
  // A car that never gets a line keeps the level from being cleared.
  w.AddCar({-4, 0, -8}, GameColor::Blue);
  w.AddGoal({-4, 0, 8}, GameColor::Blue);
  w.Start();
  w.Drag(0, {{0, 0, -8}, {0, 0, 8}});
  w.Frames(10);
  ASSERT_TRUE(car.vehicle()->IsMoving());
  EXPECT_TRUE(w.level->Undo());  // the car is away from its start
  EXPECT_FALSE(w.level->isPlayed());
  EXPECT_FALSE(car.vehicle()->enabled());
  EXPECT_TRUE(car.vehicle()->HasRoute());
  EXPECT_EQ(w.level->undoCount, 0);
  w.Frames(20);
  EXPECT_TRUE(car.vehicle()->IsAtStartPosition());

  EXPECT_FALSE(w.level->Undo());
  EXPECT_FALSE(car.vehicle()->HasRoute());
  EXPECT_TRUE(w.level->touchedVehicles().empty());
  EXPECT_EQ(w.level->undoCount, 1);
  EXPECT_FALSE(w.level->GetCarState(&car)->routeLine->enabled());
  // Nothing left to undo: only a restore.
  EXPECT_FALSE(w.level->Undo());
  EXPECT_EQ(w.level->undoCount, 1);

  // Redrawing a completed line counts as a retry; the second line starts at the marker in
  // front of the start, as the car is parked on its goal by then.
  w.Drag(0, {{0, 0, -8}, {0, 0, 8}});
  ASSERT_TRUE(w.RunUntil([&] { return car.vehicle()->IsRunComplete(); }, 120));
  w.Drag(0, {{0, 0, -5.5f}, {0, 0, 8}});
  EXPECT_EQ(w.level->undoCount, 2);
  EXPECT_EQ(w.level->touchedVehicles().size(), 1u);
}

TEST(Drawing, TouchOnAMovingCarOnlyRestoresAndTheDragDrawsNothing) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8});
  w.Start();
  w.Drag(0, {{0, 0, -8}, {0, 0, 8}});
  w.Frames(8);
  ASSERT_TRUE(car.vehicle()->IsMoving());
  const Vec3 at = car.transform().position();
  w.Drag(0, {at, {4, 0, 0}});
  EXPECT_FALSE(w.level->isPlayed());
  EXPECT_FALSE(car.vehicle()->HasRoute());
  EXPECT_EQ(w.level->GetCarState(&car)->points.size(), 1u);
}

// Start-marker templates as they may be authored: the touch collider on the marker, on a
// child of it, or on the start point itself. Whichever it is, a touch on the marker, hidden or
// shown, reaches the level and starts that car's line. The templates are left on the default
// layer, as a template copy keeps its template's layer.
enum class MarkerCollider { OnMarker, OnChild, OnStartPoint };
class MarkerTemplates : public ::testing::TestWithParam<MarkerCollider> {};

TEST_P(MarkerTemplates, ATouchOnTheMarkerStartsTheCarsLine) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8});
  Engine::Object* templates = Engine::Object::Create("Templates");
  templates->SetActive(false);
  Engine::Object* marker = Engine::Object::Create("Marker", &templates->transform());
  marker->SetFactory([where = GetParam()](Engine::Transform* parent) {
    Engine::Object* m = Engine::Object::Create("Marker", parent);
    m->AddComponent<StartLine>();
    Engine::Object* point = Engine::Object::Create("Point", &m->transform());
    point->AddComponent<Engine::SpriteRenderer>();
    Engine::Object* holder = m;
    if (where == MarkerCollider::OnChild) holder = Engine::Object::Create("Touch", &m->transform());
    if (where == MarkerCollider::OnStartPoint) holder = point;
    auto& col = holder->AddComponent<Engine::SphereCollider>();
    col.SetIsTrigger(true);
    col.SetRadius(1.5f);
    return m;
  });

  w.host->level = w.level;
  w.level->Init(w.host, marker, nullptr, nullptr, nullptr, nullptr, false);
  w.level->StartGame();
  w.Frames(1);
  const Level::CarState* s = w.level->GetCarState(&car);
  ASSERT_NE(s->startLine, nullptr);
  const Vec3 at = s->startLine->transform().position();
  // Hidden before the first line.
  EXPECT_FALSE(s->startLine->isShown());
  w.Down(1, at);
  w.Up(1, at);
  ASSERT_EQ(s->points.size(), 1u);
  EXPECT_EQ(s->points.front(), car.vehicle()->startPosition());

  // Shown after a run, with the car gone from its start: the touch brings it back.
  w.Drag(0, {{0, 0, -8}, {3, 0, 0}});
  w.Frames(60);
  ASSERT_FALSE(car.vehicle()->IsAtStartPosition());
  w.Down(1, at);
  EXPECT_FALSE(w.level->isPlayed());
  ASSERT_EQ(s->points.size(), 1u);
  EXPECT_FALSE(car.vehicle()->HasRoute());
  EXPECT_FALSE(s->nextDragDisabled);
  Engine::DestroyImmediate(templates);
}

INSTANTIATE_TEST_SUITE_P(Drawing, MarkerTemplates,
                         ::testing::Values(MarkerCollider::OnMarker, MarkerCollider::OnChild,
                                           MarkerCollider::OnStartPoint));

}  // namespace
