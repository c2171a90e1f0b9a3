#pragma once
// Stored preferences: strings and integers in one JSON file, replaced atomically on Save.
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

class Prefs {
 public:
  Prefs() = default;
  /// Reads `path`; a missing file gives empty preferences, a damaged one a warning, empty
  /// preferences and the bad file kept aside.
  explicit Prefs(std::string path);

  void SetString(const std::string& key, const std::string& value);
  std::string GetString(const std::string& key, const std::string& def = "") const;
  void SetInt(const std::string& key, int value);
  int GetInt(const std::string& key, int def = 0) const;
  /// Takes a view: asked every frame with a fixed key, it makes no text.
  bool HasKey(std::string_view key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  /// Writes the file (when there is one and something changed). False on failure.
  bool Save();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::map<std::string, std::variant<std::string, int>, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace Engine
