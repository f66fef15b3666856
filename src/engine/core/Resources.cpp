/*
 * Serves object trees by path from two levels: a process-wide table of built-ins guarded by a
 * mutex, and a list of prefabs held by each engine. Load searches the engine's list, then the
 * built-ins, then the resources folder, and stores what it finds in the engine's list. Trees are
 * shared and const, so a prefab keeps its tree whatever later happens to the table.
 */
#include "engine/core/Resources.h"

#include <atomic>
#include <map>
#include <mutex>

#include "base/Files.h"
#include "base/Paths.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
struct Builtins {
    std::mutex mutex;
    // The transparent comparator lets a string_view be looked up without building a string.
    std::map<std::string, std::shared_ptr<const ObjectSpec>, std::less<>> trees;
};

Builtins& TheBuiltins() {
    // Built on first use, so registrations made during static initialization of other sources find
    // it ready.
    static Builtins builtins;
    return builtins;
}

std::shared_ptr<const ObjectSpec> FindBuiltin(std::string_view path) {
    Builtins& b = TheBuiltins();
    std::lock_guard lock(b.mutex);
    auto it = b.trees.find(path);
    // The returned shared pointer keeps the tree alive after the lock is released, even if the
    // entry is removed meanwhile.
    return it == b.trees.end() ? nullptr : it->second;
}
}  // namespace

GameObject* Instantiate(const Prefab& prefab, Transform* parent, bool worldPositionStays) {
    TreeBuildOptions options;
    options.parent = parent;
    options.worldPositionStays = worldPositionStays;
    options.nameSuffix = "(Clone)";
    return InstantiateTree(prefab.tree(), options);
}

base::Status Resources::AddBuiltin(std::string_view path, std::string_view json) {
    // Parsed before the table is touched, so a malformed tree leaves an earlier entry in place.
    auto tree = ParseObjectTree(json);
    if (!tree) return base::Fail("built-in template " + std::string(path) + ": " + tree.error());
    AddBuiltin(path, std::move(tree).value());
    return base::Ok();
}

void Resources::AddBuiltin(std::string_view path, ObjectSpec tree) {
    Builtins& b = TheBuiltins();
    std::lock_guard lock(b.mutex);
    // Swaps the pointer, not the tree's contents. Engines that already loaded this path keep the
    // old tree; others get the new one.
    b.trees[std::string(path)] = std::make_shared<const ObjectSpec>(std::move(tree));
}

void Resources::RemoveBuiltin(std::string_view path) {
    Builtins& b = TheBuiltins();
    std::lock_guard lock(b.mutex);
    if (auto it = b.trees.find(path); it != b.trees.end()) b.trees.erase(it);
}

std::vector<std::string> Resources::BuiltinPaths() {
    Builtins& b = TheBuiltins();
    std::lock_guard lock(b.mutex);
    std::vector<std::string> out;
    for (const auto& [path, tree] : b.trees) out.push_back(path);
    return out;
}

namespace {
std::atomic<uint64_t> g_unloadUnusedRequests{0};
}  // namespace

// Relaxed order is enough, as the counter guards no other data.
void Resources::UnloadUnusedAssets() { g_unloadUnusedRequests.fetch_add(1, std::memory_order_relaxed); }

uint64_t Resources::UnloadUnusedAssetsRequests() { return g_unloadUnusedRequests.load(std::memory_order_relaxed); }

Prefab* Resources::Load(std::string_view path) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    // A hit returns the same pointer as before. Failures are not stored, so a later call searches
    // again.
    for (const auto& [p, prefab] : e->prefabs_)
        if (p == path) return prefab.get();

    std::shared_ptr<const ObjectSpec> tree = FindBuiltin(path);
    if (!tree && !e->options_.resourcesPath.empty()) {
        // The path comes from content and scripts: it must stay inside the resources folder.
        auto file = base::JoinInside(e->options_.resourcesPath, std::string(path) + ".json");
        // The suffix is added before the check, so the path checked is the one read: "UI/Panel"
        // becomes "UI/Panel.json".
        if (!file) {
            Log::Format(LogLevel::Warning, "Resources.Load: refused path '{0}': {1}", path, file.error());
            return nullptr;
        }
        std::error_code ec;
        // A missing file falls through to the "no template" warning below.
        if (std::filesystem::is_regular_file(*file, ec)) {
            auto text = base::ReadFile(*file);
            if (!text) {
                Log::Format(LogLevel::Warning, "Resources.Load: cannot read '{0}': {1}", path, text.error());
                return nullptr;
            }
            auto parsed = ParseObjectTree(*text);
            if (!parsed) {
                Log::Format(LogLevel::Warning, "Resources.Load: '{0}' is not a valid object tree: {1}", path,
                            parsed.error());
                return nullptr;
            }
            tree = std::make_shared<const ObjectSpec>(std::move(parsed).value());
        }
    }
    if (!tree) {
        Log::Format(LogLevel::Warning, "Resources.Load: no template at '{0}'", path);
        return nullptr;
    }
    auto prefab = std::make_unique<Prefab>(std::string(path), std::move(tree));
    // Taken before the move. The prefab lives on the heap, so the pointer stays good when the list
    // grows.
    Prefab* raw = prefab.get();
    e->prefabs_.emplace_back(std::string(path), std::move(prefab));
    return raw;
}

}  // namespace engine
