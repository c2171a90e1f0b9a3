#pragma once
// The debug menu of development builds, opened by the hidden tap code: version, resolution and
// A/B group lines, the frame-rate overlay switch and the ad-mediation debugger (the maker's
// part, DebugMenuBase), and the game's save-data delete button (DebugMenu) beside it.
#include <functional>
#include <string>

#include "engine/core.h"
#include "services/service_links.h"

namespace Engine {
class Transform;
namespace UI {
class Button;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Quillon {

/// An on/off switch drawn as a button with a caption: the menu's only toggle.
struct DebugToggle {
  Engine::Ref<Engine::UI::Button> button;
  Engine::Ref<Engine::UI::Text> label;
  std::string caption;
  bool isOn = false;
  std::function<void(bool)> onValueChanged;
  void SetIsOnWithoutNotify(bool on);
  /// Flips the switch and tells the listener.
  void Flip();
};

class DebugMenuBase final : public Engine::Component, public HyperCasual::IDebugMenu {
 public:
  static constexpr const char* kBuildVersionResource = "Quillon/buildVersion";

  // ---- template fields ----
  Engine::Ref<Engine::Object> visibleRoot;
  Engine::Ref<Engine::UI::Text> versionsText;
  Engine::Ref<Engine::UI::Text> resolutionText;
  Engine::Ref<Engine::UI::Text> testGroupText;
  DebugToggle fpsToggle;
  Engine::Ref<Engine::UI::Button> mediationDebuggerButton;
  Engine::Ref<Engine::UI::Button> closeButton;

  DebugMenuBase();
  void ManualStart(HyperCasual::SystemService* systemService) override;
  void Show() override;
  void Hide();
  void Update() override;
  void OnClickMediationDebugger();
  void OnClickClose() { Hide(); }
  void OnToggleFpsView(bool value);
  bool visible() const;
  HyperCasual::SystemService* systemService() const { return systemService_; }

 private:
  void UpdateResolutionText();
  HyperCasual::SystemService* systemService_ = nullptr;
};

/// The game's addition to the menu.
class DebugMenu final : public Engine::Component {
 public:
  Engine::Ref<Engine::UI::Button> deleteSaveDataButton;
  /// Deletes every stored preference (and flushes the store), then every file in the save-data
  /// folder. An error ends the deletion with a log line. The game goes on; restart it.
  void OnClickDeleteSaveData();
};

/// Builds the menu under `parent` (the hub's overlay canvas), hidden until Show.
DebugMenuBase* BuildDebugMenu(Engine::Transform* parent);

}  // namespace Quillon
