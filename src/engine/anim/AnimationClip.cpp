/*
 * Stores clips as events and curves in time order, samples them onto transforms, and reads them
 * from object trees. AddEvent, SetEvents and SetCurve do the sorting that the binary search in
 * Evaluate and the in-order firing of events depend on. SampleAnimation parses each curve's
 * property, finds its target below the root and writes a single axis. The field codec builds an
 * inline clip through those same setters, and leaves other values to the named-asset loader with
 * the process-wide resolver.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderAssets.h"

namespace engine {

namespace {

AnimationClips::Resolver& ClipResolver() {
    // A function-local static is built on first use, so a resolver can be set even during static
    // initialisation.
    static AnimationClips::Resolver resolver;
    return resolver;
}

// The channel a curve property names: 0 position, 1 scale; the axis 0..2. False when unknown.
bool ParseProperty(std::string_view property, int& channel, int& axis) {
    const size_t dot = property.rfind('.');
    // The last dot must be followed by exactly one character: "localPosition.x" has its dot at 13
    // and a size of 15.
    if (dot == std::string_view::npos || dot + 2 != property.size()) return false;
    const std::string_view base = property.substr(0, dot);
    const char a = property[dot + 1];
    if (base == "localPosition")
        channel = 0;
    else if (base == "localScale")
        channel = 1;
    else
        return false;
    // `channel` is already written by now, so callers may use the outputs only after a true
    // result.
    if (a < 'x' || a > 'z') return false;
    axis = a - 'x';
    return true;
}

float& Axis(Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Strictly less, so events at equal times count as equivalent and the sorted insert and stable
// sort keep their order.
bool ByTime(const AnimationEvent& a, const AnimationEvent& b) {
    return a.time < b.time;
}

}  // namespace

// ---- AnimationEvent, AnimationCurve ------------------------------------------------------

void AnimationEvent::DeclareFields(RecordFields<AnimationEvent>& f) {
    f.Add("time", &AnimationEvent::time);
    f.Add("functionName", &AnimationEvent::functionName);
    f.Add("stringParameter", &AnimationEvent::stringParameter);
    f.Add("intParameter", &AnimationEvent::intParameter);
    f.Add("floatParameter", &AnimationEvent::floatParameter);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    // A number that passes both end checks lies strictly between the first and last key, so
    // `after` below is neither begin nor end and the key before it exists.
    if (time <= keys.front().x) return keys.front().y;
    if (time >= keys.back().x) return keys.back().y;
    auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Vector2& k) { return t < k.x; });
    const Vector2& b = *after;
    const Vector2& a = *(after - 1);
    const float span = b.x - a.x;
    // Keys (0, 0) and (1, 2) at time 0.25 give 0 + 2 * 0.25 = 0.5. Two keys at the same time make
    // a jump, and at that very time the later key's value holds.
    return span > 0 ? a.y + (b.y - a.y) * ((time - a.x) / span) : b.y;
}

bool AnimationCurve::IsKnownProperty(std::string_view property) {
    int channel = 0, axis = 0;
    // Uses the parser that SampleAnimation uses, so what SetCurve accepts and what can be sampled
    // stay the same set.
    return ParseProperty(property, channel, axis);
}

void AnimationCurve::DeclareFields(RecordFields<AnimationCurve>& f) {
    f.Add("path", &AnimationCurve::path);
    f.Add("property", &AnimationCurve::property);
    f.Add("keys", &AnimationCurve::keys);
}

// ---- AnimationClip -------------------------------------------------------------------------

std::shared_ptr<AnimationClip> AnimationClip::Create(std::string_view name, float length, WrapMode wrapMode) {
    return std::make_shared<AnimationClip>(name, length, wrapMode);
}

AnimationClip::AnimationClip(std::string_view name, float length, WrapMode mode) : Asset(name), wrapMode(mode) {
    SetLength(length);
}

void AnimationClip::SetLength(float seconds) {
    // Infinity would pass the > 0 test, hence isfinite. Events and keys beyond a shortened length
    // stay stored.
    length_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
}

void AnimationClip::AddEvent(AnimationEvent event) {
    auto at = std::upper_bound(events_.begin(), events_.end(), event, ByTime);
    events_.insert(at, std::move(event));
}

void AnimationClip::SetEvents(std::vector<AnimationEvent> events) {
    std::stable_sort(events.begin(), events.end(), ByTime);
    events_ = std::move(events);
}

bool AnimationClip::SetCurve(std::string_view path, std::string_view property, std::vector<Vector2> keys) {
    if (!AnimationCurve::IsKnownProperty(property)) return false;
    // Evaluate needs the keys ascending; the stable sort keeps keys at one time in the given
    // order, which decides which way a jump goes.
    std::stable_sort(keys.begin(), keys.end(), [](const Vector2& a, const Vector2& b) { return a.x < b.x; });
    for (AnimationCurve& c : curves_) {
        if (c.path == path && c.property == property) {
            c.keys = std::move(keys);
            return true;
        }
    }
    curves_.push_back({std::string(path), std::string(property), std::move(keys)});
    return true;
}

void AnimationClip::SampleAnimation(GameObject* root, float time) const {
    if (!root) return;
    for (const AnimationCurve& c : curves_) {
        int channel = 0, axis = 0;
        // Evaluate returns 0 for a curve without keys, which would pull the channel to 0; skipping
        // it leaves the transform as it was.
        if (!ParseProperty(c.property, channel, axis) || c.keys.empty()) continue;
        // Looked up anew at each sample; no transform pointer is kept that could go stale when
        // children come and go.
        Transform* t = c.path.empty() ? root->transform() : root->transform()->Find(c.path);
        if (!t) continue;
        const float value = c.Evaluate(time);
        if (channel == 0) {
            // The whole vector is read, one axis changed and the vector written back, so separate
            // x, y and z curves add up and an axis without a curve keeps its value.
            Vector3 p = t->localPosition();
            Axis(p, axis) = value;
            t->SetLocalPosition(p);
        } else {
            Vector3 s = t->localScale();
            Axis(s, axis) = value;
            t->SetLocalScale(s);
        }
    }
}

// ---- AnimationClips ------------------------------------------------------------------------

void AnimationClips::SetResolver(Resolver resolver) {
    ClipResolver() = std::move(resolver);
}

std::shared_ptr<AnimationClip> AnimationClips::Find(std::string_view name) {
    // Calling an empty std::function would throw, so without a resolver the name is simply not
    // found.
    return ClipResolver() ? ClipResolver()(name) : nullptr;
}

// ---- the field codec -----------------------------------------------------------------------

Value FieldCodec<std::shared_ptr<AnimationClip>>::Save(const std::shared_ptr<AnimationClip>& clip) {
    return detail::SaveAsset(clip);
}

bool FieldCodec<std::shared_ptr<AnimationClip>>::Load(const Value& v, std::shared_ptr<AnimationClip>& out,
                                                      const FieldLoadContext& context) {
    if (!v.IsObject())
        return detail::LoadNamedAsset(v, out, context, [](std::string_view n) { return AnimationClips::Find(n); });
    // An inline clip: its own fields, then its events and curves.
    const Value* name = v.Find("name");
    const Value* length = v.Find("length");
    // A missing name or length is fine and gets a default below; one of the wrong type fails the
    // load.
    if ((name && !name->IsString()) || (length && !length->IsNumber())) return false;
    auto clip = AnimationClip::Create(name ? std::string_view(name->AsString()) : std::string_view("Clip"),
                                      length ? static_cast<float>(length->AsDouble()) : 0.0f);
    if (const Value* mode = v.Find("wrapMode")) {
        if (!FieldCodec<WrapMode>::Load(*mode, clip->wrapMode, context)) return false;
    }
    if (const Value* rate = v.Find("frameRate")) {
        if (!FieldCodec<float>::Load(*rate, clip->frameRate, context)) return false;
    }
    if (const Value* events = v.Find("events")) {
        std::vector<AnimationEvent> list;
        if (!FieldCodec<std::vector<AnimationEvent>>::Load(*events, list, context)) return false;
        // The setter sorts, so events may be written in any order.
        clip->SetEvents(std::move(list));
    }
    if (const Value* curves = v.Find("curves")) {
        std::vector<AnimationCurve> list;
        if (!FieldCodec<std::vector<AnimationCurve>>::Load(*curves, list, context)) return false;
        // One unknown property rejects the whole clip. If a path and property pair comes twice,
        // the later keys replace the earlier.
        for (AnimationCurve& c : list)
            if (!clip->SetCurve(c.path, c.property, std::move(c.keys))) return false;
    }
    // Assigned only once everything has loaded, so a failed inline clip leaves `out` as it was.
    out = std::move(clip);
    return true;
}

}  // namespace engine
