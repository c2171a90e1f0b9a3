#include "common/const.h"

#include <memory>

#include "data/reward.h"
#include "data/user.h"
#include "engine/core.h"

namespace Bayline {

Data::Reward& Const::reward() {
  // Read from the resources of the run that asks first; the next run reads it again.
  static Engine::RunValue<std::unique_ptr<Data::Reward>> r;
  if (!r.value) r.value = [] {
    auto loaded = Data::Reward::Load("Data/Reward");
    loaded->Init();
    // The record checks skin indexes against the catalogue's lists.
    Data::Reward* raw = loaded.get();
    Data::User::SetCatalogueSizes({[raw] { return int(raw->surpriseCarSkinIds().size()); },
                                   [raw] { return int(raw->parkingSkins().size()); }});
    return loaded;
  }();
  return *r.value;
}

CarSkin* Const::GetCarSkinPrefab(int32_t id) { return reward().GetCarSkinPrefab(id); }

}  // namespace Bayline
