#pragma once
// Fixed numbers of the game.
#include <cstdint>

namespace Bayline {
class CarSkin;
namespace Data {
class Reward;
}

struct Const {
  /// The reward and skin catalogue ("Data/Reward"), loaded and initialised on first use in a
  /// run and forgotten when the run ends.
  static Data::Reward& reward();
  static CarSkin* GetCarSkinPrefab(int32_t id);

  static constexpr int32_t defaultCarSkin = 10001;
  static constexpr int rewardRequireKeys = 3;
  static constexpr int keyRewardCount = 3;
  static constexpr int keyRewardSecondChanceCount = 2;
};

}  // namespace Bayline
