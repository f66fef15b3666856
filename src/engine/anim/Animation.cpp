/*
 * Plays clips on an object: each state keeps its own clock, and a frame's move turns the clock's
 * step into a pose and a list of crossed key-frame events. Animation::Advance moves and samples
 * the enabled states in list order, and only then passes the collected events to
 * SendAnimationEvent, which tries receivers first and a message by name second. The fresh_ flag
 * links starting or jumping a state to its next move, which then takes in events at the starting
 * time too. Enabling the component enters it in the AnimFrame driver, whose Step calls Advance.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/anim/AnimFrame.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Feedback.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"

namespace engine {

namespace {

// Events of `events` with time in the range; `lowInclusive` / `highInclusive` say
// whether the ends count. Appended in time order, or reversed for a backward move.
void Collect(const std::vector<AnimationEvent>& events, float low, bool lowInclusive, float high, bool highInclusive,
             bool backwards, std::vector<AnimationEvent>& out) {
    // `out` may already hold events of earlier passes; remembering where this call starts keeps
    // the reversal below off them.
    const size_t first = out.size();
    for (const AnimationEvent& e : events) {
        const bool aboveLow = lowInclusive ? e.time >= low : e.time > low;
        const bool belowHigh = highInclusive ? e.time <= high : e.time < high;
        if (aboveLow && belowHigh) out.push_back(e);
    }
    // Events at the same time are reversed too, so a backward move mirrors a forward one exactly.
    if (backwards) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

// Most passes over a looping clip fired in one frame (a tiny clip in a long frame).
constexpr int kMaxLoopPasses = 64;

// The key-frame events sent, for the run's summary line.
void ReportEvent(const AnimationClip* clip) {
    struct Fired {
        int count = 0;
        std::vector<std::string> clips;  // each once, in the order first heard
    };
    static EngineLocal<Fired> state;
    Fired& f = state.get();
    ++f.count;
    const std::string name = clip ? clip->name() : std::string("?");
    if (std::find(f.clips.begin(), f.clips.end(), name) == f.clips.end()) f.clips.push_back(name);
    // Rebuilt from the running totals at each event, for example "animation fired 3 key-frame
    // events (Open, Close)".
    RunReport::Summary("animation", fmt::format("animation fired {} key-frame event{} ({})", f.count,
                                                f.count == 1 ? "" : "s", fmt::join(f.clips, ", ")));
}

}  // namespace

bool SendAnimationEvent(GameObject* go, const AnimationEvent& event, const AnimationClip* clip) {
    if (!go) return false;
    // Counted before delivery, so events that nobody takes are in the total as well.
    ReportEvent(clip);
    // A receiver may destroy the object; the handle shows that after each call without touching
    // `go`.
    Handle<GameObject> alive(go);
    bool handled = false;
    for (Behaviour* b : go->GetComponents<Behaviour>()) {
        auto* receiver = dynamic_cast<AnimationEventReceiver*>(b);
        if (!receiver) continue;
        try {
            // The call stands left of the ||, so each receiver hears the event even when an
            // earlier one has handled it.
            handled = receiver->OnAnimationEvent(event) || handled;
        } catch (const std::exception& e) {
            Log::Format(LogLevel::Exception, "Animation event {0} on '{1}' threw: {2}", event.functionName,
                        go->name(), e.what());
            // A receiver that threw did take the event: the message fallback and the warning below
            // are left out.
            handled = true;
        }
        if (!alive.get()) return true;
    }
    // The message carries the string parameter alone; the int and float parameters reach only
    // AnimationEventReceiver implementers.
    if (!handled) handled = go->SendMessage(event.functionName, event.stringParameter);
    if (!handled)
        Log::Format(LogLevel::Warning, "Animation event {0} at {1} s of clip '{2}' on '{3}': no behaviour takes it",
                    event.functionName, event.time, clip ? clip->name() : std::string("?"), go->name());
    return handled;
}

// ---- AnimationState ------------------------------------------------------------------------

AnimationState::AnimationState(Animation* owner, std::string name, std::shared_ptr<AnimationClip> clip)
    : owner_(owner), name_(std::move(name)), clip_(std::move(clip)) {}

// The time is not clamped to the clip: 5 on a one-second clip stays 5 until the next move that has
// a step applies the wrap mode. NaN and infinity become 0.
void AnimationState::SetTime(float seconds) {
    time_ = std::isfinite(seconds) ? seconds : 0.0f;
    fresh_ = true;
}

// Can lie outside 0..1, as the time is not clamped; a clip without length gives 0 instead of a
// division by zero.
float AnimationState::normalizedTime() const {
    const float len = length();
    return len > 0 ? time_ / len : 0.0f;
}

void AnimationState::SetNormalizedTime(float t) {
    SetTime(t * length());
}

void AnimationState::SetSpeed(float speed) {
    speed_ = std::isfinite(speed) ? speed : 0.0f;
}

void AnimationState::SetEnabled(bool enabled) {
    // Only the change from off to on counts as a start. Enabling a state that already plays must
    // not fire the events at its present time again.
    if (enabled && !enabled_) fresh_ = true;
    enabled_ = enabled;
}

// The first setting that is not Default wins: the state's, then the clip's, then the component's.
// If all three are Default, Advance treats the result like Once.
WrapMode AnimationState::wrapMode() const {
    if (wrapMode_ != WrapMode::Default) return wrapMode_;
    if (clip_ && clip_->wrapMode != WrapMode::Default) return clip_->wrapMode;
    return owner_ ? owner_->wrapMode : WrapMode::Default;
}

// A forward move covers (t0, t1] and a backward one [t1, t0), so neighbouring moves never share an
// event: with one at 0.5, the move 0.25 to 0.5 fires it and 0.5 to 0.75 does not. A fresh start
// closes the t0 end as well.
void AnimationState::Advance(float deltaSeconds, std::vector<AnimationEvent>& fired) {
    if (!enabled_) return;
    static const std::vector<AnimationEvent> kNone;
    // A reference into the shared clip is enough here, because no receiver runs until
    // Animation::Advance has moved all states.
    const std::vector<AnimationEvent>& events = clip_ ? clip_->events() : kNone;
    const float len = length();
    const WrapMode mode = wrapMode();
    const bool start = fresh_;
    // Cleared before the return for a zero step, so a state frozen at speed 0 fires the events
    // where it stands once and not every frame.
    fresh_ = false;
    const float t0 = time_;
    posedAt_ = t0;
    // Direction comes from the speed alone; a negative or non-finite frame time counts as no time.
    const float step = speed_ * (std::isfinite(deltaSeconds) && deltaSeconds > 0 ? deltaSeconds : 0.0f);
    if (step == 0) {
        if (start) Collect(events, t0, true, t0, true, false, fired);
        return;
    }
    const bool loop = mode == WrapMode::Loop && len > 0;
    if (step > 0) {
        const float t1 = t0 + step;
        // Landing exactly on the length already counts as reaching the end and applies the wrap
        // mode.
        if (t1 < len) {
            Collect(events, t0, start, t1, true, false, fired);
            time_ = posedAt_ = t1;
            return;
        }
        Collect(events, t0, start, len, true, false, fired);
        posedAt_ = len;  // a clip that stops leaves its object on the last moment
        if (loop) {
            // Each further pass starts at 0 (an event there fires again).
            float rest = t1 - len;
            // Length 1, time 0.75, step 2.5: t1 is 3.25 and `rest` 2.25. The tail (0.75, 1] has
            // fired above, two full passes fire here, and 0.25 is left as the new time.
            for (int pass = 0; rest >= len && pass < kMaxLoopPasses; ++pass) {
                Collect(events, 0, true, len, true, false, fired);
                rest -= len;
            }
            // Matters only when the pass limit ended the loop: the whole passes left over are
            // dropped without their events, but the time still lands where it should.
            rest = std::fmod(rest, len);
            Collect(events, 0, true, rest, true, false, fired);
            time_ = posedAt_ = rest;
        } else if (mode == WrapMode::ClampForever) {
            // The state stays enabled, so the end pose is applied again each frame; the events at
            // the end do not repeat, since (len, len] is empty.
            time_ = len;
        } else {
            // The time rewinds while posedAt_ keeps the end, so the object holds its last pose and
            // the next Play starts from 0.
            time_ = 0;
            enabled_ = false;
        }
        return;
    }
    const float t1 = t0 + step;
    if (t1 > 0) {
        Collect(events, t1, true, t0, start, true, fired);
        time_ = posedAt_ = t1;
        return;
    }
    Collect(events, 0, true, t0, start, true, fired);
    posedAt_ = 0;
    if (loop) {
        // Each further pass starts at the end (an event there fires again).
        float rest = t1 + len;
        // Length 1, time 0.25, step -2.5: t1 is -2.25 and `rest` -1.25. Two passes bring it to
        // 0.75, and the last stretch [0.75, 1] fires below. A `rest` of exactly 0 takes another
        // pass, so a backward loop lands on the length and not on 0.
        for (int pass = 0; rest <= 0 && pass < kMaxLoopPasses; ++pass) {
            Collect(events, 0, true, len, true, true, fired);
            rest += len;
        }
        // Past the pass limit fmod gives 0 up to but not including len, which keeps the result
        // above 0 and at most len.
        if (rest <= 0) rest = len - std::fmod(-rest, len);
        Collect(events, rest, true, len, true, true, fired);
        time_ = posedAt_ = rest;
    } else {
        time_ = 0;
        if (mode != WrapMode::ClampForever) enabled_ = false;
    }
}

// ---- Animation -----------------------------------------------------------------------------

Animation::Animation() = default;

Animation::~Animation() = default;

void Animation::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    // Both clip fields go through their setters, so in whichever order they are set a state with
    // the default clip's name exists afterwards.
    f.AddProperty("clip", &Animation::clip, &Animation::SetClip);
    f.AddProperty("clips", &Animation::clips, &Animation::SetClips);
    f.Add("playAutomatically", &Animation::playAutomatically);
    f.Add("wrapMode", &Animation::wrapMode);
}

void Animation::SetClip(std::shared_ptr<AnimationClip> clip) {
    clip_ = std::move(clip);
    // A state that already has this name is kept with its own clip, and the former default's state
    // stays in the list.
    if (clip_ && !GetState(clip_->name())) MakeState(clip_, clip_->name());
}

std::vector<std::shared_ptr<AnimationClip>> Animation::clips() const {
    std::vector<std::shared_ptr<AnimationClip>> out;
    out.reserve(states_.size());
    for (const auto& s : states_) out.push_back(s->clip());
    return out;
}

void Animation::SetClips(std::vector<std::shared_ptr<AnimationClip>> clips) {
    // This destroys the states: pointers got earlier from GetState or stateAt are no longer valid.
    states_.clear();
    for (auto& c : clips)
        if (c) MakeState(c, c->name());
    if (clip_ && !GetState(clip_->name())) MakeState(clip_, clip_->name());
}

void Animation::MakeState(std::shared_ptr<AnimationClip> clip, std::string_view name) {
    auto state = std::make_unique<AnimationState>(this, std::string(name), std::move(clip));
    // A replacement takes the old state's place in the list but starts anew: stopped, at time 0
    // and speed 1. Names thus stay unique, which GetState relies on when it returns the first
    // match.
    for (auto& s : states_) {
        if (s->name() == name) {
            s = std::move(state);
            return;
        }
    }
    states_.push_back(std::move(state));
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, std::string_view name) {
    if (!clip) return;
    MakeState(std::move(clip), name);
}

void Animation::RemoveClip(std::string_view name) {
    std::erase_if(states_, [name](const auto& s) { return s->name() == name; });
}

AnimationState* Animation::GetState(std::string_view name) const {
    for (const auto& s : states_)
        if (s->name() == name) return s.get();
    return nullptr;
}

AnimationState* Animation::stateAt(int index) const {
    return index >= 0 && index < stateCount() ? states_[static_cast<size_t>(index)].get() : nullptr;
}

bool Animation::Play() {
    // The default clip is looked up by name, so the state of that name plays even if AddClip gave
    // it another clip.
    return clip_ && Play(clip_->name());
}

bool Animation::Play(std::string_view name) {
    AnimationState* target = GetState(name);
    // Checked before anything is stopped: an unknown name leaves the playing states alone.
    if (!target) return false;
    for (auto& s : states_) {
        // Stopped states keep the time they were given, and so does the target. That lets a caller
        // set the time to the length and the speed to -1 before Play to run a clip backwards.
        if (s.get() == target || !s->enabled()) continue;
        s->SetEnabled(false);
        s->time_ = 0;
    }
    target->SetEnabled(true);
    target->weight = 1;
    return true;
}

void Animation::Stop() {
    for (auto& s : states_) {
        // The object is not posed again, so it stays as the last move left it.
        s->SetEnabled(false);
        s->time_ = 0;
    }
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = GetState(name)) {
        s->SetEnabled(false);
        s->time_ = 0;
    }
}

void Animation::Rewind() {
    // SetTime marks the state fresh, so events at 0 fire on the next move; the pose follows with
    // that move or with Sample.
    for (auto& s : states_) s->SetTime(0);
}

void Animation::Rewind(std::string_view name) {
    if (AnimationState* s = GetState(name)) s->SetTime(0);
}

bool Animation::isPlaying() const {
    // A ClampForever state resting at its end is still enabled and counts as playing.
    return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled(); });
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* s = GetState(name);
    return s && s->enabled();
}

void Animation::Sample() {
    // Nothing is blended: where two playing states drive the same channel, the later one in the
    // list overwrites the earlier.
    for (const auto& s : states_)
        if (s->enabled() && s->clip()) s->clip()->SampleAnimation(gameObject(), s->time());
}

void Animation::Advance(float deltaSeconds) {
    struct Crossed {
        // Shares ownership, so the clip outlives its state if a receiver removes it before the
        // remaining events are delivered.
        std::shared_ptr<AnimationClip> clip;
        std::vector<AnimationEvent> events;
    };
    std::vector<Crossed> crossed;
    for (const auto& s : states_) {
        if (!s->enabled()) continue;
        std::vector<AnimationEvent> events;
        s->Advance(deltaSeconds, events);
        // posedAt_ and not time(): a state that just stopped has already rewound to 0, and
        // sampling there would snap the object back to its start.
        if (s->clip()) s->clip()->SampleAnimation(gameObject(), s->posedAt_);
        if (!events.empty()) crossed.push_back({s->clip(), std::move(events)});
    }
    // Delivered after every state moved: receivers may change the states, the clips'
    // event lists or the object itself.
    Handle<Animation> self(this);
    for (const Crossed& c : crossed) {
        for (const AnimationEvent& e : c.events) {
            // Asked before each event, as the one before may have destroyed the component. Merely
            // stopping a state or disabling the component does not hold back events already
            // collected.
            if (!self.get() || IsDestroyPending()) return;
            SendAnimationEvent(gameObject(), e, c.clip.get());
        }
    }
}

void Animation::OnEnable() {
    if (AnimFrame* frame = AnimFrame::Current()) frame->Add(this);
    if (playAutomatically && clip_) Play();
}

void Animation::OnDisable() {
    // The states keep their time and enabled flag, so after enabling again they go on from there,
    // unless playAutomatically makes Play() stop those other than the default.
    if (AnimFrame* frame = AnimFrame::Current()) frame->Remove(this);
}

void RegisterAnimComponentTypes() {
    ComponentTypes::Register<Animation>();
    ComponentTypes::Register<Animator>();
    ComponentTypes::Register<ParticleSystem>();
    ComponentTypes::Register<FeedbackPlayer>();
}

}  // namespace engine
