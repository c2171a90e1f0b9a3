/*
 * Builds and copies materials and picks their draw queue: Sprite materials start alpha-blended,
 * two-sided and without depth writes, and callers may change these fields afterwards.
 */
#include "engine/render/material.h"

namespace Engine {

Material::Material(Shader s, std::string n) : name(std::move(n)), shader(s) {
  if (shader == Shader::Sprite) {
    blend = BlendMode::Alpha;
    cull = CullMode::Off;
    depthWrite = false;
  }
}

MaterialPtr Material::Create(Shader shader, std::string name, const Color& color, TexturePtr texture) {
  auto m = std::make_shared<Material>(shader, std::move(name));
  m->color = color;
  m->mainTexture = std::move(texture);
  return m;
}

MaterialPtr Material::Clone(std::string newName) const {
  // The copy shares the texture, since only its pointer is copied.
  auto m = std::make_shared<Material>(*this);
  m->name = newName.empty() ? name + " (Clone)" : std::move(newName);
  return m;
}

int Material::effectiveQueue() const {
  if (renderQueue >= 0) return renderQueue;
  return blend == BlendMode::Opaque ? 2000 : 3000;
}

}  // namespace Engine
