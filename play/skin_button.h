#pragma once
// The play screen's button to the skin screen.
#include "engine/core.h"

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

/// Opens the skin screen; carries a badge while a new car waits, and grows to draw the eye.
class SkinButton : public Engine::Component {
 public:
  // Set by the template.
  Engine::Object* _budge = nullptr;
  Engine::Transform* _scaleRoot = nullptr;
  Engine::UI::Button* _button = nullptr;

  void Awake() override;
  void Update() override;

  void SetBudgeEnabled(bool enabled);
  /// Grows the button to 1.5 while the badge is shown; off returns it to its normal size.
  void SetEnlargeEnabled(bool enabled);
  float scaleGoal() const { return _scaleGoal; }

  // The names the play screen uses.
  void SetNewBadge(bool visible) { SetBudgeEnabled(visible); }
  bool newBadge() const;
  void SetEnlargeAnimationEnabled(bool enabled) { SetEnlargeEnabled(enabled); }

 private:
  float _scaleGoal = 1;
};

/// The skin button inside `root` (the play scene shows and hides the root).
SkinButton* BuildSkinButton(Engine::Transform* root);

}  // namespace Bayline
