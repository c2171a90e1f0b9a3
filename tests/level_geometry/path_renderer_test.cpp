// The ribbon component: stored positions, clearing, and its time stamp.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "level/path_renderer.h"

using Bayline::PathRenderer;
using Engine::Vec3;

TEST(PathRenderer, SetClearAndRebuild) {
  Engine::Object line("RouteLine");
  auto& path = line.AddComponent<PathRenderer>();
  ASSERT_TRUE(path.mesh());
  EXPECT_EQ(path.mesh()->name, "PathRendererMesh");
  EXPECT_TRUE(path.mesh()->dynamic);

  // No frames run in this test, so the clock is set by hand. 3.5 is exact in a float, which lets
  // the time stamp be compared without a tolerance.
  Engine::Time::time = 3.5f;
  const std::vector<Vec3> pts = {{0, 0.5f, 0}, {0, 0.5f, 1}, {1, 0.5f, 2}};
  path.SetPositions(pts);
  EXPECT_EQ(path.lastUpdateTime, 3.5f);
  EXPECT_EQ(path.GetPositions(), pts);
  // Three points give three rows of two vertices, 6 in all, and each round cap adds a centre and
  // nine rim vertices, so 6 + 20 = 26.
  EXPECT_EQ(path.mesh()->vertices.size(), size_t(2 * 3 + 2 * 10));

  path.ClearPositions();
  EXPECT_TRUE(path.mesh()->vertices.empty());
  EXPECT_EQ(path.GetPositions(), pts);  // kept for the next rebuild
  path.UpdateMesh();
  EXPECT_EQ(path.mesh()->vertices.size(), size_t(2 * 3 + 2 * 10));
  // The clock is static and outlives the test; without the reset, 3.5 would leak into later tests
  // in the same process.
  Engine::Time::Reset();
}

TEST(PathRenderer, CopyKeepsTemplateLookButNotTheMesh) {
  Engine::Object original("Template");
  auto& path = original.AddComponent<PathRenderer>();
  path._width = 0.8f;
  path._endRoundingDivision = 3;
  path.SetPositions(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}});
  Engine::Object copyObject("Copy");
  auto* copy = static_cast<PathRenderer*>(path.CloneTo(copyObject));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->_width, 0.8f);
  EXPECT_EQ(copy->_endRoundingDivision, 3);
  ASSERT_TRUE(copy->mesh());
  // With a shared mesh, building the copy's ribbon would overwrite the original's.
  EXPECT_NE(copy->mesh(), path.mesh());
  EXPECT_TRUE(copy->mesh()->vertices.empty());
}

TEST(PathRenderer, DrivesTheMeshRendererOfItsObject) {
  Engine::Object line("RouteLine");
  auto& filter = line.AddComponent<Engine::MeshFilter>();
  auto& renderer = line.AddComponent<Engine::MeshRenderer>();
  renderer.SetSharedMaterial(Engine::Material::Create(Engine::Shader::Unlit, "RouteLine"));
  auto& path = line.AddComponent<PathRenderer>();
  // Checked straight after AddComponent: the path has to hook itself up to the filter and renderer
  // already on the object, with no further call.
  EXPECT_EQ(filter.mesh, path.mesh());
  ASSERT_TRUE(path.material());
  path.material()->color = Engine::Color(1, 0, 0, 1);
  EXPECT_EQ(renderer.sharedMaterial(), path.material());  // its own copy, not the template's

  path.SetEnabled(false);
  EXPECT_FALSE(renderer.enabled());
  path.SetEnabled(true);
  EXPECT_TRUE(renderer.enabled());
}
