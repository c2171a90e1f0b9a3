#pragma once
// Scene files: named sets of root objects, built by registered factories and loaded additively.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

/// A load or unload in progress. Completion is reported on the main thread in a later frame.
class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.0f : 0.0f; }
  /// Calls `fn` when done; at once if already done.
  void OnCompleted(std::function<void()> fn);
  void Complete();

 private:
  bool done_ = false;
  std::vector<std::function<void()>> callbacks_;
};

/// One loaded scene file and its root objects.
class SceneFile : public Tracked {
 public:
  SceneFile(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  ~SceneFile() override;
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool isLoaded() const { return loaded_; }
  std::vector<Object*> GetRootObjects() const;
  int rootCount() const { return int(roots_.size()); }

  // Internal: root ownership.
  void AdoptRoot(std::unique_ptr<Object> o, int index = -1);
  std::unique_ptr<Object> ReleaseRoot(Object* o);
  int RootIndex(const Object* o) const;
  void MoveRoot(Object* o, int index);
  void DestroyAllRoots();

 private:
  friend class SceneFiles;
  std::string name_;
  int buildIndex_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<Object>> roots_;
};

/// The engine's list of loaded scene files.
class SceneFiles {
 public:
  using Factory = std::function<void(SceneFile&)>;

  SceneFiles();
  ~SceneFiles();

  /// Registers a scene file by name; its factory fills a fresh SceneFile with root objects.
  void Register(const std::string& name, Factory factory);
  bool IsRegistered(const std::string& name) const;

  SceneFile& active() const { return *active_; }
  void SetActive(SceneFile& scene) { active_ = &scene; }
  int sceneCount() const { return int(loaded_.size()); }
  SceneFile* GetSceneAt(int index) const;
  /// The loaded scene file of that name, or nullptr.
  SceneFile* GetSceneByName(const std::string& name) const;

  /// Loads synchronously (replacing nothing) and returns the new scene file, or nullptr if
  /// the name is not registered.
  SceneFile* LoadAdditive(const std::string& name);
  /// Loads additively; the scene file appears when the operation completes in a later frame.
  /// An unknown name logs an error and completes without a scene.
  std::shared_ptr<AsyncOperation> LoadAdditiveAsync(const std::string& name);
  /// Unloads a scene file (destroying its objects) in a later frame.
  std::shared_ptr<AsyncOperation> UnloadAsync(SceneFile* scene);

  /// Completes pending loads and unloads. Called by the app at the start of a frame.
  void ProcessPending();
  bool hasPending() const { return !pending_.empty(); }

 private:
  struct Pending {
    bool load;
    std::string name;
    Ref<SceneFile> scene;
    std::shared_ptr<AsyncOperation> op;
  };
  std::map<std::string, Factory> factories_;
  std::vector<std::unique_ptr<SceneFile>> loaded_;
  std::vector<Pending> pending_;
  SceneFile* active_ = nullptr;
  int nextBuildIndex_ = 1;
};

}  // namespace Engine
