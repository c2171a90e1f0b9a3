/*
 * Keeps two running averages of frame time and shows them as frame rates. Update feeds Tick, which
 * also runs its averages while the label is hidden, so Show starts from current figures.
 */
#include "services/fps_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core.h"
#include "engine/ui.h"
#include "services/system_service.h"
#include "services/text_number.h"

namespace Quillon {

float FpsView::Engine_UnscaledDeltaTime() { return Engine::Time::unscaledDeltaTime; }

void FpsView::Show(HyperCasual::SystemService* systemService) {
  systemService_ = systemService;
  labelEnabled = true;
  RefreshLabel();
}

void FpsView::Hide() {
  labelEnabled = false;
  RefreshLabel();
}

void FpsView::RefreshLabel() {
  // Either widget may be unbound; the text is still kept.
  if (auto* t = label.get()) {
    t->SetEnabled(labelEnabled);
    t->SetText(text);
  }
  if (auto* p = plate.get()) p->SetActive(labelEnabled);
}

void FpsView::Tick(float dt) {
  // Done on the first tick so that a spikePower changed after construction is used.
  if (!primed_) {
    frameTimePowered_ = std::pow(frameTime_, spikePower);
    primed_ = true;
  }
  const float k = std::clamp(interpolation, 0.0f, 1.0f);
  frameTime_ += (dt - frameTime_) * k;
  // Averaging powers lets long frames dominate. With power 8 and factor 0.05, one 0.1 s frame
  // after steady 60 fps gives AVG 48.0 but SPK about 14.5.
  frameTimePowered_ += (std::pow(dt, spikePower) - frameTimePowered_) * k;
  if (!labelEnabled) return;
  const double avg = frameTime_ > 0 ? 1.0 / frameTime_ : 0.0;
  const double spike = frameTimePowered_ > 0 ? 1.0 / std::pow(double(frameTimePowered_), 1.0 / spikePower) : 0.0;
  const int w = systemService_ ? systemService_->ScreenWidth() : 0;
  const int h = systemService_ ? systemService_->ScreenHeight() : 0;
  const float dpi = systemService_ ? systemService_->ScreenDpi() : 0.0f;
  char buf[160];
  std::snprintf(buf, sizeof buf, "AVG: %.1f\nSPK: %.1f\n%dx%d dpi=", avg, spike, w, h);
  text = buf + TextNumber::Format(dpi);
  RefreshLabel();
}

}  // namespace Quillon
