#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Generation-counted slot table: an id reads dead once its object is gone, and a
// reused slot never revives an old id.
class ObjectRegistry {
 public:
  struct Id {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never alive
  };
  static Id Register();
  static void Unregister(Id id);
  static bool Alive(Id id) {
    return id.generation != 0 && id.index < generations_.size() && generations_[id.index] == id.generation;
  }

 private:
  // One table for the process, not per world: a handle may outlive the world its object
  // lived in and must still read empty then.
  static inline std::vector<uint32_t> generations_;
  static inline std::vector<uint32_t> freeList_;
};

// Base of scene objects and components.
class Object {
 public:
  Object() : id_(ObjectRegistry::Register()) {}
  virtual ~Object() { ObjectRegistry::Unregister(id_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectRegistry::Id id() const { return id_; }
  // True once destruction is requested (the object still exists until the frame ends).
  bool markedForDestroy() const { return marked_; }

 private:
  friend class World;
  ObjectRegistry::Id id_;
  bool marked_ = false;
};

}  // namespace engine
