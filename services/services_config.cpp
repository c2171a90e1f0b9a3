/*
 * Reads the product name and privacy policy address from the JSON resource Config/services. Get
 * starts from the struct's defaults and replaces a field only if its key holds a string, so a
 * missing or partial resource still gives a usable result.
 */
#include "services/services_config.h"

#include <nlohmann/json.hpp>

#include "engine/core.h"

namespace Quillon {

const ServicesConfig& ServicesConfig::Get() {
  // Filling a function-local static makes loading and its warnings happen once, even with several
  // threads calling.
  static const ServicesConfig config = [] {
    ServicesConfig c;
    if (!Engine::Resources::Exists("Config/services")) {
      Engine::Log::Warning("ServicesConfig: Config/services is missing; using built-in defaults");
      return c;
    }
    auto j = Engine::Resources::LoadJson("Config/services");
    if (!j || !j->is_object()) {
      Engine::Log::Warning("ServicesConfig: Config/services is unreadable; using built-in defaults");
      return c;
    }
    if (auto it = j->find("productName"); it != j->end() && it->is_string()) c.productName = it->get<std::string>();
    if (auto consent = j->find("consent"); consent != j->end() && consent->is_object())
      if (auto it = consent->find("privacyPolicyUrl"); it != consent->end() && it->is_string())
        c.privacyPolicyUrl = it->get<std::string>();
    return c;
  }();
  return config;
}

}  // namespace Quillon
