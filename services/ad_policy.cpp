#include "services/ad_policy.h"

#include "services/ad_manager.h"
#include "engine/core.h"

namespace Bayline {

namespace {
// Set by the core for its run; a policy left set ends with the run, never dangling into the next.
Engine::RunValue<IAdPolicy*> g_policy;
NoAdPolicy& Fallback() {
  static NoAdPolicy none;
  return none;
}
}  // namespace

Engine::Routine NoAdPolicy::CoShowInterstitial(float) { co_return; }

Engine::Routine NoAdPolicy::CoShowRewardedSkipLevel() { co_return; }

void AdManagerPolicy::SkipNextInterstitial() { manager_.SkipNextInterstitial(); }
bool AdManagerPolicy::CanShowRewarded() { return manager_.CanShowRewarded(); }
Engine::Routine AdManagerPolicy::CoShowInterstitial(float gameTime) { return manager_.CoShowInterstitial(gameTime); }
Engine::Routine AdManagerPolicy::CoShowRewardedSkipLevel() {
  return manager_.CoShowRewarded(Advertisements::AdPlacement::SkipLevel);
}
bool AdManagerPolicy::lastSucceeded() const { return manager_.lastSucceeded(); }

IAdPolicy& AdPolicy() { return g_policy.value ? *g_policy.value : Fallback(); }

void SetAdPolicy(IAdPolicy* policy) { g_policy.value = policy; }

}  // namespace Bayline
