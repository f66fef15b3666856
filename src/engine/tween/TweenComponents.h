#pragma once
// The tween components that object trees (templates, scenes) carry, set up in
// the editor rather than in code:
//
//   TweenAnimation      one or more prepared tweens of the object (or of another
//                       object it names): moves, rotations, scales, sizes, fades.
//   TweenPathAnimation  a prepared path tween of the object (of its physics body
//                       when it has one), with "on play" and "on complete" events
//                       that code can listen to.
//
// Their fields are documented in docs/content-format.md ("Tween components").
// The tweens are made from the fields when the component starts (before its
// first frame; or earlier, when code first asks for them), so code that adds the
// component may set its fields first; with `autoPlay` they play at once,
// otherwise they wait, paused, for Play. They keep themselves when complete unless `autoKill` is set, so they
// can be rewound and played again, and they are killed with the component.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Ease.h"
#include "engine/tween/PathTween.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenFields.h"

namespace engine::tween {

// What a prepared tween animates.
enum class TweenKind : uint8_t {
    Move, MoveX, MoveY, MoveZ,
    LocalMove, LocalMoveX, LocalMoveY, LocalMoveZ,
    Rotate, LocalRotate,
    Scale,
    SizeDelta,
    Color, Fade,
};

// One prepared tween of a TweenAnimation.
struct TweenSpec {
    TweenKind kind = TweenKind::Move;
    // The animated object; empty: the component's own.
    Handle<GameObject> target;
    // The end: `endValue` for vector kinds (SizeDelta uses x and y), `endFloat`
    // for the one-axis moves and Fade, `endColor` for Color.
    Vector3 endValue;
    float endFloat = 0;
    engine::Color endColor = engine::Color::White();
    float duration = 1;
    float delay = 0;
    Ease ease = kDefaultEase;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool relative = false;
    bool snapping = false;
    // Rotations: through the Euler angles as given (turns beyond 360) instead of the shortest way.
    bool beyond360 = false;
    bool autoPlay = true;
    bool autoKill = false;
    std::string id;

    static void DeclareFields(RecordFields<TweenSpec>& f);
};

class TweenAnimation : public Behaviour {
    STOREY_COMPONENT(TweenAnimation)

public:
    std::vector<TweenSpec> tweens;

    // The tween made from tweens[index] (made now if the component has not started
    // yet); null when there is none or it could not be made (logged).
    std::shared_ptr<Tween> GetTween(size_t index);
    size_t tweenCount() const { return tweens.size(); }

    // On every tween of the component.
    void Play();
    void Pause();
    void Rewind();
    void Restart();
    void Complete();
    // Whether any of its tweens is playing.
    bool IsPlaying();

    static void DeclareFields(FieldList& f);

protected:
    void Start() override { Build(); }
    void OnDestroy() override;

private:
    void Build();
    std::shared_ptr<Tween> Make(const TweenSpec& spec);

    bool built_ = false;
    std::vector<std::shared_ptr<Tween>> made_;
};

class TweenPathAnimation : public Behaviour {
    STOREY_COMPONENT(TweenPathAnimation)

public:
    using Listener = std::function<void()>;
    using ListenerId = uint64_t;

    std::vector<Vector3> waypoints;
    float duration = 1;
    float delay = 0;
    Ease ease = kDefaultEase;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    PathType pathType = PathType::CatmullRom;
    int resolution = 10;
    bool closed = false;
    // The waypoints are offsets from where the object is when the path starts.
    bool relative = false;
    bool orientToPath = false;
    float lookAhead = 0.01f;
    AxisSet lockPosition;
    AxisSet lockRotation;
    bool autoPlay = true;
    bool autoKill = false;
    // The events are raised only when enabled.
    bool hasOnPlay = false;
    bool hasOnComplete = false;

    // The path tween (made now if the component has not started yet); null when it
    // could not be made.
    std::shared_ptr<Tween> GetTween();
    void Play();
    void Pause();
    void Rewind();
    void Restart();
    void Complete();
    bool IsPlaying();

    // Listeners of the "on play" and "on complete" events, called in the order added.
    ListenerId AddOnPlayListener(Listener listener);
    ListenerId AddOnCompleteListener(Listener listener);
    // The one listener of an event kept under `key`: replaces the earlier one under
    // that key (an empty listener just removes it), so a caller that sets it on every
    // play is heard once per event, not once per play. An empty key only adds.
    ListenerId SetOnPlayListener(std::string_view key, Listener listener);
    ListenerId SetOnCompleteListener(std::string_view key, Listener listener);
    // Removes one listener (either event); false when there is none with that id.
    bool RemoveListener(ListenerId id);
    void RemoveAllListeners();
    size_t onPlayListenerCount() const { return onPlay_.size(); }
    size_t onCompleteListenerCount() const { return onComplete_.size(); }

    static void DeclareFields(FieldList& f);

protected:
    void Start() override { Build(); }
    void OnDestroy() override;

private:
    struct Entry {
        ListenerId id;
        Listener listener;
        std::string key;
    };
    void Build();
    ListenerId SetKeyed(std::vector<Entry>& list, std::string_view key, Listener listener);
    void Raise(const std::vector<Entry>& listeners);

    bool built_ = false;
    std::shared_ptr<Tween> tween_;
    std::vector<Entry> onPlay_;
    std::vector<Entry> onComplete_;
    ListenerId nextId_ = 1;
};

// Makes both component types known by name to object trees (once, at start-up).
void RegisterTweenComponentTypes();

}  // namespace engine::tween

namespace engine {
template <>
struct FieldCodec<tween::TweenKind> {
    static constexpr tween::EnumName<tween::TweenKind> kNames[] = {
        {tween::TweenKind::Move, "Move"},           {tween::TweenKind::MoveX, "MoveX"},
        {tween::TweenKind::MoveY, "MoveY"},         {tween::TweenKind::MoveZ, "MoveZ"},
        {tween::TweenKind::LocalMove, "LocalMove"}, {tween::TweenKind::LocalMoveX, "LocalMoveX"},
        {tween::TweenKind::LocalMoveY, "LocalMoveY"}, {tween::TweenKind::LocalMoveZ, "LocalMoveZ"},
        {tween::TweenKind::Rotate, "Rotate"},       {tween::TweenKind::LocalRotate, "LocalRotate"},
        {tween::TweenKind::Scale, "Scale"},         {tween::TweenKind::SizeDelta, "SizeDelta"},
        {tween::TweenKind::Color, "Color"},         {tween::TweenKind::Fade, "Fade"},
    };
    static Value Save(tween::TweenKind v) { return tween::SaveNamedEnum(v, kNames); }
    static bool Load(const Value& v, tween::TweenKind& out, const FieldLoadContext&) {
        return tween::LoadNamedEnum(v, out, kNames);
    }
};
}  // namespace engine
