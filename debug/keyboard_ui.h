#pragma once
// The keyboard as a text console: a finished line goes to OnInputDone, and Output writes an
// answer into the keyboard's own text, where it shows until the next line is typed.
//
// On the desktop the keyboard has no field of its own, so this component also draws one: a
// panel at the bottom of the screen with the text (or the placeholder) and on-screen keys that
// type into the same keyboard as the desktop keys do.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core.h"
#include "engine/ui.h"

namespace Engine {
class ScreenKeyboard;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Quillon {

class KeyboardUI final : public Engine::Component {
 public:
  /// The placeholder of the keyboard's field.
  std::string PlaceHolder;
  /// Receives each finished, trimmed, non-empty line.
  Engine::UI::UiEvent<const std::string&> OnInputDone;

  KeyboardUI();
  ~KeyboardUI() override;
  void Awake() override;
  void OnDestroy() override;
  /// After every frame: reads the keyboard (see the class comment).
  void LateUpdate() override;

  void Open();
  void Open(const std::string& text);
  /// Opens again with the last answer.
  void ReOpen();
  void Close();
  void Output(const std::string& message);

  /// The open keyboard, or nullptr.
  Engine::ScreenKeyboard* keyboard() const { return _keyboard.get(); }
  bool isOpen() const { return _keyboard != nullptr; }
  /// The console panel drawn for the keyboard (created on first opening).
  Engine::Object* panel() const { return _panel.get(); }

 private:
  void OpenKeyboard(const std::string& text);
  void BuildPanel();
  void RefreshPanel();

  std::shared_ptr<Engine::ScreenKeyboard> _keyboard;
  std::optional<std::string> _lastOutput;
  bool _first = true;
  bool _reopenPending = false;
  Engine::Ref<Engine::Object> _panel;
  Engine::Ref<Engine::UI::Text> _field;
};

}  // namespace Quillon
