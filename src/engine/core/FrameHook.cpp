// Frame phases and hooks: the FrameHook handle and the engine's hook lists, run phase
// by phase with lower orders first; hooks added or removed while hooks run take effect
// once the outermost run is over.
#include "engine/core/FrameHook.h"

#include <algorithm>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

const char* FramePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Input: return "Input";
        case FramePhase::EarlyUpdate: return "EarlyUpdate";
        case FramePhase::Physics: return "Physics";
        case FramePhase::FixedUpdate: return "FixedUpdate";
        case FramePhase::Update: return "Update";
        case FramePhase::Routines: return "Routines";
        case FramePhase::LateUpdate: return "LateUpdate";
        case FramePhase::UI: return "UI";
        case FramePhase::EndOfFrame: return "EndOfFrame";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "?";
}

// Zeroing the source's id means its destructor unregisters nothing, and the hook stays with the
// new handle.
FrameHook::FrameHook(FrameHook&& other) noexcept
    : serial_(std::exchange(other.serial_, 0)), id_(std::exchange(other.id_, 0)) {}

FrameHook& FrameHook::operator=(FrameHook&& other) noexcept {
    // Without this test, moving a handle onto itself would unregister its own hook in Reset.
    if (this != &other) {
        Reset();
        serial_ = std::exchange(other.serial_, 0);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void FrameHook::Reset() {
    Engine* engine = Engine::Current();
    // An id has meaning only for the engine that issued it, so a handle that outlived its engine
    // must not remove a hook from the next one.
    if (id_ != 0 && engine && engine->serial() == serial_) engine->RemoveHook(id_);
    serial_ = id_ = 0;
}

bool FrameHook::active() const {
    const Engine* engine = Engine::Current();
    return id_ != 0 && engine && engine->serial() == serial_;
}

FrameHook Engine::AddFrameHook(FramePhase phase, std::function<void()> hook, int order) {
    const uint64_t id = nextHookId_++;
    HookEntry entry{id, order, std::move(hook)};
    // Inserting now could shift entries under the index in RunHooks and move the function being
    // called, so the hook is parked until the outermost run ends.
    if (hookDepth_ > 0) {
        addedHooks_.emplace_back(phase, std::move(entry));
    } else {
        auto& list = hooks_[static_cast<size_t>(phase)];
        // upper_bound places the hook after those of equal order: with orders 0, 0, 5 a new 0 goes
        // to index 2, so equal orders run as they were added.
        auto at = std::upper_bound(list.begin(), list.end(), order,
                                   [](int o, const HookEntry& e) { return o < e.order; });
        list.insert(at, std::move(entry));
    }
    return FrameHook(serial_, id);
}

void Engine::RemoveHook(uint64_t id) {
    for (auto& [phase, entry] : addedHooks_)
        if (entry.id == id) entry.removed = true;
    for (auto& list : hooks_) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id != id) continue;
            // Erasing during a run could destroy the function now executing, so the entry is only
            // marked and RunHooks erases it later.
            if (hookDepth_ > 0)
                it->removed = true;
            else
                list.erase(it);
            return;
        }
    }
}

void Engine::RunHooks(FramePhase phase) {
    auto& list = hooks_[static_cast<size_t>(phase)];
    if (list.empty()) return;
    // A depth and not a flag, because a hook may itself run another phase; only the outermost run
    // tidies the lists.
    ++hookDepth_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].removed || !list[i].fn) continue;
        // Catching here keeps one failing hook from stopping the others and from skipping the
        // decrement of hookDepth_, which would leave later hooks parked.
        try {
            list[i].fn();
        } catch (const std::exception& e) {
            Log::Format(LogLevel::Exception, "Frame hook ({0}) threw: {1}", FramePhaseName(phase), e.what());
        } catch (...) {
            Log::Format(LogLevel::Exception, "Frame hook ({0}) threw an unknown exception", FramePhaseName(phase));
        }
    }
    --hookDepth_;
    if (hookDepth_ == 0) {
        for (auto& l : hooks_) std::erase_if(l, [](const HookEntry& e) { return e.removed; });
        auto added = std::move(addedHooks_);
        addedHooks_.clear();
        for (auto& [p, entry] : added) {
            // A hook both added and removed during the run never enters a list.
            if (entry.removed) continue;
            auto& target = hooks_[static_cast<size_t>(p)];
            auto at = std::upper_bound(target.begin(), target.end(), entry.order,
                                       [](int o, const HookEntry& e) { return o < e.order; });
            target.insert(at, std::move(entry));
        }
    }
}

}  // namespace engine
