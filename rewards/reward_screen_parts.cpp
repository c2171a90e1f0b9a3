#include "rewards/reward_screen_parts.h"

#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_build.h"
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
    if (!t.empty()) return t;
  }
  return fallback;
}

Engine::UI::Text& AddFigureLabel(Engine::Object& o, const std::string& text, int fontSize, const Engine::Color& color) {
  Engine::FontPtr font;
  if (auto* m = Manager()) font = m->GetFont();
  return Engine::UI::Build::AddLabel(o, text, fontSize, color, font);
}

Engine::UI::Text& AddLocalLabel(Engine::Object& o, const char* key, const char* fallback, int fontSize,
                                const Engine::Color& color) {
  return AddFigureLabel(o, LocalText(key, fallback), fontSize, color);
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
