#pragma once
// engine::tween::PathTweener: moves a PathMover along a Path.
//
//   PathOptions options;                  // Catmull-Rom, resolution 10, open
//   options.orientToPath = true;          // face along the path ...
//   options.lookAhead = 0;                // ... along its tangent
//   auto t = engine::tween::PathTo(std::make_unique<TransformPathMover>(go->transform()),
//                                  {{0, 0, 5}, {5, 0, 5}}, 2.0f, options);
//
// The path starts where the mover is when the tween first runs, then passes
// through the given points (relative: each point is an offset from that start).
// What moves is a PathMover: a physics body (BodyPathMover: each step is the
// body's move) or a bare transform (TransformPathMover). The mover's object is
// the tween's target: KillTweensOf(it) finds the tween, and its destruction
// kills it.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/tween/Path.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Tweener.h"

namespace engine {
class Transform;
class Rigidbody;
}

namespace engine::tween {

// What a path tween moves.
class PathMover {
public:
    virtual ~PathMover() = default;
    // The moved object (the tween's target); null once it is gone.
    virtual Object* Target() const = 0;
    virtual Vector3 Position() const = 0;
    virtual Quaternion Rotation() const = 0;
    // One step of the tween: the new world position, then (when oriented) the rotation.
    virtual void MoveTo(Vector3 position) = 0;
    virtual void RotateTo(Quaternion rotation) = 0;
};

// Moves a transform in world space.
class TransformPathMover final : public PathMover {
public:
    explicit TransformPathMover(Transform* transform);
    Object* Target() const override;
    Vector3 Position() const override;
    Quaternion Rotation() const override;
    void MoveTo(Vector3 position) override;
    void RotateTo(Quaternion rotation) override;

private:
    Handle<Transform> transform_;
};

// Moves a physics body: MovePosition / MoveRotation, which the physics world sees
// at its next step.
class BodyPathMover final : public PathMover {
public:
    explicit BodyPathMover(Rigidbody* body);
    Object* Target() const override;
    Vector3 Position() const override;
    Quaternion Rotation() const override;
    void MoveTo(Vector3 position) override;
    void RotateTo(Quaternion rotation) override;

private:
    Handle<Rigidbody> body_;
};

// The object's body when it has one, else its transform.
std::unique_ptr<PathMover> MoverFor(GameObject* go);

struct PathOptions {
    PathType type = PathType::CatmullRom;
    // Samples per segment for the even speed (at least 1).
    int resolution = 10;
    // Also runs from the last point back to the start.
    bool closed = false;
    // Turn the mover to face along the path as it goes.
    bool orientToPath = false;
    // How far ahead (a fraction of the path) it looks; 0 looks along the tangent.
    float lookAhead = 0.01f;
    Vector3 up = Vector3::Up();
    // Axes whose position stays at the start value (kAxisX | kAxisZ ...).
    uint8_t lockPosition = kAxisNone;
    // Axes whose rotation (Euler angle) stays at the start value.
    uint8_t lockRotation = kAxisNone;
};

class PathTweener final : public Tween {
    struct Key {
        explicit Key() = default;
    };

public:
    PathTweener(Key, std::unique_ptr<PathMover> mover, std::vector<Vector3> points, double duration,
                PathOptions options);
    // A new playing path tween in the current manager; null (logged) without a live mover.
    static std::shared_ptr<PathTweener> Create(std::unique_ptr<PathMover> mover, std::vector<Vector3> points,
                                               float duration, const PathOptions& options = {});

    const PathOptions& options() const { return options_; }
    // The path once the tween has run (it starts at the mover's position then).
    const Path& path() const { return path_; }

protected:
    bool Startup() override;
    void Render(double local, int64_t increments, bool forward) override;
    bool TargetsAlive() const override;

private:
    std::unique_ptr<PathMover> mover_;
    std::vector<Vector3> points_;
    PathOptions options_;
    Path path_;
    Vector3 startPosition_;
    Vector3 startEuler_;
};

inline std::shared_ptr<PathTweener> PathTo(std::unique_ptr<PathMover> mover, std::vector<Vector3> points,
                                           float duration, const PathOptions& options = {}) {
    return PathTweener::Create(std::move(mover), std::move(points), duration, options);
}

}  // namespace engine::tween
