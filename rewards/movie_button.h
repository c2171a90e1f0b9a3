#pragma once
// The watch-an-ad button of the reward screens. It follows whether a rewarded ad is ready: while
// none is, a spinner turns, the button is dimmed and takes no touches. A press bounces it on a
// scale spring. Presses reach the owning screen through a PointerTrigger on the base image.
#include <functional>
#include <string>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/ui.h"
#include <cstdint>

namespace Engine::UI {
class Image;
class Text;
}  // namespace Engine::UI

namespace Bayline {

namespace Advertisements {
enum class AdPlacement : int32_t;
}

/// Where the reward screens get their rewarded ads from. Empty members fall back to the core's
/// ad manager; tests and tools put their own answers in.
struct RewardedAds {
  /// A rewarded ad is loaded and could be shown now.
  static inline std::function<bool()> canShow;
  /// Shows a rewarded ad for the placement; `onEnd(rewardEarned)` is called once, later.
  static inline std::function<void(Engine::Component* runner, Advertisements::AdPlacement placement,
                                   std::function<void(bool)> onEnd)>
      show;

  static bool CanShow();
  /// Without any ad service onEnd(false) is called at once, so a screen never waits forever.
  static void Show(Engine::Component* runner, Advertisements::AdPlacement placement, std::function<void(bool)> onEnd);
};

/// Pointer down and click on a widget, forwarded to whoever listens (a screen's handlers).
class PointerTrigger : public Engine::Component,
                       public Engine::IPointerDownHandler,
                       public Engine::IPointerClickHandler {
 public:
  Engine::UI::UiEvent<> onPointerDown;
  Engine::UI::UiEvent<> onPointerClick;
  void RemoveAll() {
    onPointerDown.RemoveAllListeners();
    onPointerClick.RemoveAllListeners();
  }
  void OnPointerDown(Engine::PointerEventData&) override { onPointerDown.Invoke(); }
  void OnPointerClick(Engine::PointerEventData&) override { onPointerClick.Invoke(); }
};

class MovieButton : public Engine::Component {
 public:
  // Set by the template.
  Engine::UI::Image* _baseImage = nullptr;
  Engine::UI::Image* _movieIconImage = nullptr;
  Engine::UI::Text* _text = nullptr;
  Engine::UI::Image* _loadingImage = nullptr;
  float _rotationSpeed = 360;
  float _scaleDamping = 10;
  float _scaleStiffness = 600;
  float _pressAccel = 20;

  void Awake() override;
  void Start() override;
  void Update() override;

  /// Not waiting for an ad and taking presses.
  bool clickable() const { return !_loading && _active; }
  bool loading() const { return _loading; }
  bool active() const { return _active; }
  float scale() const { return _scale; }
  /// Pressed: no more presses until Reactivate, and a bounce.
  void OnPressed();
  void Reactivate() { _active = true; }
  /// Off: the button no longer waits for ads at all (it is never loading).
  void SetVideoStateWatchingEnabled(bool enabled) { _videoStateWatchingEnabled = enabled; }
  void HideText();
  /// Where presses arrive (on the base image).
  PointerTrigger* trigger() const { return _trigger; }
  PointerTrigger* _trigger = nullptr;

 private:
  void Apply();
  float _scaleVelocity = 0;
  float _scale = 1;
  bool _loading = false;
  bool _active = true;
  bool _videoStateWatchingEnabled = true;
};

/// A ready-made ad button under `parent`: a rounded green plate with a film icon, the label and
/// a spinner, `size` in canvas units, centred at `position` from the parent's centre.
MovieButton* BuildMovieButton(Engine::Transform* parent, Engine::Vec2 position, Engine::Vec2 size,
                              const std::string& label);

}  // namespace Bayline
