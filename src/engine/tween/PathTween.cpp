/*
 * Moves an object along a path over time, through a mover that hides whether a transform or a
 * physics body is driven. Create checks the mover and registers the tween; Startup then reads the
 * starting pose and builds the path from it, and Render uses both to place and turn the object.
 * Movers hold handles, so the object may vanish at any point: reads then give a neutral pose and
 * writes do nothing.
 */
#include "engine/tween/PathTween.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenManager.h"

namespace engine::tween {

namespace {
// The step used for the tangent when the path is not looked ahead along.
constexpr float kTangentStep = 0.001f;
}  // namespace

TransformPathMover::TransformPathMover(Transform* transform) : transform_(transform) {}

Object* TransformPathMover::Target() const { return transform_.get(); }

Vector3 TransformPathMover::Position() const {
    const Transform* t = transform_.get();
    return t ? t->position() : Vector3{};
}

Quaternion TransformPathMover::Rotation() const {
    const Transform* t = transform_.get();
    return t ? t->rotation() : Quaternion::Identity();
}

void TransformPathMover::MoveTo(Vector3 position) {
    if (Transform* t = transform_.get()) t->SetPosition(position);
}

void TransformPathMover::RotateTo(Quaternion rotation) {
    if (Transform* t = transform_.get()) t->SetRotation(rotation);
}

BodyPathMover::BodyPathMover(Rigidbody* body) : body_(body) {}

Object* BodyPathMover::Target() const { return body_.get(); }

Vector3 BodyPathMover::Position() const {
    const Rigidbody* b = body_.get();
    return b ? b->position() : Vector3{};
}

Quaternion BodyPathMover::Rotation() const {
    const Rigidbody* b = body_.get();
    return b ? b->rotation() : Quaternion::Identity();
}

void BodyPathMover::MoveTo(Vector3 position) {
    if (Rigidbody* b = body_.get()) b->MovePosition(position);
}

void BodyPathMover::RotateTo(Quaternion rotation) {
    if (Rigidbody* b = body_.get()) b->MoveRotation(rotation);
}

std::unique_ptr<PathMover> MoverFor(GameObject* go) {
    if (!go) return nullptr;
    if (auto* body = go->GetComponent<Rigidbody>()) return std::make_unique<BodyPathMover>(body);
    return std::make_unique<TransformPathMover>(go->transform());
}

PathTweener::PathTweener(Key, std::unique_ptr<PathMover> mover, std::vector<Vector3> points, double duration,
                         PathOptions options)
    : Tween(duration), mover_(std::move(mover)), points_(std::move(points)), options_(options) {
    // Reads the member, because the parameter `mover` was emptied by the move above.
    SetTarget(mover_ ? mover_->Target() : nullptr);
}

std::shared_ptr<PathTweener> PathTweener::Create(std::unique_ptr<PathMover> mover, std::vector<Vector3> points,
                                                 float duration, const PathOptions& options) {
    // Checked before anything is built, so a tween without a live target never reaches the
    // manager.
    if (!mover || !mover->Target()) {
        Log::Error("Tween: no target for a path tween");
        return nullptr;
    }
    // A negative or NaN duration fails the comparison and becomes 0, which Render treats as
    // already finished.
    auto tween = std::make_shared<PathTweener>(Key{}, std::move(mover), std::move(points),
                                               duration > 0 ? duration : 0.0, options);
    TweenManager::Current().Add(tween);
    return tween;
}

bool PathTweener::TargetsAlive() const { return mover_ && mover_->Target() != nullptr; }

bool PathTweener::Startup() {
    if (!TargetsAlive()) return false;
    startPosition_ = mover_->Position();
    startEuler_ = mover_->Rotation().EulerAngles();
    std::vector<Vector3> waypoints;
    waypoints.reserve(points_.size() + 1);
    // The start is the first waypoint, so a single given point already makes a path. Starting at
    // (1, 0, 0), a relative point (0, 0, 5) becomes (1, 0, 5). With one given point the path has
    // two waypoints and stays open even if `closed` is set.
    waypoints.push_back(startPosition_);
    for (const Vector3& p : points_) waypoints.push_back(relative() ? startPosition_ + p : p);
    path_ = Path(std::move(waypoints), options_.type, options_.closed, options_.resolution);
    return true;
}

void PathTweener::Render(double local, int64_t /*increments*/, bool forward) {
    if (!TargetsAlive()) return;
    // A zero duration goes straight to the end and avoids the division.
    const float t = duration_ > 0 ? static_cast<float>(local / duration_) : 1.0f;
    // Back and Elastic curves can leave 0..1 here; PointAt then holds an open path at its end and
    // wraps a closed one.
    const float at = Evaluate(ease(), t);
    Vector3 position = path_.PointAt(at);
    const uint8_t lockP = options_.lockPosition;
    if (lockP & kAxisX) position.x = startPosition_.x;
    if (lockP & kAxisY) position.y = startPosition_.y;
    if (lockP & kAxisZ) position.z = startPosition_.z;
    mover_->MoveTo(position);
    if (!options_.orientToPath) return;

    // Face the point ahead, or along the tangent (near the end of an open path,
    // from a point just behind).
    Vector3 direction;
    const float ahead = std::max(options_.lookAhead, 0.0f);
    const bool closed = path_.closed();
    // On an open path with lookAhead 0.01, at = 0.995 would look past the end, so the short
    // tangent step is used; at = 1 has no room for that either and measures from 0.999.
    if (ahead > 0 && (closed || at + ahead <= 1.0f)) {
        direction = path_.PointAt(at + ahead) - path_.PointAt(at);
    } else if (closed || at + kTangentStep <= 1.0f) {
        direction = path_.PointAt(at + kTangentStep) - path_.PointAt(at);
    } else {
        direction = path_.PointAt(at) - path_.PointAt(at - kTangentStep);
    }
    // When playing backwards the object travels the other way, so it is turned to face its actual
    // motion.
    if (!forward) direction = -direction;
    // Without a usable direction the rotation is left alone. This happens where points coincide,
    // or when an overshooting ease holds both samples at the end of an open path.
    if (direction.SqrMagnitude() < 1e-12f) return;
    if (lockP & kAxisX) direction.x = 0;
    if (lockP & kAxisY) direction.y = 0;
    if (lockP & kAxisZ) direction.z = 0;
    // Checked again because the locks can remove all that was left, as on a path going straight up
    // with Y locked.
    if (direction.SqrMagnitude() < 1e-12f) return;
    Vector3 euler = Quaternion::LookRotation(direction, options_.up).EulerAngles();
    const uint8_t lockR = options_.lockRotation;
    // Locked angles are replaced after the facing is computed, so the free axes still follow the
    // path while these keep their starting values.
    if (lockR & kAxisX) euler.x = startEuler_.x;
    if (lockR & kAxisY) euler.y = startEuler_.y;
    if (lockR & kAxisZ) euler.z = startEuler_.z;
    mover_->RotateTo(Quaternion::Euler(euler));
}

}  // namespace engine::tween
