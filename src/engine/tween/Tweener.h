#pragma once
// engine::tween::Tweener: a tween of one property of one target, and the
// factory functions that make them.
//
//   using namespace engine::tween;
//   Move(t, {0, 2, 0}, 1.0f);                       // world position
//   LocalMoveX(t, 40, 0.3f)->SetRelative();         // local x by +40
//   Rotate(t, {0, 90, 0}, 0.5f);                    // world rotation, the shortest way
//   LocalRotate(t, {0, 720, 0}, 2.0f, RotateMode::Beyond360);   // two full turns
//   Scale(t, 1.1f, 0.1f);                           // uniform local scale
//   SizeDelta(rect, {300, 80}, 0.5f, true);         // whole-number sizes while it runs
//   Fade(label, 0, 1.0f);                           // a graphic's alpha
//   To([&] { return v; }, [&](float x) { v = x; }, 10, 1.0f);   // any float
//
// One-axis moves (MoveX ... LocalMoveZ) change only their axis on every frame,
// so tweens of different axes of one transform run side by side. Relative mode
// adds the end value to the start value read when the tween first runs.
// Snapping rounds every value the tween writes to a whole number.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {
class Transform;
class RectTransform;
class Graphic;
}  // namespace engine

namespace engine::tween {

enum class Property : uint8_t {
    Position,
    LocalPosition,
    Rotation,
    LocalRotation,
    LocalScale,
    SizeDelta,
    Color,
    Alpha,
    Float,
};

// How a rotation tween turns: along the shortest arc between the start and end
// rotations, or through the Euler angles as given (so 720 turns twice).
enum class RotateMode : uint8_t { Shortest, Beyond360 };

// Axes of a vector, as a mask.
enum Axis : uint8_t { kAxisNone = 0, kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxisAll = 7 };

class Tweener final : public Tween {
    struct Key {
        explicit Key() = default;
    };

public:
    Tweener(Key, Property property, const Object* target, Vector4 end, double duration);

    // Makes a tween of `property` on `target` (a Transform for the transform
    // properties, a RectTransform for SizeDelta, a Graphic for Color and Alpha),
    // playing, in the current manager. The factories below are the typed forms.
    static std::shared_ptr<Tweener> Create(Property property, const Object* target, Vector4 end, float duration);

    // Values written are rounded to whole numbers.
    Tweener& SetSnapping(bool snapping = true);
    Tweener& SetRotateMode(RotateMode mode);
    // The axes a position or scale tween writes (the factories set it).
    Tweener& SetAxes(uint8_t axes);

    Property property() const { return property_; }
    bool snapping() const { return snapping_; }
    RotateMode rotateMode() const { return rotateMode_; }
    Vector4 endValue() const { return endInput_; }

    // For To(): the float a tween without a target reads and writes.
    void SetAccessors(std::function<float()> getter, std::function<void(float)> setter);

protected:
    bool Startup() override;
    void Render(double local, int64_t increments, bool forward) override;

private:
    friend class TweenManager;  // reads a plain move's values into its lane

    struct Accessors {
        std::function<float()> getter;
        std::function<void(float)> setter;
    };
    Vector4 Read() const;
    void Write(Object* target, const float* value);

    // What every frame's step reads, together.
    Property property_;
    uint8_t axes_ = kAxisAll;
    bool snapping_ = false;
    bool plainMove_ = false;  // a whole-vector position move without snapping (set on startup)
    RotateMode rotateMode_ = RotateMode::Shortest;
    float start_[4] = {0, 0, 0, 0};
    float change_[4] = {0, 0, 0, 0};
    float inverseDuration_ = 0;  // a multiply per frame instead of a divide (set on startup)

    Quaternion startRotation_;
    Quaternion endRotation_;
    Vector4 endInput_;
    std::unique_ptr<Accessors> accessors_;  // To() only
};

// ---- factories: each returns a new playing tween (null, logged, without a target) ----

std::shared_ptr<Tweener> Move(Transform* transform, Vector3 end, float duration);
std::shared_ptr<Tweener> MoveX(Transform* transform, float end, float duration);
std::shared_ptr<Tweener> MoveY(Transform* transform, float end, float duration);
std::shared_ptr<Tweener> MoveZ(Transform* transform, float end, float duration);
std::shared_ptr<Tweener> LocalMove(Transform* transform, Vector3 end, float duration);
std::shared_ptr<Tweener> LocalMoveX(Transform* transform, float end, float duration);
std::shared_ptr<Tweener> LocalMoveY(Transform* transform, float end, float duration);
std::shared_ptr<Tweener> LocalMoveZ(Transform* transform, float end, float duration);
// Euler angles in degrees.
std::shared_ptr<Tweener> Rotate(Transform* transform, Vector3 endEuler, float duration,
                                RotateMode mode = RotateMode::Shortest);
std::shared_ptr<Tweener> LocalRotate(Transform* transform, Vector3 endEuler, float duration,
                                     RotateMode mode = RotateMode::Shortest);
std::shared_ptr<Tweener> Scale(Transform* transform, Vector3 end, float duration);
std::shared_ptr<Tweener> Scale(Transform* transform, float uniform, float duration);
std::shared_ptr<Tweener> SizeDelta(RectTransform* rect, Vector2 end, float duration, bool snapping = false);
std::shared_ptr<Tweener> ColorTo(Graphic* graphic, Color end, float duration);
std::shared_ptr<Tweener> Fade(Graphic* graphic, float alpha, float duration);
// A float read by `getter` and written by `setter` (no target: it runs until it ends or is killed).
std::shared_ptr<Tweener> To(std::function<float()> getter, std::function<void(float)> setter, float end,
                            float duration);

}  // namespace engine::tween
