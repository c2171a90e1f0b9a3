#pragma once
// Rectangles of the UI: anchors in the parent's rectangle, a pivot, a position and a size.
//
// A RectTransform owns the x and y of its object's local position: whenever its rectangle is
// worked out (each UI pass, or on demand through rect() and GetWorldCorners) it writes the
// position of its pivot, relative to the parent's pivot, into the Transform. Rotation, scale and
// the local z stay the Transform's own, so a press scale or a tilt works as for any object.
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {

class Camera;

/// x, y of the bottom-left corner and the size, in the owner's local units.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  const Vec2& anchorMin() const { return anchorMin_; }
  const Vec2& anchorMax() const { return anchorMax_; }
  const Vec2& pivot() const { return pivot_; }
  const Vec2& anchoredPosition() const { return anchoredPosition_; }
  const Vec2& sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(const Vec2& v) { anchorMin_ = v; }
  void SetAnchorMax(const Vec2& v) { anchorMax_ = v; }
  void SetAnchors(const Vec2& min, const Vec2& max) { anchorMin_ = min, anchorMax_ = max; }
  void SetPivot(const Vec2& v) { pivot_ = v; }
  void SetAnchoredPosition(const Vec2& v) { anchoredPosition_ = v; }
  void SetSizeDelta(const Vec2& v) { sizeDelta_ = v; }
  /// Stretches over the whole parent (anchors 0..1, no offsets).
  void Stretch();
  /// Sets the size along one axis (0 x, 1 y) whatever the anchors, as a layout would.
  void SetSizeWithCurrentAnchors(int axis, float size);

  /// The rectangle in local units (relative to the pivot), worked out from the parents now.
  Rect rect() const;
  /// Brings the pose of this rectangle and of those above it up to date now; returns the rect.
  Rect ForceUpdate() const;
  /// The corners in world space: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vec3 corners[4]) const;
  void GetLocalCorners(Vec3 corners[4]) const;

  /// The parent's RectTransform, or nullptr at a root (a canvas).
  RectTransform* parentRect() const;

  /// Works this rectangle out from the parent's `parentRect` (in the parent's local units) and
  /// writes the pivot position into the Transform. Returns the new rectangle.
  Rect Apply(const Rect& parentRect);
  /// A canvas sets its root rectangle here (it has no parent rectangle to follow).
  void SetRootRect(const Vec2& size) { rootSize_ = size, isRoot_ = true; }
  bool isRoot() const { return isRoot_; }

  Component* CloneTo(Object& target) const override;

 private:
  Rect Compute(const Rect& parentRect) const;
  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{0, 0}, sizeDelta_{100, 100};
  Vec2 rootSize_{0, 0};
  bool isRoot_ = false;
};

/// The RectTransform of an object, added when it has none.
RectTransform& GetRectTransform(Object& o);

namespace RectTransformUtility {
/// Where a screen point falls on the plane of `rect`, in its local units. `camera` is the
/// canvas's camera, nullptr for an overlay canvas (whose world units are screen pixels).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vec2& screenPoint, const Camera* camera,
                                        Vec2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, const Vec2& screenPoint, const Camera* camera);
/// A world point on the screen: through `camera`, or as it is for an overlay canvas.
Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& world);
}  // namespace RectTransformUtility

}  // namespace Engine
