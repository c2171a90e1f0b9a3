#pragma once
// Shipped resources by path: prefab factories registered in code and data files under assets/.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/scene_file.h"

namespace Engine {

class Resources {
 public:
  using PrefabFactory = std::function<Object*(Transform* parent)>;

  /// The folder data files are read from: $BAYLINE_ASSETS when set, else DefaultRoot().
  static void SetRoot(std::string root);
  static const std::string& root();
  /// Where the assets are when nobody says: `<executable's folder>/../share/bayline/assets` (an
  /// installed game) when that holds assets, else the source tree's assets/ (a development build).
  static std::string DefaultRoot();
  /// Whether `dir` holds assets: it has the font map every run reads (Fonts/fontmap.json).
  static bool IsAssetFolder(const std::string& dir);

  /// Registers a prefab: `factory` builds a fresh object tree under the given parent. The
  /// registrations, like the cached file contents, last for the run (engine/core/run_state.h).
  static void RegisterPrefab(const std::string& path, PrefabFactory factory);
  static bool HasPrefab(const std::string& path);
  /// Builds the prefab at `path`; nullptr and an error line if there is none.
  static Object* Instantiate(const std::string& path, Transform* parent = nullptr);

  /// A data file by path without extension ("Data/Reward" finds assets/Data/Reward.json);
  /// a path with an extension is taken as it is. nullopt and an error line when missing.
  /// Text resources larger than this are refused unread.
  static constexpr size_t kMaxTextBytes = 8u << 20;
  static std::optional<std::string> LoadText(const std::string& path);
  /// The resource parsed within BoundedJson's default limits (1 MiB, 32 levels, 100,000 values).
  static std::optional<nlohmann::json> LoadJson(const std::string& path);
  /// The file system path of a resource, or empty.
  static std::string Locate(const std::string& path);
  static bool Exists(const std::string& path);
  /// Lists resource paths (without extension) below a folder, sorted.
  static std::vector<std::string> List(const std::string& folder);

  /// Loads a text resource; `done` runs on the main thread in a later frame (empty when missing).
  static std::shared_ptr<AsyncOperation> LoadTextAsync(const std::string& path,
                                                       std::function<void(std::optional<std::string>)> done);
  /// Drops cached file contents that nobody holds.
  static void UnloadUnusedAssets();
  /// Completes asynchronous loads; called by the app once a frame.
  static void ProcessPending();

 private:
  static std::map<std::string, PrefabFactory>& prefabs();
};

}  // namespace Engine
