/*
 * Owns the loaded scenes and their root objects, and carries out queued scene loads and unloads.
 * SceneFiles keeps scenes in loading order, the starting one first. LoadAdditive may be called
 * directly or through the queue, while unload requests are always queued until ProcessPending.
 */
#include "engine/core/scene_file.h"

#include <algorithm>

#include "engine/core/log.h"

namespace Engine {

void AsyncOperation::OnCompleted(std::function<void()> fn) {
  if (!fn) return;
  // A callback added after completion runs at once, inside this call.
  if (done_) fn();
  else callbacks_.push_back(std::move(fn));
}

void AsyncOperation::Complete() {
  if (done_) return;
  // Set before the callbacks run, so one that subscribes again is called immediately, and a nested
  // Complete does nothing.
  done_ = true;
  auto cbs = std::move(callbacks_);
  callbacks_.clear();
  for (auto& f : cbs) f();
}

SceneFile::~SceneFile() { DestroyAllRoots(); }

// Leaves out roots already marked destroyed but still owned, so positions here can differ from
// RootIndex.
std::vector<Object*> SceneFile::GetRootObjects() const {
  std::vector<Object*> out;
  out.reserve(roots_.size());
  for (auto& r : roots_)
    if (!r->isDestroyed()) out.push_back(r.get());
  return out;
}

void SceneFile::AdoptRoot(std::unique_ptr<Object> o, int index) {
  if (index < 0 || index > int(roots_.size())) roots_.push_back(std::move(o));
  else roots_.insert(roots_.begin() + index, std::move(o));
}

std::unique_ptr<Object> SceneFile::ReleaseRoot(Object* o) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == o; });
  if (it == roots_.end()) return nullptr;
  auto out = std::move(*it);
  roots_.erase(it);
  return out;
}

int SceneFile::RootIndex(const Object* o) const {
  for (size_t i = 0; i < roots_.size(); ++i)
    if (roots_[i].get() == o) return int(i);
  return -1;
}

void SceneFile::MoveRoot(Object* o, int index) {
  auto item = ReleaseRoot(o);
  if (!item) return;
  // The index counts positions after the removal: with roots A, B, C, moving A to 2 gives B, C, A.
  index = std::clamp(index, 0, int(roots_.size()));
  roots_.insert(roots_.begin() + index, std::move(item));
}

void SceneFile::DestroyAllRoots() {
  for (auto& r : roots_) {
    r->MarkDestroyRecursive();
    r->RunOnDestroyRecursive();
  }
  // Objects may create more while being destroyed: clear until empty.
  while (!roots_.empty()) {
    // Moved out first, so a root added by a dying object lands in the fresh list and is taken by
    // the next pass.
    auto batch = std::move(roots_);
    roots_.clear();
    batch.clear();
  }
}

SceneFiles::SceneFiles() {
  // The scene the program starts in; never unloaded.
  auto main = std::make_unique<SceneFile>("Main", 0);
  main->loaded_ = true;
  active_ = main.get();
  loaded_.push_back(std::move(main));
}

SceneFiles::~SceneFiles() {
  // Unload in reverse order of loading; objects may still look up scenes while dying.
  while (!loaded_.empty()) {
    loaded_.back()->DestroyAllRoots();
    loaded_.pop_back();
  }
}

void SceneFiles::Register(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }
bool SceneFiles::IsRegistered(const std::string& name) const { return factories_.count(name) > 0; }

SceneFile* SceneFiles::GetSceneAt(int index) const {
  if (index < 0 || index >= int(loaded_.size())) return nullptr;
  return loaded_[size_t(index)].get();
}

SceneFile* SceneFiles::GetSceneByName(const std::string& name) const {
  // Skips a scene whose factory is still running; of several with one name, the earliest loaded
  // wins.
  for (auto& s : loaded_)
    if (s->name() == name && s->loaded_) return s.get();
  return nullptr;
}

SceneFile* SceneFiles::LoadAdditive(const std::string& name) {
  auto it = factories_.find(name);
  if (it == factories_.end()) {
    Log::Error("SceneFiles.Load: no scene file named " + name);
    return nullptr;
  }
  auto scene = std::make_unique<SceneFile>(name, nextBuildIndex_++);
  SceneFile* raw = scene.get();
  // Listed before its factory runs, so GetSceneAt already finds it. The raw pointer survives
  // growth of the list, which holds the scenes by unique_ptr.
  loaded_.push_back(std::move(scene));
  it->second(*raw);
  raw->loaded_ = true;
  return raw;
}

std::shared_ptr<AsyncOperation> SceneFiles::LoadAdditiveAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  pending_.push_back({true, name, {}, op});
  return op;
}

std::shared_ptr<AsyncOperation> SceneFiles::UnloadAsync(SceneFile* scene) {
  auto op = std::make_shared<AsyncOperation>();
  // The weak handle covers a scene that is gone by its turn: a second unload of it in one batch
  // reads null and simply completes.
  pending_.push_back({false, {}, Ref<SceneFile>(scene), op});
  return op;
}

void SceneFiles::ProcessPending() {
  // Requests made while this batch runs wait for the next call.
  auto batch = std::move(pending_);
  pending_.clear();
  for (auto& p : batch) {
    if (p.load) {
      LoadAdditive(p.name);
    } else if (SceneFile* s = p.scene.get()) {
      if (s == active_) {
        Log::Error("SceneFiles.Unload: cannot unload the active scene file " + s->name());
      } else {
        auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](auto& q) { return q.get() == s; });
        if (it != loaded_.end()) {
          std::unique_ptr<SceneFile> dead = std::move(*it);
          // Off the list before its roots are destroyed, so lookups made by dying objects no
          // longer find this scene; `dead` keeps it alive meanwhile.
          loaded_.erase(it);
          dead->DestroyAllRoots();
        }
      }
    }
    // Completes even after an unknown name or a refused unload, so completion does not prove
    // success.
    p.op->Complete();
  }
}

}  // namespace Engine
