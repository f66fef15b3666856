// The scene helper's navigation operations (declared in SceneHelper.h, "navigation").
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "scene/SceneHelper.h"
#include "scene/agents/AIPathNav.h"

namespace Common::Utils {

// Snaps points to the navigation mesh and finds paths across it. A path search samples both ends,
// calculates between the sampled positions and copies the corners out of one path object, which
// this accessor keeps for later searches to reuse. When sampling fails, the caller gets its own
// input back and a warning goes to the log.
engine::NavMeshPath& SceneHelper::_NavMeshPath() {
    static engine::EngineLocal<engine::NavMeshPath> path;
    return path.get();
}

AIPathNav* SceneHelper::AddAStartComp(engine::GameObject* go) { return go ? go->AddComponent<AIPathNav>() : nullptr; }

engine::Vector3 SceneHelper::SamplePositionByNavMesh(engine::Vector3 originPos, bool& findResult, float maxDistance,
                                                     int layer) {
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(originPos, hit, maxDistance, layer)) {
        findResult = true;
        return hit.position;
    }
    engine::Log::Warning("目标点离NavMesh太远");
    // The flag is written on both branches; it alone tells this unmoved fallback from a sampled
    // point.
    findResult = false;
    return originPos;
}

std::vector<engine::Vector3> SceneHelper::SearchPathByNavMesh(engine::Vector3 startPos, engine::Vector3 endPos) {
    return SearchPathByNavMesh(startPos, endPos, 5, 1);
}

std::vector<engine::Vector3> SceneHelper::SearchPathByNavMesh(engine::Vector3 startPos, engine::Vector3 endPos,
                                                              float maxDistance, int layer) {
    engine::NavMeshHit start, end;
    // Both ends are sampled before either is judged, so two bad ends give two warnings.
    const bool foundStart = engine::NavMesh::SamplePosition(startPos, start, maxDistance, layer);
    const bool foundEnd = engine::NavMesh::SamplePosition(endPos, end, maxDistance, layer);
    if (!foundStart)
        engine::Log::Format(engine::LogLevel::Warning, "调用SearchPathByNavMesh 寻路失败,{0} 离NavMesh距离太远",
                            engine::ToString(startPos));
    if (!foundEnd)
        engine::Log::Format(engine::LogLevel::Warning, "调用SearchPathByNavMesh 寻路失败,{0} 离NavMesh距离太远",
                            engine::ToString(endPos));
    // The fallback is the two raw input points, so a failed sampling does not show as an empty
    // list.
    if (!foundStart || !foundEnd) return {startPos, endPos};
    engine::NavMeshPath& shared = _NavMeshPath();
    engine::NavMesh::CalculatePath(start.position, end.position, layer, shared);
    // Copied before the clear, because the shared path is emptied for the next search.
    std::vector<engine::Vector3> corners = shared.corners();
    shared.ClearCorners();
    return corners;
}

}  // namespace Common::Utils
