#include "services/service_prefabs.h"

#include "engine/core/resources.h"
#include "services/fps_view.h"
#include "services/gdpr_dialog.h"

namespace Quillon {

void RegisterServicePrefabs() {
  Engine::Resources::RegisterPrefab("Quillon/Prefabs/FpsView", [](Engine::Transform* parent) {
    Engine::Object* o = Engine::Object::Create("FpsView", parent);
    o->AddComponent<FpsView>();
    return o;
  });
  Engine::Resources::RegisterPrefab("Quillon/Prefabs/GdprDialog", [](Engine::Transform* parent) {
    Engine::Object* o = Engine::Object::Create("GdprDialog", parent);
    o->AddComponent<HyperCasual::GdprDialog>();
    return o;
  });
}

}  // namespace Quillon
