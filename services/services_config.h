#pragma once
// Settings of the platform services read from the shipped configuration (Config/services).
// Keys, unit ids and addresses live there, never in the source.
#include <string>

namespace Quillon {

struct ServicesConfig {
  std::string productName = "Bay Line";
  std::string privacyPolicyUrl;  // empty: the button only logs
  /// Loaded once; missing file or keys keep the values above.
  static const ServicesConfig& Get();
};

}  // namespace Quillon
