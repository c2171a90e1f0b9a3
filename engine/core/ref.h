#pragma once
// Weak handles to engine objects and components.
#include <memory>

namespace Engine {

/// Base of everything a Ref<T> can point at. Its life token reads empty once the
/// instance is destroyed, so a stale Ref never touches freed memory.
class Tracked {
 public:
  Tracked() : token_(std::make_shared<Tracked*>(this)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { *token_ = nullptr; }
  const std::shared_ptr<Tracked*>& lifeToken() const { return token_; }

 private:
  std::shared_ptr<Tracked*> token_;
};

/// A weak handle that reads empty after its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, like a pointer
    if (target) {
      token_ = static_cast<const Tracked*>(target)->lifeToken();
      ptr_ = target;
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return (token_ && *token_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void Reset() {
    token_.reset();
    ptr_ = nullptr;
  }

 private:
  std::shared_ptr<Tracked*> token_;
  T* ptr_ = nullptr;
};

}  // namespace Engine
