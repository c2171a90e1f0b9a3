#pragma once
// The skip / hint button at the bottom right of the play screen.
#include <functional>

#include "engine/core.h"
#include "engine/render.h"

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

/// The skip / hint button at the bottom right of the play screen.
class SkipButton : public Engine::Component {
 public:
  enum class Mode { SkipWithMovie = 0, SkipWithoutMovie = 1, Hint = 2 };

  // Set by the template.
  Engine::Object* _viewRoot = nullptr;
  Engine::UI::Image* _iconImage = nullptr;
  Engine::SpritePtr _skipIconSpriteWithMovie;
  Engine::SpritePtr _skipIconSpriteWithoutMovie;
  Engine::SpritePtr _hintIconSpriteWithMovie;
  Engine::SpritePtr _hintIconSpriteWithoutMovie;
  Engine::UI::Text* _skipText = nullptr;  // optional
  Engine::UI::Text* _hintText = nullptr;  // optional
  Engine::UI::Button* _button = nullptr;

  void Awake() override;
  void Update() override;

  void SetMode(Mode mode);
  Mode mode() const { return _mode; }
  /// Whether the play screen wants the button; it still shows only when its ad or hint is
  /// available (see Update).
  void SetVisible(bool visible) { _visible = visible; }
  bool visible() const { return _visible; }
  void SetClickCallback(std::function<void()> onClick) { _onClick = std::move(onClick); }
  void SetOnClick(std::function<void()> onClick) { SetClickCallback(std::move(onClick)); }
  /// What a tap does: the click action, while the play screen wants the button.
  void Click();
  /// The view is up this frame (the button can be tapped).
  bool shown() const;

 private:
  std::function<void()> _onClick;
  Mode _mode = Mode::SkipWithMovie;
  bool _visible = false;
};

/// The skip button, laid out for the bottom right of a 1080 x 1920 canvas.
SkipButton* BuildSkipButton(Engine::Transform* parent);

}  // namespace Bayline
