/*
 * Keeps the current engine's set of loaded scenes: finds them, picks the active one, loads and
 * unloads them. The static methods hold no state of their own and work on members of
 * Engine::Current(). LoadScene picks a source and hands over to LoadSceneFromJson or
 * LoadSceneFromFile; both parse before they reach LoadSceneFromTree, so a scene that fails to
 * parse leaves the loaded ones untouched. Removed scenes go through Unload, which moves them to a
 * second list instead of freeing them.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "base/Files.h"
#include "base/Paths.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// Returns a new vector, so a caller such as Unload can destroy objects while walking it, whatever
// happens to roots_ meanwhile.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (Transform* t : roots_) out.push_back(t->gameObject());
    return out;
}

Scene* SceneManager::GetActiveScene() {
    Engine* e = Engine::Current();
    return e ? e->ActiveSceneOrDefault() : nullptr;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    Engine* e = Engine::Current();
    if (!e || !scene || !scene->isLoaded() || scene->IsDontDestroyOnLoad()) return false;
    e->activeScene_ = scene;
    return true;
}

int SceneManager::sceneCount() {
    Engine* e = Engine::Current();
    return e ? static_cast<int>(e->scenes_.size()) : 0;
}

Scene* SceneManager::GetSceneAt(int index) {
    Engine* e = Engine::Current();
    if (!e || index < 0 || static_cast<size_t>(index) >= e->scenes_.size()) return nullptr;
    return e->scenes_[static_cast<size_t>(index)].get();
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    // Names need not be unique; the earliest loaded match wins.
    for (const auto& s : e->scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* SceneManager::CreateScene(std::string_view name) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    e->scenes_.push_back(std::make_unique<Scene>(std::string(name)));
    // The pointer stays good when scenes_ grows, since the vector moves only the unique_ptr and
    // not the Scene.
    return e->scenes_.back().get();
}

namespace {
void Unload(Engine* e, std::vector<std::unique_ptr<Scene>>& loaded, std::vector<std::unique_ptr<Scene>>& unloaded,
            Scene* scene) {
    for (GameObject* go : scene->GetRootGameObjects()) Destroy(go);
    auto it = std::find_if(loaded.begin(), loaded.end(), [scene](const auto& s) { return s.get() == scene; });
    if (it == loaded.end()) return;
    // Destroy takes effect at the end of the frame, so the Scene has to outlive this call along
    // with its objects.
    unloaded.push_back(std::move(*it));
    loaded.erase(it);
    (void)e;
}
}  // namespace

Scene* SceneManager::LoadSceneFromTree(const SceneSpec& spec, LoadSceneMode mode) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (mode == LoadSceneMode::Single) {
        // Unload erases from scenes_, which would break a loop running directly over it, so the
        // pointers are gathered first.
        std::vector<Scene*> old;
        for (const auto& s : e->scenes_) old.push_back(s.get());
        for (Scene* s : old) {
            s->loaded_ = false;
            Unload(e, e->scenes_, e->unloadedScenes_, s);
        }
    }
    e->scenes_.push_back(std::make_unique<Scene>(spec.name));
    Scene* scene = e->scenes_.back().get();
    // Made active before the objects are built: their Awake may create further objects, and those
    // go to the active scene.
    e->activeScene_ = scene;
    InstantiateTrees(spec.objects, scene);
    return scene;
}

base::Result<Scene*> SceneManager::LoadSceneFromJson(std::string_view json, LoadSceneMode mode, std::string_view name) {
    auto spec = ParseSceneTree(json);
    if (!spec) return base::Fail(spec.error());
    if (!name.empty()) spec->name = std::string(name);
    Scene* scene = LoadSceneFromTree(*spec, mode);
    if (!scene) return base::Fail("there is no engine");
    return scene;
}

base::Result<Scene*> SceneManager::LoadSceneFromFile(const std::filesystem::path& file, LoadSceneMode mode) {
    auto text = base::ReadFile(file);
    if (!text) return base::Fail("cannot read scene file " + file.string() + ": " + text.error());
    auto spec = ParseSceneTree(*text);
    if (!spec) return base::Fail("scene file " + file.string() + ": " + spec.error());
    // An unnamed scene takes the file name without extension: "maps/Entry.json" becomes "Entry".
    if (spec->name.empty()) spec->name = file.stem().string();
    Scene* scene = LoadSceneFromTree(*spec, mode);
    if (!scene) return base::Fail("there is no engine");
    return scene;
}

base::Result<Scene*> SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    Engine* e = Engine::Current();
    if (!e) return base::Fail("there is no engine");
    // The newest source that returns text decides the outcome; if that text does not parse, older
    // sources and the folder are not tried.
    for (auto it = e->sceneSources_.rbegin(); it != e->sceneSources_.rend(); ++it) {
        std::optional<std::string> json = it->second(name);
        if (json) return LoadSceneFromJson(*json, mode, name);
    }
    if (!e->options_.scenesPath.empty()) {
        auto file = base::JoinInside(e->options_.scenesPath, std::string(name) + ".json");
        if (!file) return base::Fail("invalid scene name '" + std::string(name) + "': " + file.error());
        // With an error_code the check reports failure as false instead of throwing, and the scene
        // then counts as not found.
        std::error_code ec;
        if (std::filesystem::is_regular_file(*file, ec)) {
            auto scene = LoadSceneFromFile(*file, mode);
            if (scene) (*scene)->name_ = std::string(name);
            return scene;
        }
    }
    return base::Fail("scene '" + std::string(name) + "' not found");
}

bool SceneManager::UnloadScene(Scene* scene) {
    Engine* e = Engine::Current();
    if (!e || !scene || !scene->isLoaded() || scene->IsDontDestroyOnLoad()) return false;
    // Keeping one scene loaded is also what makes front() valid below.
    if (e->scenes_.size() <= 1) return false;
    scene->loaded_ = false;
    Unload(e, e->scenes_, e->unloadedScenes_, scene);
    if (e->activeScene_ == scene) e->activeScene_ = e->scenes_.front().get();
    return true;
}

uint64_t SceneManager::AddSceneSource(SceneSource source) {
    Engine* e = Engine::Current();
    // LoadScene calls each source unchecked, and calling an empty std::function throws, so empty
    // ones are refused here.
    if (!e || !source) return 0;
    const uint64_t id = e->nextSourceId_++;
    e->sceneSources_.emplace_back(id, std::move(source));
    return id;
}

void SceneManager::RemoveSceneSource(uint64_t id) {
    Engine* e = Engine::Current();
    if (!e) return;
    std::erase_if(e->sceneSources_, [id](const auto& s) { return s.first == id; });
}

}  // namespace engine
