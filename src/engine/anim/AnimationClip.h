#pragma once
// Legacy clip animation: clips with key-frame events and simple transform curves.
//
//   auto clip = engine::AnimationClip::Create("Open", 1.0f);          // one second
//   clip->AddEvent({.time = 0.5f, .functionName = "AddKeyFrameName", .stringParameter = "half"});
//   clip->SetCurve("Door", "localPosition.x", {{0, 0}, {1, 2}});     // child "Door" slides 2 units
//   anim->AddClip(clip, "Open");                                       // engine/anim/Animation.h
//
// A clip is an asset shared by every animation that plays it: an event added to it
// is seen by all of them (and stays until the clip goes). Events are kept in time
// order; events at the same time keep the order they were added in.
//
// In object trees a clip is written by name (found through the resolver set with
// AnimationClips::SetResolver; the content package or a tool installs one) or inline:
//   {"name": "Open", "length": 1, "wrapMode": 1,
//    "events": [{"time": 0.5, "functionName": "Event2Lua", "stringParameter": "OPEN,1"}],
//    "curves": [{"path": "Door", "property": "localPosition.x", "keys": [[0, 0], [1, 2]]}]}
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Asset.h"

namespace engine {

class GameObject;

// What a clip does when its time runs past an end.
//   Default, Once: the state stops at the end (and rewinds to 0).
//   Loop: it starts over from the other end.
//   ClampForever: it stays on the last moment, still playing.
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, ClampForever = 8 };

// A key-frame event: at `time` the animation calls `functionName` on the behaviours
// of its object, with the parameters.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    int intParameter = 0;
    float floatParameter = 0;

    static void DeclareFields(RecordFields<AnimationEvent>& f);
    friend bool operator==(const AnimationEvent&, const AnimationEvent&) = default;
};

// One animated value: a transform channel of the object at `path` below the animated
// object ("" for the object itself), keyed by (time, value) pairs and interpolated
// linearly (held before the first key and after the last).
struct AnimationCurve {
    std::string path;
    // "localPosition.x|y|z" or "localScale.x|y|z".
    std::string property;
    std::vector<Vector2> keys;

    float Evaluate(float time) const;
    static bool IsKnownProperty(std::string_view property);
    static void DeclareFields(RecordFields<AnimationCurve>& f);
};

class AnimationClip final : public Asset {
  public:
    static std::shared_ptr<AnimationClip> Create(std::string_view name, float length,
                                                 WrapMode wrapMode = WrapMode::Default);
    AnimationClip(std::string_view name, float length, WrapMode wrapMode);

    // Seconds; negative or NaN lengths are 0.
    float length() const { return length_; }
    void SetLength(float seconds);
    float frameRate = 60;
    WrapMode wrapMode = WrapMode::Default;
    // Clips played by the legacy animation component are legacy clips.
    bool legacy() const { return true; }

    const std::vector<AnimationEvent>& events() const { return events_; }
    // Inserted after every event at or before its time.
    void AddEvent(AnimationEvent event);
    // Replaces the events (sorted by time, ties in the given order).
    void SetEvents(std::vector<AnimationEvent> events);

    const std::vector<AnimationCurve>& curves() const { return curves_; }
    // Adds or replaces the curve of (path, property); false for an unknown property.
    bool SetCurve(std::string_view path, std::string_view property, std::vector<Vector2> keys);
    void ClearCurves() { curves_.clear(); }
    // Applies the curves at `time` to the transforms below `root`; objects the paths
    // do not find are skipped.
    void SampleAnimation(GameObject* root, float time) const;

    const char* TypeName() const override { return "AnimationClip"; }

  private:
    float length_ = 0;
    std::vector<AnimationEvent> events_;
    std::vector<AnimationCurve> curves_;
};

// How object trees find clips by name. Process-wide, main thread.
class AnimationClips {
  public:
    using Resolver = std::function<std::shared_ptr<AnimationClip>(std::string_view name)>;
    static void SetResolver(Resolver resolver);
    // The resolver's clip, or null.
    static std::shared_ptr<AnimationClip> Find(std::string_view name);
};

// A clip in an object tree: null, a name, an inline definition (see the top of this
// file), or a live clip (a copied object shares its original's clips).
template <>
struct FieldCodec<std::shared_ptr<AnimationClip>> {
    static Value Save(const std::shared_ptr<AnimationClip>& clip);
    static bool Load(const Value& v, std::shared_ptr<AnimationClip>& out, const FieldLoadContext& context);
};

}  // namespace engine
