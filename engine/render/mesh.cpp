/*
 * Derives normals and bounds from a mesh's vertex and index arrays.
 */
#include "engine/render/mesh.h"

#include <algorithm>

namespace Engine {

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vec3(0));
  for (auto& sub : subMeshes)
    for (size_t i = 0; i + 2 < sub.size(); i += 3) {
      uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
      // Skips triangles whose indices run past the vertices.
      if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
      // Clockwise front faces in a left-handed frame: cross(b - a, c - a) points outwards.
      Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
      // Left unnormalised, the cross product is twice the triangle's area long, so larger faces
      // weigh more.
      normals[a] += n;
      normals[b] += n;
      normals[c] += n;
    }
  for (auto& n : normals) {
    float l = glm::length(n);
    // Unused vertices and cancelling faces get straight up instead of a division by zero.
    n = l > 0 ? n / l : Vec3(0, 1, 0);
  }
  MarkChanged();
}

std::pair<Vec3, Vec3> Mesh::Bounds() const {
  if (vertices.empty()) return {Vec3(0), Vec3(0)};
  Vec3 lo = vertices[0], hi = vertices[0];
  for (auto& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  return {lo, hi};
}

}  // namespace Engine
