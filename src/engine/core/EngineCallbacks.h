#pragma once
// Internal to the engine's source files: how the engine calls into behaviours. Every
// callback runs guarded (an exception is caught and reported, never passed on), and a
// call list is walked so that behaviours may join or leave it while it runs.
#include <exception>

#include "engine/core/Engine.h"

namespace engine {

template <typename F>
void Engine::Guard(const Object* who, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportException(who, what, e.what());
    } catch (...) {
        ReportException(who, what, "unknown exception");
    }
}

// Calls `call` on every behaviour of the list as it stood when the walk began; those
// removed meanwhile are skipped. A behaviour whose default (empty) callback ran leaves
// the list: its type does not override it.
template <typename F>
void Engine::RunCallList(CallList which, F&& call) {
    BehaviourList& list = ListOf(which);
    const uint8_t skipBit = CallListSkipBit(which);
    ++list.iterating;
    const size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list.items[i];
        if (!b) continue;
        try {
            call(b);
        } catch (const std::exception& e) {
            ReportException(b, CallListName(which), e.what());
        } catch (...) {
            ReportException(b, CallListName(which), "unknown exception");
        }
        if ((b->skip_ & skipBit) && list.items[i] == b) {
            list.items[i] = nullptr;
            b->ListIndex(which) = -1;
            ++list.holes;
        }
    }
    --list.iterating;
    if (list.iterating == 0 && list.holes > 0) Compact(list, which);
}

}  // namespace engine
