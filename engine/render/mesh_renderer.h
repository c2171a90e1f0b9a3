#pragma once
// Components that put meshes and sprites into the 3D world.
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite.h"

namespace Engine {

/// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  MeshPtr mesh;
  Component* CloneTo(Object& target) const override;
};

/// Base of everything the renderer draws in the 3D pass. The object's layer decides which
/// cameras see it (their culling masks).
class RendererComponent : public Component {
 public:
  RendererComponent();
  ~RendererComponent() override;

  /// One material per sub-mesh; a mesh with more sub-meshes than materials reuses the last.
  std::vector<MaterialPtr> sharedMaterials;
  /// Lower draws first within the same render queue (backgrounds use -32767).
  int sortingOrder = 0;
  bool castShadows = true;
  bool receiveShadows = true;

  MaterialPtr sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
  void SetSharedMaterial(MaterialPtr m);
  /// This renderer's own copy of its first material, made on first use (named "… (Instance)").
  /// Changing it changes only this renderer.
  MaterialPtr material();
  void SetMaterial(MaterialPtr m) { SetSharedMaterial(std::move(m)); }

  static const std::vector<RendererComponent*>& all();

 protected:
  void CopySettingsTo(RendererComponent& other) const;

 private:
  MaterialPtr instanced_;
};

/// Draws the MeshFilter's mesh of its object, one material per sub-mesh.
class MeshRenderer : public RendererComponent {
 public:
  MeshFilter* filter() const;
  Component* CloneTo(Object& target) const override;
};

/// A textured quad in the world, in the object's x-y plane, seen from both sides.
class SpriteRenderer : public RendererComponent {
 public:
  SpriteRenderer();
  SpritePtr sprite;
  Color color{1, 1, 1, 1};
  bool flipX = false;
  bool flipY = false;
  /// Size in world units; zero means the sprite's own size (pixels / pixels per unit).
  Vec2 size{0, 0};

  /// The quad's local matrix: scales and shifts the unit quad (-0.5..0.5) to size and pivot.
  Mat4 QuadMatrix() const;
  Component* CloneTo(Object& target) const override;
};

}  // namespace Engine
