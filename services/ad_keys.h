#pragma once
// The keys and unit ids of the ad SDKs. A key that is absent switches its feature off (no
// mediation key: no SDK start; no unit id: no loads or shows of that format; ...).
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Quillon {

class AdKeys {
 public:
  virtual ~AdKeys() = default;
  virtual std::optional<std::string> MaxSdkKey() const { return std::nullopt; }
  virtual std::optional<std::string> MaxInterstitialAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> MaxRewardedAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> MaxBannerAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> ImmersiveAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> TenjinApiKey() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustAppToken() const { return std::nullopt; }
  virtual std::optional<std::string> AmazonAppId() const { return std::nullopt; }
  virtual std::optional<std::string> AmazonVideoInterSlotId() const { return std::nullopt; }
  virtual std::optional<std::string> AmazonBannerSlotId() const { return std::nullopt; }
  virtual std::optional<std::string> AmazonRewardedSlotId() const { return std::nullopt; }

  /// The key set of this game. Without one (Factory() empty) an error is logged and a plain
  /// AdKeys, with every key absent, is returned.
  static std::shared_ptr<AdKeys> Instantiate();
  /// Makes the game's key set; AdKeysBayline unless a test installs another (or none).
  static std::function<std::shared_ptr<AdKeys>()>& Factory();
};

/// Keys given in code; the remaining ones are absent.
class AdKeysManual : public AdKeys {
 public:
  AdKeysManual(std::string maxSdkKey, std::string maxInterstitialAdUnitId, std::string maxRewardedAdUnitId,
               std::string maxBannerAdUnitId, std::string tenjinApiKey);
  std::optional<std::string> MaxSdkKey() const override { return maxSdkKey_; }
  std::optional<std::string> MaxInterstitialAdUnitId() const override { return interstitial_; }
  std::optional<std::string> MaxRewardedAdUnitId() const override { return rewarded_; }
  std::optional<std::string> MaxBannerAdUnitId() const override { return banner_; }
  std::optional<std::string> TenjinApiKey() const override { return tenjin_; }

 private:
  std::string maxSdkKey_, interstitial_, rewarded_, banner_, tenjin_;
};

}  // namespace Quillon

/// The game's keys, read from the "keys" section of Config/ads. A key missing there (or not a
/// non-empty string) is absent, with a warning.
class AdKeysBayline : public Quillon::AdKeys {
 public:
  AdKeysBayline();
  std::optional<std::string> MaxSdkKey() const override { return Get(0); }
  std::optional<std::string> MaxInterstitialAdUnitId() const override { return Get(1); }
  std::optional<std::string> MaxRewardedAdUnitId() const override { return Get(2); }
  std::optional<std::string> MaxBannerAdUnitId() const override { return Get(3); }
  std::optional<std::string> ImmersiveAdUnitId() const override { return Get(4); }
  std::optional<std::string> TenjinApiKey() const override { return Get(5); }
  std::optional<std::string> AdjustAppToken() const override { return Get(6); }
  std::optional<std::string> AmazonAppId() const override { return Get(7); }
  std::optional<std::string> AmazonVideoInterSlotId() const override { return Get(8); }
  std::optional<std::string> AmazonBannerSlotId() const override { return Get(9); }
  std::optional<std::string> AmazonRewardedSlotId() const override { return Get(10); }

  /// The eleven key names, in slot order, as they appear in the configuration.
  static const char* const kNames[11];

 private:
  std::optional<std::string> Get(int slot) const { return values_[slot]; }
  std::optional<std::string> values_[11];
};
