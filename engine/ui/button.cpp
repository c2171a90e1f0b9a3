/*
 * Turns pointer events into a pressed state, shows it by tinting a graphic and scaling the object,
 * and invokes onClick. A press records the scale to return to, and a release, disabling the button
 * or SetInteractable(false) puts it back. Refresh derives the tint from the current flags, so it
 * has to run after they change.
 */
#include "engine/ui/button.h"

#include "engine/ui/canvas.h"

namespace Engine::UI {

void Button::Awake() {
  GetRectTransform(gameObject());
  restScale_ = transform().localScale();
}

Graphic* Button::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return gameObject().GetComponent<Graphic>();
}

bool Button::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

void Button::SetInteractable(bool v) {
  interactable_ = v;
  if (!v && pressed_) {
    pressed_ = false;
    if (pressedScale != 1) transform().SetLocalScale(restScale_);
  }
  Refresh();
}

void Button::Refresh() {
  if (Graphic* g = graphic()) g->tint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::OnEnable() { Refresh(); }

void Button::OnDisable() {
  if (pressed_ && pressedScale != 1) transform().SetLocalScale(restScale_);
  pressed_ = false;
  // Written directly, since Refresh could choose disabledColor here.
  if (Graphic* g = graphic()) g->tint = normalColor;
}

void Button::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  // A second press while held must not record the scaled value: with pressedScale 0.9, 1 would
  // become 0.9, then 0.81.
  if (!pressed_) {
    restScale_ = transform().localScale();
    if (pressedScale != 1) transform().SetLocalScale(restScale_ * pressedScale);
  }
  pressed_ = true;
  Refresh();
}

void Button::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  if (pressed_ && pressedScale != 1) transform().SetLocalScale(restScale_);
  pressed_ = false;
  Refresh();
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  onClick.Invoke();
}

}  // namespace Engine::UI
