/*
 * Registers the Scene components on the root objects of scene files and drops them on unload. Init
 * registers the scenes of the loaded files first and launches those of the active file afterwards,
 * so OnLaunch can find scenes from other files.
 */
#include "common/scene_manager.h"

#include <algorithm>

namespace Merrow::SceneManagement {

void Scene::Init(SceneManager* sceneManager, Engine::SceneFile* file) {
  _sceneManager = sceneManager;
  sceneFile = file;
}

void Scene::Start() {
  // A registered scene already has its manager. Otherwise the new manager's Init registers the
  // scenes on the loaded root objects.
  if (_sceneManager) return;
  ownManager_ = std::make_unique<SceneManager>();
  ownManager_->Init();
}

void SceneManager::InitScene(Scene* scene, Engine::SceneFile* file) {
  if (!scene) return;
  for (auto& r : _loadedScenes)
    if (r.get() == scene) return;
  // Listed before its callbacks run, so registering the same scene again from OnInit returns
  // early.
  _loadedScenes.emplace_back(scene);
  scene->Init(this, file);
  if (!onInitEvent.empty()) onInitEvent.Invoke(scene);
  scene->OnInit();
  if (!onInitCompleteEvent.empty()) onInitCompleteEvent.Invoke(scene);
}

void SceneManager::Init() {
  Engine::SceneFiles& all = scenes();
  for (int i = 0; i < all.sceneCount(); ++i) {
    Engine::SceneFile* file = all.GetSceneAt(i);
    for (Engine::Object* root : file->GetRootObjects())
      for (Scene* s : root->GetComponents<Scene>()) InitScene(s, file);
  }
  Engine::SceneFile* active = &all.active();
  // OnLaunch may register more scenes: walk a snapshot.
  auto snapshot = _loadedScenes;
  for (auto& r : snapshot)
    if (Scene* s = r.get(); s && s->sceneFile.get() == active) s->OnLaunch();
}

void SceneManager::RemoveWhere(const std::function<bool(Scene*)>& pred) {
  _loadedScenes.erase(std::remove_if(_loadedScenes.begin(), _loadedScenes.end(),
                                     [&](auto& r) { return !r || pred(r.get()); }),
                      _loadedScenes.end());
}

void SceneManager::Unload(Scene* scene, DestoryDelegate callback) {
  if (!scene) return;
  Engine::SceneFile* file = scene->sceneFile.get();
  // The whole file is unloaded, so other scenes registered from it leave the list too.
  RemoveWhere([file](Scene* s) { return s->sceneFile.get() == file; });
  UnloadFile(file, std::move(callback));
}

void SceneManager::UnloadFile(Engine::SceneFile* file, DestoryDelegate callback) {
  if (!file) {
    // With nothing to unload the callback runs at once, so the caller is not left waiting.
    if (callback) callback();
    return;
  }
  auto op = scenes().UnloadAsync(file);
  if (callback) op->OnCompleted(std::move(callback));
}

}  // namespace Merrow::SceneManagement
