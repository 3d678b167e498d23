#pragma once
#include <utility>

#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace engine {

// A value kept by the current world's host, reached like a static member. The object itself
// holds nothing; its address is the key of the value in each host, so every world has its
// own and a new world starts from the default.
template <class T>
class HostValue {
 public:
  constexpr HostValue() = default;
  HostValue(const HostValue&) = delete;
  HostValue& operator=(const HostValue&) = delete;

  T& get() const { return World::CurrentHost().Get<T>(this); }
  operator T&() const { return get(); }
  HostValue& operator=(T value) {
    get() = std::move(value);
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(get()); }
  template <class... A>
  decltype(auto) operator()(A&&... args) const {
    return get()(std::forward<A>(args)...);
  }
};

// A weak handle kept by the current world's host (a single instance of that world).
template <class T>
class HostRef {
 public:
  constexpr HostRef() = default;
  HostRef(const HostRef&) = delete;
  HostRef& operator=(const HostRef&) = delete;

  T* get() const {
    const Ref<T>* r = World::CurrentHost().Find<Ref<T>>(this);
    return r ? r->get() : nullptr;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  HostRef& operator=(T* p) {
    ref() = p;
    return *this;
  }
  HostRef& operator=(std::nullptr_t) {
    ref() = nullptr;
    return *this;
  }
  bool operator==(const T* p) const { return get() == p; }

 private:
  Ref<T>& ref() const { return World::CurrentHost().Get<Ref<T>>(this); }
};

}  // namespace engine
