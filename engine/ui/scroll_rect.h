#pragma once
// A scrolling list: the content follows drags, keeps gliding with inertia and is held inside
// the viewport. It takes drags only, never presses, so the items of the list keep their own
// down, up and click handlers. The engine drives it (LateUpdate) for the glide.
#include "engine/input/event_system.h"
#include "engine/ui/rect_transform.h"

namespace Engine::UI {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  Ref<RectTransform> content;
  /// The visible area (this object's rectangle when not set).
  Ref<RectTransform> viewport;
  bool vertical = true;
  bool horizontal = false;
  bool inertia = true;
  /// The fraction of the speed kept after one second of gliding.
  float decelerationRate = 0.135f;
  /// Start the drag at the first move instead of after the drag threshold.
  bool dragWithoutThreshold = false;

  /// 0 at the bottom of the content, 1 at the top (as a scroll bar reads it).
  float verticalNormalizedPosition();
  void SetVerticalNormalizedPosition(float v);
  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {0, 0}; }
  bool dragging() const { return dragging_; }

  void Awake() override;
  void LateUpdate() override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 private:
  RectTransform& view() const;
  bool LocalPoint(const Vec2& screen, Vec2& local) const;
  /// The offset that brings the content back inside the viewport.
  Vec2 ClampOffset() const;
  bool dragging_ = false;
  Vec2 dragStartLocal_{0}, contentStart_{0};
  Vec2 velocity_{0};
  Vec2 lastPos_{0};
};

}  // namespace Engine::UI
