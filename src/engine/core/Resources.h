#pragma once
// Built-in templates ("Prefabs/UICanvas", "Splash/SplashLoading", ...): named object
// trees shipped with the application.
//
// Modules register theirs once per process with Resources::AddBuiltin; a folder of
// JSON files can also serve them (EngineOptions::resourcesPath: "<path>.json").
// Resources::Load gives the current engine's Prefab for a path (parsed once per engine).
//
//   if (engine::Prefab* p = engine::Resources::Load("Prefabs/UICanvas"))
//       engine::GameObject* canvas = engine::Instantiate(*p);
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/ObjectTree.h"

namespace engine {

// An object tree held by the engine (an asset): Instantiate builds copies of it.
class Prefab final : public Object {
public:
    Prefab(std::string name, std::shared_ptr<const ObjectSpec> tree) : name_(std::move(name)), tree_(std::move(tree)) {}
    const std::string& name() const { return name_; }
    const ObjectSpec& tree() const { return *tree_; }
    std::shared_ptr<const ObjectSpec> shared_tree() const { return tree_; }
    const char* TypeName() const override { return "Prefab"; }

private:
    std::string name_;
    std::shared_ptr<const ObjectSpec> tree_;
};

// A copy of the template named "<root name>(Clone)"; see engine::Instantiate for placement.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr, bool worldPositionStays = false);

class Resources {
public:
    // Process-wide registration of a built-in template (replaces an earlier one with
    // the same path). The JSON is checked now; a malformed tree is refused.
    static base::Status AddBuiltin(std::string_view path, std::string_view json);
    static void AddBuiltin(std::string_view path, ObjectSpec tree);
    static void RemoveBuiltin(std::string_view path);
    static std::vector<std::string> BuiltinPaths();

    // The current engine's template at `path`: registered built-ins first, then the
    // resources folder. Null (with a warning) when there is none or it does not parse.
    static Prefab* Load(std::string_view path);

    // Asks the engine to free assets that nothing refers to any more. Assets here are
    // reference counted and free themselves once their last holder lets go, so the
    // request has nothing left to do; it is counted so tools and tests can see it.
    static void UnloadUnusedAssets();
    static uint64_t UnloadUnusedAssetsRequests();
};

}  // namespace engine
