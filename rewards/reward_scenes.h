#pragma once
// The screens the play scene opens on top of itself through its scene stack: each lives in a
// scene file named after its Scene class and is reached through that scene's `manager`.
//
// What the play scene needs of each screen controller is its Show entry point and its
// completion callback; these declarations carry exactly that. A screen whose scene file is not
// there is skipped by the play scene with a log line, so a level end never waits on it.
#include <functional>

#include "rewards/point_reward_scene_manager.h"
#include "rewards/skin_scene_manager.h"
#include "rewards/surprise_reward_scene_manager.h"
#include "common/scene_manager.h"

namespace Bayline {

class LevelBundle;

class CoinRewardSceneManager : public Engine::Component {
 public:
  virtual void Show(int coins, int getCoins, int ratio, std::function<void(bool rewardWatched)> onComplete) {
    (void)coins, (void)getCoins, (void)ratio;
    if (onComplete) onComplete(false);
  }
};

class KeyRewardSceneManager : public Engine::Component {
 public:
  virtual void Show(std::function<void(bool rewardWatched)> onComplete) {
    if (onComplete) onComplete(false);
  }
};

class SurpriseRewardScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "SurpriseRewardScene";
  SurpriseRewardSceneManager* manager = nullptr;
};

class CoinRewardScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "CoinRewardScene";
  CoinRewardSceneManager* manager = nullptr;
};

class PointRewardScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "PointRewardScene";
  PointRewardSceneManager* manager = nullptr;
};

class KeyRewardScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "KeyRewardScene";
  KeyRewardSceneManager* manager = nullptr;
};

class SkinScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "SkinScene";
  SkinSceneManager* manager = nullptr;
};

}  // namespace Bayline
