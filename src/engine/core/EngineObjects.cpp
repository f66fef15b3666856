// The object registry: every live game object is owned here, created into a scene and
// freed again in constant time; ForEachGameObject walks them in scene order.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

GameObject* Engine::NewObject(std::string_view name, GameObject::TransformKind kind, Scene* scene) {
    auto owned = std::make_unique<GameObject>(GameObject::Key{}, this, name, kind);
    GameObject* go = owned.get();
    go->registryIndex_ = objects_.size();
    objects_.push_back(std::move(owned));
    go->scene_ = scene ? scene : ActiveSceneOrDefault();
    AddRoot(go->scene_, go->transform_);
    go->activeInHierarchy_ = go->activeSelf_;
    return go;
}

void Engine::FreeObject(GameObject* go) {
    const size_t index = go->registryIndex_;
    if (index >= objects_.size() || objects_[index].get() != go) return;
    if (index + 1 != objects_.size()) {
        std::swap(objects_[index], objects_.back());
        objects_[index]->registryIndex_ = index;
    }
    objects_.pop_back();
}

namespace detail {
void ForEachGameObject(bool includeInactive, const std::function<bool(GameObject*)>& visit) {
    Engine* e = Engine::Current();
    if (!e) return;
    // Depth first in scene order, with an explicit stack of handles: `visit` may change
    // the hierarchy, and deep trees must not exhaust the call stack.
    std::vector<Handle<Transform>> stack;
    auto pushReversed = [&stack](const std::vector<Transform*>& items) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) stack.emplace_back(*it);
    };
    pushReversed(e->dontDestroyScene_->roots());
    for (auto it = e->scenes_.rbegin(); it != e->scenes_.rend(); ++it) pushReversed((*it)->roots());
    while (!stack.empty()) {
        Transform* t = stack.back().get();
        stack.pop_back();
        if (!t) continue;
        GameObject* go = t->gameObject();
        if (go->destroyPending_) continue;
        if (!includeInactive && !go->activeInHierarchy_) continue;
        if (!visit(go)) return;
        pushReversed(t->children());
    }
}
}  // namespace detail

}  // namespace engine
