#pragma once
// Common::Template::UGlobalSingleton<T>: a singleton behaviour living on the one
// persistent scene object named "UGlobalGameObject" (also the target of messages from
// the platform's native part).
//
//   class GameScheduler : public Common::Template::UGlobalSingleton<GameScheduler> {
//       STOREY_COMPONENT(GameScheduler)
//   protected:
//       void Init() override { ... }       // the creation hook (runs inside Instance())
//       void Update() override { ... }
//       void OnApplicationQuit() override { UGlobalSingleton::OnApplicationQuit(); ... }
//   };
//
// - Instance(): the component, created on first use (and again if it was destroyed)
//   by adding a T to GlobalSceneObject(); null once the application is quitting or
//   when there is no engine. Init() runs inside the add, before the instance is
//   stored: an Init() that asks for its own class's Instance() gets null (and an
//   error is logged) instead of recursing without end.
// - GlobalSceneObject(): the object named "UGlobalGameObject", created (and kept
//   across scene loads) when there is none. All T share it.
// - The application-quit callback empties the instance and sets IsGameQuiting();
//   derived classes that override OnApplicationQuit call this one.
//
// Statics are per T and belong to one engine: when the engine they were filled in is
// gone (tests create many), they reset on next use, so a new engine starts clean.
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Common::Template {

inline constexpr const char* kGlobalGameObjectName = "UGlobalGameObject";

template <typename T>
class UGlobalSingleton : public engine::Behaviour {
public:
    static T* Instance() {
        Refresh();
        if (IsGameQuiting()) return nullptr;
        if (T* existing = _Instance.get()) return existing;
        if (_creating) {
            engine::Log::Error("UGlobalSingleton: Instance() asked for inside its own Init(); returning null");
            return nullptr;
        }
        engine::GameObject* holder = GlobalSceneObject();
        if (!holder) return nullptr;
        _creating = true;
        T* created = holder->AddComponent<T>();  // Init() runs in here
        _creating = false;
        _Instance = engine::Handle<T>(created);
        return created;
    }

    // The live instance, without creating one.
    static T* InstanceIfExists() {
        Refresh();
        return _Instance.get();
    }

    static bool IsGameQuiting() {
        Refresh();
        return _IsGameQuiting || engine::Application::isQuitting();
    }

    static engine::GameObject* GlobalSceneObject() {
        Refresh();
        if (engine::GameObject* cached = _GlobalSceneObject.get(); cached && !cached->IsDestroyPending()) return cached;
        if (!engine::Engine::Current()) return nullptr;
        engine::GameObject* go = engine::GameObject::Find(kGlobalGameObjectName);
        if (!go) {
            go = engine::GameObject::Create(kGlobalGameObjectName);
            if (!go) return nullptr;
            engine::DontDestroyOnLoad(go);
        }
        _GlobalSceneObject = engine::Handle<engine::GameObject>(go);
        _GlobalTransform = engine::Handle<engine::Transform>(go->transform());
        return go;
    }

    static engine::Transform* GlobalTransform() {
        Refresh();
        if (engine::Transform* t = _GlobalTransform.get()) return t;
        engine::GameObject* go = GlobalSceneObject();
        return go ? go->transform() : nullptr;
    }

protected:
    UGlobalSingleton() = default;

    // The creation hook of the singleton (default: nothing).
    virtual void Init() {}

    void Awake() final { Init(); }

    void OnApplicationQuit() override {
        _Instance.reset();
        _IsGameQuiting = true;
    }

private:
    // Statics filled in by another (now destroyed) engine are dropped.
    static void Refresh() {
        engine::Engine* e = engine::Engine::Current();
        const uint64_t serial = e ? e->serial() : 0;
        if (serial == _engineSerial) return;
        _engineSerial = serial;
        _Instance.reset();
        _GlobalSceneObject.reset();
        _GlobalTransform.reset();
        _IsGameQuiting = false;
        _creating = false;
    }

    static inline engine::Handle<T> _Instance;
    static inline engine::Handle<engine::GameObject> _GlobalSceneObject;
    static inline engine::Handle<engine::Transform> _GlobalTransform;
    static inline bool _IsGameQuiting = false;
    static inline bool _creating = false;
    static inline uint64_t _engineSerial = 0;
};

}  // namespace Common::Template
