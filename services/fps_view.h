#pragma once
// The frame-rate overlay: an average fps and a spike-weighted fps, with the render size.
#include <string>

#include "engine/core.h"

namespace Engine::UI {
class Text;
}

namespace Quillon {

namespace HyperCasual {
class SystemService;
}

class FpsView : public Engine::Component {
 public:
  float spikePower = 8;
  float interpolation = 0.05f;

  // The label: a text widget shows `text` while `labelEnabled`.
  std::string text;
  bool labelEnabled = false;
  /// The widgets the template binds: the label and the plate behind it (hidden with it).
  Engine::Ref<Engine::UI::Text> label;
  Engine::Ref<Engine::Object> plate;

  void Awake() override { SetDriven(DriveUpdate); }
  void Update() override { Tick(Engine_UnscaledDeltaTime()); }

  void Show(HyperCasual::SystemService* systemService);
  void Hide();
  /// One frame of `dt` unscaled seconds.
  void Tick(float dt);

  float frameTime() const { return frameTime_; }
  float frameTimePowered() const { return frameTimePowered_; }

 private:
  static float Engine_UnscaledDeltaTime();
  void RefreshLabel();
  HyperCasual::SystemService* systemService_ = nullptr;
  // Start at 60 fps so the first frames do not show a division by zero.
  float frameTime_ = 1.0f / 60.0f;
  float frameTimePowered_ = 0;
  bool primed_ = false;
};

}  // namespace Quillon
