#include "level/ground_mesh_generator.h"

#include "level/level.h"

#include <algorithm>
#include <cmath>

namespace Bayline {

using Engine::Vec2;
using Engine::Vec3;

void GenerateGroundMesh(const GroundMeshSettings& s, const Vec3& localScale,
                        const Engine::Mat4& localToWorld, Engine::Mesh& mesh) {
  const int d = std::max(1, s.roundingDiv);
  const float sx = std::fabs(localScale.x), sz = std::fabs(localScale.z);
  // A radius past half the shorter side would fold the ring over itself.
  const float maxRadius = 0.5f * std::min(sx, sz);
  auto radius = [&](float r) { return std::clamp(r, 0.0f, maxRadius); };
  auto local = [](float r, float scale) { return scale > 0.0f ? r / scale : 0.0f; };

  struct Corner {
    float r, cx, cz, start;
  };
  const float half = Engine::Math::kPi * 0.5f;
  const float rTR = radius(s.topRightRounding), rTL = radius(s.topLeftRounding);
  const float rBL = radius(s.bottomLeftRounding), rBR = radius(s.bottomRightRounding);
  const Corner corners[4] = {
      {rTR, 0.5f - local(rTR, sx), 0.5f - local(rTR, sz), 0.0f},
      {rTL, local(rTL, sx) - 0.5f, 0.5f - local(rTL, sz), half},
      {rBL, local(rBL, sx) - 0.5f, local(rBL, sz) - 0.5f, 2.0f * half},
      {rBR, 0.5f - local(rBR, sx), local(rBR, sz) - 0.5f, 3.0f * half},
  };

  const int columns = 4 * d + 4;
  const int sideCount = 2 * columns;  // S
  mesh.name = "GroundTestMesh_uvOverrided";
  mesh.vertices.clear();
  mesh.normals.clear();
  mesh.uv.clear();
  mesh.colors.clear();
  mesh.SetSubMeshCount(1);
  auto& tris = mesh.triangles();
  tris.clear();
  mesh.vertices.reserve(size_t(sideCount + columns));
  mesh.normals.reserve(size_t(sideCount + columns));

  // Side ring: the angle steps in radians are divided by the scale so that, once the piece
  // is scaled, every corner is a circle of its radius in world units.
  for (const Corner& c : corners) {
    for (int i = 0; i <= d; ++i) {
      const float a = c.start + float(i) * half / float(d);
      const float ca = std::cos(a), sa = std::sin(a);
      const float x = c.cx + ca * local(c.r, sx), z = c.cz + sa * local(c.r, sz);
      mesh.vertices.emplace_back(x, 0.5f, z);
      mesh.vertices.emplace_back(x, -0.5f, z);
      mesh.normals.emplace_back(ca, 0.0f, sa);
      mesh.normals.emplace_back(ca, 0.0f, sa);
    }
  }
  // Top face: its own copy of every column's top vertex, facing up.
  for (int k = 0; k < columns; ++k) {
    mesh.vertices.push_back(mesh.vertices[size_t(2 * k)]);
    mesh.normals.emplace_back(0.0f, 1.0f, 0.0f);
  }

  tris.reserve(size_t(12 * d + 10) * 3);
  for (uint32_t k = 0; k + 1 < uint32_t(columns); ++k)
    tris.insert(tris.end(), {2 * k + 1, 2 * k, 2 * k + 3, 2 * k + 2, 2 * k + 3, 2 * k});
  const uint32_t last = uint32_t(columns - 1);
  tris.insert(tris.end(), {2 * last + 1, 2 * last, 1u, 0u, 1u, 2 * last});
  const uint32_t S = uint32_t(sideCount);
  for (uint32_t j = 1; j <= uint32_t(columns - 2); ++j) tris.insert(tris.end(), {S, S + j + 1, S + j});

  // Texture coordinates from world positions: the sides wrap the bottom strip of the texture
  // around the origin, the top maps a fixed world rectangle onto the rest.
  const float H = float(std::max(1, s.textureHeight));
  const float h = float(s.sideRegionHeight);
  const float uSpan = s.uEndX - s.uBeginX, vSpan = s.vEndZ - s.vBeginZ;
  mesh.uv.reserve(mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3 w = Vec3(localToWorld * Engine::Vec4(mesh.vertices[i], 1.0f));
    if (mesh.normals[i].y < 0.5f) {
      const float u = std::atan2(w.z, w.x) / 6.2831855f;
      const bool upper = (i % 2) == 0;
      mesh.uv.emplace_back(u, upper ? (h - 1.0f) / H : 0.0f);
    } else {
      const float u = uSpan != 0.0f ? (w.x - s.uBeginX) / uSpan : 0.0f;
      const float t = vSpan != 0.0f ? (w.z - s.vBeginZ) / vSpan : 0.0f;
      mesh.uv.emplace_back(u, h / H + (1.0f - h / H) * t);
    }
  }
  mesh.MarkChanged();
}

void GroundMeshGenerator::Generate() {
  if (!mesh_) mesh_ = std::make_shared<Engine::Mesh>();
  // The texture is laid out for a level resting at the origin. A level slides in from the side
  // and may be generated on the way, so its ground takes its coordinates in the level's space
  // (the world, once the level has arrived) rather than where it happens to be.
  Engine::Mat4 toLevel = transform().localToWorldMatrix();
  if (const Level* level = gameObject().GetComponentInParent<Level>())
    toLevel = level->transform().worldToLocalMatrix() * toLevel;
  GenerateGroundMesh(settings(), transform().localScale(), toLevel, *mesh_);
  if (!meshFilter) meshFilter = gameObject().GetComponent<Engine::MeshFilter>();
  if (meshFilter) meshFilter->mesh = mesh_;
}

Engine::Component* GroundMeshGenerator::CloneTo(Engine::Object& target) const {
  // The copy's mesh filter is its own, found when it generates.
  auto& c = target.AddComponent<GroundMeshGenerator>();
  static_cast<GroundMeshSettings&>(c) = settings();
  return &c;
}

}  // namespace Bayline
