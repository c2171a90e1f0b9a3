/*
 * Finds data files under one root folder, caches their text, and builds prefabs from factories
 * registered in memory. LoadJson builds on LoadText, which asks the cache before Locate searches
 * the disk. Asynchronous loads wait in a queue and go through the same LoadText when
 * ProcessPending runs. No lock guards the shared maps and queue, so calls belong on one thread.
 */
#include "engine/core/resources.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/atomic_file.h"
#include "engine/core/bounded_json.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {
std::string& RootRef() {
  // The environment is read once, on first use; after that only SetRoot changes the folder.
  static std::string root = [] {
    if (const char* env = std::getenv("BAYLINE_ASSETS")) return std::string(env);
    return Resources::DefaultRoot();
  }();
  return root;
}
std::map<std::string, std::string>& Cache() {
  static RunValue<std::map<std::string, std::string>> c;
  return c.value;
}
struct PendingText {
  std::string path;
  std::function<void(std::optional<std::string>)> done;
  std::shared_ptr<AsyncOperation> op;
};
// A load still pending when the run ends is dropped with it: its callback may hold the run's objects.
std::vector<PendingText>& PendingTexts() {
  static RunValue<std::vector<PendingText>> p;
  return p.value;
}
// Resource paths come from data and may be edited: refuse anything that climbs out of the root.
bool SafePath(const std::string& p) {
  if (p.empty() || p[0] == '/') return false;
  // Compares whole path components, so "a..b/c" passes, while "a/../b" is refused even though it
  // would stay inside the root.
  for (const auto& part : fs::path(p))
    if (part == "..") return false;
  return true;
}
}  // namespace

std::string Resources::DefaultRoot() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two steps up from the executable: /opt/game/bin/app looks in /opt/game/share/bayline/assets.
    std::string installed = (exe.parent_path().parent_path() / "share" / "bayline" / "assets").string();
    if (IsAssetFolder(installed)) return installed;
  }
  return BAYLINE_ASSETS_DIR;
}

bool Resources::IsAssetFolder(const std::string& dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_regular_file(fs::path(dir) / "Fonts" / "fontmap.json", ec);
}

// Cache keys are paths relative to the root, so entries from the old folder would answer for the
// new one if they were kept.
void Resources::SetRoot(std::string root) { RootRef() = std::move(root); Cache().clear(); }
const std::string& Resources::root() { return RootRef(); }

std::map<std::string, Resources::PrefabFactory>& Resources::prefabs() {
  static RunValue<std::map<std::string, PrefabFactory>> m;
  return m.value;
}
void Resources::RegisterPrefab(const std::string& path, PrefabFactory factory) { prefabs()[path] = std::move(factory); }
bool Resources::HasPrefab(const std::string& path) { return prefabs().count(path) > 0; }

Object* Resources::Instantiate(const std::string& path, Transform* parent) {
  auto it = prefabs().find(path);
  if (it == prefabs().end()) {
    Log::Error("Resources.Instantiate: no prefab at " + path);
    return nullptr;
  }
  Object* o = it->second(parent);
  // A factory set while the object was being built is kept; otherwise the object gets the one that
  // made it.
  if (o && !o->factory()) o->SetFactory(it->second);
  return o;
}

std::string Resources::Locate(const std::string& path) {
  if (!SafePath(path)) return {};
  fs::path base = fs::path(root()) / path;
  std::error_code ec;
  if (base.has_extension() && fs::is_regular_file(base, ec)) return base.string();
  for (const char* ext : {".json", ".txt", ".bytes", ".png", ".jpg", ".wav", ".ogg", ".ttf", ".otf"}) {
    fs::path p = base;
    // Appends instead of replacing the extension, so "Data/v1.2" becomes "Data/v1.2.json", not
    // "Data/v1.json".
    p += ext;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  if (fs::is_regular_file(base, ec)) return base.string();
  return {};
}

bool Resources::Exists(const std::string& path) { return !Locate(path).empty() || HasPrefab(path); }

std::optional<std::string> Resources::LoadText(const std::string& path) {
  auto& cache = Cache();
  // A hit never looks at the disk, so an edited file is seen only after the cache is cleared.
  // Failures are not cached, and a later call tries them again.
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::string file = Locate(path);
  if (file.empty()) {
    Log::Error("Resources.Load: not found " + path);
    return std::nullopt;
  }
  bool tooLarge = false;
  auto text = AtomicFile::ReadAll(file, kMaxTextBytes, &tooLarge);
  if (tooLarge) {
    Log::Error("Resources.Load: " + file + " is larger than " + std::to_string(kMaxTextBytes) + " bytes; refused");
    return std::nullopt;
  }
  if (!text) {
    Log::Error("Resources.Load: cannot read " + file);
    return std::nullopt;
  }
  cache[path] = *text;
  return text;
}

std::optional<nlohmann::json> Resources::LoadJson(const std::string& path) {
  auto text = LoadText(path);
  if (!text) return std::nullopt;
  nlohmann::json j;
  std::string why;
  if (!BoundedJson::Parse(*text, BoundedJson::Limits{}, j, &why)) {
    Log::Error("Resources.LoadJson: malformed JSON in " + path + ": the file " + why);
    return std::nullopt;
  }
  return j;
}

std::vector<std::string> Resources::List(const std::string& folder) {
  std::vector<std::string> out;
  if (!SafePath(folder)) return out;
  fs::path dir = fs::path(root()) / folder;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives an empty list instead of
  // an exception. Subfolders are not entered, and a.json beside a.png lists the same path twice.
  for (auto& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    out.push_back(folder + "/" + e.path().stem().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<AsyncOperation> Resources::LoadTextAsync(const std::string& path,
                                                         std::function<void(std::optional<std::string>)> done) {
  auto op = std::make_shared<AsyncOperation>();
  PendingTexts().push_back({path, std::move(done), op});
  return op;
}

void Resources::ProcessPending() {
  // The queue is emptied before any callback runs, so a load requested from inside a callback
  // waits for the next call instead of changing the vector being walked.
  auto batch = std::move(PendingTexts());
  PendingTexts().clear();
  for (auto& p : batch) {
    auto text = LoadText(p.path);
    if (p.done) p.done(std::move(text));
    // Completes after `done` has run and also when the load failed, so listeners on the operation
    // learn that it is over, not that it succeeded.
    p.op->Complete();
  }
}

// LoadText hands out copies, so clearing the whole cache takes no text away from a caller.
void Resources::UnloadUnusedAssets() { Cache().clear(); }

}  // namespace Engine
