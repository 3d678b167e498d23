#pragma once
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// What a running game keeps beside its scene: input and pointer state, random numbers,
// registries, the platform services. A World owns one; the service calls of the game reach
// the host of the world they run in (World::Current()). Get is for the pieces that must exist:
// made on first use, or handed in before the scene is built with Set. Find only looks, so a
// query never leaves new state behind.
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  ~Host() { Clear(); }

  // The piece of type T, made on first use.
  template <class T>
  T& Get() {
    return Get<T>(&kTypeKey<T>);
  }
  // A piece of type T under its own key (an address only its owner knows): several
  // registries of one type stay apart.
  template <class T>
  T& Get(const void* key) {
    if (T* have = Find<T>(key)) return *have;
    auto piece = std::make_unique<Slot<T>>();
    T& ref = piece->value;
    slots_.push_back({key, std::move(piece)});
    return ref;
  }
  // The piece of type T, or null when none was made: never creates.
  template <class T>
  T* Find() const {
    return Find<T>(&kTypeKey<T>);
  }
  template <class T>
  T* Find(const void* key) const {
    for (auto& s : slots_)
      if (s.key == key) return &static_cast<Slot<T>&>(*s.piece).value;
    return nullptr;
  }
  template <class T>
  void Set(T value) {
    Get<T>() = std::move(value);
  }
  template <class T>
  bool Has() const {
    return Find<T>() != nullptr;
  }

  // Newest pieces go first: a later one may refer to an earlier one.
  void Clear() {
    while (!slots_.empty()) {
      auto piece = std::move(slots_.back().piece);
      slots_.pop_back();
      piece.reset();
    }
  }
  // Takes every piece of `other` that this host does not have yet.
  void Adopt(Host& other) {
    for (auto& s : other.slots_) {
      bool have = false;
      for (auto& mine : slots_) have = have || mine.key == s.key;
      if (!have) slots_.push_back(std::move(s));
    }
    other.slots_.clear();
  }

 private:
  struct PieceBase {
    virtual ~PieceBase() = default;
  };
  template <class T>
  struct Slot final : PieceBase {
    T value{};
  };
  struct Entry {
    const void* key;
    std::unique_ptr<PieceBase> piece;
  };
  template <class T>
  static constexpr char kTypeKey = 0;  // one address per type

  std::vector<Entry> slots_;
};

}  // namespace engine
