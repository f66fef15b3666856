#pragma once
// ScriptContent: script texts for the host without the resource manager, from
// memory and/or a folder, for tests, `storey exec` and tools.
//
//     auto content = std::make_shared<Framework::Lua::ScriptContent>();
//     content->Set("Assets/Scripts/Main.txt", "function Awake() end");
//     content->Set("Assets/Configs/LuaMapFile.txt", R"({"target": ["Assets/Scripts/Main.txt"]})");
//     content->Install(LuaManager::Services());      // fills LoadTextSync, LoadTextAsync, Unload
//
// A folder root serves "<root>/<address>" for addresses not set in memory (the
// address must stay inside the root). Every request and release is recorded,
// and the loads still held per owner can be counted, so tests can check that
// each load is released.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Result.h"
#include "lua/LuaHostServices.h"
#include "scripting/LuaValue.h"

namespace Framework::Lua {

class ScriptContent : public std::enable_shared_from_this<ScriptContent> {
  public:
    ScriptContent() = default;
    explicit ScriptContent(std::filesystem::path root) : root_(std::move(root)) {}

    void Set(const std::string& address, std::string text) { texts_[address] = std::move(text); }
    void Remove(const std::string& address) { texts_.erase(address); }
    void SetRoot(std::filesystem::path root) { root_ = std::move(root); }

    // Frames an asynchronous load takes to complete (0: complete when it begins).
    void SetAsyncFrames(int frames) { asyncFrames_ = frames < 0 ? 0 : frames; }

    // The text at `address`, from memory, then the folder.
    base::Result<std::string> Read(const std::string& address) const;

    // Fills the load slots of `services` (LoadTextSync, LoadTextAsync, Unload) with this content.
    void Install(LuaHostServices& services);

    // What was asked for, in order.
    const std::vector<std::string>& SyncRequests() const { return syncRequests_; }
    const std::vector<std::string>& AsyncRequests() const { return asyncRequests_; }
    // Owners released through Unload, in order (LuaValue::ToString of each).
    const std::vector<std::string>& Releases() const { return releases_; }
    // Loads registered under `owner` and not released yet.
    int Held(const LuaValue& owner) const;
    int HeldTotal() const;

    base::Result<std::string> LoadSync(const std::string& address, const LuaValue& owner);
    std::shared_ptr<TextLoadHandle> LoadAsync(const std::string& address, const LuaValue& owner);
    void Unload(const LuaValue& owner);

  private:
    std::filesystem::path root_;
    std::map<std::string, std::string> texts_;
    int asyncFrames_ = 0;
    std::vector<std::string> syncRequests_;
    std::vector<std::string> asyncRequests_;
    std::vector<std::string> releases_;
    std::unordered_map<LuaValue, int, LuaValueHash> held_;
};

}  // namespace Framework::Lua
