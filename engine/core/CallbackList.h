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

// What AddListener gives back: removes that one handler, whichever kind it is (a lambda has
// no (component, member) to remove it by). Copyable; dropping it leaves the handler in place.
// Safe after the list or the handler is gone.
class Connection {
 public:
  Connection() = default;
  void Disconnect() {
    if (auto s = state_.lock()) s->removed = true;
    state_.reset();
  }
  bool Connected() const {
    auto s = state_.lock();
    return s && !s->removed;
  }

 private:
  template <class...>
  friend class CallbackList;
  struct State {
    bool removed = false;
  };
  explicit Connection(const std::shared_ptr<State>& s) : state_(s) {}
  std::weak_ptr<State> state_;
};

// Ordered list of handlers raised synchronously. Starts with one empty handler, so it is
// never empty. Handlers bound to a component are removed by the same (component, member)
// that added them, are skipped once the component is destroyed and then erased, so a list
// that outlives many owners does not grow. Subscribing or unsubscribing during a raise is
// safe: new handlers wait for the next raise, removed ones are not called again.
template <class... Args>
class CallbackList {
 public:
  CallbackList() { Push(Handler{[](Args...) {}, {}, {}, false, nullptr}); }

  template <class C, class M>
  Connection AddListener(C* owner, M member) {
    static_assert(std::is_member_function_pointer_v<M>);
    return Push(Handler{[owner, member](Args... a) { (owner->*member)(a...); },
                        Ref<Component>(static_cast<Component*>(owner)), KeyOf(member), true,
                        nullptr});
  }
  // A free handler, not tied to a component (scene set-up, tests); the connection removes it.
  Connection AddListener(std::function<void(Args...)> fn) {
    return Push(Handler{std::move(fn), {}, {}, false, nullptr});
  }

  template <class C, class M>
  void RemoveListener(C* owner, M member) {
    auto key = KeyOf(member);
    Component* c = static_cast<Component*>(owner);
    for (auto& h : handlers_) {
      if (!h->state->removed && h->bound && h->owner.get() == c && h->key == key) {
        h->state->removed = true;
        break;
      }
    }
    Compact();
  }

  void RemoveAllListeners() {
    for (size_t i = 1; i < handlers_.size(); ++i) handlers_[i]->state->removed = true;
    Compact();
  }

  void Invoke(Args... args) {
    ++raising_;
    const size_t n = handlers_.size();
    for (size_t i = 0; i < n; ++i) {
      Handler& h = *handlers_[i];  // stable even if the list grows during the call
      if (Live(h)) h.fn(args...);
    }
    --raising_;
    Compact();
  }

  // Handlers that would be called, the starting empty one included.
  size_t Count() const {
    size_t n = 0;
    for (auto& h : handlers_)
      if (Live(*h)) ++n;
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
    std::shared_ptr<Connection::State> state;
  };
  static bool Live(const Handler& h) { return !h.state->removed && (!h.bound || h.owner); }
  Connection Push(Handler h) {
    Compact();
    h.state = std::make_shared<Connection::State>();
    Connection c(h.state);
    handlers_.push_back(std::make_unique<Handler>(std::move(h)));
    return c;
  }
  void Compact() {
    if (raising_ > 0) return;
    std::erase_if(handlers_, [](const std::unique_ptr<Handler>& h) { return !Live(*h); });
  }
  std::vector<std::unique_ptr<Handler>> handlers_;
  int raising_ = 0;
};

}  // namespace engine
