#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

// A wait-free queue between exactly one producer thread and one consumer thread: every slot
// is allocated up front, so neither side locks, allocates or waits. Full and empty are
// reported, never waited out. The roles may move to another thread only across a join (or
// another point that orders the two threads).
template <typename T>
class SpscRing {
 public:
  // Holds at least `capacity` items (rounded up to a power of two).
  explicit SpscRing(size_t capacity) {
    size_t n = 2;
    while (n < capacity) n *= 2;
    slots_.resize(n);
    mask_ = n - 1;
  }
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  size_t capacity() const { return slots_.size(); }

  // Producer. False when full.
  bool Push(const T& item) { return PushSome(&item, 1) == 1; }
  // Producer: as many of `items` as fit, in order; returns how many.
  size_t PushSome(const T* items, size_t count) {
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t tail = tail_.load(std::memory_order_acquire);
    const size_t n = std::min(count, slots_.size() - (head - tail));
    for (size_t i = 0; i < n; ++i) slots_[(head + i) & mask_] = items[i];
    head_.store(head + n, std::memory_order_release);
    return n;
  }

  // Consumer. False when empty.
  bool Pop(T& item) { return PopSome(&item, 1) == 1; }
  // Consumer: up to `count` items, oldest first; returns how many.
  size_t PopSome(T* items, size_t count) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t head = head_.load(std::memory_order_acquire);
    const size_t n = std::min(count, head - tail);
    for (size_t i = 0; i < n; ++i) items[i] = slots_[(tail + i) & mask_];
    tail_.store(tail + n, std::memory_order_release);
    return n;
  }

  // Either side: items waiting (a moment's view).
  size_t size() const {
    const size_t tail = tail_.load(std::memory_order_acquire);  // first: the head is never behind it
    return head_.load(std::memory_order_acquire) - tail;
  }

 private:
  std::vector<T> slots_;
  size_t mask_ = 1;
  alignas(64) std::atomic<size_t> head_{0};  // written by the producer only
  alignas(64) std::atomic<size_t> tail_{0};  // written by the consumer only
};

}  // namespace engine
