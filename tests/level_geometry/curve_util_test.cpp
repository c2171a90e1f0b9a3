// Route smoothing: the exact samples the cars drive along.
#include <gtest/gtest.h>

#include <vector>

#include "level/curve_util.h"

using Engine::Vec3;
using Quillon::CurveUtil;

namespace {

void ExpectSamples(const std::vector<Vec3>& got, const std::vector<Vec3>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6f) << "sample " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6f) << "sample " << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-6f) << "sample " << i;
  }
}

}  // namespace

// Worked by hand: samples at t = -0.5, 0, 0.5, ..., 2.5 with the quadratic weights
// (0.125, 0.75, 0.125) at whole t and (0, 0.5, 0.5) at half t, end indices clamped.
TEST(CurveUtil, OpenQuadraticSamplesMatchHandComputedValues) {
  const std::vector<Vec3> points = {{0, 2, 0}, {4, 0, 0}, {4, 0, 8}};
  ExpectSamples(CurveUtil::GenerateBSpline(points, 2, 2, false),
                {{0, 2, 0}, {0.5f, 1.75f, 0}, {2, 1, 0}, {3.5f, 0.25f, 1}, {4, 0, 4}, {4, 0, 7}, {4, 0, 8}});
}

TEST(CurveUtil, OpenCurveAtDivEightStartsAndEndsOnTheRawPoints) {
  const std::vector<Vec3> points = {{1, 0, 1}, {1.25f, 0, 1}, {1.5f, 0, 1.25f}, {2, 0, 3}};
  const auto out = CurveUtil::GenerateBSpline(points, 8, 2, false);
  ASSERT_EQ(out.size(), 33u);
  EXPECT_EQ(out.front(), points.front());
  EXPECT_EQ(out.back(), points.back());
  // t = 0.5 + 1 = sample 16 lies halfway between points 1 and 2.
  EXPECT_NEAR(out[16].x, 1.375f, 1e-6f);
  EXPECT_NEAR(out[16].z, 1.125f, 1e-6f);
  // t = -0.375 (sample 1): weights 0.5 * 0.875^2 + (0.75 - 0.375^2) on point 0, 0.5 * 0.125^2 on point 1.
  EXPECT_NEAR(out[1].x, 1.0f + 0.25f * 0.0078125f, 1e-6f);
}

TEST(CurveUtil, SinglePointGivesNineIdenticalSamples) {
  const std::vector<Vec3> points = {{-3, 0, -5.5f}};
  const auto out = CurveUtil::GenerateBSpline(points, 8, 2, false);
  ASSERT_EQ(out.size(), 9u);
  for (const Vec3& p : out) EXPECT_EQ(p, points[0]);
}

// Cyclic: offset 0 and wrapped indices, so sample 0 mixes the last, first and second points.
TEST(CurveUtil, CyclicCurveWrapsIndices) {
  const std::vector<Vec3> points = {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}};
  ExpectSamples(CurveUtil::GenerateBSpline(points, 1, 2, true),
                {{1, 0, 1}, {6, 0, 1}, {1, 0, 6}, {1, 0, 1}});
}

TEST(CurveUtil, QuadraticBasisPieces) {
  struct Case { float x, w; };
  for (const Case c : {Case{-1.6f, 0}, Case{-1.5f, 0}, Case{-1.0f, 0.125f}, Case{-0.5f, 0.5f},
                       Case{0.0f, 0.75f}, Case{0.5f, 0.5f}, Case{1.0f, 0.125f}, Case{1.5f, 0}})
    EXPECT_FLOAT_EQ(CurveUtil::Basis(2, c.x), c.w) << "x=" << c.x;
}

TEST(CurveUtil, NothingToSampleGivesEmptyResult) {
  const std::vector<Vec3> none;
  const std::vector<Vec3> one = {{1, 0, 1}};
  EXPECT_TRUE(CurveUtil::GenerateBSpline(none, 8, 2, false).empty());
  EXPECT_TRUE(CurveUtil::GenerateBSpline(one, 0, 2, false).empty());
  EXPECT_TRUE(CurveUtil::GenerateBSpline(one, 8, -1, false).empty());
}

// Other degrees are not used by the game but must still reproduce the control polygon's ends.
TEST(CurveUtil, LinearDegreeInterpolatesControlPoints) {
  const std::vector<Vec3> points = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}};
  const auto out = CurveUtil::GenerateBSpline(points, 2, 1, false);
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out.front(), points.front());
  EXPECT_EQ(out.back(), points.back());
}
