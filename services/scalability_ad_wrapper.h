#pragma once
// Starts the ad SDKs (ad mediation, in-game display ads, attribution), creates the banner
// once the SDKs allow it, and forwards every paid impression to the attribution SDK.
#include <functional>
#include <memory>

#include "engine/core.h"

namespace Sdk {
class AdMediationProvider;
class HeaderBiddingProvider;
class AttributionProvider;
}  // namespace Sdk
namespace Quillon::HyperCasual {
class IHiddenCommand;
}

namespace Quillon {

class AdKeys;

class ScalabilityAdWrapper : public Engine::Component {
 public:
  /// A secret tap code that opens the mediation debugger; none by default (the debug menu
  /// opens it through the hub).
  HyperCasual::IHiddenCommand* hiddenCommand = nullptr;
  bool bannerEnabled = true;
  bool bannerInitComplete = false;
  bool maxSdkInitComplete = false;
  std::shared_ptr<AdKeys> adKeys;

  // Platform bindings, set before Init.
  Sdk::AdMediationProvider* mediation = nullptr;
  std::shared_ptr<Sdk::HeaderBiddingProvider> headerBidding;
  std::shared_ptr<Sdk::AttributionProvider> attribution;
  /// Starts the in-game display ads with the keys; empty while there is no display-ad helper.
  std::function<void(const std::shared_ptr<AdKeys>&)> initializeImmersiveAds;

  ScalabilityAdWrapper();
  ~ScalabilityAdWrapper() override;
  void Awake() override;
  /// Starts the SDKs. Call once, before the first frame, after the bindings are set.
  void Init();
  /// Once a frame: creates the banner as soon as the SDKs allow.
  void Update() override;

  /// No mediation key: the SDK was never started (start-up must not wait for it).
  bool sdkStartSkipped() const { return sdkStartSkipped_; }

 private:
  void CreateBanner();
  bool sdkStartSkipped_ = false;
  std::shared_ptr<bool> alive_;
};

}  // namespace Quillon
