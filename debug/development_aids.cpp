/*
 * In a development build, sets the hook through which the core gets a tap-code watcher under its
 * root and the service hub gets a factory for the debug menu; in other builds the hook stays
 * untouched.
 */
#include "debug/development_aids.h"

#include "common/common.h"
#include "core/core.h"
#include "debug/debug_menu.h"
#include "debug/hidden_command.h"
#include "services/system_service.h"

namespace Bayline::Debug {

void InstallDevelopmentAids() {
  if (!Common::IsDevelopment()) return;
  Core::addDevelopmentAids = [](Engine::Object& root, Quillon::HyperCasual::SystemService& hub) {
    Engine::Object* o = Engine::Object::Create("HiddenCommand", &root.transform());
    hub.hiddenCommand = &o->AddComponent<Quillon::HiddenCommand>(kDebugMenuTapCode);
    hub.debugMenuTemplate = [](Engine::Transform* parent) -> Quillon::HyperCasual::IDebugMenu* {
      return Quillon::BuildDebugMenu(parent);
    };
  };
}

}  // namespace Bayline::Debug
