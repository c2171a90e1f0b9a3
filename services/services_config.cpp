#include "services/services_config.h"

#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "engine/core.h"

namespace Quillon {

ServicesConfig ServicesConfig::FromJson(const nlohmann::json& j) {
  using namespace Bayline::Data::JsonFields;
  ServicesConfig c;
  const Reader<nlohmann::json> top(j, Mode::Lenient, "ServicesConfig Config/services");
  top.Read("productName", c.productName);
  if (auto consent = top.Object("consent")) consent->Read("privacyPolicyUrl", c.privacyPolicyUrl);
  return c;
}

const ServicesConfig& ServicesConfig::Get() {
  static const ServicesConfig config = [] {
    if (!Engine::Resources::Exists("Config/services")) {
      Engine::Log::Warning("ServicesConfig: Config/services is missing; using built-in defaults");
      return ServicesConfig{};
    }
    auto j = Engine::Resources::LoadJson("Config/services");
    if (!j || !j->is_object()) {
      Engine::Log::Warning("ServicesConfig: Config/services is unreadable; using built-in defaults");
      return ServicesConfig{};
    }
    return FromJson(*j);
  }();
  return config;
}

}  // namespace Quillon
