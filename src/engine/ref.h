#pragma once
// A reference to a scene object or component that turns null once its target
// has been destroyed, so long-lived holders never touch freed memory.

#include <memory>

namespace zelmora::engine {

using LifeToken = std::shared_ptr<const char>;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target) {
    if (target) life_ = target->life();
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return life_.expired() ? nullptr : target_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<const char> life_;
};

}  // namespace zelmora::engine
