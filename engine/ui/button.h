#pragma once
// Buttons: a click event with press feedback (a tint of the target graphic, optionally a scale).
#include <functional>
#include <utility>
#include <vector>

#include "engine/input/event_system.h"
#include "engine/ui/graphic.h"

namespace Engine::UI {

/// A list of listeners called in the order they were added.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  /// Returns an id for RemoveListener.
  int AddListener(Listener l) {
    listeners_.emplace_back(next_, std::move(l));
    return next_++;
  }
  void RemoveListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == id) {
        listeners_.erase(it);
        return;
      }
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    auto copy = listeners_;  // a listener may add or remove listeners while being called
    for (auto& entry : copy) entry.second(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int next_ = 1;
};

class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  UiEvent<> onClick;
  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);

  /// The graphic tinted by presses (the object's own Graphic when not set).
  Ref<Graphic> targetGraphic;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  /// Local scale factor while pressed; 1 leaves the scale alone.
  float pressedScale = 1;

  /// Interactable, enabled, active, and not in a non-interactable canvas group.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  Graphic* graphic() const;
  void Refresh();
  bool interactable_ = true;
  bool pressed_ = false;
  Vec3 restScale_{1, 1, 1};
};

}  // namespace Engine::UI
