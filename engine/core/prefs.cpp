/*
 * Keeps string and integer settings in a map that is filled once from a JSON object at
 * construction and written back as a whole by Save. Setters and deletions change memory only and
 * raise a shared dirty flag. Save lowers it after a successful write, so changes without a
 * following Save are lost with the object.
 */
#include "engine/core/prefs.h"

#include <nlohmann/json.hpp>

#include "engine/core/atomic_file.h"
#include "engine/core/bounded_json.h"
#include "engine/core/log.h"

namespace Engine {

Prefs::Prefs(std::string path) : path_(std::move(path)) {
  // A few dozen settings and the service hub's record: far inside these limits.
  constexpr BoundedJson::Limits kLimits{
      .maxBytes = 1u << 20, .maxDepth = 8, .maxValues = 10000, .maxEntries = 10000, .maxStringBytes = 256 * 1024};
  bool tooLarge = false;
  auto text = AtomicFile::ReadAll(path_, kLimits.maxBytes, &tooLarge);
  if (!text && !tooLarge) return;
  nlohmann::json j;
  std::string why;
  if (tooLarge) why = "is larger than " + std::to_string(kLimits.maxBytes) + " bytes";
  else if (BoundedJson::Parse(*text, kLimits, j, &why) && !j.is_object()) why = "is not a JSON object";
  if (!why.empty()) {
    std::string aside = AtomicFile::KeepAside(path_);
    Log::Warning("Prefs: unreadable preferences file " + path_ + " (it " + why + "), starting empty; kept aside as " +
                 aside);
    return;
  }
  for (auto& [k, v] : j.items()) {
    // Loading leaves dirty_ false, so a Save straight after it writes nothing. A skipped value,
    // such as 1.5 or true, is missing from the next file written.
    if (v.is_string()) values_[k] = v.get<std::string>();
    else if (v.is_number_integer()) values_[k] = int(v.get<int64_t>());
    else Log::Warning("Prefs: ignored value of unsupported type for key " + k);
  }
}

void Prefs::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  dirty_ = true;
}
std::string Prefs::GetString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  // Types are not converted: after SetInt("a", 5), GetString("a", "x") returns "x".
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return def;
}
void Prefs::SetInt(const std::string& key, int value) {
  values_[key] = value;
  dirty_ = true;
}
int Prefs::GetInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return def;
}
bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
void Prefs::DeleteKey(const std::string& key) { dirty_ |= values_.erase(key) > 0; }
void Prefs::DeleteAll() {
  // Tested before the clear, which would hide whether anything was removed.
  dirty_ |= !values_.empty();
  values_.clear();
}

bool Prefs::Save() {
  // Preferences without a path live in memory only, and saving them counts as success.
  if (path_.empty() || !dirty_) return true;
  nlohmann::json j = nlohmann::json::object();
  for (auto& entry : values_) {
    const std::string& key = entry.first;
    std::visit([&](auto& x) { j[key] = x; }, entry.second);
  }
  std::string err;
  // Strings that are not valid UTF-8 are written with replacement characters, never a throw.
  if (!AtomicFile::Write(path_, j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), &err)) {
    Log::Error("Prefs.Save failed: " + err);
    // dirty_ stays set here, so a later Save tries again.
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace Engine
