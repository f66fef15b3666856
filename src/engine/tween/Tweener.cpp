/*
 * Interpolates one property of one object over time, or one float reached through a getter and a
 * setter. Create builds a tween and hands it to the current TweenManager, and the factories at the
 * bottom wrap it with the right axes, rotation mode or accessors. Startup reads the current value
 * and stores it with the change per component, using the settings made by then. Render turns local
 * time into an eased amount and writes start plus change times that amount. Shortest-arc rotations
 * blend two quaternions instead, and whole-vector moves without snapping take a short route past
 * Write.
 */
#include "engine/tween/Tweener.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/tween/EaseInline.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Graphic.h"

namespace engine::tween {

namespace {

const char* PropertyName(Property p) {
    switch (p) {
        case Property::Position: return "Position";
        case Property::LocalPosition: return "LocalPosition";
        case Property::Rotation: return "Rotation";
        case Property::LocalRotation: return "LocalRotation";
        case Property::LocalScale: return "LocalScale";
        case Property::SizeDelta: return "SizeDelta";
        case Property::Color: return "Color";
        case Property::Alpha: return "Alpha";
        case Property::Float: return "Float";
    }
    return "?";
}

// Number of leading components a property uses. Startup keeps the change of the rest at zero. The
// default covers positions, rotations and scale.
int Dimensions(Property p) {
    switch (p) {
        case Property::SizeDelta: return 2;
        case Property::Color: return 4;
        case Property::Alpha:
        case Property::Float: return 1;
        default: return 3;
    }
}

bool IsRotation(Property p) { return p == Property::Rotation || p == Property::LocalRotation; }

// Slerp that also extrapolates (eases such as Back and Elastic go past 0 and 1),
// always along the shorter arc.
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Quaternion::Dot(a, b);
    // q and -q are the same rotation, so a negative dot means b is the far copy. With d = -0.5,
    // negating b gives 0.5 and an angle of 60 instead of 120 degrees between the quaternions.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Nearly equal rotations make sin(theta) close to 0, and the divisions below would lose
    // precision or give 0/0. A normalized straight blend is close enough here, and it also catches
    // a dot that rounding pushed above 1, where acos gives NaN.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .Normalized();
    }
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    // At t = 0 the weights are 1 and 0, at t = 1 they are 0 and 1. At t = 1.1 wa turns negative,
    // which carries the result past b.
    const float wa = std::sin((1 - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

Vector4 FromVector3(Vector3 v) { return {v.x, v.y, v.z, 0}; }

}  // namespace

// Key is private to the class, so outside code cannot name it to build a tween directly, while
// make_shared can still reach this public constructor.
Tweener::Tweener(Key, Property property, const Object* target, Vector4 end, double duration)
    : Tween(duration), property_(property), endInput_(end) {
    SetTarget(target);
}

std::shared_ptr<Tweener> Tweener::Create(Property property, const Object* target, Vector4 end, float duration) {
    // A Float tween works through its accessors, so it alone may come without a target.
    if (!target && property != Property::Float) {
        Log::Format(LogLevel::Error, "Tween: no target for a {0} tween", PropertyName(property));
        return nullptr;
    }
    // Zero, negative and NaN durations all fail the comparison and become 0, which Render treats
    // as already at the end.
    auto tween = std::make_shared<Tweener>(Key{}, property, target, end, duration > 0 ? duration : 0.0);
    // The manager has the tween before the caller sets axes, rotation mode or accessors, so those
    // calls must come before its first run, when Startup reads them.
    TweenManager::Current().Add(tween);
    return tween;
}

Tweener& Tweener::SetSnapping(bool snapping) {
    // Done before the field changes: a lane carries only plain moves, and a snapped one no longer
    // qualifies.
    LeaveLane();
    snapping_ = snapping;
    return *this;
}

Tweener& Tweener::SetRotateMode(RotateMode mode) {
    LeaveLane();
    rotateMode_ = mode;
    return *this;
}

Tweener& Tweener::SetAxes(uint8_t axes) {
    LeaveLane();
    // Drops bits beyond the three axes, so a mask of 15 is stored as 7.
    axes_ = axes & kAxisAll;
    return *this;
}

// Takes over both functions, so whatever they capture lives as long as the tween keeps them. A
// second call replaces the earlier pair.
void Tweener::SetAccessors(std::function<float()> getter, std::function<void(float)> setter) {
    accessors_ = std::make_unique<Accessors>(Accessors{std::move(getter), std::move(setter)});
}

// Packs the current value into four floats, with unused ones at 0. The casts rely on the target's
// type matching the property, and the target is dereferenced unchecked, so Startup makes sure it
// exists first.
Vector4 Tweener::Read() const {
    Object* o = RenderTarget();
    switch (property_) {
        case Property::Position: return FromVector3(static_cast<Transform*>(o)->position());
        case Property::LocalPosition: return FromVector3(static_cast<Transform*>(o)->localPosition());
        // Rotations are read as Euler angles, so a relative end value can be added angle by angle.
        case Property::Rotation: return FromVector3(static_cast<Transform*>(o)->eulerAngles());
        case Property::LocalRotation: return FromVector3(static_cast<Transform*>(o)->localEulerAngles());
        case Property::LocalScale: return FromVector3(static_cast<Transform*>(o)->localScale());
        case Property::SizeDelta: {
            const Vector2 s = static_cast<RectTransform*>(o)->sizeDelta();
            return {s.x, s.y, 0, 0};
        }
        case Property::Color: {
            const engine::Color c = static_cast<Graphic*>(o)->color();
            return {c.r, c.g, c.b, c.a};
        }
        case Property::Alpha: return {static_cast<Graphic*>(o)->color().a, 0, 0, 0};
        case Property::Float: return {accessors_ ? accessors_->getter() : 0.0f, 0, 0, 0};
    }
    return {};
}

void Tweener::Write(Object* o, const float* v) {
    if (!o && property_ != Property::Float) return;
    switch (property_) {
        case Property::Position:
        case Property::LocalPosition:
        case Property::LocalScale: {
            auto* t = static_cast<Transform*>(o);
            Vector3 value{v[0], v[1], v[2]};
            if (axes_ != kAxisAll) {
                // Only this tween's axes: other tweens may be moving the others.
                Vector3 now = property_ == Property::Position        ? t->position()
                              : property_ == Property::LocalPosition ? t->localPosition()
                                                                     : t->localScale();
                // Components off the mask keep what was just read. With MoveX, a y of 5 set by
                // another tween in this frame is written back as 5.
                if (axes_ & kAxisX) now.x = v[0];
                if (axes_ & kAxisY) now.y = v[1];
                if (axes_ & kAxisZ) now.z = v[2];
                value = now;
            }
            // The parent is looked up on every write, so a transform that gains or loses one while
            // the tween runs still receives world coordinates.
            if (property_ == Property::Position && t->parent())
                t->SetPosition(value);
            else if (property_ != Property::LocalScale)
                t->SetLocalPosition(value);  // also the world position of a top-level transform
            else
                t->SetLocalScale(value);
            return;
        }
        case Property::Rotation:
            static_cast<Transform*>(o)->SetRotation(Quaternion::Euler(v[0], v[1], v[2]));
            return;
        case Property::LocalRotation:
            static_cast<Transform*>(o)->SetLocalRotation(Quaternion::Euler(v[0], v[1], v[2]));
            return;
        case Property::SizeDelta: static_cast<RectTransform*>(o)->SetSizeDelta({v[0], v[1]}); return;
        case Property::Color: static_cast<Graphic*>(o)->SetColor({v[0], v[1], v[2], v[3]}); return;
        case Property::Alpha: {
            auto* g = static_cast<Graphic*>(o);
            // The colour is read afresh each time, so changes made elsewhere to red, green and
            // blue survive a fade.
            engine::Color c = g->color();
            c.a = v[0];
            g->SetColor(c);
            return;
        }
        case Property::Float:
            if (accessors_) accessors_->setter(v[0]);
            return;
    }
}

bool Tweener::Startup() {
    // The target was set but has gone since. Returning false here also keeps Read from
    // dereferencing null.
    if (HasTarget() && !RenderTarget()) return false;
    // Calling an empty std::function throws, so both are checked before the first read.
    if (property_ == Property::Float && !(accessors_ && accessors_->getter && accessors_->setter)) return false;
    const Vector4 now = Read();
    const float in[4] = {endInput_.x, endInput_.y, endInput_.z, endInput_.w};
    start_[0] = now.x;
    start_[1] = now.y;
    start_[2] = now.z;
    start_[3] = now.w;
    const int dims = Dimensions(property_);
    for (int i = 0; i < 4; ++i) {
        // The mask has bits for the first three components only, so the fourth skips it; otherwise
        // a colour's alpha would never change. For MoveX (mask 1) only i = 0 moves.
        const bool moves = i < dims && (i > 2 || (axes_ & (1u << i)) != 0);
        // From a start of 5 with an input of 40, a relative tween ends at 45 (change 40) and an
        // absolute one at 40 (change 35). A component that doesn't move gets change 0.
        const float end = !moves ? start_[i] : relative() ? start_[i] + in[i] : in[i];
        change_[i] = end - start_[i];
    }
    inverseDuration_ = duration_ > 0 ? static_cast<float>(1.0 / duration_) : 0.0f;
    plainMove_ = (property_ == Property::Position || property_ == Property::LocalPosition) && axes_ == kAxisAll &&
                 !snapping_;
    laneable_ = plainMove_;
    if (IsRotation(property_)) {
        auto* t = static_cast<Transform*>(RenderTarget());
        startRotation_ = property_ == Property::Rotation ? t->rotation() : t->localRotation();
        // The end is built from the same Euler sums that Beyond360 steps through. From 0 to 720
        // degrees the end quaternion is the starting orientation again, so Shortest stands still
        // while Beyond360 makes two turns.
        endRotation_ = Quaternion::Euler(start_[0] + change_[0], start_[1] + change_[1], start_[2] + change_[2]);
    }
    return true;
}

void Tweener::Render(double local, int64_t increments, bool /*forward*/) {
    // A zero duration renders the end value at once.
    const float t = duration_ > 0 ? static_cast<float>(local) * inverseDuration_ : 1.0f;
    const float eased = detail::EvaluateInline(ease(), t);
    Object* o = RenderTarget();
    if (IsRotation(property_) && rotateMode_ == RotateMode::Shortest) {
        auto* transform = static_cast<Transform*>(o);
        if (!transform) return;
        const Quaternion q = SlerpUnclamped(startRotation_, endRotation_, eased);
        if (property_ == Property::Rotation)
            transform->SetRotation(q);
        else
            transform->SetLocalRotation(q);
        return;
    }
    // Each increment shifts the value by one whole change. With start 0, change 10, increments 2
    // and eased 0.5, the amount is 2.5 and the value 25.
    const float amount = static_cast<float>(increments) + eased;
    if (plainMove_) {
        // The common case, written straight: a whole-vector move without snapping.
        auto* transform = static_cast<Transform*>(o);
        if (!transform) return;
        const Vector3 v{start_[0] + change_[0] * amount, start_[1] + change_[1] * amount,
                        start_[2] + change_[2] * amount};
        if (property_ == Property::Position && transform->parent())
            transform->SetPosition(v);
        else
            transform->SetLocalPosition(v);
        return;
    }
    float value[4];
    for (int i = 0; i < 4; ++i) value[i] = start_[i] + change_[i] * amount;
    // std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (snapping_)
        for (float& v : value) v = std::round(v);
    Write(o, value);
}

// ---- factories -------------------------------------------------------------------------------

namespace {
std::shared_ptr<Tweener> Vector(Property p, const Object* target, Vector3 end, float duration, uint8_t axes) {
    auto t = Tweener::Create(p, target, FromVector3(end), duration);
    // Create returns null for a missing target, and that null is passed on to the caller.
    if (t) t->SetAxes(axes);
    return t;
}
}  // namespace

std::shared_ptr<Tweener> Move(Transform* t, Vector3 end, float d) { return Vector(Property::Position, t, end, d, kAxisAll); }
// The zeros for y and z are placeholders; the axis mask keeps them from being used as end values.
std::shared_ptr<Tweener> MoveX(Transform* t, float x, float d) { return Vector(Property::Position, t, {x, 0, 0}, d, kAxisX); }
std::shared_ptr<Tweener> MoveY(Transform* t, float y, float d) { return Vector(Property::Position, t, {0, y, 0}, d, kAxisY); }
std::shared_ptr<Tweener> MoveZ(Transform* t, float z, float d) { return Vector(Property::Position, t, {0, 0, z}, d, kAxisZ); }
std::shared_ptr<Tweener> LocalMove(Transform* t, Vector3 end, float d) {
    return Vector(Property::LocalPosition, t, end, d, kAxisAll);
}
std::shared_ptr<Tweener> LocalMoveX(Transform* t, float x, float d) {
    return Vector(Property::LocalPosition, t, {x, 0, 0}, d, kAxisX);
}
std::shared_ptr<Tweener> LocalMoveY(Transform* t, float y, float d) {
    return Vector(Property::LocalPosition, t, {0, y, 0}, d, kAxisY);
}
std::shared_ptr<Tweener> LocalMoveZ(Transform* t, float z, float d) {
    return Vector(Property::LocalPosition, t, {0, 0, z}, d, kAxisZ);
}

std::shared_ptr<Tweener> Rotate(Transform* t, Vector3 endEuler, float d, RotateMode mode) {
    auto tween = Vector(Property::Rotation, t, endEuler, d, kAxisAll);
    if (tween) tween->SetRotateMode(mode);
    return tween;
}

std::shared_ptr<Tweener> LocalRotate(Transform* t, Vector3 endEuler, float d, RotateMode mode) {
    auto tween = Vector(Property::LocalRotation, t, endEuler, d, kAxisAll);
    if (tween) tween->SetRotateMode(mode);
    return tween;
}

std::shared_ptr<Tweener> Scale(Transform* t, Vector3 end, float d) { return Vector(Property::LocalScale, t, end, d, kAxisAll); }
std::shared_ptr<Tweener> Scale(Transform* t, float uniform, float d) {
    return Vector(Property::LocalScale, t, {uniform, uniform, uniform}, d, kAxisAll);
}

std::shared_ptr<Tweener> SizeDelta(RectTransform* rect, Vector2 end, float d, bool snapping) {
    auto t = Tweener::Create(Property::SizeDelta, rect, {end.x, end.y, 0, 0}, d);
    if (t) t->SetSnapping(snapping);
    return t;
}

std::shared_ptr<Tweener> ColorTo(Graphic* graphic, engine::Color end, float d) {
    return Tweener::Create(Property::Color, graphic, {end.r, end.g, end.b, end.a}, d);
}

std::shared_ptr<Tweener> Fade(Graphic* graphic, float alpha, float d) {
    // Alpha travels in the first component, not the fourth, matching what Read and Write do for
    // Property::Alpha.
    return Tweener::Create(Property::Alpha, graphic, {alpha, 0, 0, 0}, d);
}

std::shared_ptr<Tweener> To(std::function<float()> getter, std::function<void(float)> setter, float end, float d) {
    // Refused before Create, so the manager never receives a tween without working accessors from
    // here.
    if (!getter || !setter) {
        Log::Error("Tween: To needs a getter and a setter");
        return nullptr;
    }
    // Create does not refuse a Float tween for its null target, so the result needs no null check.
    auto t = Tweener::Create(Property::Float, nullptr, {end, 0, 0, 0}, d);
    t->SetAccessors(std::move(getter), std::move(setter));
    return t;
}

}  // namespace engine::tween
