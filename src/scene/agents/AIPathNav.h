#pragma once
// AIPathNav: walks a character to `destination` over the navigation mesh.
//
// SearchPath() asks the navigation service for the corners from the character's feet
// to the destination (both first moved onto the mesh: the start within 4 units, the
// end within 4.5, area 0 only; the path itself may cross every area), then the update
// manager's per-frame call moves the character corner by corner at `maxSpeed` (never
// more than one unit per frame), on the ground plane of the corners, turning it about
// the vertical axis toward where it walks (at most `rotationSpeed` degrees a second).
// Once within `endReachedDistance` of the last corner it sets `reachedEndOfPath`; the
// next update disables the behaviour and calls `m_targetReachedAction`.
//
//   auto* nav = Common::Utils::SceneHelper::AddAStartComp(npc);
//   nav->destination = {4, 0, 6};
//   nav->m_targetReachedAction = [] { ... };     // scripts set a Lua function
//   nav->SearchPath();
//
// - The default destination is the origin; an x of +infinity means none (SearchPath
//   then does nothing).
// - `remainingDistance` is measured on the ground plane (heights ignored); the step that
//   detects arrival measures in 3D.
// - A query that finds no path leaves the agent without corners: it stands still and
//   no arrival comes (it does not walk an earlier path again).
// - A partial path is walked to its end and reported as an arrival there (with a warning).
// - An exception from a native arrival callback is logged and passed on to the update
//   manager, which logs it and goes on with the other agents; a Lua callback's error is
//   logged with its traceback by the bridge.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/UpdateManager.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavMesh.h"

class AIPathNav : public engine::Behaviour, public IUpdateable {
    STOREY_COMPONENT(AIPathNav)

  public:
    static constexpr const char* kScriptExceptionPrefix = "LuaException: ";
    static constexpr int kInitialPathLength = 20;
    static constexpr float kStartSampleDistance = 4.0f;
    static constexpr float kEndSampleDistance = 4.5f;

    AIPathNav() = default;
    ~AIPathNav() override = default;

    // Receives each query's result (made with the behaviour, reused).
    engine::NavMeshPath _NavMeshPath;
    // The current corners (the first _PathCornerCount are valid); grows when a path does not fit.
    std::vector<engine::Vector3> path = std::vector<engine::Vector3>(kInitialPathLength);
    int32_t _PathCornerCount = 0;
    // For scripts; the queries do not use it.
    engine::NavMeshQueryFilter Filter;
    float endReachedDistance = 0.05f;
    float maxSpeed = 1.0f;
    float rotationSpeed = 360.0f;
    // For scripts; the movement does not use it.
    float _pickNextWaypointDist = 0.5f;
    bool drawGizmos = true;
    // Set by the agent when it has arrived.
    bool reachedEndOfPath = false;
    std::function<void()> _targetReachedAction;
    engine::Vector3 destination;
    bool _canMove = true;
    int32_t CurTargetPointIndex = 0;

    // +infinity without corners, else the ground-plane distance to the last corner.
    float remainingDistance() const;
    engine::Vector3 CurTargetPos() const;

    void SearchPath();
    // One movement step of `deltaTime` seconds (what the update does); nothing without corners.
    void MovementUpdate(float deltaTime);

    void OnUpdate() override;
    virtual engine::Vector3 GetFeetPosition() const;
    virtual void CalculatePathRequestEndpoints(engine::Vector3& start, engine::Vector3& end);
    virtual void OnTargetReached();

    static void DeclareFields(engine::FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("endReachedDistance", &AIPathNav::endReachedDistance);
        f.Add("maxSpeed", &AIPathNav::maxSpeed);
        f.Add("rotationSpeed", &AIPathNav::rotationSpeed);
        f.Add("_pickNextWaypointDist", &AIPathNav::_pickNextWaypointDist);
        f.Add("drawGizmos", &AIPathNav::drawGizmos);
        f.Add("destination", &AIPathNav::destination);
        f.Add("_canMove", &AIPathNav::_canMove);
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;

    bool HaveNextTargetPoint() const { return CurTargetPointIndex + 1 < _PathCornerCount; }
    void OnPathComplete();
    void MovementUpdateInternal(float deltaTime);
    void RotateTo(engine::Vector3 direction, float maxDegrees);

    float walked_ = 0.0f;  // metres moved, for the run's summary line
};
