/*
 * Builds tweens that move one property of a UI element from its current value to an end value.
 * Each function hands `To` a getter, a setter, the end value and the duration, then makes the
 * element the tween's target.
 */
#include "engine/ui/ui_tween.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace Engine::Tween {

// Each tween is targeted at its element, so it dies with it and never touches it afterwards;
// capturing the plain pointer is therefore safe.

Tweener Fade(UI::Graphic& g, float endAlpha, float duration) {
  UI::Graphic* p = &g;
  // Writes only the alpha and leaves the other channels alone. `ColorTo` writes alpha too, so the
  // two overwrite each other if run together on one graphic.
  return To([p] { return p->color.a; }, [p](float a) { p->color.a = a; }, endAlpha, duration).SetTarget(p);
}

Tweener Fade(CanvasGroup& g, float endAlpha, float duration) {
  CanvasGroup* p = &g;
  // The group's alpha multiplies down the tree in `DrawNode`: a group at 0.5 over a graphic at 0.5
  // draws at 0.25. `HitNode` looks at `blocksRaycasts`, not at this alpha, so a group faded to 0
  // can still take touches.
  return To([p] { return p->alpha; }, [p](float a) { p->alpha = a; }, endAlpha, duration).SetTarget(p);
}

Tweener ColorTo(UI::Graphic& g, const ::Engine::Color& end, float duration) {
  UI::Graphic* p = &g;
  return To([p] { return p->color; }, [p](const ::Engine::Color& c) { p->color = c; }, end, duration).SetTarget(p);
}

Tweener FillAmount(UI::Image& image, float end, float duration) {
  UI::Image* p = &image;
  return To([p] { return p->fillAmount(); }, [p](float v) { p->SetFillAmount(v); }, end, duration).SetTarget(p);
}

Tweener AnchorPos(RectTransform& r, const Vec2& end, float duration) {
  RectTransform* p = &r;
  return To([p] { return p->anchoredPosition(); }, [p](const Vec2& v) { p->SetAnchoredPosition(v); }, end, duration)
      .SetTarget(p);
}

Tweener AnchorPosX(RectTransform& r, float end, float duration) {
  RectTransform* p = &r;
  // The setter reads y afresh at each step, so an `AnchorPosY` tween can run on the same element
  // at the same time.
  return To([p] { return p->anchoredPosition().x; },
            [p](float x) { p->SetAnchoredPosition({x, p->anchoredPosition().y}); }, end, duration)
      .SetTarget(p);
}

Tweener AnchorPosY(RectTransform& r, float end, float duration) {
  RectTransform* p = &r;
  return To([p] { return p->anchoredPosition().y; },
            [p](float y) { p->SetAnchoredPosition({p->anchoredPosition().x, y}); }, end, duration)
      .SetTarget(p);
}

Tweener SizeDelta(RectTransform& r, const Vec2& end, float duration) {
  RectTransform* p = &r;
  return To([p] { return p->sizeDelta(); }, [p](const Vec2& v) { p->SetSizeDelta(v); }, end, duration).SetTarget(p);
}

}  // namespace Engine::Tween
