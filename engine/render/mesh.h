#pragma once
// Meshes built at run time: plain vertex data the renderer uploads when it changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

/// CPU-side mesh. Fill the arrays, then call MarkChanged(); the renderer re-uploads it before
/// the next draw. Sub-meshes are ranges of triangle indices, drawn with one material each.
class Mesh {
 public:
  std::string name;
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;     // empty, or one per vertex
  std::vector<Vec2> uv;          // empty, or one per vertex
  std::vector<Color> colors;     // empty, or one per vertex
  std::vector<std::vector<uint32_t>> subMeshes{{}};  // triangle lists

  std::vector<uint32_t>& triangles() { return subMeshes[0]; }
  const std::vector<uint32_t>& triangles() const { return subMeshes[0]; }
  int subMeshCount() const { return int(subMeshes.size()); }
  void SetSubMeshCount(int n) { subMeshes.resize(size_t(n)); }
  void Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    for (auto& s : subMeshes) s.clear();
    MarkChanged();
  }
  /// Flags meshes that change often, so the renderer keeps a streaming buffer for them.
  bool dynamic = false;
  void MarkChanged() { ++version_; }
  uint64_t version() const { return version_; }
  void RecalculateNormals();
  /// Axis-aligned bounds of the vertices (min, max); zero for an empty mesh.
  std::pair<Vec3, Vec3> Bounds() const;

 private:
  uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace Engine
