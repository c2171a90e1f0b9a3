#pragma once
// The desktop stand-ins of the ad platforms.
//
// LocalAdNetwork plays the ad-mediation SDK: a load answers after a delay drawn between
// loadDelayMin and loadDelayMax, fails outright with failureRate, and otherwise gets an ad with
// fillRate (else "no fill"). Every draw comes from the app's seeded random source, so a headless
// run with a given seed loads and fails the same way each time. A shown ad is one of our house
// ads for Bay Line: an interstitial can be closed once its wait is over; a rewarded video
// grants its reward only when watched to the end, and closing it earlier gives nothing.
// Headless runs have nobody to press the close button, so there the ads close themselves
// (autoClose) as soon as a player could close them: the interstitial after its wait, the
// rewarded video after the reward.
//
// The settings come from the "network" section of Config/ads.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core.h"
#include "sdk/ads/ad_sdk.h"

namespace Engine::UI {
class Button;
}

namespace Sdk {

class HouseAdView;
class HouseBannerView;
class LocalHeaderBidding;

struct AdNetworkSettings {
  enum class AutoClose { Never, Headless, Always };

  float initDelay = 0.5f;      // seconds from InitializeSdk to "initialised"
  float loadDelayMin = 1.0f;   // seconds a load takes, drawn evenly between these
  float loadDelayMax = 3.0f;
  float failureRate = 0.05f;   // share of loads that fail with a network error
  float fillRate = 0.9f;       // share of the other loads that get an ad (the rest: no fill)
  float displayFailureRate = 0;  // share of shows that fail to display
  std::string countryCode = "JP";
  ConsentDialogState consentDialogState = ConsentDialogState::DoesNotApply;
  double interstitialRevenue = 0.012;  // US dollars per impression
  double rewardedRevenue = 0.025;
  double bannerRevenue = 0.0004;
  float bannerRefreshInterval = 30;  // seconds between banner impressions while it shows
  float interstitialCloseDelay = 3;  // seconds before an interstitial can be closed
  float rewardedLength = 15;         // seconds a rewarded video must be watched
  AutoClose autoClose = AutoClose::Headless;
  std::string networkName = "BayLineHouseAds";
  int sortingOrder = 1000;  // the house ads' canvas draws above the game's UI

  float headerBiddingDelay = 0.2f;   // seconds until a header-bidding answer
  float headerBiddingFillRate = 0.5f;

  /// The "network" section of Config/ads; missing keys keep the values above, and values out
  /// of range are clamped with a warning.
  static AdNetworkSettings FromConfig();
  /// Reads `j` (a JSON object given as text) over the defaults.
  static AdNetworkSettings FromJsonText(const std::string& text);
};

class LocalAdNetwork : public Engine::Component, public AdMediationProvider {
 public:
  AdNetworkSettings settings = AdNetworkSettings::FromConfig();
  /// The header-bidding stand-in ticked by this network's frame (it has none of its own).
  LocalHeaderBidding* headerBidding = nullptr;

  LocalAdNetwork();
  ~LocalAdNetwork() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // ---- AdMediationProvider ----
  void InitializeSdk() override;
  bool IsInitialized() const override { return initialized_; }
  SdkConfiguration GetSdkConfiguration() const override;
  bool HasUserConsent() const override;
  void SetHasUserConsent(bool consent) override;
  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void ShowInterstitial(const std::string& adUnitId) override;
  void SetInterstitialLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                          const std::string& value) override;
  void LoadRewardedAd(const std::string& adUnitId) override;
  bool IsRewardedAdReady(const std::string& adUnitId) const override;
  void ShowRewardedAd(const std::string& adUnitId) override;
  void SetRewardedAdLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                        const std::string& value) override;
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  void SetBannerLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                    const std::string& value) override;
  void ShowMediationDebugger() override;

  // ---- what is on screen (tests, the headless player, the debug menu) ----
  bool showingAd() const { return bool(showing_); }
  /// The full-screen house ad now shown, or nullptr.
  HouseAdView* houseAd() const;
  /// Presses the house ad's close button (ignored while it cannot be closed).
  void PressClose();
  /// Seconds the current ad has been watched.
  float watchedSeconds() const { return showing_ ? showing_->elapsed : 0; }
  bool bannerVisible() const;
  HouseBannerView* bannerView() const { return banner_.get(); }
  /// The extra parameters set for a unit ("amazon_ad_response", ...).
  std::optional<std::string> LocalExtraParameter(const std::string& adUnitId, const std::string& name) const;
  /// Loads asked for so far, per unit.
  int loadRequestCount(const std::string& adUnitId) const;
  /// The preference holding the consent flag between runs.
  static constexpr const char* kConsentKey = "Sdk.LocalAdNetwork.HasUserConsent";

 private:
  enum class Format { Interstitial, Rewarded };
  struct Unit {
    enum class State { Idle, Loading, Ready } state = State::Idle;
    float loadLeft = 0;
    bool willFail = false;
    bool willFill = true;
    int loads = 0;
    std::map<std::string, std::string> extras;
  };
  struct Showing {
    std::string unit;
    Format format;
    float elapsed = 0;
    bool rewarded = false;  // the reward was granted
    std::unique_ptr<HouseAdView> view;
  };

  void Load(Format format, const std::string& adUnitId);
  void Show(Format format, const std::string& adUnitId);
  void Close();
  void Later(std::function<void()> fn) { pending_.push_back(std::move(fn)); }
  FullScreenAdEvents& EventsOf(Format f) { return f == Format::Interstitial ? interstitial : rewarded; }
  AdInfo Info(const std::string& unit, double revenue) const;
  Engine::Transform* CanvasTransform();
  bool AutoCloses() const;
  float Draw01();

  std::map<std::string, Unit> units_;
  std::map<std::string, Format> formats_;  // the format of each unit's last load
  std::vector<std::function<void()>> pending_;
  std::unique_ptr<Showing> showing_;
  std::unique_ptr<HouseBannerView> banner_;
  std::string bannerUnit_;
  float bannerTimer_ = 0;
  Engine::Ref<Engine::Object> canvas_;
  bool initializing_ = false;
  bool initialized_ = false;
  float initLeft_ = 0;
  std::optional<bool> consent_;
};

/// The header-bidding stand-in: answers each request after headerBiddingDelay seconds, with a
/// bid (headerBiddingFillRate) or a "no bid" error. It ticks from the network's frame.
class LocalHeaderBidding : public HeaderBiddingProvider {
 public:
  explicit LocalHeaderBidding(const AdNetworkSettings* settings = nullptr);
  void Initialize(const std::string& appId) override;
  void SetMediationProvider(const std::string& mediationName) override { mediation_ = mediationName; }
  void EnableLogging(bool enabled) override { logging_ = enabled; }
  void EnableTesting(bool enabled) override { testing_ = enabled; }
  bool IsInitialized() const override { return initialized_; }
  void LoadVideoAd(int width, int height, const std::string& slotId, Success onSuccess, Failure onFailure) override;
  void LoadBannerAd(int width, int height, const std::string& slotId, Success onSuccess, Failure onFailure) override;
  /// Advances the pending answers by `dt` unscaled seconds.
  void Tick(float dt);
  const std::string& mediation() const { return mediation_; }
  bool logging() const { return logging_; }
  bool testing() const { return testing_; }
  int requestCount() const { return requests_; }

 private:
  struct Pending {
    float left;
    bool bid;
    std::string text;
    Success onSuccess;
    Failure onFailure;
  };
  void Request(const char* kind, int width, int height, const std::string& slotId, Success s, Failure f);
  AdNetworkSettings own_;
  const AdNetworkSettings* settings_;
  std::vector<Pending> pending_;
  std::string mediation_;
  bool initializing_ = false;
  bool initialized_ = false;
  bool logging_ = true;
  bool testing_ = true;
  int requests_ = 0;
};

/// The attribution stand-in: logs what it is given and keeps the revenue records.
class LocalAttribution : public AttributionProvider {
 public:
  void Start(const std::string& appToken, Environment environment) override;
  void TrackAdRevenue(const AdRevenue& revenue) override;
  bool started() const { return started_; }
  const std::vector<AdRevenue>& tracked() const { return tracked_; }

 private:
  bool started_ = false;
  std::vector<AdRevenue> tracked_;
};

}  // namespace Sdk
