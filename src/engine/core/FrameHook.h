#pragma once
// The phases of an engine frame and the hooks that plug work into them
// (the frame's order is described in Engine.h).
//
//   engine::FrameHook hook = engine.AddFrameHook(engine::FramePhase::EarlyUpdate, [this] { Poll(); });
//   // runs every frame until `hook` is destroyed or reset (or the engine goes)
#include <cstddef>
#include <cstdint>

namespace engine {

enum class FramePhase : uint8_t { Input, EarlyUpdate, Physics, FixedUpdate, Update, Routines, LateUpdate, UI, EndOfFrame };
inline constexpr size_t kFramePhaseCount = 9;
const char* FramePhaseName(FramePhase phase);

// Keeps a frame hook registered while it lives. Move-only; harmless after its engine is gone.
class FrameHook {
public:
    FrameHook() = default;
    FrameHook(FrameHook&& other) noexcept;
    FrameHook& operator=(FrameHook&& other) noexcept;
    FrameHook(const FrameHook&) = delete;
    FrameHook& operator=(const FrameHook&) = delete;
    ~FrameHook() { Reset(); }
    void Reset();
    bool active() const;

private:
    friend class Engine;
    FrameHook(uint64_t serial, uint64_t id) : serial_(serial), id_(id) {}
    uint64_t serial_ = 0;
    uint64_t id_ = 0;
};

}  // namespace engine
