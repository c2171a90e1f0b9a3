#pragma once
// The ad platforms the ad service drives: the ad-mediation SDK (interstitial, rewarded video,
// banner), the header-bidding SDK that answers the first request of each format, and the
// attribution SDK that receives ad revenue. A phone build binds the vendors' SDKs here; the
// desktop build uses the local providers (local_ad_network.h), which show our own house ads.
//
// Every callback and event runs on the main thread, never from inside the call that caused
// it: a provider delivers them from its own per-frame work.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Sdk {

/// A list of listeners called in the order they were added.
template <class... Args>
class AdEvent {
 public:
  using Listener = std::function<void(Args...)>;
  /// Returns an id for Remove.
  int Add(Listener l) {
    listeners_.emplace_back(next_, std::move(l));
    return next_++;
  }
  void Remove(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == id) {
        listeners_.erase(it);
        return;
      }
  }
  size_t count() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    auto copy = listeners_;  // a listener may add or remove listeners while being called
    for (auto& entry : copy) entry.second(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int next_ = 1;
};

/// What the mediation SDK tells about one ad.
struct AdInfo {
  std::string adUnitIdentifier;
  std::string networkName;
  std::string placement;  // empty: shown without a placement
  double revenue = 0;     // US dollars
};

struct AdError {
  int code = 0;
  std::string message;
};

/// The mediation SDK's error codes the local network uses.
namespace AdErrorCode {
constexpr int NoFill = 204;
constexpr int Unspecified = -1;
constexpr int NoNetwork = -1009;
constexpr int AdNotReady = -24;
}  // namespace AdErrorCode

enum class ConsentDialogState { Unknown = 0, Applies = 1, DoesNotApply = 2 };
const char* ConsentDialogStateName(ConsentDialogState state);
/// "Applies", "DoesNotApply"; anything else Unknown.
ConsentDialogState ParseConsentDialogState(const std::string& name);

struct SdkConfiguration {
  std::string countryCode;
  ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
};

enum class BannerPosition { BottomCenter, TopCenter };

/// Colours as RGBA floats from 0 to 1.
struct AdColor {
  float r = 1, g = 1, b = 1, a = 1;
};

/// The events of one full-screen format.
struct FullScreenAdEvents {
  AdEvent<const std::string&, const AdInfo&> OnAdLoaded;
  AdEvent<const std::string&, const AdError&> OnAdLoadFailed;
  AdEvent<const std::string&, const AdInfo&> OnAdDisplayed;
  AdEvent<const std::string&, const AdError&, const AdInfo&> OnAdDisplayFailed;
  AdEvent<const std::string&, const AdInfo&> OnAdHidden;
  AdEvent<const std::string&, const AdInfo&> OnAdRevenuePaid;
};

struct RewardedAdEvents : FullScreenAdEvents {
  AdEvent<const std::string&, const AdInfo&> OnAdReceivedReward;
};

struct BannerAdEvents {
  AdEvent<const std::string&, const AdInfo&> OnAdRevenuePaid;
};

class AdMediationProvider {
 public:
  virtual ~AdMediationProvider() = default;

  /// Starts the SDK; OnSdkInitialized follows in a later frame.
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;
  virtual SdkConfiguration GetSdkConfiguration() const = 0;
  virtual bool HasUserConsent() const = 0;
  /// The player has answered (either way): HasUserConsent is an answer, not a default.
  virtual bool IsUserConsentSet() const = 0;
  /// Without consent the SDK serves non-personalised ads only.
  virtual void SetHasUserConsent(bool consent) = 0;

  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;
  virtual void SetInterstitialLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                                  const std::string& value) = 0;

  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;
  virtual void SetRewardedAdLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                                const std::string& value) = 0;

  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  virtual void SetBannerLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                            const std::string& value) = 0;

  virtual void ShowMediationDebugger() = 0;

  AdEvent<const SdkConfiguration&> OnSdkInitialized;
  FullScreenAdEvents interstitial;
  RewardedAdEvents rewarded;
  BannerAdEvents banner;
};

/// The header-bidding SDK. A response or an error is handed on to the mediation SDK as a
/// local extra parameter of the unit, in the text form below.
class HeaderBiddingProvider {
 public:
  struct Response {
    std::string text;
  };
  struct Error {
    int code = 0;
    std::string message;
  };
  using Success = std::function<void(const Response&)>;
  using Failure = std::function<void(const Error&)>;

  virtual ~HeaderBiddingProvider() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual void SetMediationProvider(const std::string& mediationName) = 0;
  virtual void EnableLogging(bool enabled) = 0;
  virtual void EnableTesting(bool enabled) = 0;
  virtual bool IsInitialized() const = 0;
  /// A video (320 x 480) or banner (320 x 50) request for a slot; exactly one callback runs,
  /// in a later frame.
  virtual void LoadVideoAd(int width, int height, const std::string& slotId, Success onSuccess, Failure onFailure) = 0;
  virtual void LoadBannerAd(int width, int height, const std::string& slotId, Success onSuccess, Failure onFailure) = 0;
};

/// The attribution SDK.
class AttributionProvider {
 public:
  enum class Environment { Sandbox, Production };
  struct AdRevenue {
    std::string source;
    double amount = 0;
    std::string currency;
    std::string adRevenueNetwork;
    std::string adRevenueUnit;
    std::string adRevenuePlacement;
  };
  virtual ~AttributionProvider() = default;
  virtual void Start(const std::string& appToken, Environment environment) = 0;
  virtual void TrackAdRevenue(const AdRevenue& revenue) = 0;
};

}  // namespace Sdk
