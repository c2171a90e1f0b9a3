/*
 * Serves components by reusing idle copies and instantiating the template when none is idle. Setup
 * must come first, because Generate returns null without a template. There is no separate free
 * list: a copy is given back by switching off the flag IsUsed reads, or through CollectAll. The
 * list holds refs that may have become null, so the searches skip those.
 */
#pragma once
// A pool of copies of one template component. Copies are never destroyed; "in use" is the
// copy's object being active, or (with switchIsActive false) the component being enabled.
#include <string>
#include <vector>

#include "engine/core.h"

namespace Merrow::ObjectPool {

template <class T>
class PoolingContainer {
 public:
  virtual ~PoolingContainer() = default;

  void Setup(T* prefab, Engine::Transform* container, bool switchIsActive = true) {
    _prefab = prefab;
    _container = container;
    _switchIsActive = switchIsActive;
  }

  // Counts the copies in use as well as the idle ones: Prepare(5) with three in the list makes two
  // more. A failed Generate ends the loop, which could otherwise run for ever.
  void Prepare(int amount) {
    while (int(_list.size()) < amount)
      if (!Generate()) return;
  }

  virtual T* Get() {
    T* item = Find(false);
    if (!item) item = Generate();
    if (item) SetUsed(item, true);
    return item;
  }

  virtual T* Generate() {
    if (!_prefab) return nullptr;
    Engine::Object* copy = Engine::Instantiate(_prefab->gameObject(), _container);
    if (!copy) return nullptr;
    T* item = copy->GetComponent<T>();
    if (!item) return nullptr;
    // A new copy starts idle; Get is what marks it used.
    SetUsed(item, false);
    copy->SetName(_prefab->gameObject().name() + "_" + std::to_string(_list.size()));
    copy->transform().SetLocalPosition({0, 0, 0});
    copy->transform().SetLocalScale(_prefab->transform().localScale());
    _list.emplace_back(item);
    return item;
  }

  std::vector<T*> GetActives() const { return FindList(true); }

  T* Find(bool flag) const {
    for (auto& r : _list)
      if (T* t = r.get(); t && IsUsed(t) == flag) return t;
    return nullptr;
  }
  std::vector<T*> FindList(bool flag) const {
    std::vector<T*> out;
    for (auto& r : _list)
      if (T* t = r.get(); t && IsUsed(t) == flag) out.push_back(t);
    return out;
  }

  void CollectAll() {
    for (auto& r : _list)
      if (T* t = r.get()) {
        // A copy may have been moved under another parent while in use, so it goes back under the
        // container.
        t->transform().SetParent(_container, true);
        SetUsed(t, false);
      }
  }

  bool IsUsed(const T* item) const {
    return _switchIsActive ? item->gameObject().activeSelf() : item->enabled();
  }

  T* prefab() const { return _prefab; }
  const std::vector<Engine::Ref<T>>& list() const { return _list; }

 protected:
  void SetUsed(T* item, bool used) {
    if (_switchIsActive) item->gameObject().SetActive(used);
    else item->SetEnabled(used);
  }

  T* _prefab = nullptr;
  Engine::Transform* _container = nullptr;
  bool _switchIsActive = true;
  std::vector<Engine::Ref<T>> _list;
};

}  // namespace Merrow::ObjectPool
