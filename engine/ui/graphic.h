#pragma once
// Things the UI draws: images, raw images and (in text.h) texts, and the rectangular mask.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"

namespace Engine {
namespace UI {

/// One quad of a graphic in its RectTransform's local units, corners in the order
/// bottom-left, top-left, top-right, bottom-right (a triangle repeats its last corner).
struct UiQuad {
  Vec2 pos[4];
  Vec2 uv[4];
  Color color;
  const Texture* texture = nullptr;
};

/// Base of everything the UI draws. A subclass fills quads in its local units; the UI pass
/// tints them with the canvas groups' alpha, clips them to masks and maps them to the screen.
class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  /// Takes part in the event system's hit order: the top-most target under a pointer wins.
  bool raycastTarget = true;

  void Awake() override;
  RectTransform& rectTransform() const;

  float alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }
  /// A multiplier on top of `color`, used by buttons for their press tint.
  Color tint{1, 1, 1, 1};

  /// Adds this graphic's quads (local units, colour already multiplied by tint).
  virtual void Populate(std::vector<UiQuad>& out) = 0;
  /// Whether a screen point that falls inside the rectangle hits this graphic.
  virtual bool HitTest(const Vec2& /*local*/) const { return true; }

 protected:
  Color drawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
/// Horizontal: Left, Right. Vertical: Bottom, Top. Radial360: the side the fill starts at.
enum class FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };
enum class RadialOrigin { Bottom, Right, Top, Left };

class Image : public Graphic {
 public:
  SpritePtr sprite;  // none: a plain rectangle of `color`
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;  // FillOrigin for Horizontal and Vertical, RadialOrigin for Radial360
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);
  /// Sizes the rectangle to the sprite's pixels (at 100 pixels per unit).
  void SetNativeSize();

  void Populate(std::vector<UiQuad>& out) override;
  Component* CloneTo(Object& target) const override;

 private:
  void AddFilled(std::vector<UiQuad>& out, const Rect& r, const Vec4& uv, const Color& c, const Texture* tex) const;
  void AddSliced(std::vector<UiQuad>& out, const Rect& r, const Color& c, const Texture* tex) const;
  float fillAmount_ = 1;
};

/// A texture (a render texture, a thumbnail) drawn over the rectangle, with a UV rectangle.
class RawImage : public Graphic {
 public:
  TexturePtr texture;
  /// x, y, width, height in UV units.
  Vec4 uvRect{0, 0, 1, 1};
  /// A texture not owned here (a camera's render texture); used when `texture` is empty.
  const Texture* textureRef = nullptr;

  void SetNativeSize();
  void Populate(std::vector<UiQuad>& out) override;
};

/// Clips what its children draw (and where they can be hit) to its own rectangle, as scrolling
/// lists need. Nested masks clip to their intersection.
class RectMask : public Component {
 public:
  RectTransform& rectTransform() const;
};

/// A mask that can also show or hide its own graphic.
class Mask : public RectMask {
 public:
  bool showMaskGraphic = true;
};

}  // namespace UI
}  // namespace Engine
