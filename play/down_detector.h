#pragma once
// A full-screen press catcher for overlays that move on at a tap.
#include <functional>

#include "engine/core.h"
#include "engine/input.h"

namespace Bayline {

/// A full-screen press catcher: `onDown` runs on every pointer down that reaches it.
class DownDetector : public Engine::Component, public Engine::IPointerDownHandler {
 public:
  std::function<void()> onDown;
  void OnPointerDown(Engine::PointerEventData&) override {
    if (onDown) onDown();
  }
};

}  // namespace Bayline
