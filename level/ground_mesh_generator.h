#pragma once
// Ground pieces: rounded slabs whose texture is laid out in world space, so neighbouring
// pieces line up without seams.
#include <memory>

#include "engine/core.h"
#include "engine/render.h"

namespace Bayline {

/// How a ground piece is shaped and textured. Radii are in world units ("top" is +z,
/// "right" is +x).
struct GroundMeshSettings {
  float topLeftRounding = 1.0f;
  float topRightRounding = 1.0f;
  float bottomLeftRounding = 1.0f;
  float bottomRightRounding = 1.0f;
  int roundingDiv = 8;          // segments per corner
  float uBeginX = -8.0f;        // world x mapped to u 0 on the top face
  float uEndX = 8.0f;           // world x mapped to u 1
  float vBeginZ = -20.0f;       // world z at the bottom of the top-face texture region
  float vEndZ = 20.0f;          // world z at its top
  int textureHeight = 512;      // pixels
  int sideRegionHeight = 64;    // pixels at the bottom of the texture used by the sides
};

/// Builds the slab mesh of a ground piece into `mesh` (replacing its contents).
///
/// The slab spans -0.5..0.5 on every local axis; `localScale` is the piece's scale, used to
/// keep the corners circular in the world; `localToWorld` places the vertices in the world
/// for the texture coordinates. Layout with D = roundingDiv: 4D + 4 side columns (top
/// vertex 2k, bottom 2k + 1), then a copy of every column's top vertex for the top face;
/// 12D + 10 triangles.
void GenerateGroundMesh(const GroundMeshSettings& settings, const Engine::Vec3& localScale,
                        const Engine::Mat4& localToWorld, Engine::Mesh& mesh);

/// Component on each ground piece of a level: builds its mesh at its first frame.
class GroundMeshGenerator : public Engine::Component, public GroundMeshSettings {
 public:
  // The shape fields are those of GroundMeshSettings, set in the level template.
  /// Receives the mesh; left empty, the mesh filter of the same object.
  Engine::MeshFilter* meshFilter = nullptr;

  void Start() override { Generate(); }
  Component* CloneTo(Engine::Object& target) const override;

  /// Builds the mesh from the current transform (at the first frame; callable again).
  void Generate();
  /// The generated mesh, named "GroundTestMesh_uvOverrided"; empty before Generate.
  const Engine::MeshPtr& mesh() const { return mesh_; }
  const GroundMeshSettings& settings() const { return *this; }

 private:
  Engine::MeshPtr mesh_;
};

}  // namespace Bayline
