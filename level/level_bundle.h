#pragma once
// A level bundle: which level templates a player gets, in which order, and where they live.
//
// The bundle is a JSON text resource at "LevelBundles/LevelBundle_" + name. Progress (the
// number of completed levels) is used directly as an index into the entry list; past the end
// play loops over the tail that starts at `_loopBegin`.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
class Object;
class Transform;
}  // namespace Engine

namespace Bayline {

/// The shipped default bundle could not be used: the play screen cannot start.
class LevelBundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A level template found by LevelBundle::Load: loaded, not yet instantiated.
struct LevelPrefab {
  std::string path;  // resource path of the template; empty when it could not be loaded
  explicit operator bool() const { return !path.empty(); }
  /// A fresh copy of the template under `parent`; nullptr when it cannot be built.
  Engine::Object* Instantiate(Engine::Transform* parent) const;
};

class LevelBundle {
 public:
  /// The deserialised bundle file; a key that is absent keeps the default here.
  struct Data {
    std::string _levelRootPath;
    std::vector<std::string> _levelNames;
    int _backgroundSwitchInterval = 0;
    int _loopBegin = 0;
    int _challengePriceFactor = 10;
  };

  static constexpr const char* kResourcePrefix = "LevelBundles/LevelBundle_";
  static constexpr int kNotFound = -2147483647 - 1;

  /// Loads the bundle `name`, falling back to `defaultName`. Throws LevelBundleError when the
  /// default is missing or unreadable.
  LevelBundle(const std::string& name, const std::string& defaultName);
  /// A bundle of already parsed entries (tools, tests and benchmarks that need a bundle of a
  /// size no shipped one has). Entries are taken as they are.
  LevelBundle(std::string name, Data data) : _data(std::move(data)), _name(std::move(name)) {}

  int levelCount() const { return int(_data._levelNames.size()); }
  int backgroundSwitchInterval() const { return _data._backgroundSwitchInterval; }
  int challengePriceFactor() const { return _data._challengePriceFactor; }
  int loopBegin() const { return _data._loopBegin; }
  const std::string& levelRootPath() const { return _data._levelRootPath; }
  /// The name of the bundle actually in use (the default one after a fall-back).
  const std::string& name() const { return _name; }
  const Data& data() const { return _data; }

  /// Maps a progress index to an entry index (the looped tail repeats forever).
  int GetActualLevelIndex(int index) const;
  /// The entry text at GetActualLevelIndex(index); empty (and a log line) when out of range.
  std::string GetLevelName(int index) const;
  /// The template name of that entry.
  std::string GetPrefabName(int index) const;
  /// The entry contains ".challenge".
  bool IsChallenge(int index) const;
  /// The template `_levelRootPath` + "/" + template name of the entry; empty if missing.
  LevelPrefab Load(int index) const;
  /// The resource path the entry's template is read from (whether or not it exists).
  std::string GetPrefabPath(int index) const;
  /// The first entry index whose template name is `prefabName`; kNotFound if none.
  int FindIndex(const std::string& prefabName) const;

  /// Everything before the first "."; an entry whose first "." is at position 0 is used whole.
  static std::string ExtractPrefabName(const std::string& levelName);
  /// Parses bundle text. Empty text gives nothing; a parse or type error is logged and gives
  /// nothing. A bundle without entries is unusable and gives nothing too; a `_loopBegin`
  /// outside the entries is pulled back into them with a warning, so every index maps.
  static std::optional<Data> Deserialize(const std::string& text);
  /// The bundle text of `name`; nullopt for an empty name, a name that could leave the
  /// bundle folder, or a missing resource.
  static std::optional<std::string> ReadBundleText(const std::string& name);

 private:
  Data _data;
  std::string _name;
  mutable std::map<std::string, int> _nameToIndex;
  mutable bool _nameToIndexBuilt = false;
};

}  // namespace Bayline
