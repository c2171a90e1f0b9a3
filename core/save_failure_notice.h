#pragma once
// The notice that tells the player their progress is no longer being saved: a full device, a
// data folder that cannot be written, a record that is in the way. It watches the outcome of
// every write and shows itself the first time one fails (or at once, when one had already failed
// before the core started), once per run; a tap on it puts it away. The game plays on, and the
// last good save stays on disk.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core.h"

namespace Quillon {

class SaveFailureNotice : public Engine::Component {
 public:
  /// What the notice draws with; the prefab binds these to its widgets.
  struct View {
    std::function<void(const std::string& text)> text;
    Engine::Object* frame = nullptr;
  };
  View view;
  /// The message in the player's language (the prefab reads the text table).
  std::function<std::string()> message;

  /// Starts watching: failures counted before now do not show the notice unless a path is
  /// still failing.
  void Init();
  /// Shows the notice when a write has failed; called every frame by the core.
  void ManualUpdate();
  void Dismiss();
  bool visible() const;
  /// Whether it has been shown in this run.
  bool shown() const { return shown_; }

 private:
  void Show();
  uint64_t seenFailures_ = 0;
  bool shown_ = false;
};

/// Registers the "Quillon/Prefabs/SaveFailureNotice" template.
void RegisterSaveFailureNoticePrefab();

}  // namespace Quillon
