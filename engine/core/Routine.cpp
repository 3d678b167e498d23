#include "engine/core/Routine.h"

#include <array>
#include <new>
#include <vector>

namespace engine {

namespace {
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are kept; larger ones are rare

// Blocks kept for reuse on this thread. Holds only free memory, no state of any world.
struct FramePool {
  std::array<std::vector<void*>, kClasses> free;
  ~FramePool() {
    gone = true;
    for (auto& list : free)
      for (void* p : list) ::operator delete(p);
  }
  static thread_local bool gone;  // frames freed after the pool went, at thread exit
};
thread_local bool FramePool::gone = false;
thread_local FramePool pool;

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }
}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c < kClasses && !FramePool::gone) {
    auto& list = pool.free[c];
    if (!list.empty()) {
      void* p = list.back();
      list.pop_back();
      return p;
    }
    return ::operator new(c * kGrain);
  }
  return ::operator new(size);
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
  const std::size_t c = ClassOf(size);
  if (c < kClasses && !FramePool::gone) {
    try {
      pool.free[c].push_back(frame);
      return;
    } catch (...) {
    }
  }
  ::operator delete(frame);
}

}  // namespace engine
