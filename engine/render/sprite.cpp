/*
 * Derives UV coordinates and a world size from a sprite's pixel rectangle; both go through
 * pixelRect(), so a rect without a positive width and height means the whole texture.
 */
#include "engine/render/sprite.h"

namespace Engine {

std::shared_ptr<Sprite> Sprite::Create(TexturePtr texture, std::string name, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  // Read before the texture pointer is moved away below.
  if (name.empty() && texture) name = texture->name;
  s->name = std::move(name);
  s->texture = std::move(texture);
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

Vec4 Sprite::pixelRect() const {
  if (rect.z > 0 && rect.w > 0) return rect;
  if (!texture) return {0, 0, 1, 1};
  return {0, 0, float(texture->width()), float(texture->height())};
}

Vec4 Sprite::uvRect() const {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0, 1, 1};
  Vec4 r = pixelRect();
  float w = float(texture->width()), h = float(texture->height());
  return {r.x / w, r.y / h, (r.x + r.z) / w, (r.y + r.w) / h};
}

Vec2 Sprite::worldSize() const {
  Vec4 r = pixelRect();
  // Keeps the division valid: at the fallback of 100, 50 pixels give 0.5 units.
  float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  return {r.z / ppu, r.w / ppu};
}

}  // namespace Engine
