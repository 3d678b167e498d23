#pragma once
#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>

#include "engine/core/Ref.h"

namespace engine {

class Component;
class World;
struct RoutineTask;

// Routine frames come from free lists by size: a routine started on every beat reuses the
// frame of one that ended, so steady play needs no heap for its routines.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;

// A timed routine: a lazy C++20 coroutine started on a component with StartCoroutine.
// Awaitables: WaitSeconds, NextFrame, an AsyncOperation, or another Routine (run inline).
class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    static void* operator new(std::size_t size) { return AllocateRoutineFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FreeRoutineFrame(frame, size); }
    std::coroutine_handle<> continuation;
    RoutineTask* task = nullptr;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept { std::terminate(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting a routine runs it as a sub-step of the awaiting one.
  struct ChildAwaiter;
  ChildAwaiter operator co_await() &&;

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  friend struct ChildAwaiter;
  Handle h_;
};

struct Routine::ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.h_; }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this)}; }

// Resumes in the first frame at which at least `seconds` of scaled game time have passed,
// and never earlier than the next frame.
struct WaitSeconds {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Resumes in the next frame's routine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Shared state of an asynchronous operation (review flows, ...).
struct AsyncStateBase {
  virtual ~AsyncStateBase() = default;
  bool isDone = false;
};

template <class T>
struct AsyncState : AsyncStateBase {
  T result{};
};

template <class T>
class AsyncOperation;

void AwaitOperation(Routine::Handle h, std::shared_ptr<AsyncStateBase> state) noexcept;

// An operation that completes later; awaiting it resumes the routine in the first frame
// after it completed.
template <class T>
class AsyncOperation {
 public:
  AsyncOperation() : state_(std::make_shared<AsyncState<T>>()) {}
  bool isDone() const { return state_->isDone; }
  const T& result() const { return state_->result; }
  void Complete(T value) const {
    state_->result = std::move(value);
    state_->isDone = true;
  }

  struct Awaiter {
    std::shared_ptr<AsyncState<T>> state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { AwaitOperation(h, state); }
    const T& await_resume() const noexcept { return state->result; }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  std::shared_ptr<AsyncState<T>> state_;
};

enum class WaitKind { None, Frame, Seconds, Operation };

// One started routine and what it waits for; owned by the World's scheduler.
struct RoutineTask {
  Ref<Component> owner;
  World* world = nullptr;  // the owner's: waits count its frames and time
  Routine::Handle root;
  Routine::Handle leaf;  // innermost running sub-routine
  WaitKind wait = WaitKind::None;
  double resumeAt = 0;
  unsigned long long waitFrame = 0;
  std::shared_ptr<AsyncStateBase> operation;
  bool running = false;
  bool cancelled = false;
};

}  // namespace engine
