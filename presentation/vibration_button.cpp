#include "presentation/vibration_button.h"

namespace Bayline {

void VibrationButton::ManunalStart(bool initialState, bool visible, std::function<void(bool)> change) {
  button.RemoveAllListeners();
  Engine::Ref<VibrationButton> self(this);
  button.AddListener([self]() {
    VibrationButton* b = self.get();
    if (!b) return;
    b->on = !b->on;
    b->UpdateView();
    if (b->onChange) b->onChange(b->on);
  });
  on = initialState;
  if (Engine::Object* r = root.get()) {
    const float s = visible ? 1.0f : 0.0f;
    r->transform().SetLocalScale({s, s, s});
  }
  onChange = std::move(change);
  UpdateView();
}

void VibrationButton::UpdateView() { iconSprite = on ? onSprite : offSprite; }

}  // namespace Bayline
