#pragma once
// The ad service: the wrapper of the ad-mediation SDK for interstitials, rewarded videos and
// the bottom banner. It decides when to ask the SDK for an ad, keeps one small state machine
// per full-screen format, retries failed loads with growing waits, shows a loaded ad while
// flagging that an ad is playing, offers an emergency "next" button when an ad does not close,
// and reports every paid impression to analytics. The service hub drives it every frame and
// forwards its calls to the rest of the game.
//
// Each full-screen format keeps its state in one float, its load timer:
//   > 1e10 (the largest float)      loaded: an ad is ready to show
//   (0, 1e10)                       queued: seconds (unscaled) until the load request
//   (-1e10, 0]                      loading: a request is out; the SDK is polled for readiness
//   <= -1e10 (minus the largest)    idle: nothing loaded, nothing queued
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core.h"
#include "engine/routine.h"
#include "services/service_links.h"

namespace Engine::UI {
class Button;
}
namespace Sdk {
class AdMediationProvider;
class HeaderBiddingProvider;
class AttributionProvider;
class LocalAdNetwork;
class LocalHeaderBidding;
class LocalAttribution;
class LocalDisplayAdNetwork;
struct AdNetworkSettings;
}  // namespace Sdk
namespace Quillon {
class AdKeys;
class FirebaseWrapper;
class ScalabilityAdWrapper;
}  // namespace Quillon

namespace Quillon::HyperCasual {

class AdService : public Engine::Component, public IAdService {
 public:
  static constexpr float kLoaded = FLT_MAX;
  static constexpr float kIdle = -FLT_MAX;
  /// Every queue request uses this wait, so a queued load goes out on the next frame.
  static constexpr float kQueueNow = 0.001f;
  static bool IsLoaded(float timer) { return timer > 1e10f; }
  static bool IsQueued(float timer) { return timer > 0 && timer < 1e10f; }
  static bool IsLoading(float timer) { return timer > -1e10f && timer <= 0; }
  static bool IsIdle(float timer) { return timer <= -1e10f; }

  // ---- template fields ----
  float emergencyNextButtonWaitTime = 5;  // seconds an ad may play before the button appears
  float checkLoadStateInterval = 1;       // seconds between readiness polls
  /// Full-screen "next" button above the ad; hidden except while an ad overruns.
  Engine::Ref<Engine::UI::Button> emergencyNextButton;

  // ---- platform bindings (set by CreateAdService; a phone build or a test swaps them) ----
  /// The mediation SDK; it lives beside this component (same object tree) for the whole run.
  Sdk::AdMediationProvider* mediation = nullptr;
  std::shared_ptr<Sdk::HeaderBiddingProvider> headerBidding;
  /// The component that starts the SDK; start-up waits for it when there is one.
  Engine::Ref<ScalabilityAdWrapper> wrapper;
  /// Re-applies the audio configuration after an ad (the ad may have taken the audio output).
  std::function<void()> reapplyAudioConfiguration;
  /// Registers a one-time call for when the in-game display ads have started; empty while
  /// the display-ad helper does not exist, and then no display-ad event is reported.
  std::function<void(std::function<void()> onInitialized)> subscribeImmersiveInitialized;

  // ---- run-time state ----
  SystemService* systemService = nullptr;
  FirebaseWrapper* firebase = nullptr;
  std::shared_ptr<AdKeys> adKeys;  // absent until start-up has reached the key step
  int interstitialLoadFailCount = 0;
  int rewardedLoadFailCount = 0;
  float interstitialLoadTimer = kIdle;
  float rewardedLoadTimer = kIdle;
  float loadStateCheckTimer = 0;
  bool bannerDisableRequested = false;
  bool isFirstLoadInter = true;
  bool isFirstLoadRewarded = true;

  AdService();
  ~AdService() override;

  // ---- IAdService (driven by the hub) ----
  Engine::Routine CoStart(SystemService* systemService, FirebaseWrapper* firebase) override;
  void ManualUpdate() override;
  bool AdPlaying() const override { return playing_; }
  bool LastAdShown() const override { return lastAdShown_; }
  bool LastRewardedReceived() const override { return lastRewardedReceived_; }
  bool InterstitialReady() const override { return IsLoaded(interstitialLoadTimer); }
  bool RewardedReady() const override { return IsLoaded(rewardedLoadTimer); }
  bool IsInChina() const override { return isInChina_; }
  bool NeedGdprDialog() const override { return needGdprDialog_; }
  /// Shows a loaded interstitial and ends when it has closed; ends at once when none is loaded.
  Engine::Routine CoShowInterstitial() override;
  Engine::Routine CoShowRewarded() override;
  /// Requests a rewarded load unless one is loaded or loading; a retry waiting out its back-off
  /// goes out on the next frame.
  void LoadRewarded() override;
  void RequestBannerDisable() override { HideBanner(); }
  void HideBanner() { bannerDisableRequested = true; }
  void ShowMediationDebugger() override;
  void SetHasUserConsent(bool consent) override;
  bool HasUserConsent() const override;

  bool Playing() const { return playing_; }
  bool startFinished() const { return startFinished_; }
  void OnClickEmergencyNextButton();

  // ---- display-ad events (reported once the display ads have started) ----
  void OnImmersiveAdLoaded();
  void OnImmersiveAdShown();
  void OnImmersiveImpression();
  void OnImmersiveAdClicked();
  void OnImmersiveLoadFailed(const std::string& message);
  void OnImmersivePaid(const std::string& adUnitId, int64_t valueMicros);
  bool immersiveEventsHandled() const { return immersiveHandled_; }

 private:
  Engine::Routine CoWaitAd();
  void RegisterEvents();
  void LoadInterstitialAd();
  void LoadRewardedAd();
  void MediatedLoadInterstitial();
  void MediatedLoadRewarded();
  using SetExtraParameter = void (Sdk::AdMediationProvider::*)(const std::string&, const std::string&,
                                                                const std::string&);
  /// Asks the header bidder first, then loads the mediated ad with the bid attached.
  void LoadAfterBid(const std::string& slot, const std::string& unit, SetExtraParameter setExtra,
                    void (AdService::*load)());
  void OnInterstitialLoadFailed();
  void OnRewardedLoadFailed();
  void OnRevenue(const char* placement, double amount);
  void SetEmergencyButtonVisible(bool visible);
  bool Online() const;

  bool playing_ = false;
  bool lastAdShown_ = false;
  bool lastRewardedReceived_ = false;
  bool isInChina_ = false;
  bool needGdprDialog_ = false;
  bool headerBiddingEnabled_ = false;
  bool immersiveHandled_ = false;
  bool startFinished_ = false;
  std::shared_ptr<bool> alive_;
};

/// The pieces CreateAdService builds: the service and the local providers behind it.
struct AdServiceParts {
  AdService* service = nullptr;
  ScalabilityAdWrapper* wrapper = nullptr;
  Sdk::LocalAdNetwork* network = nullptr;
  std::shared_ptr<Sdk::LocalHeaderBidding> headerBidding;
  std::shared_ptr<Sdk::LocalAttribution> attribution;
  Sdk::LocalDisplayAdNetwork* displayAds = nullptr;
};

/// Builds the ad service with the local ad network, header bidding and attribution under
/// `parent`, with the emergency button on a canvas above the house ads, and starts the SDKs.
/// `settings` replaces the network's configured settings (tests); nullptr keeps Config/ads.
AdServiceParts BuildAdService(Engine::Transform* parent, const Sdk::AdNetworkSettings* settings = nullptr);
/// BuildAdService for the core template: the service to attach to the hub (hub.adService).
AdService* CreateAdService(Engine::Transform* parent);

}  // namespace Quillon::HyperCasual
