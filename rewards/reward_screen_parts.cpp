/*
 * Looks up a screen's text with a fallback and sets up its scaled canvas.
 */
#include "rewards/reward_screen_parts.h"

#include "engine/ui.h"
#include "presentation/localization_manager.h"
#include "core/core.h"

namespace Bayline::Rewards {

namespace {
Localization::LocalizationManager* Manager() {
  return Core::instance ? Core::instance->localizationManager.get() : nullptr;
}
}  // namespace

std::string LocalText(const char* key, const char* fallback) {
  if (auto* m = Manager()) {
    std::string t = m->GetText(key);
    // A key whose text comes back empty counts as missing, so the label shows the fallback, which
    // must not be null because it becomes a std::string.
    if (!t.empty()) return t;
  }
  return fallback;
}

Engine::Canvas& MakeScreenCanvas(Engine::Object& o, int sortingOrder) {
  auto& canvas = o.AddComponent<Engine::Canvas>();
  canvas.sortingOrder = sortingOrder;
  auto& scaler = o.AddComponent<Engine::UI::CanvasScaler>();
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 0;
  return canvas;
}

}  // namespace Bayline::Rewards
