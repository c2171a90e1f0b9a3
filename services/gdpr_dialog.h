#pragma once
// The consent dialog: stops time (when asked) until the player accepts or declines. Accepting
// allows personalised ads and sending analytics; declining gives non-personalised ads and keeps
// analytics events on the device.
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
      "${APP_NAME} shows ads and measures how it is played. Accept to allow ads picked for you and to "
      "send play statistics; decline to see ads not picked for you and keep the statistics on this "
      "device. You can change your answer on the car collection screen.";
  bool blackScreen = true;  // the dimmer behind the dialog; off at creation
  bool accepted = false;
  bool declined = false;
  bool answered() const { return accepted || declined; }

  /// Opens the privacy-policy page; by default the system browser (logged only when headless).
  static inline std::function<void(const std::string& url)> openUrl;

  /// The widgets the template binds; the dialog keeps them in step with the fields above.
  Engine::Ref<Engine::UI::Image> blackScreenImage;
  Engine::Ref<Engine::UI::Text> messageLabel;
  Engine::Ref<Engine::UI::Button> privacyPolicyButton;
  Engine::Ref<Engine::UI::Button> acceptButton;
  Engine::Ref<Engine::UI::Button> declineButton;

  void Awake() override { blackScreen = false; }
  void ShowBlackScreen();
  /// Shows `messageText` and `blackScreen` on the widgets.
  void RefreshView();

  /// Waits until the player answers. Takes the dialog by handle: it may be destroyed meanwhile,
  /// which ends the wait without an answer.
  static Engine::Routine CoShow(Engine::Ref<GdprDialog> dialog);

  void OnClickGdprPrivacyPolicy();
  void OnClickGdprAccept();
  void OnClickGdprDecline();
};

}  // namespace Quillon::HyperCasual
