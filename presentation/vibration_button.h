#pragma once
// The vibration on/off switch of the skin screen: a round button whose icon shows the state.
//
// BuildVibrationButton makes the whole widget; a screen may also bind its own button, icon and
// sprites. The root's scale shows or hides it.
#include <functional>

#include "engine/core.h"
#include "engine/render.h"

namespace Engine::UI {
class Button;
class Image;
}  // namespace Engine::UI

namespace Bayline {

class VibrationButton : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> root;  // scaled to 1 when visible, 0 when not
  Engine::Ref<Engine::UI::Button> button;
  Engine::Ref<Engine::UI::Image> iconImage;
  Engine::SpritePtr onSprite;
  Engine::SpritePtr offSprite;
  std::function<void(bool)> onChange;
  bool on = false;

  // (The name is the one the skin screen calls.)
  void ManunalStart(bool initialState, bool visible, std::function<void(bool)> onChange);

 private:
  void UpdateView();
};

/// Builds the switch under `parent` (a rectangle of a canvas): a white disc of `size` canvas
/// units with the phone icon, bound to its painted on and off pictures.
VibrationButton* BuildVibrationButton(Engine::Transform* parent, float size = 150);

/// The painted icons: a phone with vibration waves, and the phone greyed and struck through.
Engine::SpritePtr VibrationOnSprite();
Engine::SpritePtr VibrationOffSprite();

}  // namespace Bayline
