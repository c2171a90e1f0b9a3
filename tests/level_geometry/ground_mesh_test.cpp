// Ground slabs: ring and top layout, circular corners in the world, world-aligned texture.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/app.h"
#include "level/ground_mesh_generator.h"
#include "level/level.h"

using Bayline::GenerateGroundMesh;
using Bayline::GroundMeshSettings;
using Engine::Vec3;

namespace {

Engine::Mat4 Place(const Vec3& position, const Vec3& scale) {
  return Engine::Math::TRS(position, Engine::Math::Identity, scale);
}

}  // namespace

TEST(GroundMesh, LayoutAtEightSegmentsPerCorner) {
  Engine::Mesh mesh;
  const Vec3 scale(12, 1, 24);
  GenerateGroundMesh(GroundMeshSettings{}, scale, Place({0, -0.5f, 0}, scale), mesh);
  EXPECT_EQ(mesh.name, "GroundTestMesh_uvOverrided");
  ASSERT_EQ(mesh.vertices.size(), 72u + 36u);
  ASSERT_EQ(mesh.triangles().size(), 106u * 3u);
  for (size_t k = 0; k < 36; ++k) {
    EXPECT_EQ(mesh.vertices[2 * k].y, 0.5f);
    EXPECT_EQ(mesh.vertices[2 * k + 1].y, -0.5f);
    EXPECT_EQ(mesh.normals[2 * k].y, 0.0f);
    EXPECT_EQ(mesh.vertices[72 + k], mesh.vertices[2 * k]);
    EXPECT_EQ(mesh.normals[72 + k], Vec3(0, 1, 0));
  }
  // Sides face outward along their normals, the top faces up: checked on the scaled slab.
  const auto& t = mesh.triangles();
  for (size_t i = 0; i < t.size(); i += 3) {
    const Vec3 a = mesh.vertices[t[i]] * scale, b = mesh.vertices[t[i + 1]] * scale,
               c = mesh.vertices[t[i + 2]] * scale;
    const Vec3 n = glm::cross(b - a, c - a);
    const Vec3 expected = mesh.normals[t[i]] + mesh.normals[t[i + 1]] + mesh.normals[t[i + 2]];
    EXPECT_GT(glm::dot(n, expected), 0.0f) << "triangle " << i / 3;
  }
}

TEST(GroundMesh, CornersAreCircularInTheWorld) {
  Engine::Mesh mesh;
  const Vec3 scale(4, 1, 8);
  GenerateGroundMesh(GroundMeshSettings{}, scale, Place({0, -0.5f, 0}, scale), mesh);
  // World corner centres at 1 unit in from each side of the 4 x 8 slab, in ring order
  // top-right, top-left, bottom-left, bottom-right.
  const Vec3 centres[4] = {{1, 0, 3}, {-1, 0, 3}, {-1, 0, -3}, {1, 0, -3}};
  for (int corner = 0; corner < 4; ++corner)
    for (int i = 0; i <= 8; ++i) {
      const size_t k = size_t(corner * 9 + i);
      const Vec3 w = mesh.vertices[2 * k] * scale;
      EXPECT_NEAR(std::hypot(w.x - centres[corner].x, w.z - centres[corner].z), 1.0f, 1e-5f) << k;
      // The normal points from the corner's centre to the vertex.
      EXPECT_NEAR(w.x - centres[corner].x, mesh.normals[2 * k].x, 1e-5f) << k;
      EXPECT_NEAR(w.z - centres[corner].z, mesh.normals[2 * k].z, 1e-5f) << k;
    }
}

TEST(GroundMesh, TextureCoordinatesFollowWorldPositions) {
  Engine::Mesh mesh;
  GroundMeshSettings s;
  s.topLeftRounding = s.topRightRounding = s.bottomLeftRounding = s.bottomRightRounding = 0.0f;
  const Vec3 scale(4, 1, 8), position(2, -0.5f, 10);
  GenerateGroundMesh(s, scale, Place(position, scale), mesh);
  // Top-right corner of the top face: world (4, 0, 14).
  const auto& top = mesh.uv[72];
  EXPECT_FLOAT_EQ(top.x, (4.0f + 8.0f) / 16.0f);
  EXPECT_FLOAT_EQ(top.y, 64.0f / 512.0f + (1.0f - 64.0f / 512.0f) * (14.0f + 20.0f) / 40.0f);
  // Side columns: u from the world angle around the origin, v at the side strip's edges.
  EXPECT_FLOAT_EQ(mesh.uv[0].x, std::atan2(14.0f, 4.0f) / 6.2831855f);
  EXPECT_FLOAT_EQ(mesh.uv[0].y, 63.0f / 512.0f);
  EXPECT_FLOAT_EQ(mesh.uv[1].y, 0.0f);
}

TEST(GroundMesh, OversizedAndDegenerateInputStaysFinite) {
  GroundMeshSettings s;
  s.topRightRounding = 50.0f;  // larger than the slab
  s.bottomLeftRounding = -1.0f;
  for (const Vec3 scale : {Vec3(2, 1, 3), Vec3(0, 1, 0)}) {
    Engine::Mesh mesh;
    GenerateGroundMesh(s, scale, Place({0, 0, 0}, scale), mesh);
    ASSERT_EQ(mesh.vertices.size(), 108u);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      EXPECT_TRUE(std::isfinite(mesh.vertices[i].x) && std::isfinite(mesh.vertices[i].z)) << i;
      EXPECT_TRUE(std::isfinite(mesh.uv[i].x) && std::isfinite(mesh.uv[i].y)) << i;
      EXPECT_LE(std::fabs(mesh.vertices[i].x), 0.5f + 1e-6f);
      EXPECT_LE(std::fabs(mesh.vertices[i].z), 0.5f + 1e-6f);
    }
  }
}

TEST(GroundMesh, ComponentBuildsFromItsTransform) {
  Engine::Object piece("Ground");
  piece.transform().SetLocalScale({4, 1, 8});
  piece.transform().SetLocalPosition({0, -0.5f, 0});
  auto& gen = piece.AddComponent<Bayline::GroundMeshGenerator>();
  gen.roundingDiv = 4;
  gen.Generate();
  ASSERT_TRUE(gen.mesh());
  EXPECT_EQ(gen.mesh()->vertices.size(), size_t(8 * 4 + 8 + 4 * 4 + 4));
  EXPECT_EQ(gen.mesh()->triangles().size(), size_t(12 * 4 + 10) * 3);
}

// A level slides in from the side and may build its ground on the way: the texture must land
// as it does for a level resting at the origin (with a clamped texture, coordinates taken from
// the offset position smear its edge texels across the whole slab).
TEST(GroundMesh, GroundOfASlidingLevelIsTexturedAsAtRest) {
  Engine::App app;
  auto uvsWithLevelAt = [](float x) {
    Engine::Object* root = Engine::Object::Create("Level");
    root->AddComponent<Bayline::Level>();
    root->transform().SetPosition({x, 0, 0});
    Engine::Object* piece = Engine::Object::Create("Ground", &root->transform());
    piece->transform().SetLocalScale({12, 1, 24});
    piece->transform().SetLocalPosition({0, -0.5f, 0});
    auto& gen = piece->AddComponent<Bayline::GroundMeshGenerator>();
    gen.Generate();
    std::vector<Engine::Vec2> uv = gen.mesh()->uv;
    Engine::DestroyImmediate(root);
    return uv;
  };
  auto atRest = uvsWithLevelAt(0);
  auto sliding = uvsWithLevelAt(80);
  ASSERT_EQ(atRest.size(), sliding.size());
  for (size_t i = 0; i < atRest.size(); ++i) EXPECT_LT(glm::length(atRest[i] - sliding[i]), 1e-4f) << i;
}
