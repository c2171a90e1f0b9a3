/*
 * Builds box, quad and plane meshes on the CPU, one flat face at a time. Each shape works out its
 * half extents, passes corners, normal and colour to one helper that appends them to a fresh mesh,
 * then marks the mesh changed before returning it. Faces share no vertices, so edges stay hard.
 */
#include "engine/render/primitives.h"

namespace Engine::Primitives {
namespace {
// Adds one face: corners in order bottom-left, top-left, top-right, bottom-right as seen from
// outside, so the two triangles wind clockwise, the engine's front faces.
void Face(Mesh& m, const Vec3& bl, const Vec3& tl, const Vec3& tr, const Vec3& br, const Vec3& n, const Color& c) {
  // Taken before the insert, so the indices point at this face's own corners: a box's second face
  // has base 4 and adds 4, 5, 6, 4, 6, 7.
  uint32_t base = uint32_t(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {bl, tl, tr, br});
  m.normals.insert(m.normals.end(), {n, n, n, n});
  m.uv.insert(m.uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  m.colors.insert(m.colors.end(), {c, c, c, c});
  auto& t = m.triangles();
  t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

MeshPtr Box(const Vec3& size, const Color& color) {
  auto m = std::make_shared<Mesh>();
  m->name = "Box";
  Vec3 h = size * 0.5f;
  float x = h.x, y = h.y, z = h.z;
  Face(*m, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}, {0, 0, -1}, color);  // front (-z)
  Face(*m, {x, -y, z}, {x, y, z}, {-x, y, z}, {-x, -y, z}, {0, 0, 1}, color);      // back (+z)
  Face(*m, {-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-x, -y, -z}, {-1, 0, 0}, color);  // left
  Face(*m, {x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z}, {1, 0, 0}, color);      // right
  Face(*m, {-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}, {0, 1, 0}, color);      // top
  Face(*m, {-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {0, -1, 0}, color);  // bottom
  m->MarkChanged();
  return m;
}

MeshPtr Quad(const Vec2& size, const Color& color) {
  auto m = std::make_shared<Mesh>();
  m->name = "Quad";
  float x = size.x * 0.5f, y = size.y * 0.5f;
  Face(*m, {-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0}, {0, 0, -1}, color);
  m->MarkChanged();
  return m;
}

MeshPtr Plane(const Vec2& size, const Color& color) {
  auto m = std::make_shared<Mesh>();
  m->name = "Plane";
  // size.y is the extent along z here: a size of 10 by 10 spans -5 to 5 on both axes.
  float x = size.x * 0.5f, z = size.y * 0.5f;
  Face(*m, {-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}, {0, 1, 0}, color);
  m->MarkChanged();
  return m;
}

}  // namespace Engine::Primitives
