/*
 * Lists the live renderers, manages their materials and places sprite quads. Constructors add to
 * the shared list and destructors remove, so all() holds no destroyed renderer.
 */
#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace Engine {
namespace {
std::vector<RendererComponent*>& Renderers() {
  static std::vector<RendererComponent*> v;
  return v;
}
}  // namespace

Component* MeshFilter::CloneTo(Object& target) const {
  auto& c = target.AddComponent<MeshFilter>();
  c.mesh = mesh;
  c.SetEnabled(enabled());
  return &c;
}

RendererComponent::RendererComponent() { Renderers().push_back(this); }
RendererComponent::~RendererComponent() {
  auto& v = Renderers();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
const std::vector<RendererComponent*>& RendererComponent::all() { return Renderers(); }

void RendererComponent::SetSharedMaterial(MaterialPtr m) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(std::move(m));
  else
    sharedMaterials[0] = std::move(m);
  // Forgets the private copy, so the next material() call clones the new one.
  instanced_.reset();
}

MaterialPtr RendererComponent::material() {
  MaterialPtr first = sharedMaterial();
  if (!first) return nullptr;
  // The copy is reused only while it still sits in slot 0; code that puts another material there
  // directly makes the next call clone again.
  if (instanced_ && instanced_ == first) return instanced_;
  instanced_ = first->Clone(first->name + " (Instance)");
  sharedMaterials[0] = instanced_;
  return instanced_;
}

// instanced_ is left out: a clone shares the materials at first and gets its own copy on its first
// material() call.
void RendererComponent::CopySettingsTo(RendererComponent& other) const {
  other.sharedMaterials = sharedMaterials;
  other.sortingOrder = sortingOrder;
  other.castShadows = castShadows;
  other.receiveShadows = receiveShadows;
  other.SetEnabled(enabled());
}

MeshFilter* MeshRenderer::filter() const { return gameObject().GetComponent<MeshFilter>(); }

Component* MeshRenderer::CloneTo(Object& target) const {
  auto& c = target.AddComponent<MeshRenderer>();
  CopySettingsTo(c);
  return &c;
}

SpriteRenderer::SpriteRenderer() { castShadows = false; }

Mat4 SpriteRenderer::QuadMatrix() const {
  Vec2 s = size;
  if (s.x <= 0 || s.y <= 0) s = sprite ? sprite->worldSize() : Vec2(1, 1);
  Vec2 pivot = sprite ? sprite->pivot : Vec2(0.5f, 0.5f);
  float sx = flipX ? -s.x : s.x, sy = flipY ? -s.y : s.y;
  // The unit quad spans -0.5..0.5; move it so the pivot sits at the object's origin.
  Mat4 m = glm::translate(Mat4(1), Vec3((0.5f - pivot.x) * s.x, (0.5f - pivot.y) * s.y, 0));
  // Scaling applies before the shift, and only the scale carries the flip, so a flipped sprite
  // mirrors inside the same rectangle. Size 2 x 1 with pivot (0, 0) spans 0..2 by 0..1.
  return glm::scale(m, Vec3(sx, sy, 1));
}

Component* SpriteRenderer::CloneTo(Object& target) const {
  auto& c = target.AddComponent<SpriteRenderer>();
  CopySettingsTo(c);
  c.sprite = sprite;
  c.color = color;
  c.flipX = flipX;
  c.flipY = flipY;
  c.size = size;
  return &c;
}

}  // namespace Engine
