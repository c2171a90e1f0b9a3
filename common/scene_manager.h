#pragma once
// The scene stack: screens that live in their own scene files, loaded additively on top of the
// play scene the first time they are needed and kept loaded afterwards.
//
// A scene file is named exactly like the class of its Scene component ("SkinScene" holds a
// SkinScene), and lookups match that exact class, never a base class. Scene classes declare
// `static constexpr const char* kClassName = "SkinScene";`.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core.h"
#include "common/multicast.h"

namespace Merrow::SceneManagement {

class SceneManager;
class Scene;

/// Whether a scene's own class is T (a derived class does not count).
template <class T>
bool IsExactly(const Scene& s);

/// Base of the component on a root object of every managed scene file.
/// Override OnInit (called once on registration) and OnLaunch (called once by
/// SceneManager::Init for scenes of the active scene file); the base versions do nothing.
class Scene : public Engine::Component {
 public:
  Engine::Ref<Engine::SceneFile> sceneFile;

  void Init(SceneManager* sceneManager, Engine::SceneFile* file);
  SceneManager* sceneManager() const { return _sceneManager; }
  virtual void OnInit() {}
  virtual void OnLaunch() {}
  /// A scene file opened on its own still runs: with no manager, the scene makes one.
  void Start() override;

 protected:
  SceneManager* _sceneManager = nullptr;

 private:
  std::unique_ptr<SceneManager> ownManager_;
};

template <class T>
bool IsExactly(const Scene& s) {
  return typeid(s) == typeid(T);
}

class SceneManager {
 public:
  template <class T>
  using LoadDelegate = std::function<void(T*)>;
  using DestoryDelegate = std::function<void()>;
  using InitDelegate = std::function<void(Scene*)>;

  /// Calls back exactly once: at once when the scene is registered or its file already loaded,
  /// else when loading has finished.
  template <class T>
  void FindOrLoadAsync(LoadDelegate<T> callback) {
    if (T* found = Find<T>()) {
      if (callback) callback(found);
      return;
    }
    if (T* processed = ProcessSceneFile<T>()) {
      if (callback) callback(processed);
      return;
    }
    LoadAsync<T>(std::move(callback));
  }

  template <class T>
  void LoadAsync(LoadDelegate<T> callback) {
    auto op = scenes().LoadAdditiveAsync(T::kClassName);
    // The manager may be gone when the load completes (its play scene was torn down).
    std::weak_ptr<char> alive = alive_;
    op->OnCompleted([this, alive, callback = std::move(callback)] {
      if (alive.expired()) return;
      T* result = ProcessSceneFile<T>();
      if (callback) callback(result);
    });
  }

  template <class T>
  T* Find() const {
    for (auto& r : _loadedScenes)
      if (Scene* s = r.get(); s && IsExactly<T>(*s)) return static_cast<T*>(s);
    return nullptr;
  }

  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    for (auto& r : _loadedScenes)
      if (Scene* s = r.get(); s && IsExactly<T>(*s)) out.push_back(static_cast<T*>(s));
    return out;
  }

  template <class T>
  T* ProcessSceneFile() {
    Engine::SceneFile* file = scenes().GetSceneByName(T::kClassName);
    if (!file) return nullptr;
    T* result = nullptr;
    for (Engine::Object* root : file->GetRootObjects()) {
      for (Scene* s : root->GetComponents<Scene>()) {
        InitScene(s, file);
        if (!result && IsExactly<T>(*s)) result = static_cast<T*>(s);
      }
    }
    return result;
  }

  void InitScene(Scene* scene, Engine::SceneFile* file);
  void Init();

  void Unload(Scene* scene, DestoryDelegate callback = nullptr);
  template <class T>
  void Unload(DestoryDelegate callback = nullptr) {
    RemoveWhere([](Scene* s) { return IsExactly<T>(*s); });
    UnloadFile(scenes().GetSceneByName(T::kClassName), std::move(callback));
  }

  int AddOnInitEvent(InitDelegate d) { return onInitEvent.Add(std::move(d)); }
  void RemoveOnInitEvent(int id) { onInitEvent.Remove(id); }
  int AddOnInitCompleteEvent(InitDelegate d) { return onInitCompleteEvent.Add(std::move(d)); }
  void RemoveOnInitCompleteEvent(int id) { onInitCompleteEvent.Remove(id); }

  const std::vector<Engine::Ref<Scene>>& loadedScenes() const { return _loadedScenes; }

  Bayline::Multicast<Scene*> onInitEvent;
  Bayline::Multicast<Scene*> onInitCompleteEvent;

 private:
  static Engine::SceneFiles& scenes() { return Engine::App::current()->scenes(); }
  void RemoveWhere(const std::function<bool(Scene*)>& pred);
  void UnloadFile(Engine::SceneFile* file, DestoryDelegate callback);

  std::vector<Engine::Ref<Scene>> _loadedScenes;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace Merrow::SceneManagement
