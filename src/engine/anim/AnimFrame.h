#pragma once
// The anim module's per-frame work: once a frame, after the behaviours' Update
// (FramePhase::Update hooks), particle systems simulate, clip animations move and fire
// their key-frame events, and feedback players run their steps, each by the frame's
// scaled time. Components enter while they are enabled and active.
//
// One driver per engine (made with the first component that needs it). A component
// entered or left during the work counts from the next frame; one that goes away
// mid-frame is skipped.
#include <vector>

#include "engine/core/FrameHook.h"
#include "engine/core/Object.h"

namespace engine {

class Animation;
class ParticleSystem;
class FeedbackPlayer;

class AnimFrame {
  public:
    // The current engine's driver (made on first use); null without an engine.
    static AnimFrame* Current();

    void Add(Animation* a);
    void Remove(Animation* a);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);
    void Add(FeedbackPlayer* f);
    void Remove(FeedbackPlayer* f);

    // The frame's work (the hook calls it).
    void Step(float deltaSeconds);

    FrameHook hook;

  private:
    std::vector<Handle<ParticleSystem>> particles_;
    std::vector<Handle<Animation>> animations_;
    std::vector<Handle<FeedbackPlayer>> feedbacks_;
    std::vector<Handle<ParticleSystem>> particleScratch_;
    std::vector<Handle<Animation>> animationScratch_;
    std::vector<Handle<FeedbackPlayer>> feedbackScratch_;
};

}  // namespace engine
