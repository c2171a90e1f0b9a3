#include "services/ad_keys.h"

#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "engine/core.h"

namespace Quillon {

std::function<std::shared_ptr<AdKeys>()>& AdKeys::Factory() {
  static std::function<std::shared_ptr<AdKeys>()> factory = [] { return std::make_shared<AdKeysBayline>(); };
  return factory;
}

std::shared_ptr<AdKeys> AdKeys::Instantiate() {
  if (auto& f = Factory())
    if (auto keys = f()) return keys;
  Engine::Log::Error(std::string("AdKeys") + " の派生クラスが見当たりません。");
  return std::make_shared<AdKeys>();
}

AdKeysManual::AdKeysManual(std::string maxSdkKey, std::string maxInterstitialAdUnitId, std::string maxRewardedAdUnitId,
                           std::string maxBannerAdUnitId, std::string tenjinApiKey)
    : maxSdkKey_(std::move(maxSdkKey)),
      interstitial_(std::move(maxInterstitialAdUnitId)),
      rewarded_(std::move(maxRewardedAdUnitId)),
      banner_(std::move(maxBannerAdUnitId)),
      tenjin_(std::move(tenjinApiKey)) {}

}  // namespace Quillon

const char* const AdKeysBayline::kNames[11] = {
    "MaxSdkKey",    "MaxInterstitialAdUnitId", "MaxRewardedAdUnitId",    "MaxBannerAdUnitId",
    "ImmersiveAdUnitId", "TenjinApiKey",        "AdjustAppToken",         "AmazonAppId",
    "AmazonVideoInterSlotId", "AmazonBannerSlotId", "AmazonRewardedSlotId"};

AdKeysBayline::AdKeysBayline() {
  using namespace Bayline::Data::JsonFields;
  std::optional<nlohmann::json> config;
  if (Engine::Resources::Exists("Config/ads")) config = Engine::Resources::LoadJson("Config/ads");
  std::optional<Reader<nlohmann::json>> keys =
      config && config->is_object() ? Reader<nlohmann::json>(*config, Mode::Lenient, "AdKeysBayline").Object("keys")
                                    : std::nullopt;
  if (!keys) {
    Engine::Log::Warning("AdKeysBayline: no \"keys\" in Config/ads; every ad feature is off");
    return;
  }
  keys->fallback = "left absent";
  for (int i = 0; i < 11; ++i) {
    // An absent key is on purpose: that feature is off.
    if (std::string value; keys->Read(kNames[i], value)) {
      if (value.empty()) keys->Problem(keys->Name(kNames[i]), "is empty");
      else values_[i] = std::move(value);
    }
  }
}
