#pragma once
// Weak handles to objects and components that can die.
//
// Every GameObject and Component carries a life token. A Ref<T> shares the token, so it reads empty
// as soon as the target is freed by the end-of-frame sweep (not when Destroy is called: a destroyed
// object still exists until the sweep). Refs never keep their target alive.

#include <cassert>
#include <memory>
#include <type_traits>

namespace engine {

namespace detail {
struct LifeToken {
  bool alive = true;
};
}  // namespace detail

// Base of everything a Ref can point at.
class Trackable {
 public:
  Trackable() : life_(std::make_shared<detail::LifeToken>()) {}
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;
  virtual ~Trackable() { life_->alive = false; }

  const std::shared_ptr<detail::LifeToken>& lifeToken() const { return life_; }

 protected:
  // Called by the engine just before it frees the object, so handles are empty during teardown.
  void MarkFreed() { life_->alive = false; }

 private:
  std::shared_ptr<detail::LifeToken> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: implicit like a pointer
  Ref(T* target)          // NOLINT: implicit like a pointer
      : ptr_(target), life_(target ? target->lifeToken() : nullptr) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other)  // NOLINT: implicit upcast
      : ptr_(other.get()), life_(other.get() ? other.get()->lifeToken() : nullptr) {}

  // The target, or nullptr once it has been freed.
  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferencing an empty Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  // Empty handles are equal; otherwise the targets are compared.
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<detail::LifeToken> life_;
};

}  // namespace engine
