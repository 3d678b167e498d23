#pragma once
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

// Ordered list of handlers raised synchronously. Starts with one empty handler, so it is
// never empty. Handlers bound to a component are removed by the same (component, member)
// that added them and are skipped once the component is destroyed. Subscribing or
// unsubscribing during a raise is safe: new handlers wait for the next raise, removed ones
// are not called again.
template <class... Args>
class CallbackList {
 public:
  CallbackList() { Push(Handler{[](Args...) {}, {}, {}, false, false}); }

  template <class C, class M>
  void AddListener(C* owner, M member) {
    static_assert(std::is_member_function_pointer_v<M>);
    Push(Handler{[owner, member](Args... a) { (owner->*member)(a...); },
                 Ref<Component>(static_cast<Component*>(owner)), KeyOf(member), true, false});
  }
  // A free handler, not tied to a component (scene set-up, tests).
  void AddListener(std::function<void(Args...)> fn) {
    Push(Handler{std::move(fn), {}, {}, false, false});
  }

  template <class C, class M>
  void RemoveListener(C* owner, M member) {
    auto key = KeyOf(member);
    Component* c = static_cast<Component*>(owner);
    for (auto& h : handlers_) {
      if (!h->removed && h->bound && h->owner.get() == c && h->key == key) {
        h->removed = true;
        break;
      }
    }
    Compact();
  }

  void RemoveAllListeners() {
    for (size_t i = 1; i < handlers_.size(); ++i) handlers_[i]->removed = true;
    Compact();
  }

  void Invoke(Args... args) {
    ++raising_;
    const size_t n = handlers_.size();
    for (size_t i = 0; i < n; ++i) {
      Handler& h = *handlers_[i];  // stable even if the list grows during the call
      if (h.removed) continue;
      if (h.bound && !h.owner) continue;  // destroyed component
      h.fn(args...);
    }
    --raising_;
    Compact();
  }

  // Handlers currently subscribed, the starting empty one included.
  size_t Count() const {
    size_t n = 0;
    for (auto& h : handlers_)
      if (!h->removed) ++n;
    return n;
  }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  template <class M>
  static Key KeyOf(M member) {
    static_assert(sizeof(M) <= sizeof(Key));
    Key k{};
    std::memcpy(k.data(), &member, sizeof(M));
    return k;
  }
  struct Handler {
    std::function<void(Args...)> fn;
    Ref<Component> owner;
    Key key;
    bool bound;
    bool removed;
  };
  void Push(Handler h) { handlers_.push_back(std::make_unique<Handler>(std::move(h))); }
  void Compact() {
    if (raising_ > 0) return;
    std::erase_if(handlers_, [](const std::unique_ptr<Handler>& h) { return h->removed; });
  }
  std::vector<std::unique_ptr<Handler>> handlers_;
  int raising_ = 0;
};

}  // namespace engine
