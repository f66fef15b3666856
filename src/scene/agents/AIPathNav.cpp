/*
 * Moves an agent along the corners of a navigation path, a step per update. SearchPath copies the
 * corners into `path`, and OnPathComplete then rewinds the corner index and enables the behaviour,
 * which registers it with the UpdateManager. OnUpdate moves it until MovementUpdateInternal sets
 * reachedEndOfPath; the update after that calls OnTargetReached, which disables the behaviour and
 * so unregisters it. `path`, _PathCornerCount and CurTargetPointIndex belong together and must be
 * changed together.
 */
#include "scene/agents/AIPathNav.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>
#include "engine/core/GameObject.h"

#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// Joins name and instance id without a separator, so agents of the same name can be told apart in
// the log: "Guard" with id 42 becomes "Guard42".
std::string Who(const engine::GameObject* go) { return go->name() + std::to_string(go->instance_id()); }

// Turns by the fraction maxDegrees / angle: for 90 degrees apart and a limit of 9, Slerp gets 0.1.
// The fraction is capped at 1, so a small remainder ends exactly on `to`. The early return keeps a
// zero angle out of the division, and its negated test also stops a NaN limit.
Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    const float angle = Quaternion::Angle(from, to);
    if (angle <= 0.0f || !(maxDegrees > 0.0f)) return angle <= 0.0f ? to : from;
    return Quaternion::Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace

void AIPathNav::OnEnable() {
    if (UpdateManager* manager = UpdateManager::Instance()) manager->RegUpdate(this);
}

// While the game quits the manager is left alone; otherwise, without a manager there is nothing to
// unregister from.
void AIPathNav::OnDisable() {
    if (UpdateManager::IsGameQuiting()) return;
    if (UpdateManager* manager = UpdateManager::InstanceIfExists()) manager->UnRegUpdate(this);
}

// Infinity for "no corners" keeps OnPathComplete from taking a failed search for an arrival. With
// the last corner at (3, 5, 4) and the agent at the origin the result is 5, as the height is left
// out.
float AIPathNav::remainingDistance() const {
    if (_PathCornerCount <= 0 || path.empty()) return std::numeric_limits<float>::infinity();
    const Vector3 last = path[static_cast<size_t>(std::min<int32_t>(_PathCornerCount, static_cast<int32_t>(path.size())) - 1)];
    const Vector3 here = transform()->position();
    const float dx = last.x - here.x, dz = last.z - here.z;
    return std::sqrt(dx * dx + dz * dz);
}

// An index outside the array yields the agent's own position, hence a zero distance. The test is
// against the array size, not the corner count, so the callers of MovementUpdateInternal check
// _PathCornerCount first.
Vector3 AIPathNav::CurTargetPos() const {
    if (CurTargetPointIndex < 0 || static_cast<size_t>(CurTargetPointIndex) >= path.size())
        return transform()->position();
    return path[static_cast<size_t>(CurTargetPointIndex)];
}

Vector3 AIPathNav::GetFeetPosition() const { return transform()->position(); }

// An endpoint that cannot be sampled is logged and kept as it was, and the path query still runs
// with it.
void AIPathNav::CalculatePathRequestEndpoints(Vector3& start, Vector3& end) {
    start = GetFeetPosition();
    end = destination;
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(start, hit, kStartSampleDistance, 1)) start = hit.position;
    else engine::Log::Error("无法找到Start Position " + Who(gameObject()));
    if (engine::NavMesh::SamplePosition(end, hit, kEndSampleDistance, 1)) end = hit.position;
    else engine::Log::Error("无法找到End Position " + Who(gameObject()));
}

void AIPathNav::SearchPath() {
    if (destination.x == std::numeric_limits<float>::infinity()) return;
    Vector3 start, end;
    CalculatePathRequestEndpoints(start, end);
    if (engine::NavMesh::CalculatePath(start, end, engine::NavMesh::AllAreas, _NavMeshPath)) {
        _PathCornerCount = _NavMeshPath.GetCornersNonAlloc(path);
        // A completely filled array may have cut the path short, so equality counts as "does not
        // fit". If 20 slots come back full and the path has 25 corners, the array grows to 26 and
        // is filled again; the spare slot keeps the same path from triggering this next time.
        if (static_cast<size_t>(_PathCornerCount) >= path.size()) {
            _PathCornerCount = _NavMeshPath.cornerCount();
            path.assign(static_cast<size_t>(_PathCornerCount) + 1, Vector3());
            _NavMeshPath.GetCornersNonAlloc(path);
        }
        if (_NavMeshPath.status() != engine::NavMeshPathStatus::PathComplete)
            engine::Log::Format(engine::LogLevel::Warning, "无法通过寻路到达目标点{0}，{1},start:{2},end:{3}",
                                gameObject()->name(), engine::NavMeshPathStatusName(_NavMeshPath.status()),
                                engine::ToString(start), engine::ToString(end));
    } else {
        engine::Log::Warning("无法通过寻路到达目标点");
        // No path: no corners either, so the agent neither walks an earlier path nor "arrives".
        _PathCornerCount = 0;
    }
    // The agent walks its own copy in `path`, so the query's corners can go, but only after the
    // copying above.
    _NavMeshPath.ClearCorners();
    OnPathComplete();
}

// Also runs after a failed search, where the infinite distance leaves reachedEndOfPath false. An
// agent already close enough is marked as arrived at once. Enabling is needed because an earlier
// arrival switched the behaviour off.
void AIPathNav::OnPathComplete() {
    CurTargetPointIndex = 0;
    reachedEndOfPath = remainingDistance() <= endReachedDistance;
    SetEnabled(true);
}

// Arrival is tested before _canMove, so an agent that was stopped after reaching the end still
// reports it.
void AIPathNav::OnUpdate() {
    if (reachedEndOfPath) {
        OnTargetReached();
        return;
    }
    if (_canMove && _PathCornerCount > 1) MovementUpdateInternal(engine::Time::deltaTime());
}

// Unlike OnUpdate, this ignores _canMove, accepts a path of a single corner and does not call
// OnTargetReached.
void AIPathNav::MovementUpdate(float deltaTime) {
    if (_PathCornerCount > 0) MovementUpdateInternal(deltaTime);
}

void AIPathNav::MovementUpdateInternal(float deltaTime) {
    engine::Transform* t = transform();
    const Vector3 pos = t->position();
    Vector3 d = CurTargetPos() - pos;
    float dist = d.Magnitude();
    const float step = std::min(1.0f, maxSpeed * deltaTime);
    // A corner within one step's reach is passed by and the next one aimed at, at most one per
    // call. At speed 1 and 0.1 seconds the step is 0.1, so a corner 0.08 away is skipped. This
    // comes before the arrival test, which needs the new target's distance.
    if (dist <= step && HaveNextTargetPoint()) {
        ++CurTargetPointIndex;
        d = CurTargetPos() - pos;
        dist = d.Magnitude();
    }
    const Vector3 dir = dist > 0.0f ? d / dist : Vector3::Zero();
    if (!HaveNextTargetPoint() && dist < endReachedDistance) {
        RotateTo(dir, rotationSpeed * deltaTime);
        reachedEndOfPath = true;
        return;
    }
    if (dist > 0.0f) {
        // The smaller value prevents overshooting: with 0.06 left and a step of 0.1 the agent
        // moves 0.06 and lands on the corner.
        const float move = std::min(dist, step);
        const Vector3 next = pos + dir * move;
        RotateTo(next - pos, rotationSpeed * deltaTime);
        t->SetPosition(next);
        walked_ += move;
    }
}

void AIPathNav::RotateTo(Vector3 direction, float maxDegrees) {
    direction.y = 0;
    // Covers a purely vertical direction and a step of almost no length, where there is no heading
    // to turn to and the division below would be by zero or nearly so.
    if (direction.SqrMagnitude() < 1e-10f) return;
    const Vector3 flat = direction / std::sqrt(direction.SqrMagnitude());
    engine::Transform* t = transform();
    t->SetRotation(RotateTowards(t->rotation(), Quaternion::LookRotation(flat, Vector3::Up()), maxDegrees));
}

void AIPathNav::OnTargetReached() {
    // Disabling comes before the callback, since the callback may call SearchPath for a new
    // destination, which enables the agent again; in the reverse order that new walk would be
    // switched off.
    SetEnabled(false);
    engine::RunReport::Summary(
        "agents", fmt::format("agent '{}' arrived after walking {:.1f} m", gameObject()->name(), walked_));
    if (!_targetReachedAction) return;
    try {
        _targetReachedAction();
    } catch (const std::exception& e) {
        // Prefix, message, a line break, then the stack trace (a native exception has none).
        engine::Log::Error(std::string(kScriptExceptionPrefix) + e.what() + "\n");
        throw;
    }
}
