/*
 * Asks the hook for the localisation manager at each call and passes it the label and key, so a
 * changed key shows only after another Apply.
 */
#include "presentation/text_localizer.h"

#include "engine/core.h"
#include "presentation/localization_manager.h"

namespace Bayline::Localization {

void TextLocalizer::Apply() {
  LocalizationManager* manager = managerSource ? managerSource() : nullptr;
  if (!manager) {
    Engine::Log::Error("TextLocalizer: no localisation manager for key " + _key);
    return;
  }
  Engine::UI::Text* label = _text.get();
  if (!label) label = gameObject().GetComponent<Engine::UI::Text>();
  manager->SetTextAndFont(label, _key);
}

}  // namespace Bayline::Localization
