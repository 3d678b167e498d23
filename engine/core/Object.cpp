/*
 * Hands out and retires slot ids: Register reuses the index freed last, with the generation that
 * Unregister raised.
 */
#include "engine/core/Object.h"

namespace engine {

ObjectRegistry::Id ObjectRegistry::Register() {
  auto& gens = generations_;
  auto& free = freeList_;
  if (!free.empty()) {
    uint32_t index = free.back();
    free.pop_back();
    return {index, gens[index]};
  }
  gens.push_back(1);
  return {static_cast<uint32_t>(gens.size() - 1), 1};
}

void ObjectRegistry::Unregister(Id id) {
  if (!Alive(id)) return;
  auto& gens = generations_;
  uint32_t next = gens[id.index] + 1;
  // On wrap-around it skips 0, which means never alive.
  gens[id.index] = next == 0 ? 1 : next;
  freeList_.push_back(id.index);
}

}  // namespace engine
