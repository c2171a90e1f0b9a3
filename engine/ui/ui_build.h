#pragma once
// Short hands for screens built in code: a rectangle node, a panel image, a label, a button.
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "engine/ui/font.h"

namespace Engine::UI {
class Button;
class Image;
class Text;
}  // namespace Engine::UI

namespace Engine::UI::Build {

/// A child with a rectangle anchored at one point of its parent.
Object* Node(const char* name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size);
/// A child stretched over its parent, inset by `inset` on every side.
Object* Fill(const char* name, Transform* parent, float inset = 0);

/// An image on `o`: a plain rectangle without a sprite, sliced when the sprite has borders.
Image& AddImage(Object& o, const Color& color, SpritePtr sprite = nullptr, bool raycastTarget = false);
/// A centred label over the whole rectangle of `o`; lines may overflow it vertically.
Text& AddLabel(Object& o, const std::string& text, int fontSize, const Color& color, FontPtr font = nullptr);
/// A button on `o` pressing `target` (a slight shrink and darkening while held).
Button& AddButton(Object& o, Image& target);

}  // namespace Engine::UI::Build
