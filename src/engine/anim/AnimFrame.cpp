/*
 * Steps the particle systems, animations and feedback players of one engine from a single Update
 * hook. Current() builds the driver on first use in an engine-local slot and ties Step to the
 * hook; Animation enters and leaves through Add and Remove as it is enabled and disabled. The
 * lists hold handles, so an entry whose object has gone reads as null, is passed over and is swept
 * out at the end of Step.
 */
#include "engine/anim/AnimFrame.h"

#include <memory>

#include "engine/anim/Animation.h"
#include "engine/anim/Feedback.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/EngineLocal.h"

namespace engine {

namespace {

std::unique_ptr<AnimFrame>& Slot() {
    static EngineLocal<std::unique_ptr<AnimFrame>> frame;
    return frame.get();
}

// Runs `work` on each live, active and enabled entry of a copy of `list` (entries may
// come and go while it runs).
template <typename T, typename F>
void Each(const std::vector<Handle<T>>& list, std::vector<Handle<T>>& scratch, F&& work) {
    // Assigning into the kept scratch vector reuses its storage from frame to frame.
    scratch = list;
    for (const Handle<T>& h : scratch) {
        T* item = h.get();
        // Tested right before each call, so an item that an earlier one disabled in this same pass
        // is skipped although the copy still lists it.
        if (item && item->isActiveAndEnabled() && !item->IsDestroyPending()) work(*item);
    }
    scratch.clear();
}

template <typename T>
void AddTo(std::vector<Handle<T>>& list, T* item) {
    // Without this scan an item added twice would be stepped twice a frame.
    for (const auto& h : list)
        if (h.get() == item) return;
    list.emplace_back(item);
}

template <typename T>
void RemoveFrom(std::vector<Handle<T>>& list, T* item) {
    std::erase_if(list, [item](const Handle<T>& h) { return h.get() == item || !h.get(); });
}

}  // namespace

void AnimFrame::Add(Animation* a) { AddTo(animations_, a); }
void AnimFrame::Remove(Animation* a) { RemoveFrom(animations_, a); }
void AnimFrame::Add(ParticleSystem* p) { AddTo(particles_, p); }
void AnimFrame::Remove(ParticleSystem* p) { RemoveFrom(particles_, p); }
void AnimFrame::Add(FeedbackPlayer* f) { AddTo(feedbacks_, f); }
void AnimFrame::Remove(FeedbackPlayer* f) { RemoveFrom(feedbacks_, f); }

AnimFrame* AnimFrame::Current() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    std::unique_ptr<AnimFrame>& frame = Slot();
    if (!frame) {
        frame = std::make_unique<AnimFrame>();
        AnimFrame* raw = frame.get();
        // The lambda holds the heap object's address, which does not depend on where the slot
        // keeps its unique_ptr.
        raw->hook = engine->AddFrameHook(FramePhase::Update, [raw] { raw->Step(Time::deltaTime()); });
    }
    return frame.get();
}

void AnimFrame::Step(float deltaSeconds) {
    // Each list is copied only when its turn comes: a feedback player added by an animation event
    // ticks in this same step, while a particle system added then waits for the next one.
    Each(particles_, particleScratch_, [deltaSeconds](ParticleSystem& p) { p.Simulate(deltaSeconds); });
    Each(animations_, animationScratch_, [deltaSeconds](Animation& a) { a.Advance(deltaSeconds); });
    Each(feedbacks_, feedbackScratch_, [deltaSeconds](FeedbackPlayer& f) { f.Tick(deltaSeconds); });
    std::erase_if(particles_, [](const auto& h) { return !h.get(); });
    std::erase_if(animations_, [](const auto& h) { return !h.get(); });
    std::erase_if(feedbacks_, [](const auto& h) { return !h.get(); });
}

}  // namespace engine
