#include "level/level_manager.h"

#include <algorithm>

#include "engine/core.h"
#include "level/level.h"

namespace Bayline {

LevelManager::LevelManager(const std::string& bundleName, const std::string& defaultLevelBundleName)
    : _levelBundle(std::make_unique<LevelBundle>(bundleName, defaultLevelBundleName)) {}

Level* LevelManager::InstantiateLevel(Engine::Transform* root, int indexInBundle) {
  // A bundle whose every entry fails would loop here for ever; after trying every entry once
  // (and at least kMaxConsecutiveFailures of them) no later index can succeed either, since
  // the same entries come round again.
  const int limit = std::max(kMaxConsecutiveFailures, _levelBundle->levelCount());
  for (int failures = 0; failures < limit; ++failures) {
    if (Level* level = TryInstantiateLevel(root, indexInBundle)) return level;
    ++_errorOffset;
  }
  Engine::Log::Error("LevelManager.InstantiateLevel: no template of the bundle " + _levelBundle->name() +
                     " could be loaded after " + std::to_string(limit) + " tries");
  throw LevelBundleError("Can't Load Default LevelBundle!! Critical!!");
}

Level* LevelManager::TryInstantiateLevel(Engine::Transform* root, int indexInBundle) {
  int i = int(std::clamp<int64_t>(int64_t(indexInBundle) + _errorOffset, INT32_MIN, INT32_MAX));
  std::string prefabName = LevelBundle::ExtractPrefabName(_levelBundle->GetLevelName(i));
  LevelPrefab prefab = _levelBundle->Load(i);
  auto fail = [&] {
    std::string message = "LevelManager.TryInstantiateLevel: can't load " + prefabName;
    if (reportError) reportError(message);
    else Engine::Log::Error(message);
    return nullptr;
  };
  if (!prefab) return fail();
  Engine::Object* object = prefab.Instantiate(root);
  if (!object) return fail();
  Level* level = object->GetComponent<Level>();
  if (!level) {
    // A prefab at a level path that is not a level (a stray registration): unusable.
    Engine::DestroyImmediate(object);
    return fail();
  }
  if (_levelBundle->IsChallenge(i)) level->SetChallenge();
  object->SetName(prefabName);
  return level;
}

}  // namespace Bayline
