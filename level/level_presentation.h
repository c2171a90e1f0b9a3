#pragma once
// Small presentation components the level's screens share: the 3D "level complete" banner,
// a colour fan-out for UI graphics, an animation-event relay and the stars of the level list.
#include <functional>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "level/level_events.h"

namespace Engine::UI {
class Graphic;
class Image;
}  // namespace Engine::UI

namespace Bayline {

/// The banner shown when a level is completed. Its owner keeps it at OffsetToCamera() from
/// the camera every frame.
class LevelCompleteAnimation : public Engine::Component {
 public:
  Engine::Animator* _animator = nullptr;
  Engine::Vec3 _offsetToCamera{0, 0, 6};

  /// Paints the banner's pictures; PlayStart calls it once, the first time (painting them
  /// when the screen is built would hold up the first frame).
  std::function<void()> _paint;

  const Engine::Vec3& OffsetToCamera() const { return _offsetToCamera; }
  /// Plays "Start" at `speed` with the level-complete sound.
  void PlayStart(float speed);
  /// Plays "End" at `speed`.
  void PlayEnd(float speed);
};

/// Gives one colour to every target graphic (the skin screen's tinted frames).
class ColorSetter : public Engine::Component {
 public:
  std::vector<Engine::UI::Graphic*> _targets;
  void SetColor(const Engine::Color& color);
};

/// Lets an animation's event reach listeners wired in the template. An animator on the same
/// object reaches it through an event named "Send" whose string parameter is the message.
class AnimationEventSender : public Engine::Component, public Engine::IAnimationEventReceiver {
 public:
  using Event = LevelEvent<const std::string&>;
  Event _event;

  void Send(const std::string& message) { _event.Invoke(message); }
  void OnAnimationEvent(const Engine::AnimationEvent& e) override {
    if (e.function == "Send") Send(e.stringParameter);
  }
};

/// One star of a level-selection item.
class Star : public Engine::Component {
 public:
  Engine::SpritePtr _offSprite;
  Engine::SpritePtr _onSprite;
  Engine::UI::Image* _image = nullptr;

  /// Shows the on or off sprite, resizing the image to it when the sprite changes.
  void Show(bool on);
  void Hide();
};

}  // namespace Bayline
