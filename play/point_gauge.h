#pragma once
// The bar that fills toward the next parking look after a level's first clear.
#include <string>

#include "engine/core.h"
#include "engine/tween.h"

namespace Engine {
class CanvasGroup;
class RectTransform;
namespace UI {
class Button;
class Graphic;
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

/// The bar that fills toward the next parking look after a level's first clear.
class PointGauge : public Engine::Component {
 public:
  Engine::CanvasGroup* _gaugeGroup = nullptr;
  Engine::RectTransform* _gaugeRoot = nullptr;
  Engine::UI::Image* _gauge = nullptr;
  Engine::UI::Text* _gaugeText = nullptr;
  Engine::UI::Image* _gaugeFlash = nullptr;

  /// Slides in showing `start` of `max`, fills to `end` (at most `max`) with its count.
  Engine::Sequence Show(int start, int end, int max);
  Engine::Sequence PlayFlashAndFade();
  Engine::Tweener PlayHide();
  void Hide();
  void HideImmediate() { Hide(); }

  static std::string GaugeText(int value);
};

/// The point gauge overlay ("Prefabs/PointGauge").
Engine::Object* BuildPointGauge(Engine::Transform* parent);

}  // namespace Bayline
