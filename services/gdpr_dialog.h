#pragma once
// The consent dialog: stops time (when asked) until the player accepts.
#include <functional>
#include <string>

#include "engine/core.h"
#include "engine/routine.h"

namespace Engine::UI {
class Button;
class Image;
class Text;
}  // namespace Engine::UI

namespace Quillon::HyperCasual {

class GdprDialog : public Engine::Component {
 public:
  bool stopTime = true;
  /// The message; "${APP_NAME}" is replaced by the product name when the dialog opens.
  std::string messageText =
      "${APP_NAME} uses your data to show ads and measure play. Please read our privacy policy and accept.";
  bool blackScreen = true;  // the dimmer behind the dialog; off at creation
  bool accepted = false;

  /// Opens the privacy-policy page; by default the system browser (logged only when headless).
  static inline std::function<void(const std::string& url)> openUrl;

  /// The widgets the template binds; the dialog keeps them in step with the fields above.
  Engine::Ref<Engine::UI::Image> blackScreenImage;
  Engine::Ref<Engine::UI::Text> messageLabel;
  Engine::Ref<Engine::UI::Button> privacyPolicyButton;
  Engine::Ref<Engine::UI::Button> acceptButton;

  void Awake() override { blackScreen = false; }
  void ShowBlackScreen();
  /// Shows `messageText` and `blackScreen` on the widgets.
  void RefreshView();

  /// Waits until the player accepts. Takes the dialog by handle: it may be destroyed meanwhile.
  static Engine::Routine CoShow(Engine::Ref<GdprDialog> dialog);

  void OnClickGdprPrivacyPolicy();
  void OnClickGdprAccept();
};

}  // namespace Quillon::HyperCasual
