#include "services/gdpr_dialog.h"

#include <SDL.h>

#include "engine/core.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "services/services_config.h"

namespace Quillon::HyperCasual {

Engine::Routine GdprDialog::CoShow(Engine::Ref<GdprDialog> dialog) {
  if (!dialog) co_return;
  const std::string placeholder = "${APP_NAME}";
  for (size_t at; (at = dialog->messageText.find(placeholder)) != std::string::npos;)
    dialog->messageText.replace(at, placeholder.size(), ServicesConfig::Get().productName);
  dialog->RefreshView();
  const float timeScale = Engine::Time::timeScale;
  const bool stop = dialog->stopTime;
  if (stop) Engine::Time::timeScale = 0;
  // A dialog destroyed before the answer counts as no answer: time still comes back.
  // A named awaiter: GCC 12 destroys capturing lambda temporaries of a co_await twice.
  auto answered = Engine::Until([dialog] { return !dialog || dialog->accepted; });
  co_await answered;
  if (stop) Engine::Time::timeScale = timeScale;
}

void GdprDialog::ShowBlackScreen() {
  blackScreen = true;
  RefreshView();
}

void GdprDialog::RefreshView() {
  if (auto* img = blackScreenImage.get()) img->SetEnabled(blackScreen);
  if (auto* t = messageLabel.get()) t->SetText(messageText);
  // Once accepted the dialog only waits to be closed: a second tap must not count again.
  if (auto* b = acceptButton.get()) b->SetInteractable(!accepted);
}

void GdprDialog::OnClickGdprPrivacyPolicy() {
  Engine::Log::Info("OnClickGdprPrivacyPolicy");
  const std::string& url = ServicesConfig::Get().privacyPolicyUrl;
  if (url.empty()) return;
  if (openUrl) {
    openUrl(url);
    return;
  }
  if (Engine::Platform::headless) {
    Engine::Log::Info("GdprDialog: would open " + url);
    return;
  }
#if SDL_VERSION_ATLEAST(2, 0, 14)
  if (SDL_OpenURL(url.c_str()) != 0) Engine::Log::Warning(std::string("GdprDialog: cannot open the page: ") + SDL_GetError());
#endif
}

void GdprDialog::OnClickGdprAccept() {
  Engine::Log::Info("OnClickGdprAccept");
  accepted = true;
  RefreshView();
}

}  // namespace Quillon::HyperCasual
