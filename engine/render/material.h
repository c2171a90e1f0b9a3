#pragma once
// Materials: how a surface is shaded. Shared by value through MaterialPtr; Clone() makes the
// copy a renderer or a goal changes on its own without touching the authored material.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace Engine {

enum class Shader {
  Lit,     // Lambert with the scene's directional light, ambient light and shadows
  Unlit,   // colour times texture, no lighting
  Sprite,  // unlit, alpha-blended, two-sided, vertex colours: world sprites and effects
};

enum class BlendMode { Opaque, Alpha, Additive };
enum class CullMode { Back, Front, Off };

class Material;
using MaterialPtr = std::shared_ptr<Material>;

class Material {
 public:
  explicit Material(Shader shader = Shader::Lit, std::string name = "Material");
  static MaterialPtr Create(Shader shader = Shader::Lit, std::string name = "Material",
                            const Color& color = {1, 1, 1, 1}, TexturePtr texture = nullptr);

  /// A copy with the same settings, named after this one with " (Clone)" unless named here.
  MaterialPtr Clone(std::string newName = {}) const;

  std::string name;
  Shader shader;
  Color color{1, 1, 1, 1};
  TexturePtr mainTexture;  // null draws as white
  Vec2 mainTextureScale{1, 1};
  Vec2 mainTextureOffset{0, 0};
  BlendMode blend = BlendMode::Opaque;
  CullMode cull = CullMode::Back;
  bool depthWrite = true;
  bool depthTest = true;
  /// Lit materials only: whether shadows fall on this surface.
  bool receiveShadows = true;
  /// Draw order bucket: opaque 2000, transparent 3000 unless set (>= 0).
  int renderQueue = -1;

  int effectiveQueue() const;
  bool transparent() const { return effectiveQueue() >= 2500; }
};

}  // namespace Engine
