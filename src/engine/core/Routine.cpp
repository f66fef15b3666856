/*
 * Runs coroutines across frames, with one RoutineState for each started routine and all routines
 * nested in it. The state's leaf is the innermost frame, the one to resume, while root owns the
 * outermost frame. A wait leaves its poll function in the state, and ResumeReady calls it on each
 * pass until it allows Resume to run the leaf. Ending goes through Finish, which frees the frames
 * and marks the state dead. Sweep removes dead states once iterating_ is back at zero, so loops
 * and running routines never lose the state they are using.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        Reset();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

void Routine::Reset() {
    if (handle_) {
        handle_.destroy();
        handle_ = {};
    }
}

// The nested routine shares its parent's state and becomes the leaf. Returning its handle switches
// to it directly, without going back to the scheduler.
std::coroutine_handle<> detail::ChildAwaiter::await_suspend(Routine::CoroutineHandle parent) noexcept {
    detail::RoutineState* state = parent.promise().state;
    Routine::promise_type& p = child.handle_.promise();
    p.state = state;
    p.parent = parent;
    state->leaf = child.handle_;
    state->poll = nullptr;
    state->pollSelf = nullptr;
    return child.handle_;  // run the nested routine now
}

// Picks what runs after a routine ends. Normally the parent becomes the leaf and continues. After
// a failure or stop request the parent is not resumed: control returns to Resume, which sees the
// flag and finishes the whole chain.
std::coroutine_handle<> detail::FinalAwaiter::await_suspend(Routine::CoroutineHandle h) noexcept {
    Routine::promise_type& p = h.promise();
    detail::RoutineState* state = p.state;
    if (!state) return std::noop_coroutine();
    if (p.parent && !state->failed && !state->stopRequested) {
        state->leaf = p.parent;  // the awaiting routine continues at once
        return p.parent;
    }
    if (!p.parent) state->finished = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
    std::string what = "unknown exception";
    try {
        // Rethrows the current exception to learn its type; one not derived from std::exception
        // keeps the default text.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string owner;
    if (state && state->hasOwner) {
        if (Behaviour* b = state->owner.get()) {
            owner = std::string(b->TypeName());
            if (b->gameObject()) owner += " on '" + b->gameObject()->name() + "'";
        }
    }
    if (owner.empty())
        Log::Format(LogLevel::Exception, "Routine threw: {0}", what);
    else
        Log::Format(LogLevel::Exception, "Routine of {0} threw: {1}", owner, what);
    // Set before the final suspend runs, so FinalAwaiter does not continue a parent.
    if (state) state->failed = true;
}

const RoutineClock& detail::RoutineState::clock() const { return scheduler->clock(); }

// ---- scheduler ------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
    if (!routine.valid()) return {};
    auto state = std::make_unique<detail::RoutineState>();
    state->id = nextId_++;
    state->scheduler = this;
    state->owner = Handle<Behaviour>(owner);
    // Tells a routine started without an owner from one whose owner has since been destroyed;
    // OwnerGone ends just the latter.
    state->hasOwner = owner != nullptr;
    state->status = std::make_shared<detail::RoutineStatus>();
    state->status->id = state->id;
    state->root = std::move(routine);
    // Must be set before the first resume, because the awaiters reach the scheduler's clock
    // through it.
    state->root.handle_.promise().state = state.get();
    state->leaf = state->root.handle_;
    detail::RoutineState* raw = state.get();
    RoutineHandle handle(raw->status);
    states_.push_back(std::move(state));
    // The first part may start or stop other routines. If that happens inside ResumeReady, the
    // count goes from 1 to 2 and back to 1, so sweeping is left to the outer call.
    ++iterating_;
    Resume(raw);  // the first part runs now
    --iterating_;
    if (iterating_ == 0) Sweep();
    return handle;
}

void RoutineScheduler::Resume(detail::RoutineState* state) {
    state->running = true;
    // The old poll points at an awaiter inside the frame, which is gone once the routine
    // continues.
    state->poll = nullptr;
    state->pollSelf = nullptr;
    state->leaf.resume();
    state->running = false;
    if (state->finished || state->failed || state->stopRequested) Finish(state);
}

void RoutineScheduler::Finish(detail::RoutineState* state) {
    if (state->dead) return;
    // Set before the frame is destroyed, since destructors of its locals may call back into the
    // scheduler; a second Finish then returns at once.
    state->dead = true;
    state->status->done = true;
    state->poll = nullptr;
    state->pollSelf = nullptr;
    state->leaf = {};
    // Destroying the root frame destroys its locals, including a nested routine it awaits.
    Routine root = std::move(state->root);
    root.Reset();
}

void RoutineScheduler::StopState(detail::RoutineState* state) {
    if (state->dead) return;
    if (state->running) {
        // A frame cannot be destroyed while it executes, so Resume finishes it once control comes
        // back.
        state->stopRequested = true;  // it ends when it next suspends
        return;
    }
    Finish(state);
}

void RoutineScheduler::Stop(const RoutineHandle& handle, const Behaviour* owner) {
    if (handle.IsDone()) return;
    ++iterating_;
    for (size_t i = 0; i < states_.size(); ++i) {
        detail::RoutineState* s = states_[i].get();
        if (s->id != handle.id() || s->dead) continue;
        // With another behaviour's handle nothing is stopped. Ids are unique, so the search ends
        // at the first live match either way.
        if (!owner || (s->hasOwner && s->owner.get() == owner)) StopState(s);
        break;
    }
    --iterating_;
    if (iterating_ == 0) Sweep();
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
    if (!owner) return;
    ++iterating_;
    // Routines started by destructors during this loop lie past n and are left running.
    const size_t n = states_.size();
    for (size_t i = 0; i < n && i < states_.size(); ++i) {
        detail::RoutineState* s = states_[i].get();
        if (!s->dead && s->hasOwner && s->owner.get() == owner) StopState(s);
    }
    --iterating_;
    if (iterating_ == 0) Sweep();
}

bool RoutineScheduler::OwnerGone(const detail::RoutineState& state) const {
    if (!state.hasOwner) return false;
    Behaviour* b = state.owner.get();
    if (!b) return true;
    GameObject* go = b->gameObject();
    return b->IsDestroyPending() || !go || !go->activeInHierarchy();
}

void RoutineScheduler::ResumeReady() {
    ++iterating_;
    // Fixes the range for this pass. With 3 states, one started by the second lands at index 3 and
    // is first polled in the next pass. Indexes are used because push_back may move the vector's
    // storage.
    const size_t n = states_.size();
    for (size_t i = 0; i < n && i < states_.size(); ++i) {
        detail::RoutineState* s = states_[i].get();
        if (s->dead || s->running) continue;
        if (OwnerGone(*s)) {
            Finish(s);
            continue;
        }
        bool ready = true;
        if (s->poll) {
            try {
                // This runs outside the coroutine body, so unhandled_exception would not see a
                // throwing predicate; it is caught here and ends the routine.
                ready = s->poll(s->pollSelf, clock_);
            } catch (const std::exception& e) {
                Log::Format(LogLevel::Exception, "Routine wait threw: {0}", e.what());
                Finish(s);
                continue;
            } catch (...) {
                Log::Error("Routine wait threw an unknown exception");
                Finish(s);
                continue;
            }
        }
        if (ready) Resume(s);
    }
    --iterating_;
    if (iterating_ == 0) Sweep();
}

void RoutineScheduler::Sweep() {
    // erase_if keeps the order of the rest, which preserves resuming in start order.
    std::erase_if(states_, [](const std::unique_ptr<detail::RoutineState>& s) { return s->dead && !s->running; });
}

void RoutineScheduler::Clear() {
    ++iterating_;
    // The size is read again on each turn, so routines started by destructors during the loop are
    // finished too.
    for (size_t i = 0; i < states_.size(); ++i) {
        detail::RoutineState* s = states_[i].get();
        s->running = false;
        Finish(s);
    }
    --iterating_;
    states_.clear();
}

size_t RoutineScheduler::Count() const {
    // Dead states can linger until the next Sweep, so they are left out.
    return static_cast<size_t>(std::count_if(states_.begin(), states_.end(), [](const auto& s) { return !s->dead; }));
}

size_t RoutineScheduler::CountFor(const Behaviour* owner) const {
    return static_cast<size_t>(std::count_if(states_.begin(), states_.end(), [owner](const auto& s) {
        return !s->dead && s->hasOwner && s->owner.get() == owner;
    }));
}

}  // namespace engine
