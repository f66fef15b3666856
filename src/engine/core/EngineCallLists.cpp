// The call lists (FixedUpdate, Update, LateUpdate, OnGUI) a live behaviour is in, and
// the Start calls waiting for the next fixed or update phase.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineCallbacks.h"

namespace engine {

// Keeps behaviours in per-callback lists and runs their pending Start calls. Each behaviour stores
// its own slot in each list, so leaving needs no search: the slot becomes null and the other slots
// stay valid until Compact closes the gaps. FlushStarts is the step that leads from waiting to
// being listed.
const char* CallListName(CallList list) {
    switch (list) {
        case CallList::FixedUpdate: return "FixedUpdate";
        case CallList::Update: return "Update";
        case CallList::LateUpdate: return "LateUpdate";
        case CallList::OnGUI: return "OnGUI";
    }
    return "OnGUI";
}

void Engine::AddToLists(Behaviour* b) {
    for (CallList which : kCallLists) {
        // A slot of 0 or more means already listed, so adding twice is harmless.
        if ((b->skip_ & CallListSkipBit(which)) || b->ListIndex(which) >= 0) continue;
        BehaviourList& list = ListOf(which);
        b->ListIndex(which) = static_cast<int32_t>(list.items.size());
        list.items.push_back(b);
    }
}

void Engine::RemoveFromLists(Behaviour* b) {
    for (CallList which : kCallLists) {
        int32_t index = b->ListIndex(which);
        if (index < 0) continue;
        BehaviourList& list = ListOf(which);
        list.items[static_cast<size_t>(index)] = nullptr;
        b->ListIndex(which) = -1;
        ++list.holes;
        // A running walk relies on fixed slots, so compaction waits for it. Otherwise it takes
        // over 32 holes and more than half the list: 33 holes compact 64 slots but not 66.
        if (list.iterating == 0 && list.holes > 32 && list.holes * 2 > list.items.size()) Compact(list, which);
    }
}

void Engine::Compact(BehaviourList& list, CallList which) {
    size_t out = 0;
    for (size_t i = 0; i < list.items.size(); ++i) {
        Behaviour* b = list.items[i];
        if (!b) continue;
        // Order is kept, and each moved behaviour learns its new slot.
        b->ListIndex(which) = static_cast<int32_t>(out);
        list.items[out++] = b;
    }
    list.items.resize(out);
    list.holes = 0;
}

void Engine::RemovePendingStart(Behaviour* b) {
    if (b->startIndex_ < 0) return;
    pendingStart_[static_cast<size_t>(b->startIndex_)] = nullptr;
    b->startIndex_ = -1;
    ++pendingStartHoles_;
}

void Engine::FlushStarts() {
    // A Start may queue further behaviours, which run in the next round; what remains after 16
    // rounds waits for the next flush.
    for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
        std::vector<Behaviour*> batch;
        batch.swap(pendingStart_);
        pendingStartHoles_ = 0;
        // Cleared before any Start runs: the old slots refer to the batch, and RemovePendingStart
        // would apply them to the new pendingStart_.
        for (Behaviour* b : batch)
            if (b) b->startIndex_ = -1;
        for (Behaviour* b : batch) {
            if (!b || !b->live_ || b->started_) continue;
            if (b->IsDestroyPending()) continue;  // goes at the end of this frame without starting
            b->started_ = true;
            Guard(b, "Start", [b] { b->Start(); });
            // Start may have disabled the behaviour, which must then stay out of the lists.
            if (b->live_) AddToLists(b);
        }
    }
}

}  // namespace engine
