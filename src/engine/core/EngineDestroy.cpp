// Destruction: Destroy() marks an object or component; at the end of the frame the
// marked ones go (OnDisable, then OnDestroy, parents before children), and the engine's
// own teardown destroys everything that is left.
#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineCallbacks.h"
#include "engine/core/Log.h"

namespace engine {

// Destroys in two stages: MarkDestroy flags and queues, and ProcessDestroyQueue later hands each
// entry to DestroyObjectNow or DestroyComponentNow. DestroyEverything skips the queue and works
// from the root objects. Callbacks may change the hierarchy or free things while this runs, so
// objects are held by handle and looked up again after callbacks. A tree is unlinked from its
// parent or scene before it is freed, so neither keeps a pointer into it.
void Engine::Unlink(Transform* t) {
    if (t->parent_) {
        t->parent_->MarkLayoutChanged();
        auto& siblings = t->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
        t->parent_ = nullptr;
    } else {
        RemoveRoot(t);
    }
}

void Engine::MarkDestroy(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // A repeated Destroy stops here, so an object is queued by its first mark only.
        if (go->destroyPending_) return;
        go->destroyPending_ = true;
        RefreshDestroyPending(go);
        go->transform_->MarkLayoutChanged();  // layout leaves it out from now on
        destroyQueue_.emplace_back(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Format(LogLevel::Error,
                        "Destroying the Transform of '{0}' is not allowed; destroy the object instead",
                        c->gameObject_->name_);
            return;
        }
        if (c->destroyPending_) return;
        c->destroyPending_ = true;
        c->gameObject_->transform_->MarkLayoutChanged();
        destroyQueue_.emplace_back(c);
    } else if (object) {
        // Engine-held assets (prefabs) are freed with the engine.
        Log::Format(LogLevel::Warning, "Destroy: {0} objects are released with the engine", object->TypeName());
    }
}

// The tree flag is the object's own mark or its parent's tree flag. A child moved out of a marked
// parent therefore loses the flag, unless it was marked itself.
void Engine::RefreshDestroyPending(GameObject* go) {
    const Transform* parent = go->transform_->parent_;
    const bool pending = go->destroyPending_ || (parent && parent->gameObject_->treeDestroyPending_);
    if (pending == go->treeDestroyPending_) return;  // and so does everything below it
    go->treeDestroyPending_ = pending;
    for (const auto& c : go->components_) c->objectDestroyPending_ = pending;
    for (Transform* child : go->transform_->children_) RefreshDestroyPending(child->gameObject_);
}

void Engine::ProcessDestroyQueue() {
    // A call made from a callback returns at once; the outer loop picks up whatever was queued
    // meanwhile.
    if (destroying_) return;
    destroying_ = true;
    // Callbacks may queue more while a batch runs, and each round takes what the last one added.
    // The limit of 64 ends a chain that keeps growing; the rest stays queued for the next call.
    for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (const auto& h : batch) {
            Object* o = h.get();
            // Already gone, for example a marked child whose marked parent came earlier in the
            // batch.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyObjectNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
    destroying_ = false;
    // Comes after the objects are freed, because unloaded scenes wait for theirs to go.
    CleanupDeadScenes();
}

namespace {
void CollectTree(GameObject* go, std::vector<Handle<GameObject>>& out) {
    // Adding an object before its children gives parents first; walking the result backwards gives
    // children first.
    out.emplace_back(go);
    for (Transform* child : go->transform()->children()) CollectTree(child->gameObject(), out);
}
}  // namespace

void Engine::DestroyObjectNow(GameObject* root) {
    // DestroyEverything arrives here without a mark, so the flags are set for callbacks to see.
    root->destroyPending_ = true;
    RefreshDestroyPending(root);
    std::vector<Handle<GameObject>> tree;
    CollectTree(root, tree);

    // A copy of handles, because a callback may add or remove components and so invalidate a walk
    // over components_.
    auto behaviours = [](GameObject* go) {
        std::vector<Handle<Behaviour>> out;
        for (const auto& c : go->components_)
            if (c->isBehaviour_) out.emplace_back(static_cast<Behaviour*>(c.get()));
        return out;
    };
    // OnDisable, then OnDestroy, parents before children.
    for (const auto& h : tree)
        if (GameObject* go = h.get())
            for (const auto& hb : behaviours(go))
                if (Behaviour* b = hb.get()) {
                    // The whole tree is disabled before the first OnDestroy runs, so no OnDestroy
                    // meets a still enabled behaviour that was in the tree at the start, unless a
                    // callback enables it again.
                    DisableBehaviour(b);
                    routines_.StopAll(b);
                }
    for (const auto& h : tree)
        if (GameObject* go = h.get())
            for (const auto& hb : behaviours(go))
                if (Behaviour* b = hb.get(); b && b->awoken_) {
                    // Cleared before the call, so the later pass over the tree does not run
                    // OnDestroy a second time.
                    b->awoken_ = false;
                    Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
                }

    // The root is the first entry; if a callback has already freed it, nothing is left to unlink.
    if (!tree.front().get()) return;
    // Detach the root, then free the tree as it is now. Anything a callback attached
    // meanwhile goes with it, without callbacks of its own beyond the detach.
    Unlink(root->transform_);
    // Collected again because callbacks may have moved objects in or out since the first list was
    // made.
    std::vector<Handle<GameObject>> now;
    CollectTree(root, now);
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        GameObject* go = it->get();
        if (!go) continue;
        for (const auto& c : go->components_) {
            if (!c->isBehaviour_) continue;
            auto* b = static_cast<Behaviour*>(c.get());
            if (b->live_) DisableBehaviour(b);
            if (b->awoken_) {
                b->awoken_ = false;
                Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
            }
            Detach(b);
        }
    }
    // Backwards, so children are freed before their parents.
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (GameObject* go = it->get()) FreeObject(go);
}

void Engine::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject_;
    Handle<Component> h(c);
    if (c->isBehaviour_) {
        auto* b = static_cast<Behaviour*>(c);
        DisableBehaviour(b);
        routines_.StopAll(b);
        // OnDisable may have led to the component being freed, and b would then dangle. The same
        // check follows OnDestroy.
        if (!h) return;
        if (b->awoken_) {
            b->awoken_ = false;
            Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
        }
        if (!h) return;
        Detach(b);
    }
    auto& list = go->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            // The list owns the component, so erasing the entry frees it.
            list.erase(it);
            return;
        }
    }
}

void Engine::DestroyEverything() {
    const bool wasInFrame = inFrame_;
    inFrame_ = true;  // no Step from callbacks
    // Callbacks may create new objects, so the roots are gathered afresh up to 16 times before the
    // loop below takes over without callbacks.
    for (int round = 0; round < 16 && !objects_.empty(); ++round) {
        std::vector<Handle<GameObject>> roots;
        for (const auto& go : objects_)
            if (!go->transform_->parent_) roots.emplace_back(go.get());
        for (const auto& h : roots)
            if (GameObject* go = h.get()) DestroyObjectNow(go);
    }
    // Whatever callbacks kept creating goes without callbacks.
    while (!objects_.empty()) {
        GameObject* go = objects_.back().get();
        for (const auto& c : go->components_)
            if (c->isBehaviour_) Detach(static_cast<Behaviour*>(c.get()));
        Transform* t = go->transform_;
        for (Transform* child : t->children_) {
            // Children become roots of their scene, so they hold no pointer to the freed parent
            // and can be unlinked in their own turn.
            child->parent_ = nullptr;
            AddRoot(child->gameObject_->scene_, child);
        }
        t->children_.clear();
        Unlink(t);
        objects_.pop_back();
    }
    destroyQueue_.clear();
    // The lists hold plain pointers, which mean nothing once the objects are gone.
    for (auto& list : lists_) {
        list.items.clear();
        list.holes = 0;
    }
    pendingStart_.clear();
    inFrame_ = wasInFrame;
}

}  // namespace engine
