#pragma once
// Sprites: a rectangle of a texture with a pivot and a size in world units.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace Engine {

struct Sprite {
  std::string name;
  TexturePtr texture;
  /// Pixel rectangle in the texture (x, y from the bottom-left, width, height); zero size
  /// means the whole texture.
  Vec4 rect{0, 0, 0, 0};
  Vec2 pivot{0.5f, 0.5f};  // normalised, (0, 0) the bottom-left corner
  float pixelsPerUnit = 100;
  /// Nine-slice borders in pixels: left, bottom, right, top (UI images use them).
  Vec4 border{0, 0, 0, 0};

  static std::shared_ptr<Sprite> Create(TexturePtr texture, std::string name = {}, float pixelsPerUnit = 100);

  Vec4 pixelRect() const;  // rect, or the whole texture
  /// UV rectangle: min u, min v, max u, max v.
  Vec4 uvRect() const;
  /// World size of the sprite at its pixels per unit.
  Vec2 worldSize() const;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace Engine
