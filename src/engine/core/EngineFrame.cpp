// The frame: Engine::Step runs the phases in the order Engine.h describes, and the
// frame clock that routines wait on.
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/EngineCallbacks.h"
#include "engine/core/Log.h"

namespace engine {

// Advances time and runs frames. Step moves the clock first, then takes the phases in order, with
// zero or more fixed steps between early update and update, and leaves destruction, quitting and
// queued log messages to the end. Routines see time only through UpdateClock, so each change of
// the clock here is followed by a call to it.
void Engine::AdvanceRealtime(double seconds) {
    if (seconds > 0) time_.realtimeSinceStartup += seconds;
    UpdateClock();
}

void Engine::UpdateClock() {
    routines_.SetClock(RoutineClock{time_.frameCount, time_.time, time_.realtimeSinceStartup});
}

void Engine::Step(float deltaSeconds) {
    if (inFrame_) {
        Log::Error("Engine::Step called from inside a frame; ignored");
        return;
    }
    if (!(deltaSeconds >= 0)) deltaSeconds = 0;  // also catches NaN
    inFrame_ = true;

    time_.frameCount += 1;
    time_.unscaledDeltaTime = deltaSeconds;
    time_.deltaTime = deltaSeconds * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += deltaSeconds;
    time_.realtimeSinceStartup += deltaSeconds;
    UpdateClock();

    phase_ = FramePhase::Input;
    input_.BeginFrame();
    RunHooks(FramePhase::Input);

    phase_ = FramePhase::EarlyUpdate;
    RunHooks(FramePhase::EarlyUpdate);

    // Starts run even in a frame without a fixed step, and before the step count is decided.
    FlushStarts();
    // The cap limits catching up: a delta of 0.5 with a maximum of 0.1 adds only 0.1.
    fixedAccumulator_ += std::min(time_.deltaTime, time_.maximumDeltaTime);
    const float frameDelta = time_.deltaTime;
    const double frameTime = time_.time;
    // With steps of 0.02, an accumulated 0.05 runs two and keeps 0.01 for the next frame. The
    // small tolerance stops rounding from delaying a step that is due. A step length of zero must
    // skip the loop, as it would never end.
    while (time_.fixedDeltaTime > 0 && fixedAccumulator_ + 1e-7 >= time_.fixedDeltaTime) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        time_.inFixedStep = true;
        // During the step deltaTime reads as the fixed length; the frame's own value returns
        // afterwards.
        time_.deltaTime = time_.fixedDeltaTime;
        phase_ = FramePhase::Physics;
        RunHooks(FramePhase::Physics);
        phase_ = FramePhase::FixedUpdate;
        FlushStarts();
        RunCallList(CallList::FixedUpdate, [](Behaviour* b) { b->FixedUpdate(); });
        RunHooks(FramePhase::FixedUpdate);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
        time_.time = frameTime;
    }
    // The tolerance can leave the remainder a hair below zero.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    phase_ = FramePhase::Update;
    FlushStarts();
    RunCallList(CallList::Update, [](Behaviour* b) { b->Update(); });
    RunHooks(FramePhase::Update);

    phase_ = FramePhase::Routines;
    routines_.ResumeReady();
    RunHooks(FramePhase::Routines);

    phase_ = FramePhase::LateUpdate;
    RunCallList(CallList::LateUpdate, [](Behaviour* b) { b->LateUpdate(); });
    RunHooks(FramePhase::LateUpdate);

    phase_ = FramePhase::UI;
    RunHooks(FramePhase::UI);
    // The immediate-mode GUI: drawn anew every frame over the UI.
    guiLabels_.clear();
    inGuiPass_ = true;
    RunCallList(CallList::OnGUI, [](Behaviour* b) { b->OnGUI(); });
    inGuiPass_ = false;

    phase_ = FramePhase::EndOfFrame;
    RunHooks(FramePhase::EndOfFrame);
    ProcessDestroyQueue();
    // Comes after the destroys, so objects marked this frame are handled before RunQuit.
    if (app_.quitRequested && !app_.isQuitting) RunQuit();
    Log::DeliverQueued();
    inFrame_ = false;
}

int Engine::Run(int frames, float deltaSeconds) {
    int ran = 0;
    // The quit request is checked before each frame, so one already standing gives 0 frames.
    for (; ran < frames && !app_.quitRequested; ++ran) Step(deltaSeconds);
    return ran;
}

}  // namespace engine
