#pragma once
// Settings of the platform services read from the shipped configuration (Config/services).
// Keys, unit ids and addresses live there, never in the source.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quillon {

struct ServicesConfig {
  std::string productName = "Bay Line";
  std::string privacyPolicyUrl;  // empty: the button only logs
  /// Loaded once; missing file or keys keep the values above, and so does a field of the wrong
  /// type (with a warning).
  static const ServicesConfig& Get();
  /// The settings in `config` (an object), on top of the values above.
  static ServicesConfig FromJson(const nlohmann::json& config);
};

}  // namespace Quillon
