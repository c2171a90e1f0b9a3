/*
 * Attaches a developer console to a UI graphic. A click opens the keyboard UI, whose finished line
 * comes back through a listener to Execute, and the commands are tried in turn until one takes it.
 * Their replies travel back through Output to the same keyboard UI. The manager owns the commands,
 * and they point back at it.
 */
#include "debug/debug_command_manager.h"

#include "core/core.h"
#include "debug/debug_command.h"
#include "debug/keyboard_ui.h"
#include "engine/core.h"
#include "engine/ui.h"
#include "services/system_service.h"

namespace Bayline::CommandDebug {

// Inner spacing is kept and a blank string becomes empty. For "  level 3 " begin is 2 and end is
// 8, so seven characters remain: "level 3".
std::string Trim(const std::string& s) {
  const char* space = " \t\r\n\v\f";
  size_t begin = s.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  size_t end = s.find_last_not_of(space);
  return s.substr(begin, end - begin + 1);
}

DebugCommandManager* DebugCommandManager::Init(Engine::UI::Graphic* graphic, PlayScreenFinder findPlayScreen) {
  if (!graphic) return nullptr;
  Engine::Object& o = graphic->gameObject();
  // A second call for the same object returns the manager already there and drops the new finder.
  if (auto* existing = o.GetComponent<DebugCommandManager>()) return existing;
  graphic->raycastTarget = true;
  auto& manager = o.AddComponent<DebugCommandManager>();
  // Set after the component is added, so Awake must not rely on it; commands read it when a line
  // runs.
  manager.findPlayScreen = std::move(findPlayScreen);
  return &manager;
}

DebugCommandManager::DebugCommandManager() {
  // The desktop has no advertising identifier; a phone build replaces this with the system's.
  requestAdvertisingId = [](std::function<void(const std::string&)> onId) {
    onId("(この端末には広告IDがありません / no advertising id on this device)");
  };
  showMediationDebugger = [] {
    if (Core::instance && Core::instance->SystemService()) Core::instance->SystemService()->ShowMediationDebugger();
  };
}

DebugCommandManager::~DebugCommandManager() = default;

void DebugCommandManager::Awake() {
  _keyboardUI = gameObject().GetComponent<Quillon::KeyboardUI>();
  if (!_keyboardUI) _keyboardUI = &gameObject().AddComponent<Quillon::KeyboardUI>();
  // The callback captures this, so it must not be called once the manager is gone.
  _inputListener = _keyboardUI->OnInputDone.AddListener([this](const std::string& line) { Execute(line); });
  _keyboardUI->PlaceHolder = _helpShort;
  // Order matters, since the first command to return true ends the search.
  AddCommand<AdIdCommand>();
  AddCommand<MediationDebuggerCommand>();
  AddCommand<AllSkinCommand>();
  AddCommand<LevelJumpCommand>();
  AddCommand<LevelBundleCommand>();
  AddCommand<LevelNameCommand>();
  AddCommand<AdCommand>();
  AddCommand<HelpCommand>();
  AddCommand<SaveDataDeleteCommand>();
  AddCommand<ItemHideCommand>();
}

void DebugCommandManager::OnPointerClick(Engine::PointerEventData&) {
  if (_keyboardUI) _keyboardUI->Open();
}

void DebugCommandManager::Execute(const std::string& commandString) {
  const std::string line = Trim(commandString);
  for (auto& command : _commands)
    if (command->TryExecute(line)) return;
  Engine::Log::Warning("Unknown command: " + commandString);
}

void DebugCommandManager::AddCommand(std::unique_ptr<DebugCommand> command) {
  if (!command) return;
  // Set before the command joins the list, so it can reach the manager from its first line on.
  command->SetManager(this);
  _commands.push_back(std::move(command));
}

void DebugCommandManager::Output(const std::string& message) {
  if (_keyboardUI)
    _keyboardUI->Output(message);
  else
    Engine::Log::Info(message);
}

}  // namespace Bayline::CommandDebug
