// SceneHelper's geometry operations (declared in SceneHelper.h).
#include <cmath>

#include "scene/SceneHelper.h"

namespace Common::Utils {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

// Looks from `from` toward `dest` (world up); a zero direction keeps the rotation, as
// turning toward where one already stands has no direction.
void LookFrom(engine::Transform* transform, Vector3 from, Vector3 dest) {
    const Vector3 direction = dest - from;
    if (direction.SqrMagnitude() < 1e-12f || !std::isfinite(direction.SqrMagnitude())) return;
    transform->SetRotation(Quaternion::LookRotation(direction, Vector3::Up()));
}

}  // namespace

Vector3 SceneHelper::MoveTowards(Vector3 cur, Vector3 dest, float distance) {
    return Vector3::MoveTowards(cur, dest, distance);
}

void SceneHelper::SetLocalRotation(engine::Transform* transform, float x, float y, float z) {
    if (transform) transform->SetLocalRotation(Quaternion::Euler(x, y, z));
}

void SceneHelper::RotateTowards(engine::Transform* transform, Vector3 dest) {
    if (transform) LookFrom(transform, transform->position(), dest);
}

void SceneHelper::RotateTowardsLocal(engine::Transform* transform, Vector3 dest) {
    if (transform) LookFrom(transform, transform->localPosition(), dest);
}

float SceneHelper::GetLength(Vector3 start, Vector3 end) {
    return (end - start).Magnitude();
}

float SceneHelper::GetAngle(Vector2 from, Vector2 to) {
    return Vector2::SignedAngle(from, to);
}

float SceneHelper::CalculateDistanceY(engine::GameObject* go1, engine::GameObject* go2) {
    if (!go1 || !go2) return 0.0f;
    return std::fabs(go1->transform()->position().y - go2->transform()->position().y);
}

}  // namespace Common::Utils
