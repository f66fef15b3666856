#pragma once
// Routines: C++20 coroutines that run across frames.
//
//   engine::Routine Blink(Lamp* lamp) {
//       for (int i = 0; i < 3; ++i) {
//           lamp->SetOn(!lamp->on());
//           co_await engine::WaitForSeconds(0.5f);       // scaled game time
//       }
//       co_await engine::NextFrame();                    // one frame
//       co_await engine::WaitForSecondsRealtime(1.0f);   // unscaled time
//       auto ready = engine::WaitUntil([lamp] { return lamp->ready(); });
//       co_await ready;                                  // a named wait, see the note below
//       co_await LoadSomething();                        // a nested routine: runs now, then waits for it
//       co_await request;                                // anything with `bool IsDone() const`
//   }
//   RoutineHandle h = behaviour->StartCoroutine(Blink(lamp));
//
// Rules, as game engines have them:
// - A routine is started on a Behaviour (or, owner-less, on the engine). Its first
//   part, up to the first suspension, runs inside StartCoroutine before it returns.
// - Suspended routines are resumed once per frame, after Update and before LateUpdate,
//   in the order they were started. A routine never resumes in the frame in which it
//   suspended on NextFrame or on a time wait.
// - WaitUntil / WaitWhile / pollable objects do not suspend when already satisfied;
//   a loop that only awaits conditions must also await NextFrame to give the frame back.
// - Awaiting a nested Routine starts it at once; the outer routine continues, in the
//   same frame, as soon as the nested one returns.
// - A routine stops when stopped through its handle, when its behaviour is destroyed
//   (or marked for destruction) and when the behaviour's object is deactivated.
//   Disabling the behaviour alone does not stop it. A stopped routine is never resumed
//   again and its frame is freed (its locals are destroyed).
// - An exception escaping a routine body is caught and logged; the whole routine (with
//   any routine that awaited it through nesting) ends. Nothing escapes Engine::Step.
//
// Compiler note: GCC 12 destroys the captures of a temporary lambda (or other braced
// temporary) that appears inside a `co_await` expression twice. Build the wait as a
// named local and await that, as in the example above.
//
// Making a type awaitable: give it `bool IsDone() const`. The routine polls it once a
// frame (in the routine phase) and continues when it returns true. An rvalue is kept
// inside the routine while it waits; an lvalue must outlive the wait.
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Behaviour;
class RoutineScheduler;

// What routines see of the engine's clock. `time` is scaled game time, `realtime`
// unscaled time since start; both in seconds.
struct RoutineClock {
    uint64_t frame = 0;
    double time = 0;
    double realtime = 0;
};

namespace detail {
struct RoutineState;
struct RoutineStatus {
    uint64_t id = 0;
    bool done = false;
};
}  // namespace detail

// A type whose instances can be awaited in a routine.
template <typename T>
concept Pollable = requires(const std::remove_cvref_t<T>& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};

// A frame wait: the building block of every suspension. Engine-internal, but a
// custom wait may implement it: ReadyNow() is asked before suspending, Begin() when
// suspending, Ready() once per frame afterwards.
template <typename T>
concept FrameWait = requires(std::remove_cvref_t<T>& w, const RoutineClock& c) {
    { w.ReadyNow() } -> std::convertible_to<bool>;
    { w.Begin(c) };
    { w.Ready(c) } -> std::convertible_to<bool>;
};

class Routine;

namespace detail {
struct ChildAwaiter;
struct FinalAwaiter;
}  // namespace detail

class Routine {
public:
    struct promise_type;
    using CoroutineHandle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // False for a default-constructed or moved-from routine.
    bool valid() const { return static_cast<bool>(handle_); }
    // Destroys the frame without running it further.
    void Reset();

private:
    friend class RoutineScheduler;
    friend struct detail::ChildAwaiter;
    explicit Routine(CoroutineHandle h) : handle_(h) {}
    CoroutineHandle handle_;
};

namespace detail {

// The awaiter used when a routine awaits another routine: starts it at once.
struct ChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.valid(); }
    std::coroutine_handle<> await_suspend(Routine::CoroutineHandle parent) noexcept;
    void await_resume() const noexcept {}
};

template <typename W>
struct WaitAwaiter {
    W wait;  // a reference for lvalue waits
    bool await_ready() { return static_cast<bool>(wait.ReadyNow()); }
    void await_suspend(Routine::CoroutineHandle h);
    void await_resume() const noexcept {}
    static bool Poll(void* self, const RoutineClock& clock) {
        return static_cast<bool>(static_cast<WaitAwaiter*>(self)->wait.Ready(clock));
    }
};

template <typename P>
struct PollWait {
    P object;  // a reference for lvalues
    bool ReadyNow() const { return static_cast<bool>(std::as_const(object).IsDone()); }
    void Begin(const RoutineClock&) {}
    bool Ready(const RoutineClock&) const { return static_cast<bool>(std::as_const(object).IsDone()); }
};

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Routine::CoroutineHandle h) noexcept;
    void await_resume() const noexcept {}
};

}  // namespace detail

struct Routine::promise_type {
    detail::RoutineState* state = nullptr;
    std::coroutine_handle<> parent;

    Routine get_return_object() { return Routine(CoroutineHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    detail::FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept;

    detail::ChildAwaiter await_transform(Routine&& child) noexcept { return detail::ChildAwaiter{std::move(child)}; }
    template <FrameWait W>
    detail::WaitAwaiter<W> await_transform(W&& wait) {
        return detail::WaitAwaiter<W>{std::forward<W>(wait)};
    }
    template <Pollable P>
        requires(!FrameWait<P>)
    detail::WaitAwaiter<detail::PollWait<P>> await_transform(P&& object) {
        return detail::WaitAwaiter<detail::PollWait<P>>{detail::PollWait<P>{std::forward<P>(object)}};
    }
};

// ---- waits -----------------------------------------------------------------

// Resumes in the next frame's routine phase.
struct NextFrame {
    uint64_t frame = 0;
    bool ReadyNow() const { return false; }
    void Begin(const RoutineClock& c) { frame = c.frame; }
    bool Ready(const RoutineClock& c) const { return c.frame > frame; }
};

// Resumes once `frames` frames have passed (1 is the same as NextFrame).
struct WaitForFrames {
    explicit WaitForFrames(uint64_t frames) : count(frames == 0 ? 1 : frames) {}
    uint64_t count;
    uint64_t until = 0;
    bool ReadyNow() const { return false; }
    void Begin(const RoutineClock& c) { until = c.frame + count; }
    bool Ready(const RoutineClock& c) const { return c.frame >= until; }
};

// Resumes once `seconds` of scaled game time have passed (at least one frame later).
struct WaitForSeconds {
    explicit WaitForSeconds(double seconds) : duration(seconds) {}
    double duration;
    double until = 0;
    uint64_t frame = 0;
    bool ReadyNow() const { return false; }
    void Begin(const RoutineClock& c) {
        until = c.time + duration;
        frame = c.frame;
    }
    bool Ready(const RoutineClock& c) const { return c.frame > frame && c.time + 1e-9 >= until; }
};

// Resumes once `seconds` of unscaled (real) time have passed (at least one frame later).
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(double seconds) : duration(seconds) {}
    double duration;
    double until = 0;
    uint64_t frame = 0;
    bool ReadyNow() const { return false; }
    void Begin(const RoutineClock& c) {
        until = c.realtime + duration;
        frame = c.frame;
    }
    bool Ready(const RoutineClock& c) const { return c.frame > frame && c.realtime + 1e-9 >= until; }
};

// Continues when the predicate returns true (checked now, then once a frame).
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool ReadyNow() const { return !predicate || predicate(); }
    void Begin(const RoutineClock&) {}
    bool Ready(const RoutineClock&) const { return !predicate || predicate(); }
};

// Continues when the predicate returns false (checked now, then once a frame).
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool ReadyNow() const { return !predicate || !predicate(); }
    void Begin(const RoutineClock&) {}
    bool Ready(const RoutineClock&) const { return !predicate || !predicate(); }
};

// ---- handles and the scheduler ----------------------------------------------

// Refers to a started routine. Copyable; stays valid (reports done) after the
// routine and even the engine are gone. Awaitable (it has IsDone).
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsDone() const { return !status_ || status_->done; }
    bool IsRunning() const { return !IsDone(); }
    uint64_t id() const { return status_ ? status_->id : 0; }
    explicit operator bool() const { return status_ != nullptr; }

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(std::shared_ptr<const detail::RoutineStatus> s) : status_(std::move(s)) {}
    std::shared_ptr<const detail::RoutineStatus> status_;
};

namespace detail {
struct RoutineState {
    uint64_t id = 0;
    RoutineScheduler* scheduler = nullptr;
    Handle<Behaviour> owner;
    bool hasOwner = false;
    Routine root;
    std::coroutine_handle<> leaf;
    bool (*poll)(void*, const RoutineClock&) = nullptr;
    void* pollSelf = nullptr;
    bool running = false;
    bool finished = false;
    bool failed = false;
    bool stopRequested = false;
    bool dead = false;
    std::shared_ptr<RoutineStatus> status;

    const RoutineClock& clock() const;
};
}  // namespace detail

// Runs the routines of one engine. Engine owns one; Behaviour::StartCoroutine goes
// through it. Main thread only.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts `routine` on `owner` (null: owned by the engine) and runs its first part.
    RoutineHandle Start(Behaviour* owner, Routine routine);
    // Stops the routine; with `owner` only when it belongs to that behaviour.
    void Stop(const RoutineHandle& handle, const Behaviour* owner = nullptr);
    void StopAll(const Behaviour* owner);
    // Resumes every routine whose wait is over (the routine phase of the frame).
    void ResumeReady();
    // Stops everything (engine shutdown).
    void Clear();

    void SetClock(const RoutineClock& clock) { clock_ = clock; }
    const RoutineClock& clock() const { return clock_; }
    // Running routines (started, not yet ended).
    size_t Count() const;
    size_t CountFor(const Behaviour* owner) const;

private:
    void Resume(detail::RoutineState* state);
    void Finish(detail::RoutineState* state);
    void StopState(detail::RoutineState* state);
    bool OwnerGone(const detail::RoutineState& state) const;
    void Sweep();

    RoutineClock clock_;
    std::vector<std::unique_ptr<detail::RoutineState>> states_;
    uint64_t nextId_ = 1;
    int iterating_ = 0;
};

template <typename W>
void detail::WaitAwaiter<W>::await_suspend(Routine::CoroutineHandle h) {
    detail::RoutineState* state = h.promise().state;
    wait.Begin(state->clock());
    state->poll = &WaitAwaiter::Poll;
    state->pollSelf = this;
}

}  // namespace engine
