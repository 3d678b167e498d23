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
    if (m_ShuttingDown) {
      engine::LogWarning("[Singleton] Instance '" + std::string(engine::TypeName<T>()) +
                         "' already destroyed. Returning null.");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!m_Instance) {
      engine::World& world = engine::World::Current();
      m_Instance = world.FindObjectOfType<T>();
      if (!m_Instance) {
        engine::GameObject& singletonObject = world.CreateObject(std::string());
        // The creation step runs inside AddComponent and records the component itself.
        T& added = singletonObject.AddComponent<T>();
        m_Instance = &added;
        singletonObject.setName(std::string(engine::TypeName<T>()) + " (Singleton)");
        world.DontDestroyOnLoad(singletonObject);
      }
    }
    return m_Instance.get();
  }

  // The quit flag is never cleared in a process; tests that run many worlds reset it here.
  static void ResetForTests() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_ShuttingDown = false;
    m_Instance = nullptr;
  }

 protected:
  SingletonBehaviour() = default;

  void Awake() override {
    T* live = m_Instance.get();
    if (live && live != this) {
      // A second instance removes its whole object (at the end of the frame).
      gameObject().world().Destroy(&gameObject());
      return;
    }
    m_Instance = static_cast<T*>(this);
    if (dontDestroy) {
      gameObject().SetParent(nullptr);
      gameObject().world().DontDestroyOnLoad(gameObject());
    }
  }

  void OnApplicationQuit() final { m_ShuttingDown = true; }
  void OnDestroy() final {}

 private:
  static inline bool m_ShuttingDown = false;
  static inline std::recursive_mutex m_Lock;
  static inline engine::Ref<T> m_Instance;
};
