#pragma once
// Builds the low-poly meshes car models are made of: bevelled boxes, tapered cabins, cylinders
// for wheels and lamps, and ellipsoids, all with flat-shaded faces, vertex colours and UVs
// projected along each face's main axis (one unit is one texture repeat, so patterns keep
// their size across parts).
#include <string>

#include "engine/core.h"
#include "engine/render.h"

namespace Bayline {

class CarMeshBuilder {
 public:
  /// Colour given to the vertices of the shapes that follow.
  void SetColor(const Engine::Color& c) { color_ = c; }
  /// Placement of the shapes that follow (rotated or tilted parts); identity to reset.
  void SetTransform(const Engine::Mat4& m) { transform_ = m; }
  void ResetTransform() { transform_ = Engine::Mat4(1.0f); }

  /// A box centred on `center`; `chamfer` cuts every edge at 45 degrees.
  void Box(const Engine::Vec3& center, const Engine::Vec3& size, float chamfer = 0);
  /// A block whose bottom rectangle (x0..x1, z0..z1 at y0) and top rectangle (at y1) differ:
  /// cabins with sloped windscreens, wedge noses. Rectangles are {xMin, xMax, zMin, zMax}.
  void Taper(float y0, float y1, const Engine::Vec4& bottom, const Engine::Vec4& top);
  /// A cylinder along x (wheels): centre, radius, width.
  void CylinderX(const Engine::Vec3& center, float radius, float width, int segments = 14);
  /// A cylinder or cone along y standing on `base`; topRadius < 0 means the same as radius.
  void CylinderY(const Engine::Vec3& base, float radius, float height, float topRadius = -1, int segments = 14);
  /// An ellipsoid with smooth normals.
  void Ellipsoid(const Engine::Vec3& center, const Engine::Vec3& radii, int segments = 14, int rings = 8);

  bool empty() const { return mesh_.vertices.empty(); }
  /// The mesh built so far (one sub-mesh), marked changed.
  Engine::MeshPtr Build(const std::string& name) const;
  const Engine::Mesh& mesh() const { return mesh_; }

 private:
  // A flat face wound as the engine's front faces, facing away from `inside`.
  void Face(const Engine::Vec3* v, int n, const Engine::Vec3& inside);
  uint32_t Vertex(const Engine::Vec3& p, const Engine::Vec3& n, const Engine::Vec2& uv);
  static Engine::Vec2 ProjectUv(const Engine::Vec3& p, const Engine::Vec3& n);

  Engine::Mesh mesh_;
  Engine::Color color_{1, 1, 1, 1};
  Engine::Mat4 transform_{1.0f};
};

/// Joins meshes into one with a sub-mesh per part (one material slot each), in order.
Engine::MeshPtr MergeAsSubMeshes(const std::string& name, const std::vector<const Engine::Mesh*>& parts);

}  // namespace Bayline
