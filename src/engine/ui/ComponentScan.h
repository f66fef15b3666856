#pragma once
// Walking an object's components of one kind without building a list (the UI looks
// at canvases, groups and masks up the hierarchy for every graphic, every frame).
#include "engine/core/GameObject.h"

namespace engine::ui_detail {

// Calls f(T*) for each live component of `go` that is a T, in order, until f returns false.
template <typename T, typename F>
void ForEachComponent(const GameObject* go, F&& f) {
    const size_t n = go->componentCount();
    for (size_t i = 0; i < n; ++i) {
        Component* c = go->componentAt(i);
        if (!c || c->IsDestroyPending()) continue;
        if (T* t = ObjectCast<T>(c))
            if (!f(t)) return;
    }
}

}  // namespace engine::ui_detail
