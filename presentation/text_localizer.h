#pragma once
// A label that fills itself with the text of its key, in the device's language and font.
#include <functional>
#include <string>

#include "engine/core.h"
#include "engine/ui.h"

namespace Bayline::Localization {

class LocalizationManager;

class TextLocalizer : public Engine::Component {
 public:
  std::string _key;
  /// The label to fill; the object's own Text when not set.
  Engine::Ref<Engine::UI::Text> _text;

  /// Where localisers find the game's manager (the core services hub sets it at boot).
  static inline Engine::RunHook<LocalizationManager*()> managerSource;

  /// Fills the label on its first frame, once its key is set.
  void Start() override { Apply(); }
  /// Fills the label now (after changing `_key`).
  void Apply();
};

}  // namespace Bayline::Localization
