/*
 * Decides when the player sees a full-screen ad and leaves the showing itself to the system
 * service. Finished levels add their game time to a timer; once it reaches a threshold that
 * depends on the cleared-level count, an interstitial is tried and the timer restarts. An earned
 * reward feeds back into that path by clearing the timer and setting a one-shot skip flag. The
 * playing placement names an ad while its show is in progress and goes back to None when the
 * routine ends.
 */
#include "services/ad_manager.h"

#include <algorithm>

#include "engine/core.h"
#include "services/system_service.h"
#include "services/text_number.h"
#include "common/common.h"

namespace Bayline::Advertisements {

namespace TN = Quillon::TextNumber;

const char* AdPlacementName(AdPlacement placement) {
  switch (placement) {
    case AdPlacement::GetMoreCoin: return "GetMoreCoin";
    case AdPlacement::KeyRewardSecondChance: return "KeyRewardSecondChance";
    case AdPlacement::SurpriseReward: return "SurpriseReward";
    case AdPlacement::PointReward: return "PointReward";
    case AdPlacement::SkipLevel: return "SkipLevel";
    case AdPlacement::Interstitial: return "Interstitial";
    case AdPlacement::Banner: return "Banner";
    case AdPlacement::None: break;
  }
  return "None";
}

AdManager::AdManager(Quillon::HyperCasual::SystemService* systemService, Quillon::FileWriter* /*fileWriter*/,
                     std::function<int()> levelCompleteCount)
    : _systemService(systemService), _levelCompleteCount(std::move(levelCompleteCount)) {
  // The record is read on each call, not once here, so the threshold follows the player's current
  // progress.
  if (!_levelCompleteCount) _levelCompleteCount = [] { return int(Common::user().levelCompleteCount()); };
}

float AdManager::InterstitialThreshold(int levelCompleteCount) const {
  // A count below 1 is treated as 1, which keeps the division defined. With the default settings
  // one cleared level gives 16 * (0.5 + 1) / 1 = 24 seconds, and ten give 16 * (0.5 + 10) / 10 =
  // 16.8.
  const float l = float(std::max(levelCompleteCount, 1));
  return _interstitialFrequency * ((_interstitialFrequencyFactor + l) / l);
}

Engine::Routine AdManager::CoShowInterstitial(float gameTime) {
  _lastSucceeded = false;
  if (_skipNextInterstitial) {
    // The level just played is not counted either: the player has just watched an ad.
    _skipNextInterstitial = false;
    _playingPlacement = AdPlacement::None;
    co_return;
  }
  const float l = float(std::max(_levelCompleteCount(), 1));
  const float f = (_interstitialFrequencyFactor + l) / l;
  Engine::Log::Info("Ad Frequency Multiplier l=" + TN::Format(l) + " f=" + TN::Format(f));
  // A level that is over at once still counts a second (and a broken timer no more than that).
  if (!(gameTime >= 1)) gameTime = 1;
  _interstitialTimer += gameTime;
  const float threshold = _interstitialFrequency * f;
  Engine::Log::Info("GameTimeThreshold Interstitial: gameTime=" + TN::Fixed(gameTime, 2) +
                    " t=" + TN::Format(_interstitialTimer) + " / " + TN::Format(threshold));
  // Time short of the threshold stays in the timer. At a threshold of 24, levels of 10 and 15
  // seconds bring it to 10, with no ad, and then to 25, when one is due.
  if (_interstitialTimer < threshold) {
    _playingPlacement = AdPlacement::None;
    co_return;
  }
  // Reset whether or not an ad is loaded: the next chance needs a full threshold again.
  _interstitialTimer = 0;
  _playingPlacement = AdPlacement::Interstitial;
  if (_systemService) {
    co_await _systemService->CoShowInterstitial();
    if (_systemService->LastAdShown()) {
      _lastSucceeded = true;
      _interstitialTimer = 0;
    }
  }
  _playingPlacement = AdPlacement::None;
}

Engine::Routine AdManager::CoShowRewarded(AdPlacement placement) {
  _lastSucceeded = false;
  _playingPlacement = placement;
  if (_systemService) {
    co_await _systemService->CoShowRewarded();
    // Asked for whatever the outcome: after an earned reward the ad service does not queue the
    // next load by itself.
    _systemService->LoadRewarded();
    if (_systemService->LastRewardedReceived()) {
      // A player who has just watched a video to the end is spared the next interstitial.
      _interstitialTimer = 0;
      _lastSucceeded = true;
      _skipNextInterstitial = true;
    }
  }
  _playingPlacement = AdPlacement::None;
}

Engine::Routine AdManager::CoShowRewardedThen(AdPlacement placement, std::function<void(bool)> onEnd) {
  co_await CoShowRewarded(placement);
  if (onEnd) onEnd(_systemService && _systemService->LastRewardedReceived());
}

void AdManager::ShowRewarded(Engine::Component* host, AdPlacement placement, std::function<void(bool)> onEnd) {
  if (!host) {
    Engine::Log::Error(std::string("AdManager.ShowRewarded: no host for ") + AdPlacementName(placement));
    if (onEnd) onEnd(false);
    return;
  }
  // The callback moves into a by-value parameter of the routine, so it lives on after this call
  // has returned.
  host->StartRoutine(CoShowRewardedThen(placement, std::move(onEnd)));
}

bool AdManager::CanShowRewarded() const { return _systemService && _systemService->RewardedReady(); }

void AdManager::SetInterstitialSettings(float frequency, float frequencyFactor) {
  _interstitialFrequency = frequency;
  _interstitialFrequencyFactor = frequencyFactor;
}

}  // namespace Bayline::Advertisements
