// Scene roots: which scene an object is in, its place among the scene's top-level
// objects, the scene new objects go to, and unloaded scenes freed once empty.
#include <algorithm>
#include <memory>

#include "engine/core/Engine.h"

namespace engine {

Scene* Engine::ActiveSceneOrDefault() {
    if (activeScene_ && activeScene_->loaded_) return activeScene_;
    if (!scenes_.empty()) return activeScene_ = scenes_.front().get();
    auto scene = std::make_unique<Scene>("Untitled");
    activeScene_ = scene.get();
    scenes_.push_back(std::move(scene));
    return activeScene_;
}

void Engine::AddRoot(Scene* scene, Transform* t, int index) {
    auto& roots = scene->roots_;
    if (index < 0 || static_cast<size_t>(index) >= roots.size())
        roots.push_back(t);
    else
        roots.insert(roots.begin() + index, t);
}

void Engine::RemoveRoot(Transform* t) {
    Scene* scene = t->gameObject_->scene_;
    if (!scene) return;
    auto& roots = scene->roots_;
    if (auto it = std::find(roots.begin(), roots.end(), t); it != roots.end()) roots.erase(it);
}

void Engine::SetSceneRecursive(GameObject* go, Scene* scene) {
    go->scene_ = scene;
    for (Transform* child : go->transform_->children_) SetSceneRecursive(child->gameObject_, scene);
}

void Engine::CleanupDeadScenes() {
    std::erase_if(unloadedScenes_, [](const std::unique_ptr<Scene>& s) { return s->roots_.empty(); });
}

}  // namespace engine
