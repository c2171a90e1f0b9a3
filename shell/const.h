#pragma once
// Fixed numbers of the game.
#include <cstdint>

namespace Bayline {

struct Const {
  static constexpr int32_t defaultCarSkin = 10001;
  static constexpr int rewardRequireKeys = 3;
  static constexpr int keyRewardCount = 3;
  static constexpr int keyRewardSecondChanceCount = 2;
};

}  // namespace Bayline
