/*
 * Runs the loading and showing of full-screen ads on top of a callback-driven mediation SDK.
 * Start-up waits for the SDK, reads the ad keys and registers the event handlers; from then on the
 * per-frame update counts down load timers, sends requests and polls for readiness. A show routine
 * sets the playing flag and waits until an SDK event or the emergency button clears it. The load
 * timers, the playing flag and the last-result flags are the state that routines, handlers and
 * update share. The end of the file assembles the service with its local providers.
 */
#include "services/ad_service.h"

#include <algorithm>
#include <cmath>

#include "engine/audio.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "sdk/ads/ad_sdk.h"
#include "sdk/ads/local_ad_network.h"
#include "services/ad_keys.h"
#include "services/firebase_wrapper.h"
#include "services/immersive_ads.h"
#include "services/scalability_ad_wrapper.h"
#include "services/text_number.h"

namespace Quillon::HyperCasual {

namespace TN = TextNumber;
using Param = FirebaseWrapper::Param;

// Callbacks handed to the SDK and the button hold a weak pointer to this flag, so they can tell
// whether the service still exists before they touch it.
AdService::AdService() : alive_(std::make_shared<bool>(true)) {
  reapplyAudioConfiguration = [] { Engine::Audio::Init(); };
}

// Clearing the flag turns late callbacks away even if one of them still holds a locked copy of the
// pointer.
AdService::~AdService() { *alive_ = false; }

bool AdService::Online() const {
  return Engine::Platform::internetReachability() != Engine::NetworkReachability::NotReachable;
}

void AdService::SetEmergencyButtonVisible(bool visible) {
  if (auto* b = emergencyNextButton.get()) b->gameObject().SetActive(visible);
}

// ---- start-up ---------------------------------------------------------------------------------

Engine::Routine AdService::CoStart(SystemService* hub, FirebaseWrapper* analytics) {
  // The component can be destroyed while this routine is suspended. The reference is therefore
  // tested after each wait, before any member is used again.
  Engine::Ref<AdService> self(this);
  rewardedLoadTimer = kIdle;
  systemService = hub;
  if (auto* b = emergencyNextButton.get()) {
    std::weak_ptr<bool> alive = alive_;
    b->onClick.AddListener([this, alive] {
      if (auto a = alive.lock(); a && *a) OnClickEmergencyNextButton();
    });
  }
  SetEmergencyButtonVisible(false);
  firebase = analytics;
  loadStateCheckTimer = checkLoadStateInterval;

  // A missing SDK does not end start-up: the steps below still run with sdkUp false, so that
  // startFinished_ is set in the end.
  if (!mediation) {
    Engine::Log::Error("AdService: no ad-mediation SDK; ads are off");
  } else {
    // The wrapper starts the SDK. Without a mediation key it never does: waiting for the SDK
    // then would hold back analytics for the whole run, so the wait ends there too.
    while (self && !mediation->IsInitialized() && !(wrapper && wrapper->sdkStartSkipped())) co_await Engine::NextFrame();
    if (!self) co_return;
  }

  Engine::Log::Info("Call FBAdSettingsBridgeSetAdvertiserTrackingEnabled()");
  // The advertiser-tracking switch only exists on the other phone platform; here it is a no-op.
  Engine::Log::Info("Dummy of FBAdSettingsBridgeSetAdvertiserTrackingEnabled() called.");

  // Until this is set, ManualUpdate and both show routines do nothing with the SDK.
  adKeys = AdKeys::Instantiate();
  const bool sdkUp = mediation && mediation->IsInitialized();

  // Header bidding needs its app id, a provider and a running mediation SDK. Without all three
  // headerBiddingEnabled_ stays false and loads go straight to mediation.
  if (auto appId = adKeys->AmazonAppId(); appId && headerBidding && sdkUp) {
    headerBidding->Initialize(*appId);
    headerBidding->SetMediationProvider("APPLOVIN");
    headerBidding->EnableLogging(false);
    headerBidding->EnableTesting(false);
    while (self && !headerBidding->IsInitialized()) co_await Engine::NextFrame();
    if (!self) co_return;
    headerBiddingEnabled_ = true;
  }

  // Handlers are registered before the first load is queued, so that its failure is heard and
  // retried. Only the interstitial is queued here; a rewarded ad waits for a LoadRewarded call.
  if (sdkUp) {
    RegisterEvents();
    if (adKeys->MaxInterstitialAdUnitId()) interstitialLoadTimer = kQueueNow;
  }
  // If the unit id or the subscription is missing, immersiveHandled_ stays false and the
  // display-ad events further down are dropped.
  if (adKeys->ImmersiveAdUnitId() && subscribeImmersiveInitialized) {
    std::weak_ptr<bool> alive = alive_;
    subscribeImmersiveInitialized([this, alive] {
      if (auto a = alive.lock(); a && *a) immersiveHandled_ = true;
    });
  }

  const Sdk::SdkConfiguration config = mediation ? mediation->GetSdkConfiguration() : Sdk::SdkConfiguration{};
  // Upper-casing first lets the search below ignore case: "cn" becomes "CN" and matches.
  std::string code = config.countryCode;
  for (char& c : code)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  // Three searches are needed because neither "CHN" nor "CHINA" contains "CN" as adjacent letters.
  isInChina_ = code.find("CN") != std::string::npos || code.find("CHN") != std::string::npos ||
               code.find("CHINA") != std::string::npos;
  Engine::Log::Info("CountryCode: " + code + " isInChina=" + TN::Bool(isInChina_));

  // Consent already given settles the matter; otherwise the dialog is needed only when the SDK
  // reports that it applies.
  if (mediation && mediation->HasUserConsent()) {
    needGdprDialog_ = false;
  } else {
    needGdprDialog_ = config.consentDialogState == Sdk::ConsentDialogState::Applies;
    Engine::Log::Info(std::string("ConsentDialogState: ") + Sdk::ConsentDialogStateName(config.consentDialogState));
  }
  startFinished_ = true;
}

// Connects the SDK's events to the state of this service. A format without an ad unit id gets no
// handlers. The handlers that clear playing_ are what lets CoWaitAd finish.
void AdService::RegisterEvents() {
  std::weak_ptr<bool> alive = alive_;
  // Each handler checks that this service still exists: the SDK may outlive it.
  auto guard = [alive] {
    auto a = alive.lock();
    return a && *a;
  };
  auto& m = *mediation;
  if (adKeys->MaxBannerAdUnitId())
    m.banner.OnAdRevenuePaid.Add([this, guard](const std::string&, const Sdk::AdInfo& info) {
      if (guard()) OnRevenue("banner", info.revenue);
    });
  if (adKeys->MaxInterstitialAdUnitId()) {
    // lastAdShown_ is left alone here: the show routine cleared it, so a failed display reads as
    // no ad shown. The failed ad is used up, hence the new load.
    m.interstitial.OnAdDisplayFailed.Add(
        [this, guard](const std::string&, const Sdk::AdError&, const Sdk::AdInfo&) {
          if (!guard()) return;
          if (firebase) firebase->AddErrorEvent("AddService.InterstitialDisplayFailed");
          playing_ = false;
          interstitialLoadTimer = kQueueNow;
        });
    m.interstitial.OnAdHidden.Add([this, guard](const std::string&, const Sdk::AdInfo&) {
      if (!guard()) return;
      playing_ = false;
      lastAdShown_ = true;
      interstitialLoadTimer = kQueueNow;
    });
    m.interstitial.OnAdRevenuePaid.Add([this, guard](const std::string&, const Sdk::AdInfo& info) {
      if (guard()) OnRevenue("interstitial", info.revenue);
    });
    m.interstitial.OnAdLoadFailed.Add([this, guard](const std::string&, const Sdk::AdError&) {
      if (guard()) OnInterstitialLoadFailed();
    });
  }
  if (adKeys->MaxRewardedAdUnitId()) {
    m.rewarded.OnAdDisplayFailed.Add([this, guard](const std::string&, const Sdk::AdError&, const Sdk::AdInfo&) {
      if (!guard()) return;
      if (firebase) firebase->AddErrorEvent("AddService.RewardedDisplayFailed");
      playing_ = false;
      // The timer still reads loaded from before the show, and LoadRewarded returns at once in
      // that state. It must go to idle first for the new load to be queued.
      rewardedLoadTimer = kIdle;
      if (!lastRewardedReceived_) LoadRewarded();
    });
    m.rewarded.OnAdHidden.Add([this, guard](const std::string&, const Sdk::AdInfo&) {
      if (!guard()) return;
      playing_ = false;
      rewardedLoadTimer = kIdle;
      // After an earned reward the next load waits for the game's next LoadRewarded call.
      if (!lastRewardedReceived_) LoadRewarded();
      lastAdShown_ = true;
    });
    m.rewarded.OnAdRevenuePaid.Add([this, guard](const std::string&, const Sdk::AdInfo& info) {
      if (guard()) OnRevenue("rewarded", info.revenue);
    });
    // Only this event marks a reward as earned; closing the ad does not. CoShowRewarded clears the
    // flag before each show.
    m.rewarded.OnAdReceivedReward.Add([this, guard](const std::string&, const Sdk::AdInfo&) {
      if (guard()) lastRewardedReceived_ = true;
    });
    m.rewarded.OnAdLoadFailed.Add([this, guard](const std::string&, const Sdk::AdError&) {
      if (guard()) OnRewardedLoadFailed();
    });
  }
}

// ---- per frame --------------------------------------------------------------------------------

void AdService::ManualUpdate() {
  if (!adKeys || !mediation) return;
  // Unscaled time keeps loads and retries going while the game's time scale is zero.
  const float dt = Engine::Time::unscaledDeltaTime;

  // At most one format counts down per frame, and a rewarded load in flight holds the
  // interstitial queue back: the rewarded ad is the one a player is waiting for.
  if (IsQueued(rewardedLoadTimer) || IsLoading(rewardedLoadTimer)) {
    if (IsQueued(rewardedLoadTimer)) {
      rewardedLoadTimer -= dt;
      if (rewardedLoadTimer <= 0) LoadRewardedAd();
    }
  } else if (IsQueued(interstitialLoadTimer)) {
    interstitialLoadTimer -= dt;
    if (interstitialLoadTimer <= 0) LoadInterstitialAd();
  }

  // Readiness is polled on a timer rather than every frame.
  loadStateCheckTimer -= dt;
  // With the default interval of 1 second, a finished load can go unnoticed for about that long.
  // The timer restarts from the full interval, so the overshoot of a long frame is dropped.
  if (loadStateCheckTimer <= 0) {
    if (IsLoading(rewardedLoadTimer))
      if (auto unit = adKeys->MaxRewardedAdUnitId(); unit && mediation->IsRewardedAdReady(*unit)) {
        // Success also ends the series of failures, so the next failed load waits 2 seconds again.
        rewardedLoadTimer = kLoaded;
        rewardedLoadFailCount = 0;
      }
    if (IsLoading(interstitialLoadTimer))
      if (auto unit = adKeys->MaxInterstitialAdUnitId(); unit && mediation->IsInterstitialReady(*unit)) {
        interstitialLoadTimer = kLoaded;
        interstitialLoadFailCount = 0;
      }
    loadStateCheckTimer = checkLoadStateInterval;
  }

  // The request stays pending until a banner unit id is there to hide, so one made before start-up
  // has read the keys is not lost.
  if (bannerDisableRequested)
    if (auto unit = adKeys->MaxBannerAdUnitId()) {
      mediation->HideBanner(*unit);
      bannerDisableRequested = false;
    }
}

// ---- loads ------------------------------------------------------------------------------------

void AdService::LoadInterstitialAd() {
  auto unit = adKeys->MaxInterstitialAdUnitId();
  if (!unit) return;
  if (!Online()) {
    // Offline the wait never grows: the next attempt comes 2 seconds later.
    interstitialLoadFailCount = 0;
    OnInterstitialLoadFailed();
    return;
  }
  auto slot = adKeys->AmazonVideoInterSlotId();
  // Only the first interstitial load that gets this far with bidding enabled asks for a bid; later
  // ones go directly to mediation.
  if (isFirstLoadInter && slot && headerBiddingEnabled_) {
    isFirstLoadInter = false;
    interstitialLoadTimer = 0;  // loading while the bid is out
    LoadAfterBid(*slot, *unit, &Sdk::AdMediationProvider::SetInterstitialLocalExtraParameter,
                 &AdService::MediatedLoadInterstitial);
    return;
  }
  MediatedLoadInterstitial();
}

void AdService::LoadRewardedAd() {
  auto unit = adKeys->MaxRewardedAdUnitId();
  if (!unit) return;
  if (!Online()) {
    // Same rule as for interstitials: the count goes from 0 to 1, giving a 2 second wait however
    // often this repeats offline.
    rewardedLoadFailCount = 0;
    OnRewardedLoadFailed();
    return;
  }
  auto slot = adKeys->AmazonRewardedSlotId();
  if (isFirstLoadRewarded && slot && headerBiddingEnabled_) {
    isFirstLoadRewarded = false;
    // Zero lies in the loading range, so while the bid is out the update sends no second request
    // and LoadRewarded returns without queuing one.
    rewardedLoadTimer = 0;
    LoadAfterBid(*slot, *unit, &Sdk::AdMediationProvider::SetRewardedAdLocalExtraParameter,
                 &AdService::MediatedLoadRewarded);
    return;
  }
  MediatedLoadRewarded();
}

void AdService::LoadAfterBid(const std::string& slot, const std::string& unit, SetExtraParameter setExtra,
                             void (AdService::*load)()) {
  // The bid's answer, or its error, rides along with the mediated load as an extra parameter.
  std::weak_ptr<bool> alive = alive_;
  // Both callbacks end in the mediated load, so a refused bid does not cost the player the ad. The
  // unit id is captured by value because the answer may come after this call has returned.
  headerBidding->LoadVideoAd(
      320, 480, slot,
      [this, alive, unit, setExtra, load](const Sdk::HeaderBiddingProvider::Response& r) {
        if (auto a = alive.lock(); !a || !*a) return;
        (mediation->*setExtra)(unit, "amazon_ad_response", r.text);
        (this->*load)();
      },
      [this, alive, unit, setExtra, load](const Sdk::HeaderBiddingProvider::Error& e) {
        if (auto a = alive.lock(); !a || !*a) return;
        (mediation->*setExtra)(unit, "amazon_ad_error", e.message);
        (this->*load)();
      });
}

// The unit id is dereferenced without a test because LoadInterstitialAd, which every path here
// passes through, has already checked it.
void AdService::MediatedLoadInterstitial() {
  mediation->LoadInterstitial(*adKeys->MaxInterstitialAdUnitId());
  interstitialLoadTimer = 0;
  Engine::Log::Info("LoadInterstitial");
}

void AdService::MediatedLoadRewarded() {
  mediation->LoadRewardedAd(*adKeys->MaxRewardedAdUnitId());
  rewardedLoadTimer = 0;
  Engine::Log::Info("LoadRewarded");
}

namespace {
// Gives the wait in seconds: 2, 4, 8, 16, 32, then 64 from the sixth failure on. Callers raise the
// count first, so it is at least 1. Each result falls in the queued range, which is how a failure
// becomes a retry.
float BackOff(int failCount) { return std::pow(2.0f, float(std::min(failCount, 6))); }
}  // namespace

void AdService::OnInterstitialLoadFailed() {
  ++interstitialLoadFailCount;
  interstitialLoadTimer = BackOff(interstitialLoadFailCount);
  Engine::Log::Info("Interstitial Load Failed: " + std::to_string(interstitialLoadFailCount) +
                    " t=" + TN::Format(interstitialLoadTimer));
}

void AdService::OnRewardedLoadFailed() {
  ++rewardedLoadFailCount;
  rewardedLoadTimer = BackOff(rewardedLoadFailCount);
  Engine::Log::Info("Rewarded Load Failed: " + std::to_string(rewardedLoadFailCount) +
                    " t=" + TN::Format(rewardedLoadTimer));
}

void AdService::LoadRewarded() {
  Engine::Log::Info(std::string("LoadRewarded: ") + TN::Bool(IsLoading(rewardedLoadTimer)) + " " +
                    TN::Bool(IsLoaded(rewardedLoadTimer)) + " T=" + TN::Format(rewardedLoadTimer));
  // A queued timer passes this test and has its remaining wait replaced. The fail count is kept:
  // after a third failure (8 seconds) this call retries at once, and a fourth failure then waits
  // 16.
  if (IsLoaded(rewardedLoadTimer) || IsLoading(rewardedLoadTimer)) return;
  rewardedLoadTimer = kQueueNow;
}

// ---- showing ----------------------------------------------------------------------------------

Engine::Routine AdService::CoShowInterstitial() {
  // One ad at a time, across both formats. Returning here, ahead of the resets, leaves the flags
  // of the ad in progress untouched.
  if (playing_) co_return;
  Engine::Ref<AdService> self(this);
  playing_ = false;
  lastAdShown_ = false;
  if (adKeys && mediation && adKeys->MaxInterstitialAdUnitId() && IsLoaded(interstitialLoadTimer)) {
    // Set before the SDK call, so that a handler running inside that call can clear it and the
    // wait below ends immediately.
    playing_ = true;
    mediation->ShowInterstitial(*adKeys->MaxInterstitialAdUnitId());
    co_await CoWaitAd();
    if (!self) co_return;
  }
  SetEmergencyButtonVisible(false);
}

Engine::Routine AdService::CoShowRewarded() {
  if (playing_) co_return;
  Engine::Ref<AdService> self(this);
  // Cleared even when no ad is loaded, so an earlier reward cannot be taken for the result of this
  // attempt.
  lastRewardedReceived_ = false;
  playing_ = false;
  lastAdShown_ = false;
  if (adKeys && mediation && adKeys->MaxRewardedAdUnitId() && IsLoaded(rewardedLoadTimer)) {
    playing_ = true;
    mediation->ShowRewardedAd(*adKeys->MaxRewardedAdUnitId());
    co_await CoWaitAd();
    if (!self) co_return;
  }
  SetEmergencyButtonVisible(false);
}

// Waits frame by frame until playing_ is cleared by a hidden event, a display failure or the
// emergency button. The button appears once the unscaled wait reaches its limit, 5 seconds by
// default; the calling show routine hides it again.
Engine::Routine AdService::CoWaitAd() {
  Engine::Ref<AdService> self(this);
  float elapsed = 0;
  while (self && self->playing_) {
    elapsed += Engine::Time::unscaledDeltaTime;
    if (elapsed >= emergencyNextButtonWaitTime) SetEmergencyButtonVisible(true);
    co_await Engine::NextFrame();
  }
  if (!self) co_return;
  if (reapplyAudioConfiguration) reapplyAudioConfiguration();
}

// Releases a wait whose closing event has not come. The ad counts as shown, but no reward is
// granted here: lastRewardedReceived_ keeps what the SDK reported.
void AdService::OnClickEmergencyNextButton() {
  Engine::Log::Info("AdService.OnClickEmergencyNextButton");
  playing_ = false;
  lastAdShown_ = true;
  SetEmergencyButtonVisible(false);
}

void AdService::ShowMediationDebugger() {
  if (mediation) mediation->ShowMediationDebugger();
}

void AdService::SetHasUserConsent(bool consent) {
  if (mediation) mediation->SetHasUserConsent(consent);
}

bool AdService::HasUserConsent() const { return mediation && mediation->HasUserConsent(); }

// ---- revenue and display ads ------------------------------------------------------------------

void AdService::OnRevenue(const char* placement, double amount) {
  // The negated comparison drops NaN as well as zero and negative amounts.
  if (!(amount > 0) || !firebase) return;
  firebase->AddEvent("qn_revenue", {Param("placement", placement), Param("revenue", amount)});
}

void AdService::OnImmersiveAdLoaded() {
  if (!immersiveHandled_) return;
  Engine::Log::Info("Immersive Ad Loaded");
  if (firebase) firebase->AddEvent("qn_immersive_ad_loaded");
}

void AdService::OnImmersiveAdShown() {
  if (!immersiveHandled_) return;
  Engine::Log::Info("Immersive Ad Shown");
  if (firebase) firebase->AddEvent("qn_immersive_ad_shown");
}

void AdService::OnImmersiveImpression() {
  if (!immersiveHandled_) return;
  Engine::Log::Info("Immersive Impression Registered");
  if (firebase) firebase->AddEvent("qn_immersive_impression");
}

void AdService::OnImmersiveAdClicked() {
  if (!immersiveHandled_) return;
  Engine::Log::Info("Immersive Ad Clicked");
  if (firebase) firebase->AddEvent("qn_immersive_click");
}

void AdService::OnImmersiveLoadFailed(const std::string& message) {
  if (!immersiveHandled_) return;
  Engine::Log::Error("Immersive Load Failed: " + message);
  if (firebase) firebase->AddErrorEvent("immersive_error " + message);
}

void AdService::OnImmersivePaid(const std::string& /*adUnitId*/, int64_t valueMicros) {
  if (!immersiveHandled_) return;
  Engine::Log::Info("Immersive Paid");
  // The value arrives in millionths of a currency unit: 2500000 becomes 2.5.
  OnRevenue("immersive", double(valueMicros) / 1000000.0);
}

// ---- construction -----------------------------------------------------------------------------

AdServiceParts BuildAdService(Engine::Transform* parent, const Sdk::AdNetworkSettings* settings) {
  AdServiceParts parts;
  Engine::Object* root = Engine::Object::Create("AdService", parent);
  auto& network = root->AddComponent<Sdk::LocalAdNetwork>();
  // Applied before the settings are used below, by the header bidder and for the canvas sorting
  // order.
  if (settings) network.settings = *settings;
  parts.network = &network;
  // The bidder is given a pointer to the network's own settings, not a copy. The network in turn
  // gets a raw pointer back, so the shared pointers held here and by the service keep the bidder
  // alive.
  parts.headerBidding = std::make_shared<Sdk::LocalHeaderBidding>(&network.settings);
  network.headerBidding = parts.headerBidding.get();
  parts.attribution = std::make_shared<Sdk::LocalAttribution>();

  // The emergency button draws above the house ads, over the whole screen.
  Engine::Object* canvasObj = Engine::Object::Create("EmergencyCanvas", &root->transform());
  canvasObj->AddComponent<Engine::Canvas>().sortingOrder = network.settings.sortingOrder + 1;
  canvasObj->AddComponent<Engine::UI::CanvasScaler>();
  namespace Build = Engine::UI::Build;
  // The dark veil fills the screen and is itself the button's target, so a tap anywhere on it
  // counts, not just on the label.
  auto& veil = Build::Image(&canvasObj->transform(), "EmergencyNextButton", Engine::UI::UiRect::Fill(),
                            {.color = {0, 0, 0, 0.35f}, .raycastTarget = true});
  Engine::Object* buttonObj = &veil.gameObject();
  auto& button = buttonObj->AddComponent<Engine::UI::Button>();
  button.targetGraphic = &veil;
  Build::Text(&buttonObj->transform(), "Label", {.anchor = {0.5f, 0}, .position = {0, 420}, .size = {900, 160}},
              {.text = "NEXT \xE2\x96\xB6", .size = 96});
  buttonObj->SetActive(false);

  // Everything is wired before wrapper.Init() at the end, since Init starts the SDKs and needs the
  // providers in place. The display ads are attached before it too.
  auto& service = root->AddComponent<AdService>();
  service.emergencyNextButton = &button;
  service.mediation = &network;
  service.headerBidding = parts.headerBidding;
  auto& wrapper = root->AddComponent<ScalabilityAdWrapper>();
  wrapper.mediation = &network;
  wrapper.headerBidding = parts.headerBidding;
  wrapper.attribution = parts.attribution;
  service.wrapper = &wrapper;
  parts.service = &service;
  parts.wrapper = &wrapper;
  parts.displayAds = &AttachImmersiveAds(*root, service, wrapper, network.settings);
  wrapper.Init();
  return parts;
}

// The other parts are dropped here, but the components stay on the object tree under the parent
// and the service holds its own share of the header bidder.
AdService* CreateAdService(Engine::Transform* parent) { return BuildAdService(parent).service; }

}  // namespace Quillon::HyperCasual
