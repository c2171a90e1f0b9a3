// The route ribbon: layout, mitres, caps and what happens with awkward input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/mesh.h"
#include "level/path_mesh.h"

using Bayline::PathMeshGenerator;
using Engine::Vec3;

namespace {

float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct Ribbon {
  PathMeshGenerator gen;
  Engine::Mesh mesh;
  explicit Ribbon(float width = 0.5f, int division = 8) {
    gen.settings.width = width;
    gen.settings.endRoundingDivision = division;
  }
  void Build(const std::vector<Vec3>& points) { gen.Build(mesh, points); }
  size_t triangles() const { return mesh.triangles().size() / 3; }
};

std::vector<Vec3> StraightLine(int n, float y = 0.0f) {
  std::vector<Vec3> pts;
  for (int i = 0; i < n; ++i) pts.push_back({0.25f * float(i), y, 2.0f});
  return pts;
}

// Indices in range, values finite, everything flat; unless the line folds back on itself,
// every triangle faces up (or is flat).
void ExpectSoundMesh(const Engine::Mesh& m, bool facesUp = true) {
  ASSERT_EQ(m.uv.size(), m.vertices.size());
  ASSERT_EQ(m.normals.size(), m.vertices.size());
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    EXPECT_TRUE(std::isfinite(m.vertices[i].x) && std::isfinite(m.vertices[i].z)) << "vertex " << i;
    EXPECT_TRUE(std::isfinite(m.normals[i].y) && std::isfinite(m.uv[i].y)) << "vertex " << i;
    EXPECT_EQ(m.vertices[i].y, 0.0f);
  }
  const auto& t = m.triangles();
  ASSERT_EQ(t.size() % 3, 0u);
  for (size_t i = 0; i < t.size(); i += 3) {
    ASSERT_LT(std::max({t[i], t[i + 1], t[i + 2]}), m.vertices.size());
    const Vec3 n = glm::cross(m.vertices[t[i + 1]] - m.vertices[t[i]], m.vertices[t[i + 2]] - m.vertices[t[i]]);
    if (facesUp) {
      EXPECT_GE(n.y, -1e-6f) << "triangle " << i / 3 << " faces down";
    }
  }
}

}  // namespace

TEST(PathMesh, StraightOpenLineCounts) {
  for (int n : {2, 5, 40}) {
    Ribbon r;
    r.Build(StraightLine(n));
    EXPECT_EQ(r.mesh.vertices.size(), size_t(2 * n + 2 * (8 + 2))) << n;
    EXPECT_EQ(r.triangles(), size_t((n - 1) * 2 + 2 * 8)) << n;
    EXPECT_EQ(r.gen.VertexCount(size_t(n)), r.mesh.vertices.size());
    EXPECT_EQ(r.gen.IndexCount(size_t(n)), r.mesh.triangles().size());
    ExpectSoundMesh(r.mesh);
  }
}

TEST(PathMesh, DivisionBelowTwoGivesSquareEnds) {
  for (int d : {0, 1}) {
    Ribbon r(0.5f, d);
    r.Build(StraightLine(6));
    EXPECT_EQ(r.mesh.vertices.size(), 12u) << d;
    EXPECT_EQ(r.mesh.triangles().size(), size_t((6 - 1) * 6)) << d;
    ExpectSoundMesh(r.mesh);
  }
}

TEST(PathMesh, BodyRowsAndTextureAlongStraightLine) {
  Ribbon r(0.5f, 4);
  r.gen.settings.vPerMeter = 2.0f;
  r.gen.settings.vBegin = 0.5f;
  r.gen.settings.uBegin = 0.1f;
  r.gen.settings.uEnd = 0.9f;
  r.Build(StraightLine(3, 0.5f));  // given at display height 0.5: flat at local height 0
  const auto& v = r.mesh.vertices;
  // Heading +x: the left edge (u begin) is +z, the right edge -z.
  EXPECT_EQ(v[0], Vec3(0, 0, 2.25f));
  EXPECT_EQ(v[1], Vec3(0, 0, 1.75f));
  EXPECT_EQ(v[4], Vec3(0.5f, 0, 2.25f));
  EXPECT_EQ(v[5], Vec3(0.5f, 0, 1.75f));
  EXPECT_FLOAT_EQ(r.mesh.uv[0].x, 0.1f);
  EXPECT_FLOAT_EQ(r.mesh.uv[1].x, 0.9f);
  EXPECT_FLOAT_EQ(r.mesh.uv[0].y, 0.5f);
  EXPECT_FLOAT_EQ(r.mesh.uv[4].y, 0.5f + 2.0f * 0.5f);
  for (const Vec3& n : r.mesh.normals) EXPECT_EQ(n, Vec3(0, 1, 0));
  ExpectSoundMesh(r.mesh);
}

TEST(PathMesh, RoundCapsCloseOnTheEdgesAndStayWithinHalfWidth) {
  Ribbon r(0.5f, 8);
  r.gen.settings.vBegin = 0.3f;
  const auto pts = StraightLine(4);
  r.Build(pts);
  const auto& v = r.mesh.vertices;
  const auto& uv = r.mesh.uv;
  const size_t start = 8, end = 8 + 10;  // after 4 rows of two
  // Start cap: centre on the first point at v 0, side vertex on the right edge (u end).
  EXPECT_EQ(v[start], Vec3(pts[0].x, 0, pts[0].z));
  EXPECT_FLOAT_EQ(uv[start].y, 0.0f);
  EXPECT_NEAR(Horizontal(v[start + 1], v[1]), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(uv[start + 1].x, uv[1].x);
  // End cap: side vertex on the left edge of the last row (u begin).
  EXPECT_NEAR(Horizontal(v[end + 1], v[6]), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(uv[end + 1].x, uv[6].x);
  EXPECT_FLOAT_EQ(uv[end].y, uv[6].y);
  // The fans sweep outward to the other edge, every vertex half a width from its end point.
  for (size_t i = 1; i <= 9; ++i) {
    EXPECT_NEAR(Horizontal(v[start + i], v[start]), 0.25f, 1e-6f);
    EXPECT_NEAR(Horizontal(v[end + i], v[end]), 0.25f, 1e-6f);
    EXPECT_LE(v[start + i].x, pts[0].x + 1e-6f);
    EXPECT_GE(v[end + i].x, pts[3].x - 1e-6f);
  }
  EXPECT_NEAR(Horizontal(v[start + 9], v[0]), 0.0f, 1e-6f);
  EXPECT_NEAR(Horizontal(v[end + 9], v[7]), 0.0f, 1e-6f);
  ExpectSoundMesh(r.mesh);
}

// Left turn from +x to +z: the inner corner sits a quarter unit from both segments.
TEST(PathMesh, RightAngleMitre) {
  Ribbon r(0.5f, 0);
  r.Build({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
  EXPECT_NEAR(r.mesh.vertices[2].x, 0.75f, 1e-6f);
  EXPECT_NEAR(r.mesh.vertices[2].z, 0.25f, 1e-6f);
  EXPECT_NEAR(r.mesh.vertices[3].x, 1.25f, 1e-6f);
  EXPECT_NEAR(r.mesh.vertices[3].z, -0.25f, 1e-6f);
  ExpectSoundMesh(r.mesh);
}

TEST(PathMesh, MitreNeverReachesBeyondOneUnit) {
  // Turning by 175 degrees would need a mitre of 0.25 / cos(87.5 deg) = 5.7.
  const float a = 175.0f * Engine::Math::Deg2Rad;
  Ribbon sharp(0.5f, 0);
  sharp.Build({{0, 0, 0}, {2, 0, 0}, {2 + 2 * std::cos(a), 0, 2 * std::sin(a)}});
  EXPECT_NEAR(Horizontal(sharp.mesh.vertices[2], {2, 0, 0}), 1.0f, 1e-5f);
  EXPECT_NEAR(Horizontal(sharp.mesh.vertices[3], {2, 0, 0}), 1.0f, 1e-5f);
  // A straight ribbon 3 wide is narrowed to 2.
  Ribbon wide(3.0f, 0);
  wide.Build(StraightLine(3));
  EXPECT_NEAR(Horizontal(wide.mesh.vertices[0], wide.mesh.vertices[1]), 2.0f, 1e-6f);
  ExpectSoundMesh(sharp.mesh, false);  // the hairpin folds the ribbon over itself
  ExpectSoundMesh(wide.mesh);
}

TEST(PathMesh, LoopedLineHasAClosingRowAndNoCaps) {
  Ribbon r(0.5f, 8);
  r.gen.settings.looped = true;
  r.Build({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}});
  EXPECT_EQ(r.mesh.vertices.size(), 10u);
  EXPECT_EQ(r.mesh.triangles().size(), size_t(5 * 6 - 6));
  EXPECT_NEAR(Horizontal(r.mesh.vertices[8], r.mesh.vertices[0]), 0.0f, 1e-6f);
  EXPECT_NEAR(Horizontal(r.mesh.vertices[9], r.mesh.vertices[1]), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(r.mesh.uv[8].y, 8.0f);  // once round the 2 x 2 square
  ExpectSoundMesh(r.mesh);
}

// A repeated point keeps the ribbon its width; a line of one repeated point (a drag that
// never left the car) and a line that turns straight back stay finite.
TEST(PathMesh, RepeatedAndReversedPointsStaySound) {
  Ribbon dup(0.5f, 8);
  dup.Build({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(dup.mesh.vertices.size(), size_t(2 * 4 + 20));
  for (size_t row = 0; row < 4; ++row)
    EXPECT_NEAR(Horizontal(dup.mesh.vertices[2 * row], dup.mesh.vertices[2 * row + 1]), 0.5f, 1e-6f) << row;
  ExpectSoundMesh(dup.mesh);

  Ribbon same(0.5f, 8);
  same.Build(std::vector<Vec3>(9, Vec3(-3, 0.5f, -5.5f)));
  EXPECT_EQ(same.mesh.vertices.size(), size_t(2 * 9 + 20));
  EXPECT_EQ(same.triangles(), size_t(8 * 2 + 16));
  ExpectSoundMesh(same.mesh);

  Ribbon back(0.5f, 8);
  back.Build({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}});
  ExpectSoundMesh(back.mesh, false);

  Ribbon startsRepeated(0.5f, 0);
  startsRepeated.Build({{0, 0, 0}, {0, 0, 0}, {0, 0, 1}});
  EXPECT_NEAR(Horizontal(startsRepeated.mesh.vertices[0], startsRepeated.mesh.vertices[1]), 0.5f, 1e-6f);
  ExpectSoundMesh(startsRepeated.mesh);
}

TEST(PathMesh, FewerThanTwoPointsGiveAnEmptyMesh) {
  Ribbon r;
  r.Build(StraightLine(5));
  r.Build(StraightLine(1));
  EXPECT_TRUE(r.mesh.vertices.empty());
  EXPECT_TRUE(r.mesh.triangles().empty());
  r.Build({});
  EXPECT_TRUE(r.mesh.vertices.empty());
}

TEST(PathMesh, RebuildReusesStorage) {
  Ribbon r;
  r.Build(StraightLine(400));
  const Vec3* vertices = r.mesh.vertices.data();
  const uint32_t* indices = r.mesh.triangles().data();
  const uint64_t version = r.mesh.version();
  r.Build(StraightLine(300));
  r.Build(StraightLine(400));
  EXPECT_EQ(r.mesh.vertices.data(), vertices);
  EXPECT_EQ(r.mesh.triangles().data(), indices);
  EXPECT_GT(r.mesh.version(), version);
}

TEST(PathMesh, RandomStartOfTextureIsSeededAndInRange) {
  Ribbon a, b;
  a.gen.settings.randomVBegin = b.gen.settings.randomVBegin = true;
  a.gen.SetRandomSeed(7);
  b.gen.SetRandomSeed(7);
  a.Build(StraightLine(3));
  b.Build(StraightLine(3));
  EXPECT_EQ(a.mesh.uv[0].y, b.mesh.uv[0].y);
  EXPECT_GE(a.mesh.uv[0].y, 0.0f);
  EXPECT_LE(a.mesh.uv[0].y, 1.0f);
}
