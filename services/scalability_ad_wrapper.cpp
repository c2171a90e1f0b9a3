/*
 * Starts the ad SDKs once through Init, then polls in Update until the banner can be created. Init
 * loads the keys, subscribes to the mediation events and starts mediation and attribution; Update
 * waits for mediation, and for header bidding where it is configured, before CreateBanner runs.
 * SDK callbacks may arrive after this component is gone, so they hold a weak reference to alive_
 * and check it before touching members.
 */
#include "services/scalability_ad_wrapper.h"

#include "engine/core.h"
#include "sdk/ads/ad_sdk.h"
#include "services/ad_keys.h"
#include "services/service_links.h"

namespace Quillon {

ScalabilityAdWrapper::ScalabilityAdWrapper() : alive_(std::make_shared<bool>(true)) {}
ScalabilityAdWrapper::~ScalabilityAdWrapper() { *alive_ = false; }

void ScalabilityAdWrapper::Awake() { SetDriven(DriveUpdate); }

void ScalabilityAdWrapper::Init() {
  std::weak_ptr<bool> alive = alive_;
  if (hiddenCommand)
    hiddenCommand->SetOnMatch([this, alive] {
      auto a = alive.lock();
      // maxSdkInitComplete is also true when the start was skipped, so IsInitialized is asked as
      // well.
      if (a && *a && mediation && maxSdkInitComplete && mediation->IsInitialized()) mediation->ShowMediationDebugger();
    });
  adKeys = AdKeys::Instantiate();
  if (!adKeys->MaxSdkKey() || !mediation) {
    // Marked complete although nothing started, so that code waiting for the flag goes on;
    // sdkStartSkipped_ tells the two cases apart.
    maxSdkInitComplete = true;
    sdkStartSkipped_ = true;
    Engine::Log::Error(mediation ? "No MaxSDK Key. Initialization Skipped." : "No ad-mediation SDK. Initialization Skipped.");
  } else {
    if (initializeImmersiveAds) initializeImmersiveAds(adKeys);
    maxSdkInitComplete = false;
    // Subscribed before InitializeSdk below, so the completion event cannot be missed.
    mediation->OnSdkInitialized.Add([this, alive](const Sdk::SdkConfiguration&) {
      if (auto a = alive.lock(); a && *a) maxSdkInitComplete = true;
    });
    // Every paid impression is also attributed.
    auto track = [this, alive](const std::string&, const Sdk::AdInfo& info) {
      auto a = alive.lock();
      if (!a || !*a || !attribution) return;
      Sdk::AttributionProvider::AdRevenue r;
      r.source = "applovin_max_sdk";
      r.amount = info.revenue;
      r.currency = "USD";
      r.adRevenueNetwork = info.networkName;
      r.adRevenueUnit = info.adUnitIdentifier;
      r.adRevenuePlacement = info.placement;
      attribution->TrackAdRevenue(r);
    };
    mediation->interstitial.OnAdRevenuePaid.Add(track);
    mediation->rewarded.OnAdRevenuePaid.Add(track);
    mediation->banner.OnAdRevenuePaid.Add(track);
    mediation->InitializeSdk();
  }
  // Without a banner unit the banner counts as done, which keeps Update from dereferencing the
  // missing id.
  if (!adKeys->MaxBannerAdUnitId()) bannerInitComplete = true;
  if (attribution) attribution->Start(adKeys->AdjustAppToken().value_or(""), Sdk::AttributionProvider::Environment::Production);
}

void ScalabilityAdWrapper::Update() {
  if (!bannerEnabled || bannerInitComplete || !mediation || !mediation->IsInitialized() || !adKeys) return;
  const auto slot = adKeys->AmazonBannerSlotId();
  const bool withBidding = slot && headerBidding && adKeys->AmazonAppId();
  if (withBidding && !headerBidding->IsInitialized()) return;
  // Set before the bid request, whose answer may take several frames; otherwise each frame until
  // then would send another. It means the creation is under way, not that a banner is visible.
  bannerInitComplete = true;
  if (!withBidding) {
    CreateBanner();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  const std::string unit = *adKeys->MaxBannerAdUnitId();
  // Both outcomes create the banner, so a failed bid does not cost the ad. The response or error
  // is attached first, so that it is in place when the banner is created.
  headerBidding->LoadBannerAd(
      320, 50, *slot,
      [this, alive, unit](const Sdk::HeaderBiddingProvider::Response& response) {
        auto a = alive.lock();
        if (!a || !*a) return;
        mediation->SetBannerLocalExtraParameter(unit, "amazon_ad_response", response.text);
        CreateBanner();
      },
      [this, alive, unit](const Sdk::HeaderBiddingProvider::Error& error) {
        auto a = alive.lock();
        if (!a || !*a) return;
        mediation->SetBannerLocalExtraParameter(unit, "amazon_ad_error", error.message);
        CreateBanner();
      });
}

void ScalabilityAdWrapper::CreateBanner() {
  const std::string unit = *adKeys->MaxBannerAdUnitId();
  mediation->CreateBanner(unit, Sdk::BannerPosition::BottomCenter);
  mediation->SetBannerBackgroundColor(unit, Sdk::AdColor{1, 1, 1, 0.8f});
  mediation->ShowBanner(unit);
}

}  // namespace Quillon
