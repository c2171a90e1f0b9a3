#pragma once
// The debug console of development builds: a tap on the play screen's level label opens the
// keyboard console (debug/keyboard_ui.h), a finished line runs as a command, and the answer is
// written back into the keyboard's text.
//
// The console sits below the play screen in the layer order: the play screen hands it a way to
// reach its controller (LinkPlayScreen) instead of the console including the play screen.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/input.h"

namespace Engine::UI {
class Graphic;
}

namespace Bayline {
class Level;
}

namespace Quillon {
class KeyboardUI;
}

namespace Bayline::CommandDebug {

class DebugCommand;

/// What the commands ask of the play-screen controller.
class IPlayScreen {
 public:
  virtual ~IPlayScreen() = default;
  /// n counted from 1.
  virtual void JumpToLevelForDebug(int levelIndexFrom1) = 0;
  virtual void JumpToNextLevelForDebug() = 0;
  virtual void ApplyLevelBundleChangeForDebug() = 0;
  /// The level on screen, or nullptr.
  virtual Level* level() const = 0;
};

/// Finds the play-screen controller; nullptr while there is none.
using PlayScreenFinder = std::function<IPlayScreen*()>;

/// A finder for a controller of type T (any component with IPlayScreen's operations), which
/// answers nullptr once the controller is gone.
template <class T>
PlayScreenFinder LinkPlayScreen(T* controller) {
  struct Link final : IPlayScreen {
    Engine::Ref<T> target;
    void JumpToLevelForDebug(int n) override { target->JumpToLevelForDebug(n); }
    void JumpToNextLevelForDebug() override { target->JumpToNextLevelForDebug(); }
    void ApplyLevelBundleChangeForDebug() override { target->ApplyLevelBundleChangeForDebug(); }
    Level* level() const override { return target->level(); }
  };
  auto link = std::make_shared<Link>();
  link->target = controller;
  return [link]() -> IPlayScreen* { return link->target.get() ? link.get() : nullptr; };
}

class DebugCommandManager final : public Engine::Component, public Engine::IPointerClickHandler {
 public:
  static constexpr const char* _helpShort = "コマンドを打って改行で実行。詳しくはhelpコマンド。";

  /// Attaches the console to `graphic` (the level label) once: the label becomes a raycast
  /// target and a tap on it opens the keyboard. A second call on the same label does nothing.
  static DebugCommandManager* Init(Engine::UI::Graphic* graphic, PlayScreenFinder findPlayScreen = {});

  DebugCommandManager();
  ~DebugCommandManager() override;
  /// Adds the keyboard beside this component and registers the ten commands.
  void Awake() override;
  void OnPointerClick(Engine::PointerEventData& eventData) override;

  /// Runs one line: the first command that takes the trimmed line ends the search.
  void Execute(const std::string& commandString);
  void AddCommand(std::unique_ptr<DebugCommand> command);
  template <class C>
  void AddCommand() {
    AddCommand(std::make_unique<C>());
  }
  /// Writes to the console (and the log).
  void Output(const std::string& message);

  const std::vector<std::unique_ptr<DebugCommand>>& commands() const { return _commands; }
  Quillon::KeyboardUI* keyboardUI() const { return _keyboardUI; }

  // ---- what the commands reach (each has a default; tests replace them) ----
  PlayScreenFinder findPlayScreen;
  /// Asks the device for its advertising identifier; the answer comes back later.
  std::function<void(std::function<void(const std::string&)> onId)> requestAdvertisingId;
  /// Opens the ad-mediation SDK's debugger.
  std::function<void()> showMediationDebugger;

 private:
  Quillon::KeyboardUI* _keyboardUI = nullptr;
  std::vector<std::unique_ptr<DebugCommand>> _commands;
  int _inputListener = 0;
};

/// The line without spaces, tabs and line breaks at either end.
std::string Trim(const std::string& s);

}  // namespace Bayline::CommandDebug
