#pragma once
// What the play screen asks of the ad placement policy: skip the next interstitial, the
// interstitial between levels, the rewarded skip. The play screen reaches the policy only
// through this seam, so it runs (with no ads at all) before a policy is plugged in, and tests
// can plug in a policy that answers as they like.
#include <memory>

#include "engine/routine.h"

namespace Bayline {
namespace Advertisements {
class AdManager;
}

class IAdPolicy {
 public:
  virtual ~IAdPolicy() = default;
  /// The next interstitial chance is passed over (the player just paid or watched something).
  virtual void SkipNextInterstitial() = 0;
  /// A rewarded ad is loaded and could be shown now.
  virtual bool CanShowRewarded() = 0;
  /// Shows an interstitial when the policy says one is due after a level of `gameTime` seconds.
  virtual Engine::Routine CoShowInterstitial(float gameTime) = 0;
  /// Shows a rewarded ad for skipping a level; lastSucceeded() tells how it went.
  virtual Engine::Routine CoShowRewardedSkipLevel() = 0;
  /// The last rewarded ad was watched to its end.
  virtual bool lastSucceeded() const = 0;
};

/// No ads: interstitials end at once, rewarded ads are never loaded and never succeed.
class NoAdPolicy final : public IAdPolicy {
 public:
  void SkipNextInterstitial() override { ++skipRequests; }
  bool CanShowRewarded() override { return false; }
  Engine::Routine CoShowInterstitial(float gameTime) override;
  Engine::Routine CoShowRewardedSkipLevel() override;
  bool lastSucceeded() const override { return false; }
  int skipRequests = 0;
};

/// The game's ad placement policy behind the seam.
class AdManagerPolicy final : public IAdPolicy {
 public:
  explicit AdManagerPolicy(Advertisements::AdManager& manager) : manager_(manager) {}
  void SkipNextInterstitial() override;
  bool CanShowRewarded() override;
  Engine::Routine CoShowInterstitial(float gameTime) override;
  Engine::Routine CoShowRewardedSkipLevel() override;
  bool lastSucceeded() const override;

 private:
  Advertisements::AdManager& manager_;
};

/// The policy the play screen uses. Never null: without one set, a NoAdPolicy.
IAdPolicy& AdPolicy();
/// Replaces the policy (nullptr goes back to no ads). The caller keeps ownership.
void SetAdPolicy(IAdPolicy* policy);

}  // namespace Bayline
