#pragma once
// AppFramework: the one place that sets the framework up, for `storey run` and
// `storey exec` alike: the engine with its data folders and settings, the
// engine's HTTP client in the frame, the persistent folder of the binary
// serializer, the payload cipher, and every module's Lua binder.
//
//     auto framework = storey_app::AppFramework::Create({.dataDir = dir});
//     if (!framework) { ...framework.error()... }
//     engine::Engine& engine = (*framework)->engine();
//
// A module whose classes scripts use adds its binder to ModuleBinders() in
// Framework.cpp (one line); a module that fills one of the Lua host's
// services (LuaManager::Services()) does so in InstallServices() there.
#include <filesystem>
#include <memory>
#include <vector>

#include "base/Result.h"
#include "engine/core/Engine.h"
#include "scripting/LuaEnv.h"

namespace storey_app {

struct FrameworkOptions {
    // Persistent data, streaming assets and cache live below it. Empty: a fresh
    // temporary folder, removed with the framework.
    std::filesystem::path dataDir;
    // The game's scenes ("<dir>/Scenes") and built-in templates ("<dir>/Resources"). Empty: none.
    std::filesystem::path sampleDir;
};

class AppFramework {
  public:
    static base::Result<std::unique_ptr<AppFramework>> Create(const FrameworkOptions& options);
    ~AppFramework();
    AppFramework(const AppFramework&) = delete;
    AppFramework& operator=(const AppFramework&) = delete;

    engine::Engine& engine() { return *engine_; }

    // Use Create(); the key keeps the constructor to it.
    struct Key {
        explicit Key() = default;
    };
    explicit AppFramework(Key) {}

  private:
    std::unique_ptr<engine::Engine> engine_;
    engine::FrameHook webPoll_;
};

// Every module's Lua binder, in layer order.
std::vector<::Framework::Lua::Binder> ModuleBinders();

}  // namespace storey_app
