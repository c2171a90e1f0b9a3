/*
 * Supplies the ad keys through a replaceable factory, which by default makes an AdKeysBayline.
 * That class reads the configuration once, in its constructor, into eleven optional slots; its
 * accessors only look up a slot by number.
 */
#include "services/ad_keys.h"

#include <nlohmann/json.hpp>

#include "engine/core.h"

namespace Quillon {

std::function<std::shared_ptr<AdKeys>()>& AdKeys::Factory() {
  // Returned by reference, so assigning to it changes what later Instantiate calls make.
  static std::function<std::shared_ptr<AdKeys>()> factory = [] { return std::make_shared<AdKeysBayline>(); };
  return factory;
}

std::shared_ptr<AdKeys> AdKeys::Instantiate() {
  // An empty factory and one that returns null end in the same fallback.
  if (auto& f = Factory())
    if (auto keys = f()) return keys;
  Engine::Log::Error(std::string("AdKeys") + " の派生クラスが見当たりません。");
  return std::make_shared<AdKeys>();
}

// The strings are kept as given, so an empty one is still returned as a present value.
AdKeysManual::AdKeysManual(std::string maxSdkKey, std::string maxInterstitialAdUnitId, std::string maxRewardedAdUnitId,
                           std::string maxBannerAdUnitId, std::string tenjinApiKey)
    : maxSdkKey_(std::move(maxSdkKey)),
      interstitial_(std::move(maxInterstitialAdUnitId)),
      rewarded_(std::move(maxRewardedAdUnitId)),
      banner_(std::move(maxBannerAdUnitId)),
      tenjin_(std::move(tenjinApiKey)) {}

}  // namespace Quillon

// The order must match the slot numbers in the accessors: "TenjinApiKey" is entry 5 and is read by
// Get(5).
const char* const AdKeysBayline::kNames[11] = {
    "MaxSdkKey",    "MaxInterstitialAdUnitId", "MaxRewardedAdUnitId",    "MaxBannerAdUnitId",
    "ImmersiveAdUnitId", "TenjinApiKey",        "AdjustAppToken",         "AmazonAppId",
    "AmazonVideoInterSlotId", "AmazonBannerSlotId", "AmazonRewardedSlotId"};

AdKeysBayline::AdKeysBayline() {
  std::optional<nlohmann::json> config;
  if (Engine::Resources::Exists("Config/ads")) config = Engine::Resources::LoadJson("Config/ads");
  const nlohmann::json* keys = nullptr;
  // The pointer refers into config, which therefore has to live until the loop below is done.
  if (config && config->is_object())
    if (auto it = config->find("keys"); it != config->end() && it->is_object()) keys = &*it;
  if (!keys) {
    Engine::Log::Warning("AdKeysBayline: no \"keys\" in Config/ads; every ad feature is off");
    return;
  }
  for (int i = 0; i < 11; ++i) {
    auto it = keys->find(kNames[i]);
    if (it == keys->end()) continue;  // absent on purpose: that feature is off
    if (it->is_string() && !it->get<std::string>().empty()) values_[i] = it->get<std::string>();
    else Engine::Log::Warning(std::string("AdKeysBayline: \"") + kNames[i] + "\" is not a non-empty string; left absent");
  }
}
