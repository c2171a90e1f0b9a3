/*
 * Turns a bundle's JSON text into a checked entry list and maps any progress index to a level
 * template. The constructor reads and parses the named bundle, then the default one, and throws if
 * neither gives usable data. After that, lookups chain: an index is folded into the entries, gives
 * the entry text, and the text up to its first dot is the template name. Load checks that name and
 * the folder before it touches resources, and LevelPrefab builds the object later, on demand.
 */
#include "level/level_bundle.h"

#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "data/level_result.h"
#include "engine/core.h"
#include "level/level_loader.h"

namespace Bayline {

namespace {

using Json = nlohmann::json;

// Bundle names come from the player's record and remote settings, template names from the
// bundle: neither may walk out of its folder.
bool IsSafeResourceName(const std::string& s) {
  if (s.empty() || s.size() > 200) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Each part between slashes must pass IsSafeResourceName, which refuses an empty part. A leading,
// trailing or doubled slash therefore fails, and so does "..", since a dot is not an accepted
// character.
bool IsSafeFolder(const std::string& s) {
  if (s.empty()) return true;
  size_t start = 0;
  // `<=` lets the loop run once more after a trailing slash: for "a/" start becomes 2, the size,
  // and the empty last part is refused.
  while (start <= s.size()) {
    size_t slash = s.find('/', start);
    std::string part = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!IsSafeResourceName(part)) return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

// A bundle lists the level positions of one game; LevelResult keeps as many positions at most.
constexpr size_t kMaxEntries = size_t(Data::LevelResult::kMaxPositions);
// The value limit leaves 64 above the entry limit, so a full entry list still has room for the
// other fields.
constexpr Engine::BoundedJson::Limits kBundleLimits{
    .maxBytes = 1u << 20, .maxDepth = 8, .maxValues = kMaxEntries + 64, .maxEntries = kMaxEntries, .maxStringBytes = 4096};

}  // namespace

Engine::Object* LevelPrefab::Instantiate(Engine::Transform* parent) const {
  if (path.empty()) return nullptr;
  return Engine::Resources::Instantiate(path, parent);
}

// Every failure inside the try, from the parser, the strict reader or the checks here, ends in the
// catch, so callers see one logged nullopt and no exception.
std::optional<LevelBundle::Data> LevelBundle::Deserialize(const std::string& text) {
  if (text.empty()) return std::nullopt;
  try {
    Json j;
    std::string why;
    if (!Engine::BoundedJson::Parse(text, kBundleLimits, j, &why)) throw std::runtime_error("the bundle " + why);
    if (!j.is_object()) throw std::runtime_error("the bundle is not a JSON object");
    Data d;
    // Strict: a bundle with one unusable field is not used at all (the default bundle is).
    Bayline::Data::JsonFields::Reader<Json> f(j, Bayline::Data::JsonFields::Mode::Strict);
    f.Read("_levelRootPath", d._levelRootPath);
    f.Read("_levelNames", d._levelNames, {kMaxEntries});
    f.Read("_backgroundSwitchInterval", d._backgroundSwitchInterval);
    f.Read("_loopBegin", d._loopBegin);
    f.Read("_challengePriceFactor", d._challengePriceFactor);
    // Without entries no index can be mapped at all (the looped tail would divide by zero).
    if (d._levelNames.empty()) throw std::runtime_error("\"_levelNames\" is empty");
    int count = int(d._levelNames.size());
    // With 10 entries, a _loopBegin of 12 becomes 9, so the last entry repeats; -3 becomes 0, so
    // the whole list loops.
    if (d._loopBegin < 0 || d._loopBegin >= count) {
      int fixed = d._loopBegin < 0 ? 0 : count - 1;
      Engine::Log::Warning("LevelBundle.Deserialize: _loopBegin " + std::to_string(d._loopBegin) +
                           " is outside the " + std::to_string(count) + " entries; using " + std::to_string(fixed));
      d._loopBegin = fixed;
    }
    return d;
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("LevelBundle.Deserialize: ") + e.what());
    return std::nullopt;
  }
}

std::optional<std::string> LevelBundle::ReadBundleText(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (!IsSafeResourceName(name)) {
    Engine::Log::Warning("LevelBundle: ignoring the bundle name \"" + name + "\"");
    return std::nullopt;
  }
  std::string path = std::string(kResourcePrefix) + name;
  // Asking first keeps an absent bundle silent: the fall-back logs its own line.
  if (!Engine::Resources::Exists(path)) return std::nullopt;
  return Engine::Resources::LoadText(path);
}

LevelBundle::LevelBundle(const std::string& name, const std::string& defaultName) {
  Engine::Log::Info("LevelBundle.constructor name=" + name);
  // A missing bundle and one that fails to parse both fall through to the default. _name is set
  // together with _data, so it names the bundle really in use.
  if (auto text = ReadBundleText(name)) {
    if (auto data = Deserialize(*text)) {
      _data = std::move(*data);
      _name = name;
      return;
    }
  }
  auto text = ReadBundleText(defaultName);
  Engine::Log::Info("\tLoad from Default " + defaultName);
  if (!text) throw LevelBundleError("Can't Load Default LevelBundle!! Critical!!");
  auto data = Deserialize(*text);
  if (!data) throw LevelBundleError("Can't Deserialize Default LevelBundle!! Critical!!");
  _data = std::move(*data);
  _name = defaultName;
}

int LevelBundle::GetActualLevelIndex(int index) const {
  int loopBegin = _data._loopBegin;
  if (index < loopBegin) return index;
  int n = levelCount() - loopBegin;  // > 0: Deserialize keeps _loopBegin inside the entries
  // With 10 entries and _loopBegin 4 the tail has 6: index 10 gives 4 and index 13 gives 4 + 9 % 6
  // = 7. The subtraction is done in 64 bits so that it cannot overflow.
  return loopBegin + int((int64_t(index) - loopBegin) % n);
}

std::string LevelBundle::GetLevelName(int index) const {
  int i = GetActualLevelIndex(index);
  // A negative index below _loopBegin comes back unchanged from the mapping and is caught here.
  if (i < 0 || i >= levelCount()) {
    Engine::Log::Error("LevelBundle.GetLevelName: no entry for index " + std::to_string(index));
    return {};
  }
  return _data._levelNames[size_t(i)];
}

std::string LevelBundle::GetPrefabName(int index) const { return ExtractPrefabName(GetLevelName(index)); }

// Tests the full entry text, because GetPrefabName cuts the suffix off. An index without an entry
// gives false.
bool LevelBundle::IsChallenge(int index) const {
  return GetLevelName(index).find(".challenge") != std::string::npos;
}

std::string LevelBundle::GetPrefabPath(int index) const {
  std::string prefab = GetPrefabName(index);
  if (prefab.empty()) return {};
  return _data._levelRootPath.empty() ? "/" + prefab : _data._levelRootPath + "/" + prefab;
}

LevelPrefab LevelBundle::Load(int index) const {
  std::string prefab = GetPrefabName(index);
  if (prefab.empty()) return {};
  if (!IsSafeResourceName(prefab) || !IsSafeFolder(_data._levelRootPath)) {
    Engine::Log::Error("LevelBundle.Load: refusing the template path \"" + _data._levelRootPath + "/" + prefab +
                       "\"");
    return {};
  }
  std::string path = GetPrefabPath(index);
  // A template already registered is used as it is; the loader is asked only for one that is not.
  if (!Engine::Resources::HasPrefab(path) && !LevelLoader::TryRegister(path)) return {};
  return LevelPrefab{path};
}

int LevelBundle::FindIndex(const std::string& prefabName) const {
  if (!_nameToIndexBuilt) {
    // emplace keeps the first index of a repeated name: for "a.challenge", "b", "a" the name "a"
    // maps to 0. The map is built on the first lookup and kept, as the entries do not change after
    // construction.
    for (int i = 0; i < levelCount(); ++i) _nameToIndex.emplace(ExtractPrefabName(_data._levelNames[size_t(i)]), i);
    _nameToIndexBuilt = true;
  }
  auto it = _nameToIndex.find(prefabName);
  return it == _nameToIndex.end() ? kNotFound : it->second;
}

std::string LevelBundle::ExtractPrefabName(const std::string& levelName) {
  size_t dot = levelName.find('.');
  if (dot == std::string::npos || dot == 0) return levelName;
  return levelName.substr(0, dot);
}

}  // namespace Bayline
