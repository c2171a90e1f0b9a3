#pragma once
// Tween shortcuts on UI elements. Each tween dies with the element it animates and is found
// by Tween::Kill(&element).
#include "engine/tween/tween.h"

namespace Engine {
namespace UI {
class Graphic;
class Image;
}  // namespace UI
class CanvasGroup;
class RectTransform;

namespace Tween {
/// Alpha of a graphic's colour, or of a canvas group.
Tweener Fade(UI::Graphic& g, float endAlpha, float duration);
Tweener Fade(CanvasGroup& g, float endAlpha, float duration);
Tweener ColorTo(UI::Graphic& g, const ::Engine::Color& end, float duration);
Tweener FillAmount(UI::Image& image, float end, float duration);
Tweener AnchorPos(RectTransform& r, const Vec2& end, float duration);
Tweener AnchorPosX(RectTransform& r, float end, float duration);
Tweener AnchorPosY(RectTransform& r, float end, float duration);
Tweener SizeDelta(RectTransform& r, const Vec2& end, float duration);
}  // namespace Tween
}  // namespace Engine
