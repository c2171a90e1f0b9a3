/*
 * Solves UI rectangles from the root down and maps between screen, world and local points. There
 * are two paths: rect() only computes, while ForceUpdate and GetWorldCorners also write each pivot
 * position into its Transform, from the root to the rectangle asked for. A rectangle is relative
 * to its own pivot, so anchoredPosition changes the pose but not the rectangle. Anything that goes
 * through world space needs the poses written first.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace Engine {

void RectTransform::Stretch() {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  anchoredPosition_ = {0, 0};
  sizeDelta_ = {0, 0};
}

// Solves the size formula of Compute for sizeDelta. With a parent 400 wide, anchors 0 to 0.5 and a
// wanted size of 250, the anchors give 200 and sizeDelta becomes 50. The result holds for the
// parent's present size only.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  RectTransform* p = parentRect();
  Vec2 parentSize = p ? p->rect().size() : Vec2{0, 0};
  int a = axis == 0 ? 0 : 1;
  sizeDelta_[a] = size - parentSize[a] * (anchorMax_[a] - anchorMin_[a]);
}

// Looks one level up only, so a parent object without a RectTransform ends the chain.
RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

// Size is the anchor span plus sizeDelta: a parent 400 wide, anchors 0.25 to 0.75 and a delta of
// -20 give 180, and pivot 0.5 puts x at -90. A root ignores its anchors and the parent.
Rect RectTransform::Compute(const Rect& parent) const {
  if (isRoot_) return {-pivot_.x * rootSize_.x, -pivot_.y * rootSize_.y, rootSize_.x, rootSize_.y};
  Vec2 amin = parent.min() + anchorMin_ * parent.size();
  Vec2 amax = parent.min() + anchorMax_ * parent.size();
  Vec2 size = (amax - amin) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Nothing is cached: each call climbs to the root. Without a parent rectangle the anchors span
// nothing and the size is sizeDelta.
Rect RectTransform::rect() const {
  if (isRoot_) return Compute({});
  RectTransform* p = parentRect();
  return Compute(p ? p->rect() : Rect{});
}

Rect RectTransform::Apply(const Rect& parent) {
  Rect r = Compute(parent);
  if (!isRoot_) {
    Vec2 amin = parent.min() + anchorMin_ * parent.size();
    Vec2 amax = parent.min() + anchorMax_ * parent.size();
    // The pivot picks a point between the anchors. In a parent from -200 to 200, full anchors with
    // pivot 0 give -200. The parent's rectangle is relative to its own pivot, which makes this a
    // local position.
    Vec2 pos = amin + (amax - amin) * pivot_ + anchoredPosition_;
    Transform& t = transform();
    const Vec3& lp = t.localPosition();
    // Only write on change: every write invalidates the world matrices below.
    if (lp.x != pos.x || lp.y != pos.y) t.SetLocalPosition({pos.x, pos.y, lp.z});
  }
  return r;
}

namespace {
// Brings the pose of `rt` and of every rectangle above it up to date.
Rect ApplyChain(const RectTransform& rt) {
  // Collected from the child up and applied in reverse, because each Apply needs its parent's
  // finished rectangle. The cast lets const callers refresh Transforms.
  std::vector<RectTransform*> chain;
  for (auto* r = const_cast<RectTransform*>(&rt); r; r = r->parentRect()) {
    chain.push_back(r);
    if (r->isRoot()) break;
  }
  // The canvas goes first, since the loop below starts from the root.
  if (auto* canvas = chain.back()->gameObject().GetComponent<Canvas>()) canvas->PlaceRoot();
  Rect parent{};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) parent = (*it)->Apply(parent);
  return parent;
}
}  // namespace

void RectTransform::GetLocalCorners(Vec3 corners[4]) const {
  Rect r = rect();
  corners[0] = {r.x, r.y, 0};
  corners[1] = {r.x, r.y + r.height, 0};
  corners[2] = {r.x + r.width, r.y + r.height, 0};
  corners[3] = {r.x + r.width, r.y, 0};
}

Rect RectTransform::ForceUpdate() const { return ApplyChain(*this); }

void RectTransform::GetWorldCorners(Vec3 corners[4]) const {
  // Must come before TransformPoint, which would otherwise use the pose from before the latest
  // anchor or size changes.
  Rect r = ApplyChain(*this);
  const Transform& t = transform();
  corners[0] = t.TransformPoint({r.x, r.y, 0});
  corners[1] = t.TransformPoint({r.x, r.y + r.height, 0});
  corners[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
  corners[3] = t.TransformPoint({r.x + r.width, r.y, 0});
}

Component* RectTransform::CloneTo(Object& target) const {
  // Reuses a RectTransform the target already has. The root size and flag are not copied; a canvas
  // sets those through SetRootRect.
  auto& c = GetRectTransform(target);
  c.anchorMin_ = anchorMin_, c.anchorMax_ = anchorMax_, c.pivot_ = pivot_;
  c.anchoredPosition_ = anchoredPosition_, c.sizeDelta_ = sizeDelta_;
  return &c;
}

RectTransform& GetRectTransform(Object& o) {
  if (auto* r = o.GetComponent<RectTransform>()) return *r;
  return o.AddComponent<RectTransform>();
}

namespace RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vec2& screen, const Camera* camera,
                                        Vec2& local) {
  // UiScreenToLocal takes the pose as it finds it, so it is refreshed here; direct callers have to
  // see to that themselves.
  rect.ForceUpdate();
  return UiScreenToLocal(rect, screen, camera, local);
}

}  // namespace RectTransformUtility

bool UiScreenToLocal(const RectTransform& rect, const Vec2& screen, const Camera* camera, Vec2& local) {
  Vec3 origin, dir;
  if (camera) {
    Ray ray = camera->ScreenPointToRay(screen);
    origin = ray.origin, dir = ray.direction;
  } else {
    // An overlay has no camera, so the ray runs straight along z through the pixel.
    origin = {screen.x, screen.y, -1}, dir = {0, 0, 1};
  }
  const Transform& t = rect.transform();
  Vec3 n = t.forward(), p = t.position();
  float denom = glm::dot(dir, n);
  // A ray parallel to the plane never meets it; `local` is left unwritten.
  if (std::abs(denom) < 1e-6f) return false;
  // The distance may be negative, so the start at z = -1 does not limit which planes are reached.
  float dist = glm::dot(p - origin, n) / denom;
  Vec3 hit = origin + dir * dist;
  Vec3 l = t.InverseTransformPoint(hit);
  local = {l.x, l.y};
  return true;
}

namespace RectTransformUtility {

bool RectangleContainsScreenPoint(const RectTransform& rect, const Vec2& screen, const Camera* camera) {
  Vec2 local;
  // The point and rect() are both relative to the pivot, so they compare directly. Points on the
  // edge count as inside.
  return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) && rect.rect().Contains(local);
}

Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& world) {
  if (!camera) return {world.x, world.y};
  Vec3 s = camera->WorldToScreenPoint(world);
  return {s.x, s.y};
}

}  // namespace RectTransformUtility
}  // namespace Engine
