#pragma once
// The in-game display-ad platform: ad creatives drawn onto objects inside the 3D scene (a
// billboard standing in the parking lot). A phone build binds the vendor's SDK here; the
// desktop build uses LocalDisplayAdNetwork (local_display_ads.h), which serves our own house
// creatives.
//
// As with the other ad platforms, every completion and event runs on the main thread from the
// provider's own per-frame work, never from inside the call that caused it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/ads/ad_sdk.h"

namespace Engine {
class Object;
}

namespace Sdk {

/// The display-ad SDK's error codes.
namespace DisplayAdErrorCode {
constexpr int Internal = 0;
constexpr int InvalidRequest = 1;
constexpr int NetworkError = 2;
/// No ad is available for the request.
constexpr int NoFill = 3;
}  // namespace DisplayAdErrorCode

struct DisplayAdError {
  int code = DisplayAdErrorCode::Internal;
  std::string message;
  /// The underlying error, when the SDK knows one.
  std::optional<std::string> cause;
  /// The cause's text; throws std::runtime_error when the error carries none (as the vendor's
  /// accessor does), so callers guard it.
  std::string GetCause() const {
    if (!cause) throw std::runtime_error("the error has no cause");
    return *cause;
  }
};

/// One loaded display ad. It draws onto the object its loader was built for.
class DisplayAd {
 public:
  virtual ~DisplayAd() = default;
  /// Puts the creative on the object (the first MeshRenderer on it).
  virtual void Show() = 0;
  /// Takes the creative off the object; the ad does nothing afterwards.
  virtual void Destroy() = 0;
};

enum class DisplayAdType { ThreeDimensional };

/// What an ad loader is built for.
struct DisplayAdLoaderOptions {
  std::string adUnitId;
  DisplayAdType type = DisplayAdType::ThreeDimensional;
  /// The object the ad renders on; it must outlive nothing (the loader checks it each time).
  Engine::Object* target = nullptr;
  /// Width : height of the ad.
  int aspectWidth = 1;
  int aspectHeight = 1;
  /// False: taps on the ad do nothing.
  bool clickable = true;
  /// UI objects in front of the ad through which a tap still reaches it.
  std::vector<Engine::Object*> clickFriendlyObjects;
};

/// Loads ads for one surface and tells what happens to them.
class DisplayAdLoader {
 public:
  virtual ~DisplayAdLoader() = default;
  /// Starts a load with a new request; OnAdLoaded or OnAdLoadFailed follows in a later frame.
  virtual void LoadAd() = 0;

  AdEvent<const std::shared_ptr<DisplayAd>&> OnAdLoaded;
  AdEvent<const DisplayAdError&> OnAdLoadFailed;
  AdEvent<> OnAdClicked;
  AdEvent<> OnAdImpression;
  /// Value in micro-units of the currency, then the currency code.
  AdEvent<int64_t, const std::string&> OnAdPaid;
};

enum class DisplayAdapterState { NotReady, Ready };

class DisplayAdProvider {
 public:
  virtual ~DisplayAdProvider() = default;
  /// Whether the device can show in-game display ads at all.
  virtual bool IsInGameDisplayAdsSupported() const = 0;
  /// Request configuration: devices that get test ads (the emulator marker "SIMULATOR").
  virtual void SetTestDeviceIds(const std::vector<std::string>& ids) = 0;
  /// Starts the SDK; the completion gets each adapter's state.
  virtual void Initialize(std::function<void(const std::map<std::string, DisplayAdapterState>&)> onComplete) = 0;
  /// Starts the in-game display ads once the SDK runs.
  virtual void InitializeInGameDisplayAds(std::function<void()> onComplete) = 0;
  /// The ad-loader builder.
  virtual std::unique_ptr<DisplayAdLoader> CreateLoader(const DisplayAdLoaderOptions& options) = 0;
};

}  // namespace Sdk
