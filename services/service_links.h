#pragma once
// What the service hub needs from its neighbours: the ad service, the debug menu and its
// hidden tap code. Each neighbour implements the small interface here, so
// the hub builds and runs before they exist (it then reports no ads).
#include <functional>

#include "engine/routine.h"

namespace Quillon {
class FirebaseWrapper;
}

namespace Quillon::HyperCasual {

class SystemService;

/// The ad-mediation wrapper as the hub drives it.
class IAdService {
 public:
  virtual ~IAdService() = default;
  /// Start-up: country and consent checks, SDK start. The hub waits for it to end.
  virtual Engine::Routine CoStart(SystemService* systemService, FirebaseWrapper* firebase) = 0;
  virtual void ManualUpdate() = 0;
  virtual bool AdPlaying() const = 0;
  virtual bool LastAdShown() const = 0;
  virtual bool LastRewardedReceived() const = 0;
  virtual bool InterstitialReady() const = 0;
  virtual bool RewardedReady() const = 0;
  virtual bool IsInChina() const = 0;
  virtual bool NeedGdprDialog() const = 0;
  virtual Engine::Routine CoShowInterstitial() = 0;
  virtual Engine::Routine CoShowRewarded() = 0;
  virtual void LoadRewarded() = 0;
  virtual void RequestBannerDisable() = 0;
  virtual void ShowMediationDebugger() = 0;
  /// The mediation SDK's user-consent flag.
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual bool HasUserConsent() const = 0;
};

/// Stands in until an ad service is attached: nothing is ever ready or playing, and every
/// show request ends at once without an ad.
class NoAdService final : public IAdService {
 public:
  Engine::Routine CoStart(SystemService*, FirebaseWrapper*) override;
  void ManualUpdate() override {}
  bool AdPlaying() const override { return false; }
  bool LastAdShown() const override { return false; }
  bool LastRewardedReceived() const override { return false; }
  bool InterstitialReady() const override { return false; }
  bool RewardedReady() const override { return false; }
  bool IsInChina() const override { return false; }
  bool NeedGdprDialog() const override { return false; }
  Engine::Routine CoShowInterstitial() override;
  Engine::Routine CoShowRewarded() override;
  void LoadRewarded() override {}
  void RequestBannerDisable() override {}
  void ShowMediationDebugger() override;
  void SetHasUserConsent(bool consent) override { consent_ = consent; }
  bool HasUserConsent() const override { return consent_; }

 private:
  bool consent_ = false;
};

/// The debug menu built from the hub's template on first use.
class IDebugMenu {
 public:
  virtual ~IDebugMenu() = default;
  virtual void ManualStart(SystemService* systemService) = 0;
  virtual void Show() = 0;
};

/// The secret tap code; the hub sets what a match does.
class IHiddenCommand {
 public:
  virtual ~IHiddenCommand() = default;
  virtual void SetOnMatch(std::function<void()> onMatch) = 0;
};

}  // namespace Quillon::HyperCasual
