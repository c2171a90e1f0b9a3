#pragma once
// Records read from the shipped read-only resources.
#include <memory>
#include <optional>
#include <string>

#include "data/save_data.h"

namespace Quillon {

class SerializeUtility {
 public:
  /// Parses the resource `pathPrefix + name` (or, when there is none, `pathPrefix + defaultName`)
  /// as a JSON record. None when neither exists ("SerializeUtility.Load() : can't load default."
  /// in the log) or the text does not parse (the error in the log).
  template <class T>
  static std::unique_ptr<T> Load(const std::string& name, const std::string& defaultName, const std::string& pathPrefix) {
    auto text = LoadText(name, defaultName, pathPrefix);
    if (!text) return nullptr;
    std::string error;
    auto obj = Merrow::Stowage::SaveData<>::Parse<T>(*text, &error);
    if (!obj) LogParseError(error);
    return obj;
  }

 private:
  static std::optional<std::string> LoadText(const std::string& name, const std::string& defaultName,
                                             const std::string& pathPrefix);
  static void LogParseError(const std::string& error);
};

}  // namespace Quillon
