// Behaviour callbacks: Awake, OnEnable and OnDisable as behaviours and objects change
// state, the application's pause and quit, and the report of a callback that threw.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineCallbacks.h"
#include "engine/core/Log.h"

namespace engine {

// `who` may be null, which gives "?" as the subject. For a component on an object the subject also
// names the object, as in "Door on 'Gate'.Awake threw: ...".
void Engine::ReportException(const Object* who, const char* what, const char* message) {
    std::string subject = who ? who->TypeName() : "?";
    if (const auto* c = dynamic_cast<const Component*>(who); c && c->gameObject())
        subject += " on '" + c->gameObject()->name() + "'";
    Log::Format(LogLevel::Exception, "{0}.{1} threw: {2}", subject, what, message);
}

// Awake does not depend on enabled_: a disabled behaviour on an active object still awakes, and
// only the enabling step is held back.
void Engine::AwakeAndEnable(Behaviour* b) {
    if (b->destroyPending_) return;
    if (!b->awoken_) {
        // Set before the call, so an activation started from inside Awake cannot run Awake a
        // second time.
        b->awoken_ = true;
        Guard(b, "Awake", [b] { b->Awake(); });
    }
    // Tested after Awake because Awake itself may have destroyed or disabled the behaviour, or
    // deactivated its object.
    if (b->enabled_ && !b->destroyPending_ && b->gameObject_->activeInHierarchy_) EnableBehaviour(b);
}

void Engine::EnableBehaviour(Behaviour* b) {
    if (b->live_) return;
    b->live_ = true;
    b->gameObject_->transform_->MarkLayoutChanged();  // a layout element or group may have come in
    // A behaviour that has not started waits in pendingStart_, with its slot kept in startIndex_;
    // one that has goes straight back to the lists.
    if (!b->started_) {
        b->startIndex_ = static_cast<int32_t>(pendingStart_.size());
        pendingStart_.push_back(b);
    } else {
        AddToLists(b);
    }
    Guard(b, "OnEnable", [b] { b->OnEnable(); });
}

void Engine::DisableBehaviour(Behaviour* b) {
    if (!b->live_) return;
    b->live_ = false;
    b->gameObject_->transform_->MarkLayoutChanged();
    // Both removals run because the behaviour may be in either place, depending on whether it had
    // started.
    RemoveFromLists(b);
    RemovePendingStart(b);
    Guard(b, "OnDisable", [b] { b->OnDisable(); });
}

// Takes the behaviour out of the same places as DisableBehaviour and stops its routines, but does
// not call OnDisable.
void Engine::Detach(Behaviour* b) {
    b->live_ = false;
    RemoveFromLists(b);
    RemovePendingStart(b);
    routines_.StopAll(b);
}

// Updates the flags of the whole subtree first and runs callbacks afterwards, so a callback sees
// the final activeInHierarchy_ of parents and children alike.
void Engine::RefreshActive(GameObject* root) {
    std::vector<GameObject*> became, left;
    auto visit = [&](auto&& self, GameObject* go, bool parentActive) -> void {
        const bool now = parentActive && go->activeSelf_;
        if (now != go->activeInHierarchy_) {
            go->activeInHierarchy_ = now;
            (now ? became : left).push_back(go);
        }
        for (Transform* child : go->transform_->children_) self(self, child->gameObject_, now);
    };
    Transform* parent = root->transform_->parent_;
    visit(visit, root, parent ? parent->gameObject_->activeInHierarchy_ : true);
    if (!became.empty() || !left.empty()) root->transform_->MarkLayoutChanged();

    auto behavioursOf = [](const std::vector<GameObject*>& objects) {
        // Handles, not pointers: a callback may destroy behaviours further down the list.
        std::vector<Handle<Behaviour>> out;
        for (GameObject* go : objects)
            for (const auto& c : go->components_)
                if (c->isBehaviour_) out.emplace_back(static_cast<Behaviour*>(c.get()));
        return out;
    };
    if (!left.empty()) {
        for (const auto& h : behavioursOf(left)) {
            Behaviour* b = h.get();
            if (!b) continue;
            // An earlier callback may have switched the object on again, in which case nothing is
            // disabled.
            if (!b->gameObject_->activeInHierarchy_) {
                DisableBehaviour(b);
                routines_.StopAll(b);
            }
        }
    }
    if (!became.empty()) {
        for (const auto& h : behavioursOf(became)) {
            Behaviour* b = h.get();
            if (b && b->gameObject_->activeInHierarchy_) AwakeAndEnable(b);
        }
    }
}

// Collects first and calls later, so callbacks may change the hierarchy; behaviours on inactive
// objects are left out.
void Engine::ForEachAwokenBehaviour(const std::function<void(Behaviour*)>& fn) {
    std::vector<Handle<Behaviour>> all;
    detail::ForEachGameObject(false, [&all](GameObject* go) {
        for (const auto& c : go->components_)
            if (c->isBehaviour_ && static_cast<Behaviour*>(c.get())->awoken_)
                all.emplace_back(static_cast<Behaviour*>(c.get()));
        return true;
    });
    for (const auto& h : all)
        if (Behaviour* b = h.get()) fn(b);
}

void Engine::RunQuit() {
    app_.quitRequested = true;
    ForEachAwokenBehaviour([this](Behaviour* b) { Guard(b, "OnApplicationQuit", [b] { b->OnApplicationQuit(); }); });
    // Saved after the quit callbacks, so preferences they write are included.
    if (prefs_) {
        if (auto status = prefs_->Save(); !status) Log::Error(status.error());
    }
    app_.isQuitting = true;
}

void Engine::RunPause(bool paused) {
    if (app_.paused == paused) return;
    app_.paused = paused;
    ForEachAwokenBehaviour(
        [this, paused](Behaviour* b) { Guard(b, "OnApplicationPause", [b, paused] { b->OnApplicationPause(paused); }); });
}

}  // namespace engine
