#pragma once
// The vibration on/off switch of the skin screen.
//
// The view is kept to what the logic needs: the root's scale shows or hides it, and the icon
// is the name of the sprite it shows. The screen that owns it wires `button` to its clickable
// element and draws `iconSprite`.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace Bayline {

class VibrationButton : public Engine::Component {
 public:
  /// The click listeners of the switch's button.
  struct Button {
    std::vector<std::function<void()>> listeners;
    void RemoveAllListeners() { listeners.clear(); }
    void AddListener(std::function<void()> fn) { listeners.push_back(std::move(fn)); }
    void Click() {
      auto copy = listeners;  // a listener may replace the listeners
      for (auto& fn : copy)
        if (fn) fn();
    }
  };

  Engine::Ref<Engine::Object> root;  // scaled to 1 when visible, 0 when not
  Button button;
  std::string iconSprite;  // what the icon shows now
  std::string onSprite = "vibration_on";
  std::string offSprite = "vibration_off";
  std::function<void(bool)> onChange;
  bool on = false;

  // (The name is the one the skin screen calls.)
  void ManunalStart(bool initialState, bool visible, std::function<void(bool)> onChange);

 private:
  void UpdateView();
};

}  // namespace Bayline
