#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

// Texture ids to a backend's own handles. An id carries its slot and the slot's generation,
// so an id kept after its texture was destroyed finds nothing, even once the slot is reused.
// `Handle{}` means none.
template <class Handle>
class TextureTable {
 public:
  static constexpr uint32_t kSlotBits = 20;

  TextureId Add(Handle h) {
    for (uint32_t k = 0; k < slots_.size(); ++k)
      if (slots_[k].handle == Handle{}) return Place(k, h);
    if (slots_.size() + 1 >= (1u << kSlotBits)) return kNoTexture;
    slots_.push_back({});
    return Place(static_cast<uint32_t>(slots_.size() - 1), h);
  }

  Handle Find(TextureId id) const {
    const Slot* s = At(id);
    return s ? s->handle : Handle{};
  }

  // Frees the slot and gives back the handle for the backend to release.
  Handle Remove(TextureId id) {
    Slot* s = const_cast<Slot*>(At(id));
    if (!s) return Handle{};
    Handle h = s->handle;
    s->handle = Handle{};
    ++s->generation;
    return h;
  }

  template <class F>
  void ForEach(F f) const {
    for (const Slot& s : slots_)
      if (s.handle != Handle{}) f(s.handle);
  }

 private:
  struct Slot {
    Handle handle{};
    uint32_t generation = 0;
  };

  TextureId Place(uint32_t k, Handle h) {
    slots_[k].handle = h;
    const uint32_t gen = slots_[k].generation & ((1u << (32 - kSlotBits)) - 1);
    return (gen << kSlotBits) | (k + 1);
  }

  const Slot* At(TextureId id) const {
    if (id == kNoTexture) return nullptr;
    const uint32_t k = (id & ((1u << kSlotBits) - 1)) - 1;
    if (k >= slots_.size()) return nullptr;
    const Slot& s = slots_[k];
    const uint32_t gen = s.generation & ((1u << (32 - kSlotBits)) - 1);
    if (s.handle == Handle{} || (id >> kSlotBits) != gen) return nullptr;
    return &s;
  }

  std::vector<Slot> slots_;
};

}  // namespace engine
