/*
 * Scrolls by moving the content's anchoredPosition. A drag records its start, OnDrag places the
 * content from there, and LateUpdate measures the speed against lastPos_, then uses it for the
 * glide once the drag has ended. ClampOffset measures the content where it now stands, so callers
 * move it first and correct it afterwards.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"

namespace Engine::UI {

void ScrollRect::Awake() {
  GetRectTransform(gameObject());
  // The glide and the speed measurement both run in LateUpdate.
  SetDriven(DriveLateUpdate);
}

RectTransform& ScrollRect::view() const {
  if (RectTransform* v = viewport.get()) return *v;
  return GetRectTransform(gameObject());
}

bool ScrollRect::LocalPoint(const Vec2& screen, Vec2& local) const {
  Canvas* canvas = Canvas::Of(gameObject());
  // Without a canvas the camera is null, and screen pixels are taken as world units.
  return RectTransformUtility::ScreenPointToLocalPointInRectangle(view(), screen,
                                                                  canvas ? canvas->eventCamera() : nullptr, local);
}

Vec2 ScrollRect::ClampOffset() const {
  RectTransform* c = content.get();
  if (!c) return {0, 0};
  // The content's bounds in the viewport's units.
  Vec3 corners[4];
  c->GetWorldCorners(corners);
  RectTransform& v = view();
  Vec3 a = v.transform().InverseTransformPoint(corners[0]), b = v.transform().InverseTransformPoint(corners[2]);
  // Two opposite corners are enough, but a flipped content swaps them, hence the min and max.
  Vec2 cMin = glm::min(Vec2(a), Vec2(b)), cMax = glm::max(Vec2(a), Vec2(b));
  Rect vr = v.rect();
  Vec2 vMin = vr.min(), vMax = vr.max();
  Vec2 off{0, 0};
  // Content smaller than the view sits at its top (and left); larger content covers it.
  if (vertical) {
    // With a view from 0 to 100, content from -220 to 80 moves up 20, and content from 30 to 330
    // moves down 30. A short one from 10 to 60 moves up 40 to the top.
    if (cMax.y - cMin.y <= vMax.y - vMin.y || cMax.y < vMax.y) off.y = vMax.y - cMax.y;
    else if (cMin.y > vMin.y) off.y = vMin.y - cMin.y;
  }
  if (horizontal) {
    if (cMax.x - cMin.x <= vMax.x - vMin.x || cMin.x > vMin.x) off.x = vMin.x - cMin.x;
    else if (cMax.x < vMax.x) off.x = vMax.x - cMax.x;
  }
  // Measured in the viewport's units but added to anchoredPosition, so the content's parent and
  // the viewport need the same scale and rotation.
  return off;
}

float ScrollRect::verticalNormalizedPosition() {
  RectTransform* c = content.get();
  if (!c) return 0;
  Vec3 corners[4];
  c->GetWorldCorners(corners);
  RectTransform& v = view();
  float cMin = v.transform().InverseTransformPoint(corners[0]).y, cMax = v.transform().InverseTransformPoint(corners[1]).y;
  Rect vr = v.rect();
  float range = (cMax - cMin) - vr.height;
  // Content that fits reads as being at the top.
  if (range <= 0) return 1;
  // For a view from 0 to 100 and content 300 tall, a bottom at -200 gives 1 and a bottom at 0
  // gives 0.
  return (vr.y - cMin) / range;
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
  RectTransform* c = content.get();
  if (!c) return;
  Vec3 corners[4];
  c->GetWorldCorners(corners);
  RectTransform& v = view();
  float cMin = v.transform().InverseTransformPoint(corners[0]).y, cMax = v.transform().InverseTransformPoint(corners[1]).y;
  Rect vr = v.rect();
  float range = (cMax - cMin) - vr.height;
  if (range <= 0) return;
  // The reverse of the getter: with a range of 200, t = 0.25 wants the bottom 50 below the view's
  // bottom.
  float wantMin = vr.y - std::clamp(t, 0.0f, 1.0f) * range;
  Vec2 p = c->anchoredPosition();
  c->SetAnchoredPosition({p.x, p.y + (wantMin - cMin)});
  // Keeps a jump made during a drag from being measured as speed.
  lastPos_ = c->anchoredPosition();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  velocity_ = {0, 0};  // a touch catches a gliding list
  if (dragWithoutThreshold) e.useDragThreshold = false;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* c = content.get();
  // From the press, not from where the drag threshold was crossed: the list stays under the finger.
  if (!c || !LocalPoint(e.pressPosition, dragStartLocal_)) return;
  dragging_ = true;
  velocity_ = {0, 0};
  contentStart_ = c->anchoredPosition();
  lastPos_ = contentStart_;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* c = content.get();
  Vec2 local;
  if (!dragging_ || !c || !LocalPoint(e.position, local)) return;
  // Measured from the start of the drag rather than the last event, so clamping errors do not add
  // up. A finger that overshoots the end by 50 has to come back 50 before the list moves again.
  Vec2 d = local - dragStartLocal_;
  Vec2 p = contentStart_ + Vec2{horizontal ? d.x : 0, vertical ? d.y : 0};
  // Set before clamping because ClampOffset reads the content's actual position.
  c->SetAnchoredPosition(p);
  c->SetAnchoredPosition(p + ClampOffset());
}

// The velocity is kept, and LateUpdate glides on with it.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  // Unscaled, so the list still glides when game time is slowed or stopped.
  float dt = Time::unscaledDeltaTime;
  if (dt <= 0) return;
  Vec2 pos = c->anchoredPosition();
  if (dragging_) {
    if (inertia) {
      // Smoothed so one jittery frame does not decide the fling.
      Vec2 now = (pos - lastPos_) / dt;
      // At 60 frames a second each frame weighs about 0.17; from 0.1 s up it counts in full. A
      // finger held still pulls the speed towards zero.
      velocity_ = velocity_ + (now - velocity_) * std::min(1.0f, dt * 10);
    }
  } else if (velocity_ != Vec2{0, 0}) {
    if (!inertia) {
      velocity_ = {0, 0};
    } else {
      // The power makes the slowdown independent of frame rate: 0.135 per second is about 0.967
      // per frame at 60.
      velocity_ *= std::pow(decelerationRate, dt);
      // The decay alone never reaches zero, so below one unit per second the glide ends.
      if (std::abs(velocity_.x) < 1) velocity_.x = 0;
      if (std::abs(velocity_.y) < 1) velocity_.y = 0;
      c->SetAnchoredPosition(pos + velocity_ * dt);
      Vec2 off = ClampOffset();
      // Reaching an edge stops that axis only.
      if (off.x != 0) velocity_.x = 0;
      if (off.y != 0) velocity_.y = 0;
      c->SetAnchoredPosition(c->anchoredPosition() + off);
    }
  } else if (!dragging_) {
    Vec2 off = ClampOffset();  // the content changed size or was moved from outside
    if (off != Vec2{0, 0}) c->SetAnchoredPosition(pos + off);
  }
  lastPos_ = c->anchoredPosition();
}

}  // namespace Engine::UI
