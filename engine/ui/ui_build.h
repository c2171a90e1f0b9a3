#pragma once
// The one vocabulary screens are built from in code: a rectangle definition and three makers.
//
//   Build::Node(parent, "Panel", {.anchor = {0.5f, 1}, .position = {0, -130}, .size = {600, 100}});
//   Build::Image(parent, "Face", UiRect::Fill(), {.color = kBlue, .sprite = Shapes::RoundedRect(40)});
//   Build::Text(parent, "Label", {.size = {400, 80}}, {.text = "Play", .size = 48});
//
// Every field has the default a screen most often wants, so a call names only what differs, by
// name; a screen reads as a list of rectangles instead of rows of positional numbers. Objects
// that need more (a filled image, a best-fit range) are adjusted through the returned component.
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"

namespace Engine::UI {
class Button;
class Image;
}  // namespace Engine::UI

namespace Engine::UI::Build {

/// Where a rectangle sits in its parent's: anchored at one point (`anchor`), or stretched
/// between `anchor` and `anchorMax` when that is set, in canvas units.
struct UiRect {
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};
  /// The size; for a stretched rectangle what it adds to the stretch (negative: an inset).
  Vec2 size{100, 100};
  /// The upper-right anchor of a stretched rectangle; none: the same point as `anchor`.
  std::optional<Vec2> anchorMax;

  /// Over the whole parent, inset by `inset` on every side.
  static UiRect Fill(float inset = 0) {
    return {.anchor = {0, 0}, .size = {-2 * inset, -2 * inset}, .anchorMax = Vec2{1, 1}};
  }
};

/// How an image draws: a plain rectangle of `color` without a sprite, the sprite tinted by
/// `color` with one, nine-sliced when the sprite has borders.
struct ImageDef {
  Color color{1, 1, 1, 1};
  SpritePtr sprite;
  /// Takes part in the pointer hit order (buttons, panels that swallow touches).
  bool raycastTarget = false;
};

/// How a label draws. Labels never take touches.
struct TextDef {
  std::string text;
  int size = 40;
  Color color{1, 1, 1, 1};
  /// None: the default face of the font map.
  FontPtr font;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  /// Off: a line longer than the rectangle runs past its sides instead of breaking.
  bool wrap = true;
  float lineSpacing = 1;
  /// Shrinks the text until it fits, from `size` down to `minSize` (0: half of `size`, at least 10).
  bool bestFit = false;
  int minSize = 0;
};

/// A child of `parent` with the rectangle `rect` and nothing else on it.
Object* Node(Transform* parent, const std::string& name, const UiRect& rect = {});
/// A child of `parent` showing an image.
UI::Image& Image(Transform* parent, const std::string& name, const UiRect& rect, const ImageDef& def);
/// A child of `parent` showing a label. Its lines may overflow the rectangle vertically: a
/// line a little taller than its box still shows, whatever the font's line gap.
UI::Text& Text(Transform* parent, const std::string& name, const UiRect& rect, const TextDef& def);

/// The same on an object that already has its rectangle (a button face with its own label).
UI::Image& AddImage(Object& o, const ImageDef& def);
UI::Text& AddText(Object& o, const TextDef& def);
/// A button on `o` pressing `target` (a slight shrink and darkening while held).
Button& AddButton(Object& o, UI::Image& target, float pressedScale = 0.95f);

}  // namespace Engine::UI::Build

namespace Engine::UI {
using Build::ImageDef;
using Build::TextDef;
using Build::UiRect;
}  // namespace Engine::UI
