#pragma once
// engine::Animation: the legacy clip animation component ("Animation").
//
//   auto* anim = go->AddComponent<engine::Animation>();
//   anim->AddClip(openClip, "Open");
//   engine::AnimationState* s = anim->GetState("Open");
//   s->SetSpeed(-1);  s->SetTime(s->length());          // play it backwards from the end
//   anim->Play("Open");
//
// Each clip the component plays has a state (its time, speed, wrap mode and whether it
// plays), in the order the clips were added. Once a frame, after the behaviours'
// Update, every playing state moves on by its speed times the frame's (scaled) time
// and fires the key-frame events of its clip it passed: forwards those after the
// previous time up to and including the new one, backwards those before the previous
// time down to and including the new one; the first move after Play (or a jump of
// time) also fires events exactly at its starting time, so a clip frozen at speed 0
// fires the events at the time it stands on once. The clip's curves pose the object at
// the new time. At an end the wrap mode applies (AnimationClip.h): a Default or Once
// state stops and rewinds to 0 (the object keeps the pose of the end it reached), Loop
// starts over (firing the events of each pass), ClampForever stays at the end.
//
// An event is delivered to the behaviours of the animation's object: first to those
// implementing AnimationEventReceiver; when none takes it, as a message
// (GameObject::SendMessage with the function name and the string parameter); when
// still nobody takes it a warning is logged. Events of one move are delivered after
// the state has moved, in the order crossed; a receiver may play, stop or destroy.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

class Animation;

// Behaviours that take key-frame events. Return true when the event was handled.
class AnimationEventReceiver {
  public:
    virtual ~AnimationEventReceiver() = default;
    virtual bool OnAnimationEvent(const AnimationEvent& event) = 0;
};

// Delivers `event` to the behaviours of `go` as described at the top of this file.
// Returns whether a behaviour took it.
bool SendAnimationEvent(GameObject* go, const AnimationEvent& event, const AnimationClip* clip = nullptr);

class AnimationState final : public Object {
  public:
    AnimationState(Animation* owner, std::string name, std::shared_ptr<AnimationClip> clip);

    const std::string& name() const { return name_; }
    const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
    // The clip's length in seconds.
    float length() const { return clip_ ? clip_->length() : 0.0f; }

    float time() const { return time_; }
    // A jump: the next move also fires the events at the new time.
    void SetTime(float seconds);
    float normalizedTime() const;
    void SetNormalizedTime(float t);
    float speed() const { return speed_; }
    void SetSpeed(float speed);
    // Playing states move each frame; disabling one stops it where it is.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    float weight = 1;
    // The clip's wrap mode unless set on the state.
    WrapMode wrapMode() const;
    void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }

    const char* TypeName() const override { return "AnimationState"; }

  private:
    friend class Animation;
    // One frame's move; appends the events crossed to `fired`.
    void Advance(float deltaSeconds, std::vector<AnimationEvent>& fired);

    Animation* owner_;
    std::string name_;
    std::shared_ptr<AnimationClip> clip_;
    float time_ = 0;
    float posedAt_ = 0;  // the time the last move posed the object at (the end for a clip that stopped)
    float speed_ = 1;
    bool enabled_ = false;
    bool fresh_ = true;  // the next move includes events at the starting time
    WrapMode wrapMode_ = WrapMode::Default;
};

class Animation final : public Behaviour {
    STOREY_COMPONENT(Animation)

  public:
    Animation();
    ~Animation() override;

    // The clip Play() plays (and plays when enabled with playAutomatically).
    const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AnimationClip> clip);
    bool playAutomatically = true;
    // The wrap mode of states whose clip has Default.
    WrapMode wrapMode = WrapMode::Default;

    // The clips of the states, in order. Setting them rebuilds the states (named
    // after the clips).
    std::vector<std::shared_ptr<AnimationClip>> clips() const;
    void SetClips(std::vector<std::shared_ptr<AnimationClip>> clips);
    // A state named `name` for the clip (replacing one of that name), at the end.
    void AddClip(std::shared_ptr<AnimationClip> clip, std::string_view name);
    void RemoveClip(std::string_view name);
    int GetClipCount() const { return static_cast<int>(states_.size()); }

    // The state of that name, or null.
    AnimationState* GetState(std::string_view name) const;
    AnimationState* stateAt(int index) const;
    int stateCount() const { return static_cast<int>(states_.size()); }

    // Plays the default clip / the named one: that state plays, every other stops
    // (and rewinds). A state already playing goes on where it is. False when there
    // is no such state.
    bool Play();
    bool Play(std::string_view name);
    // Stops every state / the named one (rewound to 0).
    void Stop();
    void Stop(std::string_view name);
    // Rewinds every state / the named one to 0 (playing ones go on from there).
    void Rewind();
    void Rewind(std::string_view name);
    bool isPlaying() const;
    bool IsPlaying(std::string_view name) const;
    // Applies the curves of the playing states at their times now.
    void Sample();

    // One frame's move of every playing state and the delivery of the events passed
    // (the engine calls it after Update; tools may call it).
    void Advance(float deltaSeconds);

    // Fields: "clip", "clips", "playAutomatically", "wrapMode".
    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void MakeState(std::shared_ptr<AnimationClip> clip, std::string_view name);

    std::shared_ptr<AnimationClip> clip_;
    std::vector<std::unique_ptr<AnimationState>> states_;
};

// Makes the anim module's component types known by name: Animation, Animator,
// ParticleSystem, FeedbackPlayer.
void RegisterAnimComponentTypes();

}  // namespace engine
