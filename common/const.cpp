#include "common/const.h"

#include <memory>

#include "data/reward.h"
#include "data/user.h"

namespace Bayline {

Data::Reward& Const::reward() {
  static std::unique_ptr<Data::Reward> r = [] {
    auto loaded = Data::Reward::Load("Data/Reward");
    loaded->Init();
    // The record checks skin indexes against the catalogue's lists.
    Data::Reward* raw = loaded.get();
    Data::User::SetCatalogueSizes({[raw] { return int(raw->surpriseCarSkinIds().size()); },
                                   [raw] { return int(raw->parkingSkins().size()); }});
    return loaded;
  }();
  return *r;
}

CarSkin* Const::GetCarSkinPrefab(int32_t id) { return reward().GetCarSkinPrefab(id); }

}  // namespace Bayline
