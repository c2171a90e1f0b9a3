#pragma once
// The game's ad policy: when an interstitial is due, rewarded ads for the reward placements,
// and skipping the next interstitial. Interstitials follow play time, not a level count: the
// game time of finished levels accumulates until it reaches a threshold that is higher for new
// players and falls toward a base value as the player clears more levels.
#include <cstdint>
#include <functional>

#include "engine/routine.h"

namespace Engine {
class Component;
}
namespace Quillon {
class FileWriter;
namespace HyperCasual {
class SystemService;
}
}  // namespace Quillon

namespace Bayline::Advertisements {

enum class AdPlacement : int32_t {
  GetMoreCoin = 0,
  KeyRewardSecondChance = 1,
  SurpriseReward = 2,
  PointReward = 3,
  SkipLevel = 4,
  Interstitial = 5,
  Banner = 6,
  None = 7,
};
const char* AdPlacementName(AdPlacement placement);

class AdManager {
 public:
  /// `levelCompleteCount` reads the player's cleared-level count; empty: the player record's.
  /// The file writer is taken for symmetry with the other services and not used.
  AdManager(Quillon::HyperCasual::SystemService* systemService, Quillon::FileWriter* fileWriter,
            std::function<int()> levelCompleteCount = {});

  /// Called when the player asks for the next level, with the game time of the level just
  /// played (seconds). Shows an interstitial when enough game time has gathered; ends at once
  /// when none is due.
  Engine::Routine CoShowInterstitial(float gameTime);
  /// Shows a rewarded ad for the placement (if one is loaded) and asks for the next one.
  Engine::Routine CoShowRewarded(AdPlacement placement);
  /// Runs CoShowRewarded on `host`, then calls onEnd(reward received) when given.
  void ShowRewarded(Engine::Component* host, AdPlacement placement, std::function<void(bool)> onEnd);
  /// A rewarded ad is loaded.
  bool CanShowRewarded() const;
  void SkipNextInterstitial() { _skipNextInterstitial = true; }
  void SetInterstitialSettings(float frequency, float frequencyFactor);

  bool lastSucceeded() const { return _lastSucceeded; }
  AdPlacement playingPlacement() const { return _playingPlacement; }
  float interstitialTimer() const { return _interstitialTimer; }
  float interstitialFrequency() const { return _interstitialFrequency; }
  float interstitialFrequencyFactor() const { return _interstitialFrequencyFactor; }
  bool skipNextInterstitial() const { return _skipNextInterstitial; }
  /// The game time at which the next interstitial is due for a player with `levelCompleteCount`
  /// cleared levels: the base time plus a share that shrinks as the player progresses.
  float InterstitialThreshold(int levelCompleteCount) const;

 private:
  Engine::Routine CoShowRewardedThen(AdPlacement placement, std::function<void(bool)> onEnd);

  AdPlacement _playingPlacement = AdPlacement::None;
  float _interstitialFrequency = 16;
  float _interstitialFrequencyFactor = 0.5f;
  Quillon::HyperCasual::SystemService* _systemService;
  bool _lastSucceeded = false;
  float _interstitialTimer = 0;
  bool _skipNextInterstitial = false;
  std::function<int()> _levelCompleteCount;
};

}  // namespace Bayline::Advertisements
