#pragma once
// The undo button of the play screen, with its default and attention looks.
#include "engine/core.h"
#include "engine/tween.h"
#include "level/level_owner.h"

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

/// The undo button. It has two authored looks, default and attention; the attention look is
/// bigger and flashes to tell the player that undo would help.
class MenuButton : public Engine::Component, public IUndoButton {
 public:
  // Set by the template.
  Engine::UI::Image* _background = nullptr;
  Engine::UI::Image* _icon = nullptr;
  Engine::UI::Text* _text = nullptr;
  Engine::UI::Button* _button = nullptr;
  Engine::UI::Image* _flash = nullptr;

  // The two looks (sizes and positions in canvas units).
  Engine::Vec2 _defaultBackgroundSize{0}, _defaultIconSize{0}, _defaultIconPosition{0}, _defaultTextSize{0},
      _defaultTextPosition{0};
  Engine::Vec2 _attentionBackgroundSize{0}, _attentionIconSize{0}, _attentionIconPosition{0},
      _attentionTextSize{0}, _attentionTextPosition{0};

  void ToDefault() override;
  void ToAttention();
  void PlayDefault();
  void PlayAttension() override;
  /// Authoring: the current layout becomes the default or the attention look.
  void SaveDefault();
  void SaveAttention();

  bool attention() const { return _attention; }
  bool flashing() const { return _loopSeq.IsActive(); }

 private:
  struct Look {
    Engine::Vec2 backgroundSize, iconSize, iconPosition, textSize, textPosition;
  };
  Look DefaultLook() const;
  Look AttentionLook() const;
  void Set(const Look& look);
  Engine::Sequence Animate(const Look& look);
  void StopFlash();
  void StartFlash();
  Engine::Sequence _loopSeq;
  Engine::Sequence _animation;
  bool _attention = false;
};

/// The undo button, laid out for the bottom left of a 1080 x 1920 canvas.
MenuButton* BuildUndoButton(Engine::Transform* parent);

}  // namespace Bayline
