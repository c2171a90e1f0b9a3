#include "data/serialize_utility.h"

#include "engine/core.h"

namespace Quillon {

std::optional<std::string> SerializeUtility::LoadText(const std::string& name, const std::string& defaultName,
                                                      const std::string& pathPrefix) {
  // Exists first: a missing first choice is expected and must not log an error of its own.
  if (Engine::Resources::Exists(pathPrefix + name))
    if (auto text = Engine::Resources::LoadText(pathPrefix + name)) return text;
  if (Engine::Resources::Exists(pathPrefix + defaultName))
    if (auto text = Engine::Resources::LoadText(pathPrefix + defaultName)) return text;
  Engine::Log::Error("SerializeUtility.Load() : can't load default.");
  return std::nullopt;
}

void SerializeUtility::LogParseError(const std::string& error) {
  Engine::Log::Error("SerializeUtility.Load() : " + error);
}

}  // namespace Quillon
