/*
 * Turns simple solids into triangles in one growing mesh. Box, Taper and CylinderY end up in Face,
 * which finds the outward side of a polygon and passes its corners to Vertex; CylinderX uses Face
 * just for its end caps and, like Ellipsoid, writes its curved surface itself. Vertex applies the
 * current colour and transform, so both must be set before a shape is added, and they hold until
 * changed. Shapes append to what is there, so one builder can collect many, and MergeAsSubMeshes
 * joins finished meshes.
 */
#include "looks/car_mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace Bayline {

using Engine::Vec2;
using Engine::Vec3;

// Appends one entry to each of the four vertex arrays, which must stay the same length, and
// returns its index. The position takes w = 1 and the normal w = 0, so a translation moves points
// but not directions. Normals go through the same matrix as points, which suits rotations and even
// scales but not stretched ones.
uint32_t CarMeshBuilder::Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
  Vec3 wp = Vec3(transform_ * Engine::Vec4(p, 1));
  Vec3 wn = glm::normalize(Vec3(transform_ * Engine::Vec4(n, 0)));
  mesh_.vertices.push_back(wp);
  mesh_.normals.push_back(wn);
  mesh_.uv.push_back(uv);
  mesh_.colors.push_back(color_);
  return uint32_t(mesh_.vertices.size() - 1);
}

Vec2 CarMeshBuilder::ProjectUv(const Vec3& p, const Vec3& n) {
  Vec3 a = glm::abs(n);
  if (a.x >= a.y && a.x >= a.z) return {p.z, p.y};
  if (a.y >= a.z) return {p.x, p.z};
  return {p.x, p.y};
}

// Takes a convex ring of corners in either direction. The face gets its own vertices with one
// shared normal, which keeps its edges sharp. `inside` must lie behind the face; it and the UVs
// are used before the transform, so a pattern turns with a tilted part.
void CarMeshBuilder::Face(const Vec3* v, int n, const Vec3& inside) {
  Vec3 centre(0);
  for (int i = 0; i < n; ++i) centre += v[i];
  centre /= float(n);
  // Newell's normal copes with slightly non-planar quads.
  Vec3 normal(0);
  for (int i = 0; i < n; ++i) normal += glm::cross(v[i] - centre, v[(i + 1) % n] - centre);
  if (glm::length(normal) < 1e-9f) return;  // degenerate: a zero-sized face
  normal = glm::normalize(normal);
  bool flip = glm::dot(normal, centre - inside) < 0;
  if (flip) normal = -normal;
  uint32_t base = uint32_t(mesh_.vertices.size());
  for (int i = 0; i < n; ++i) {
    // Reversing the corners together with the normal keeps winding and normal in agreement.
    const Vec3& p = v[flip ? n - 1 - i : i];
    Vertex(p, normal, ProjectUv(p, normal));
  }
  auto& t = mesh_.triangles();
  // A fan from the first corner: four corners give triangles 0-1-2 and 0-2-3.
  for (int i = 1; i + 1 < n; ++i) t.insert(t.end(), {base, base + uint32_t(i), base + uint32_t(i + 1)});
}

void CarMeshBuilder::Box(const Vec3& center, const Vec3& size, float chamfer) {
  Vec3 h = size * 0.5f;
  // The cut stays within 90% of the smallest half size, so no face vanishes: a slab 0.04 thick
  // asked for 0.02 gets 0.018.
  float c = std::min({chamfer, h.x * 0.9f, h.y * 0.9f, h.z * 0.9f});
  if (c <= 0) {
    Taper(center.y - h.y, center.y + h.y, {center.x - h.x, center.x + h.x, center.z - h.z, center.z + h.z},
          {center.x - h.x, center.x + h.x, center.z - h.z, center.z + h.z});
    return;
  }
  // V(s, axis): the corner at signs s, pulled in by the chamfer on the two other axes.
  auto V = [&](const Vec3& s, int axis) {
    Vec3 p;
    // With half size (0.5, 0.18, 1.05) and a cut of 0.08, corner (1, 1, 1) on axis 0 lies at (0.5,
    // 0.10, 0.97) from the centre.
    for (int i = 0; i < 3; ++i) p[i] = center[i] + s[i] * (i == axis ? h[i] : h[i] - c);
    return p;
  };
  const float sg[2] = {-1, 1};
  for (int a = 0; a < 3; ++a) {
    int b = (a + 1) % 3, k = (a + 2) % 3;
    for (float sa : sg) {
      Vec3 q[4];
      const float cyc[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
      for (int i = 0; i < 4; ++i) {
        Vec3 s;
        s[a] = sa, s[b] = cyc[i][0], s[k] = cyc[i][1];
        q[i] = V(s, a);
      }
      Face(q, 4, center);
    }
    // The edges along axis k between the faces of axes a and b.
    for (float sa : sg)
      for (float sb : sg) {
        Vec3 s0, s1;
        s0[a] = s1[a] = sa, s0[b] = s1[b] = sb, s0[k] = -1, s1[k] = 1;
        Vec3 q[4] = {V(s0, a), V(s1, a), V(s1, b), V(s0, b)};
        Face(q, 4, center);
      }
  }
  for (float sx : sg)
    for (float sy : sg)
      for (float sz : sg) {
        Vec3 s{sx, sy, sz};
        Vec3 q[3] = {V(s, 0), V(s, 1), V(s, 2)};
        Face(q, 3, center);
      }
}

void CarMeshBuilder::Taper(float y0, float y1, const Engine::Vec4& b, const Engine::Vec4& t) {
  Vec3 lo[4] = {{b.x, y0, b.z}, {b.x, y0, b.w}, {b.y, y0, b.w}, {b.y, y0, b.z}};
  Vec3 hi[4] = {{t.x, y1, t.z}, {t.x, y1, t.w}, {t.y, y1, t.w}, {t.y, y1, t.z}};
  Vec3 inside(0);
  for (int i = 0; i < 4; ++i) inside += lo[i] + hi[i];
  inside /= 8.0f;
  Face(lo, 4, inside);
  Face(hi, 4, inside);
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    Vec3 q[4] = {lo[i], lo[j], hi[j], hi[i]};
    Face(q, 4, inside);
  }
}

void CarMeshBuilder::CylinderX(const Vec3& c, float r, float width, int segments) {
  float hw = width * 0.5f;
  auto ring = [&](int i) {
    float a = 2 * Engine::Math::kPi * float(i) / float(segments);
    return Vec2(std::cos(a), std::sin(a));
  };
  auto& t = mesh_.triangles();
  // Sides with smooth normals so a wheel reads round.
  for (int i = 0; i < segments; ++i) {
    Vec2 p0 = ring(i), p1 = ring(i + 1);
    Vec3 n0{0, p0.y, p0.x}, n1{0, p1.y, p1.x};
    Vec3 a{c.x - hw, c.y + r * p0.y, c.z + r * p0.x}, bq{c.x + hw, c.y + r * p0.y, c.z + r * p0.x};
    Vec3 cq{c.x + hw, c.y + r * p1.y, c.z + r * p1.x}, d{c.x - hw, c.y + r * p1.y, c.z + r * p1.x};
    // Wound so the outward normal (n) faces the viewer: check with the first triangle.
    Vec3 nf = glm::cross(bq - a, cq - a);
    bool flip = glm::dot(nf, n0 + n1) < 0;
    uint32_t ia = Vertex(a, n0, {float(i) / segments, 0}), ib = Vertex(bq, n0, {float(i) / segments, 1});
    uint32_t ic = Vertex(cq, n1, {float(i + 1) / segments, 1}), id = Vertex(d, n1, {float(i + 1) / segments, 0});
    if (flip) t.insert(t.end(), {ia, id, ic, ia, ic, ib});
    else t.insert(t.end(), {ia, ib, ic, ia, ic, id});
  }
  for (float side : {-1.0f, 1.0f}) {
    std::vector<Vec3> cap;
    for (int i = 0; i < segments; ++i) {
      Vec2 p = ring(i);
      cap.push_back({c.x + side * hw, c.y + r * p.y, c.z + r * p.x});
    }
    Face(cap.data(), int(cap.size()), c);
  }
}

void CarMeshBuilder::CylinderY(const Vec3& base, float r, float height, float topRadius, int segments) {
  float rt = topRadius < 0 ? r : topRadius;
  auto ring = [&](int i, float rad, float y) {
    float a = 2 * Engine::Math::kPi * float(i) / float(segments);
    return Vec3(base.x + rad * std::cos(a), base.y + y, base.z + rad * std::sin(a));
  };
  Vec3 inside = base + Vec3(0, height * 0.5f, 0);
  for (int i = 0; i < segments; ++i) {
    Vec3 q[4] = {ring(i, r, 0), ring(i + 1, r, 0), ring(i + 1, rt, height), ring(i, rt, height)};
    // At a point the quad's last two corners meet, so a triangle stands in for it, and no top cap
    // is added below.
    if (rt <= 1e-4f) {
      Vec3 tri[3] = {q[0], q[1], q[2]};
      Face(tri, 3, inside);
    } else {
      Face(q, 4, inside);
    }
  }
  std::vector<Vec3> bottom, top;
  for (int i = 0; i < segments; ++i) {
    bottom.push_back(ring(i, r, 0));
    top.push_back(ring(i, rt, height));
  }
  Face(bottom.data(), segments, inside);
  if (rt > 1e-4f) Face(top.data(), segments, inside);
}

void CarMeshBuilder::Ellipsoid(const Vec3& c, const Vec3& radii, int segments, int rings) {
  auto& t = mesh_.triangles();
  uint32_t base = uint32_t(mesh_.vertices.size());
  for (int j = 0; j <= rings; ++j) {
    float v = Engine::Math::kPi * float(j) / float(rings) - Engine::Math::kPi / 2;
    // Runs to `segments` inclusive: the seam column is doubled, giving segments + 1 vertices a
    // row, 15 for the default 14.
    for (int i = 0; i <= segments; ++i) {
      float u = 2 * Engine::Math::kPi * float(i) / float(segments);
      Vec3 unit{std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u)};
      Vec3 p = c + unit * radii;
      // Dividing by the radii gives the true normal of a stretched sphere; the unit vector alone
      // would lean the wrong way on flat shapes.
      Vec3 n = glm::normalize(unit / radii);
      Vertex(p, n, ProjectUv(p, n));
    }
  }
  const uint32_t row = uint32_t(segments + 1);
  // The winding is the same all over; read it off a quad at the equator, where none of the
  // corners meet as they do at the poles.
  uint32_t qa = base + uint32_t(rings / 2) * row, qd = qa + row, qe = qd + 1;
  // Needs three rings or more; with fewer, the quad read here touches a pole and the cross product
  // is close to zero.
  Vec3 nf = glm::cross(mesh_.vertices[qd] - mesh_.vertices[qa], mesh_.vertices[qe] - mesh_.vertices[qa]);
  Vec3 out = mesh_.vertices[qa] + mesh_.vertices[qe] - 2.0f * Vec3(transform_ * Engine::Vec4(c, 1));
  const bool keep = glm::dot(nf, out) >= 0;
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      uint32_t a = base + uint32_t(j) * row + uint32_t(i), b = a + 1, d = a + row, e = d + 1;
      if (keep) t.insert(t.end(), {a, d, e, a, e, b});
      else t.insert(t.end(), {a, e, d, a, b, e});
    }
}

Engine::MeshPtr CarMeshBuilder::Build(const std::string& name) const {
  auto m = std::make_shared<Engine::Mesh>(mesh_);
  m->name = name;
  m->MarkChanged();
  return m;
}

Engine::MeshPtr MergeAsSubMeshes(const std::string& name, const std::vector<const Engine::Mesh*>& parts) {
  auto m = std::make_shared<Engine::Mesh>();
  m->name = name;
  // An empty part still takes its sub-mesh, so material slots keep their numbers.
  m->SetSubMeshCount(int(parts.size()));
  for (size_t i = 0; i < parts.size(); ++i) {
    const Engine::Mesh& p = *parts[i];
    uint32_t base = uint32_t(m->vertices.size());
    m->vertices.insert(m->vertices.end(), p.vertices.begin(), p.vertices.end());
    m->normals.insert(m->normals.end(), p.normals.begin(), p.normals.end());
    m->uv.insert(m->uv.end(), p.uv.begin(), p.uv.end());
    m->colors.insert(m->colors.end(), p.colors.begin(), p.colors.end());
    // A part's indices count from its own first vertex, so they shift by the vertices already
    // merged: index 3 after 100 vertices becomes 103.
    for (uint32_t idx : p.triangles()) m->subMeshes[i].push_back(base + idx);
  }
  m->MarkChanged();
  return m;
}

}  // namespace Bayline
