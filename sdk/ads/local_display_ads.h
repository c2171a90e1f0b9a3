#pragma once
// The desktop stand-in of the in-game display-ad SDK. A load answers after the same delay,
// failure and fill draws as the mediated formats (the network's AdNetworkSettings): a failure
// is a network error (code 2, with a cause), an unfilled request is "no fill" (code 3, without
// one). A filled load carries one of our house creatives (display_ad_creative.h), rotating
// through the designs, in the language the game shows. Shown on a surface it replaces the
// surface's material with the creative; the first frame the surface is in front of the main
// camera counts as its impression and pays displayRevenueMicros. A tap on a clickable ad (not
// a drag, not through a UI element unless that one is click-friendly) counts as a click.
//
// The draws come from a random source of its own seeded from the app's seed, so display ads
// never shift the draws of the other formats and a headless run with a seed repeats itself.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core.h"
#include "sdk/ads/display_ad_sdk.h"

namespace Sdk {

struct AdNetworkSettings;

/// The display-only settings: the "display" section of Config/ads.
struct DisplayAdNetworkSettings {
  bool supported = true;      // the device can show in-game display ads
  bool adapterReady = true;   // the SDK's adapter reports ready at start-up
  int64_t revenueMicros = 2500;  // paid per impression, in micro-units of the currency
  std::string currency = "USD";
  int texturePixels = 512;    // the long side of a creative's texture

  static DisplayAdNetworkSettings FromConfig();
  static DisplayAdNetworkSettings FromJsonText(const std::string& text);
};

class LocalDisplayAdNetwork : public Engine::Component, public DisplayAdProvider {
 public:
  /// Fill, failure, load delay and start-up delay; nullptr uses the defaults.
  const AdNetworkSettings* settings = nullptr;
  DisplayAdNetworkSettings display = DisplayAdNetworkSettings::FromConfig();
  /// The creatives' language ("en", "ja", "cn"); empty: the system language.
  std::function<std::string()> creativeLanguage;

  LocalDisplayAdNetwork();
  ~LocalDisplayAdNetwork() override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // ---- DisplayAdProvider ----
  bool IsInGameDisplayAdsSupported() const override { return display.supported; }
  void SetTestDeviceIds(const std::vector<std::string>& ids) override { testDeviceIds_ = ids; }
  void Initialize(std::function<void(const std::map<std::string, DisplayAdapterState>&)> onComplete) override;
  void InitializeInGameDisplayAds(std::function<void()> onComplete) override;
  std::unique_ptr<DisplayAdLoader> CreateLoader(const DisplayAdLoaderOptions& options) override;

  // ---- what tests and tools look at ----
  const std::vector<std::string>& testDeviceIds() const { return testDeviceIds_; }
  bool initialized() const { return initialized_; }
  int loadRequests() const { return loadRequests_; }
  /// Ads now showing on a surface.
  int shownCount() const;
  /// A tap at a screen point, as the event system reports one; `uiHit` is the UI element the
  /// tap landed on (nullptr: none). True when it clicked an ad.
  bool Tap(const Engine::Vec2& screen, Engine::Object* uiHit);
  /// The design (DisplayCreatives) and language of the ad shown on `target`, or -1 and "".
  std::pair<int, std::string> CreativeOn(const Engine::Object* target) const;

  class Loader;
  class Ad;

 private:
  friend class Loader;
  friend class Ad;
  void RequestLoad(Loader& loader);
  void Later(float delay, std::function<void()> fn) { timers_.push_back({delay, std::move(fn)}); }
  float Draw01();
  std::string Language() const;

  struct Timer {
    float left;
    std::function<void()> fn;
  };
  std::vector<Timer> timers_;
  std::map<int, Loader*> loaders_;  // live loaders by id; answers to dead ones are dropped
  std::vector<Ad*> all_;    // every live ad, shown or not
  std::vector<Ad*> shown_;
  std::vector<std::string> testDeviceIds_;
  std::mt19937_64 rng_;
  bool seeded_ = false;
  bool initializing_ = false;
  bool initialized_ = false;
  int nextLoaderId_ = 1;
  int nextDesign_ = 0;
  int loadRequests_ = 0;
  int observer_ = 0;
  std::map<int, bool> dragged_;  // pointers whose press became a drag
};

}  // namespace Sdk
