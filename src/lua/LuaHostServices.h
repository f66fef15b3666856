#pragma once
// What the Lua host needs from the modules above it.
//
// The host sits below the resource manager, the analytics facade and the
// launcher, yet it loads script texts through the first, reports start-up
// progress to the second and moves the bar of the third. Those modules fill
// the slots below at start-up (the resource manager its three load slots, the
// analytics facade Track, the launcher SetLauncherProgress); app/Framework.cpp
// adds every module's binder. Tests fill them with the in-memory or folder
// content of lua/ScriptContent.h.
//
//     auto& services = LuaManager::Services();
//     services.LoadTextSync = [](const std::string& address, const LuaValue& owner) { ... };
//     services.Track = [](const std::string& event, const std::string& properties) { ... };
//
// The slots belong to the current engine: a new engine starts with empty slots
// (fill them after creating the engine). An empty slot is never a crash: the
// host logs that the service is missing and carries on without it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "scripting/LuaEnv.h"
#include "scripting/LuaValue.h"

namespace Framework::Lua {

// One asynchronous text load as the host sees it (the resource manager wraps
// its operation handle in one). Polled once a frame on the main thread.
class TextLoadHandle {
  public:
    virtual ~TextLoadHandle() = default;
    // Fraction complete, 0 to 1.
    virtual float PercentComplete() const = 0;
    virtual bool IsDone() const = 0;
    // The loaded text once done with success; none while running and after a failure.
    virtual std::optional<std::string> Text() const = 0;
};

struct LuaHostServices {
    // Loads the text asset at `address` within this frame, registered under
    // `owner` (the resource manager's ALoadSyncEx). The host releases it with
    // Unload(owner) as soon as it has the text.
    std::function<base::Result<std::string>(const std::string& address, const LuaValue& owner)> LoadTextSync;

    // Begins an asynchronous load of the text asset at `address` under `owner`
    // (the resource manager's ALoadAsync). Null when the load cannot begin.
    std::function<std::shared_ptr<TextLoadHandle>(const std::string& address, const LuaValue& owner)>
        LoadTextAsync;

    // Releases everything loaded under `owner` (the resource manager's AUnload).
    std::function<void(const LuaValue& owner)> Unload;

    // Reports an analytics event with its JSON properties (SDKManager.Track).
    std::function<void(const std::string& eventName, const std::string& properties)> Track;

    // Moves the launcher view's progress bar (percent, 0 to 100).
    std::function<void(float percent)> SetLauncherProgress;

    // Told when a start of the scripts ends before the game runs: the script map
    // cannot be loaded or read, names no scripts, or the main script fails to load
    // or in its "Awake". `error` is the first line of the failure. Optional (the
    // failure is logged either way); LuaManager::StartFailure() keeps it too.
    std::function<void(const std::string& error)> ScriptsFailedToStart;

    // Registers each module's classes in every environment the host creates,
    // after the host's own classes.
    std::vector<Binder> binders;
};

}  // namespace Framework::Lua
