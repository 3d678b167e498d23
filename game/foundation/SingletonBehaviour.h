#pragma once
#include <mutex>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"

// Base of the game's single-instance components: T passes itself. Instance() returns the
// recorded instance, else a live one found in the scene, else a new one made on the spot.
template <class T>
class SingletonBehaviour : public engine::Component {
 public:
  // Keep to serialised-field semantics: set by the scene before the creation step runs.
  bool dontDestroy = false;

  static T* Instance() {
    Shared& m = Current();
    if (m.shuttingDown) {
      engine::LogWarning("[Singleton] Instance '" + std::string(engine::TypeName<T>()) +
                         "' already destroyed. Returning null.");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!m.instance) {
      engine::World& world = engine::World::Current();
      m.instance = world.FindObjectOfType<T>();
      if (!m.instance) {
        engine::GameObject& singletonObject = world.CreateObject(std::string());
        // The creation step runs inside AddComponent and records the component itself.
        T& added = singletonObject.AddComponent<T>();
        m.instance = &added;
        singletonObject.setName(std::string(engine::TypeName<T>()) + " (Singleton)");
        world.DontDestroyOnLoad(singletonObject);
      }
    }
    return m.instance.get();
  }

  // Forgets the current world's record and quit flag. A fresh world needs none of this; a
  // test that plays two scenes in one world does.
  static void ResetForTests() { Current() = Shared{}; }

 protected:
  SingletonBehaviour() = default;

  void Awake() override {
    Shared& m = Current();
    T* live = m.instance.get();
    if (live && live != this) {
      // A second instance removes its whole object (at the end of the frame).
      gameObject().world().Destroy(&gameObject());
      return;
    }
    m.instance = static_cast<T*>(this);
    if (dontDestroy) {
      gameObject().SetParent(nullptr);
      gameObject().world().DontDestroyOnLoad(gameObject());
    }
  }

  void OnApplicationQuit() final { Current().shuttingDown = true; }
  void OnDestroy() final {}

 private:
  // Kept by the world's host: a new world has no instance and has not quit.
  struct Shared {
    bool shuttingDown = false;
    engine::Ref<T> instance;
  };
  static Shared& Current() { return engine::World::CurrentHost().Get<Shared>(); }
  static inline std::recursive_mutex m_Lock;  // guards the look-up, holds no state
};
