#pragma once
// Scenes: sets of top-level objects that are loaded and unloaded together.
//
// The engine starts with one empty scene ("Untitled"). Loading a scene in Single mode
// unloads every loaded scene first; unloading destroys (at the end of the frame) every
// object of the scene. Objects marked with DontDestroyOnLoad live in a scene of their
// own that is never unloaded. A scene file is a JSON object tree file:
//   {"name": "Entry", "objects": [ {"name": "GameEntry", "components": [...]}, ... ]}
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/core/Object.h"
#include "engine/core/ObjectTree.h"

namespace engine {

class GameObject;
class Transform;

class Scene final : public Object {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    bool IsDontDestroyOnLoad() const { return dontDestroyOnLoad_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    // Top-level objects in order (objects marked for destruction included until they go).
    std::vector<GameObject*> GetRootGameObjects() const;
    const std::vector<Transform*>& roots() const { return roots_; }
    const char* TypeName() const override { return "Scene"; }

private:
    friend class Engine;
    friend class Transform;
    friend class GameObject;
    friend class SceneManager;
    std::string name_;
    bool loaded_ = true;
    bool dontDestroyOnLoad_ = false;
    std::vector<Transform*> roots_;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    // Where new objects go.
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    // Loaded scenes (the DontDestroyOnLoad scene is not one of them).
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(std::string_view name);
    static Scene* CreateScene(std::string_view name);

    // Loads a scene by name: the registered scene sources first (newest first), then
    // "<scenes folder>/<name>.json". The loaded scene becomes the active one. Its
    // objects exist (and had Awake/OnEnable) when this returns.
    static base::Result<Scene*> LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static base::Result<Scene*> LoadSceneFromFile(const std::filesystem::path& file,
                                                  LoadSceneMode mode = LoadSceneMode::Single);
    // `name` overrides the file's own name when not empty.
    static base::Result<Scene*> LoadSceneFromJson(std::string_view json, LoadSceneMode mode = LoadSceneMode::Single,
                                                  std::string_view name = {});
    static Scene* LoadSceneFromTree(const SceneSpec& spec, LoadSceneMode mode = LoadSceneMode::Single);
    // Destroys the scene's objects (end of frame) and removes it. The last loaded scene
    // cannot be unloaded (returns false), as in the engines this mirrors.
    static bool UnloadScene(Scene* scene);

    // A source of scene files by name (the content package adds one for scenes in
    // bundles). Returns the scene JSON, or nullopt when it does not have the scene.
    using SceneSource = std::function<std::optional<std::string>(std::string_view name)>;
    static uint64_t AddSceneSource(SceneSource source);
    static void RemoveSceneSource(uint64_t id);
};

}  // namespace engine
