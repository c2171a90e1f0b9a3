#include "rewards/reward_scene_registry.h"

#include "engine/core.h"
#include "rewards/point_reward_scene_manager.h"
#include "rewards/skin_scene_manager.h"
#include "rewards/surprise_reward_scene_manager.h"
#include "rewards/coin_reward_scene_manager.h"
#include "rewards/key_reward_scene_manager.h"

namespace Bayline {

void RegisterRewardScenes(Engine::SceneFiles& scenes) {
  // Each screen registers its scene file here, named after its Scene class
  // ("CoinRewardScene", "KeyRewardScene", "PointRewardScene", "SurpriseRewardScene",
  // "SkinScene"). A screen that is not registered is skipped by the play scene.
  (void)scenes;
  RegisterSkinScene(scenes);
  RegisterPointRewardScene(scenes);
  RegisterSurpriseRewardScene(scenes);
  Rewards::RegisterCoinRewardScene(scenes);
  Rewards::RegisterKeyRewardScene(scenes);
}

}  // namespace Bayline
