#pragma once
// Common::Template::Singleton<T>: a plain lazily created singleton.
//
//   class ResManager : public Common::Template::Singleton<ResManager> { ... };
//   ResManager::Instance()->Load(...);
//
// Instance() creates the one T on first use (parameterless constructor), then calls
// its overridable Init() (default: writes "init" to the log) and keeps it for the rest
// of the process. The constructor records the new instance, so constructing a second
// T while one exists throws SingletonException with the message
// "This" + full type name + "Singleton Instance is not null !!!!!" (the full type name
// is the C++ name with "." between namespaces, e.g. "Game.ResManager").
//
// Init() is not virtual-dispatchable from a C++ base constructor, so it runs from
// Instance() right after construction; a T constructed directly (not through
// Instance()) is recorded but gets no Init() call. Main thread only.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/Log.h"

namespace Common::Template {

class SingletonException : public std::runtime_error {
public:
    explicit SingletonException(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

namespace detail {
// "Game::ResManager" -> "Game.ResManager" (demangled).
std::string FullTypeName(const std::type_info& type);
}  // namespace detail

template <typename T>
class Singleton {
public:
    static T* Instance() {
        if (!_Instance) {
            auto created = std::make_unique<T>();  // the constructor records it in _Instance
            Owned() = std::move(created);
            static_cast<Singleton*>(Owned().get())->Init();
        }
        return static_cast<T*>(_Instance);
    }

    // True when an instance exists (no creation).
    static bool HasInstance() { return _Instance != nullptr; }

    // Destroys the instance that Instance() created, so the next Instance() makes a fresh
    // one. For tests and tools; game code keeps its singletons for the whole process.
    static void DestroyInstance() { Owned().reset(); }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() {
        if (_Instance)
            throw SingletonException("This" + detail::FullTypeName(typeid(T)) + "Singleton Instance is not null !!!!!");
        _Instance = this;
    }
    virtual ~Singleton() {
        if (_Instance == this) _Instance = nullptr;
    }

    virtual void Init() { engine::Log::Info("init"); }

private:
    static std::unique_ptr<T>& Owned() {
        static std::unique_ptr<T> owned;
        return owned;
    }
    // The base pointer: the instance is recorded while T is still being constructed.
    static inline Singleton* _Instance = nullptr;
};

}  // namespace Common::Template
