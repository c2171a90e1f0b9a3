// Drawing a route: point spacing, straight-stretch removal, sliding along the edge of the
// ground, and snapping onto the goal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "level/path_geometry.h"

using Bayline::ExtendLine;
using Bayline::GroundTest;
using Engine::Vec3;

namespace {

const GroundTest kEverywhere = [](const Vec3&) { return true; };
// Ground up to a wall at z = 1.
const GroundTest kBelowWall = [](const Vec3& p) { return p.z <= 1.0f; };

}  // namespace

TEST(PathGeometry, StraightDragKeepsOnlyTheEnds) {
  std::vector<Vec3> points = {{0, 0, 0}};
  const auto r = ExtendLine(points, {0, 0, 0}, {0, 0, 3.1f}, std::nullopt, kEverywhere);
  EXPECT_EQ(r.appended, 12);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1], Vec3(0, 0, 3));
  EXPECT_EQ(r.effectPosition, Vec3(0, 0, 3));

  // Turning a corner keeps the corner. A finger exactly a whole number of steps away is a
  // step short of its last point, which comes with the next move (see the float-noise case).
  ExtendLine(points, {0, 0, 0}, {2, 0, 3}, std::nullopt, kEverywhere);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1], Vec3(0, 0, 3));
  EXPECT_EQ(points[2], Vec3(1.75f, 0, 3));
  ExtendLine(points, {0, 0, 0}, {2.1f, 0, 3}, std::nullopt, kEverywhere);
  EXPECT_EQ(points.back(), Vec3(2, 0, 3));
}

TEST(PathGeometry, StraightStretchOverAHoleKeepsItsMiddlePoint) {
  // The line's last point lies beyond a hole the straight segment from its first point crosses.
  const GroundTest holed = [](const Vec3& p) { return !(p.z > 0.4f && p.z < 0.6f); };
  std::vector<Vec3> points = {{0, 0, 0}, {0, 0, 1}};
  ExtendLine(points, {0, 0, 0}, {0, 0, 1.3f}, std::nullopt, holed);
  EXPECT_EQ(points, (std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}, {0, 0, 1.25f}}));
  // Without the hole the middle point goes.
  std::vector<Vec3> open = {{0, 0, 0}, {0, 0, 1}};
  ExtendLine(open, {0, 0, 0}, {0, 0, 1.3f}, std::nullopt, kEverywhere);
  EXPECT_EQ(open, (std::vector<Vec3>{{0, 0, 0}, {0, 0, 1.25f}}));
}

TEST(PathGeometry, FingerCloserThanAStepAddsNothing) {
  std::vector<Vec3> points = {{1, 0, 1}};
  const auto r = ExtendLine(points, {1, 0, 1}, {1.2f, 0, 1.1f}, std::nullopt, kEverywhere);
  EXPECT_EQ(r.appended, 0);
  EXPECT_EQ(points.size(), 1u);
}

TEST(PathGeometry, FingerOneStepAwayGivesTheSameLineWhateverTheFloatNoise) {
  // The camera's ray puts a finger meant at a step's distance a few ulps either side of it;
  // the line must not depend on which (an autoplayed level failed or cleared by this).
  std::vector<std::vector<Vec3>> lines;
  for (float z : {3.5f, std::nextafter(3.5f, 0.0f), std::nextafter(3.5f, 9.0f)}) {
    std::vector<Vec3> points = {{0, 0, 0}, {0, 0, 3.25f}};
    ExtendLine(points, {0, 0, 0}, {0, 0, z}, std::nullopt, kEverywhere);
    ExtendLine(points, {0, 0, 0}, {1, 0, 3.5f}, std::nullopt, kEverywhere);
    lines.push_back(points);
  }
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(lines[2], lines[0]);
}

TEST(PathGeometry, EmptyLineStartsFromTheCar) {
  std::vector<Vec3> points;
  ExtendLine(points, {2, 0, 2}, {2, 0, 2.6f}, std::nullopt, kEverywhere);
  EXPECT_EQ(points, (std::vector<Vec3>{{2, 0, 2.25f}, {2, 0, 2.5f}}));
}

TEST(PathGeometry, AtMostOneHundredStepsPerEvent) {
  std::vector<Vec3> points = {{0, 0, 0}};
  const auto r = ExtendLine(points, {0, 0, 0}, {0, 0, 100}, std::nullopt, kEverywhere);
  EXPECT_EQ(r.appended, 100);
  EXPECT_EQ(points.back(), Vec3(0, 0, 25));
}

TEST(PathGeometry, LineSlidesAlongAWallAndStopsBeyondSeventyTwoDegrees) {
  std::vector<Vec3> points = {{0, 0, 0}};
  const Vec3 finger(10, 0, 10);
  const auto r = ExtendLine(points, {0, 0, 0}, finger, std::nullopt, kBelowWall);
  ASSERT_GT(r.appended, 10);
  for (const Vec3& p : points) EXPECT_LE(p.z, 1.0f);
  const Vec3 end = points.back();
  EXPECT_GT(end.z, 0.75f);  // along the wall, not back into the lot
  EXPECT_GT(end.x, 6.0f);
  // It stops where the finger lies more than 72 degrees off the wall's direction.
  const float offWall = std::atan2(finger.z - end.z, finger.x - end.x) * Engine::Math::Rad2Deg;
  EXPECT_GT(offWall, 70.0f);
  EXPECT_LT(offWall, 76.0f);
  // Nothing more to draw toward the same finger.
  EXPECT_EQ(ExtendLine(points, {0, 0, 0}, finger, std::nullopt, kBelowWall).appended, 0);
}

TEST(PathGeometry, StraightIntoAWallStopsAtIt) {
  std::vector<Vec3> points = {{0, 0, 0}};
  ExtendLine(points, {0, 0, 0}, {0, 0, 5}, std::nullopt, kBelowWall);
  EXPECT_EQ(points.back(), Vec3(0, 0, 1));
}

TEST(PathGeometry, GoalSnapWindow) {
  struct Case { float dx, dz; bool snaps; };
  for (const Case c : {Case{1.49f, 1.99f, true}, Case{-1.49f, -1.99f, true}, Case{1.5f, 0, false},
                       Case{0, 2.0f, false}, Case{0, -2.0f, false}}) {
    const Vec3 candidate(0, 0, 0.25f);
    const Vec3 goal = candidate + Vec3(c.dx, 0, c.dz);
    EXPECT_EQ(Bayline::IsWithinGoalSnap(goal, candidate), c.snaps) << c.dx << " " << c.dz;
    std::vector<Vec3> points = {{0, 0, 0}};
    const auto r = ExtendLine(points, {0, 0, 0}, {0, 0, 0.3f}, goal, kEverywhere);
    EXPECT_EQ(r.arrived, c.snaps);
    EXPECT_EQ(points.back(), c.snaps ? goal : candidate);
  }
}

TEST(PathGeometry, SnappedLineEndsOnTheGoalCentre) {
  std::vector<Vec3> points = {{0, 0, 0}};
  const auto r = ExtendLine(points, {0, 0, 0}, {0, 0, 10}, Vec3(0.5f, 0, 3), kEverywhere);
  EXPECT_TRUE(r.arrived);
  EXPECT_EQ(points.back(), Vec3(0.5f, 0, 3));
  EXPECT_EQ(r.effectPosition, Vec3(0.5f, 0, 3));
}

TEST(PathGeometry, Continuity) {
  const GroundTest gap = [](const Vec3& p) { return !(p.z > 0.9f && p.z < 1.1f); };
  EXPECT_FLOAT_EQ(Bayline::TestContinuity({0, 0, 0}, {0, 0, 2}, 0.25f, gap), 3.0f / 8.0f);
  EXPECT_FLOAT_EQ(Bayline::TestContinuity({0, 0, 0.8f}, {0, 0, 2}, 0.25f, gap), 0.0f);  // first probe 1.04
  EXPECT_FLOAT_EQ(Bayline::TestContinuity({0, 0, 0}, {0, 0, 0.25f}, 0.25f, gap), 1.0f);  // n < 2
  EXPECT_FLOAT_EQ(Bayline::TestContinuity({0, 0, 2}, {0, 0, 4}, 0.25f, gap), 1.0f);
}

TEST(PathGeometry, SmallHelpers) {
  const auto hit = Bayline::GroundIntersection({0, 10, -10}, {0, -1, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, Vec3(0, 0, 0));
  EXPECT_FALSE(Bayline::GroundIntersection({0, 10, 0}, {1, 0, 0}));
  EXPECT_TRUE(Bayline::EndsOnGoal({3, 0.5f, 8}, {3, 0, 8}));
  EXPECT_FALSE(Bayline::EndsOnGoal({3, 0.5f, 8.1f}, {3, 0, 8}));
  EXPECT_TRUE(Bayline::IsUpright({0, 1, 0}));
  EXPECT_FALSE(Bayline::IsUpright(glm::normalize(Vec3(0.6f, 0.8f, 0))));
}

// The ground probe against one slab, in the slab's frame: a box of half extents (2, 0.5, 3).
TEST(PathGeometry, SegmentMeetsBox) {
  const Vec3 half(2, 0.5f, 3);
  struct Case {
    Vec3 a, b;
    bool meets;
  } cases[] = {
      {{0, 1.5f, 0}, {0, -0.5f, 0}, true},       // down through the top face
      {{1.99f, 1.5f, 0}, {1.99f, -1, 0}, true},   // just inside the side
      {{2.01f, 1.5f, 0}, {2.01f, -1, 0}, false},  // just outside it
      {{0, 1.5f, 0}, {0, 0.6f, 0}, false},        // ends above the top
      {{0, 0.2f, 0}, {0, -0.2f, 0}, true},        // wholly inside
      {{0, 0.5f, 3}, {0, 2, 3}, true},            // touches a corner edge
      {{3, 1, 0}, {1, -1, 0}, true},              // slanted, entering through the side
      {{3, 1, 0}, {2.5f, -1, 0}, false},          // slanted, passing beside
  };
  for (const Case& c : cases) EXPECT_EQ(Bayline::SegmentMeetsBox(c.a, c.b, half), c.meets) << c.a.x << "," << c.a.y;
}
