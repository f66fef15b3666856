#include "engine/nav/NavMeshSurface.h"

#include "engine/core/ComponentTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"

namespace engine {

NavMeshBuildSettings NavMeshSurface::BuildSettings() const {
    NavMeshBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentClimb = agentClimb;
    s.agentSlope = agentSlope;
    s.voxelSize = voxelSize;
    s.minRegionArea = minRegionArea;
    return s;
}

std::vector<NavMeshBuildSource> NavMeshSurface::CollectSources() const {
    std::vector<NavMeshBuildSource> sources;
    for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(false)) {
        if (!c->enabled() || c->isTrigger) continue;
        GameObject* go = c->gameObject();
        if (go->layer() < 0 || go->layer() >= 32 || (static_cast<uint32_t>(layerMask) & (1u << go->layer())) == 0)
            continue;
        // The nearest modifier between the collider and the surface decides.
        int area = defaultArea;
        bool skip = false;
        for (const Transform* t = go->transform(); t; t = t->parent()) {
            if (auto* m = t->gameObject()->GetComponent<NavMeshModifier>(); m && m->enabled()) {
                skip = m->ignoreFromBuild;
                if (m->overrideArea) area = m->area;
                break;
            }
            if (t == transform()) break;
        }
        if (skip) continue;
        const Matrix4x4 toWorld = go->transform()->localToWorldMatrix();
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            sources.push_back(NavMeshBuildSource::Box(toWorld, box->center, box->size, area));
        } else if (auto* mesh = dynamic_cast<MeshCollider*>(c); mesh && mesh->IsValidMesh()) {
            std::vector<Vector3> vertices = mesh->vertices;
            for (Vector3& v : vertices) v += mesh->center;
            sources.push_back(NavMeshBuildSource::Mesh(toWorld, vertices, mesh->triangles, area));
        }
    }
    return sources;
}

bool NavMeshSurface::BuildNavMesh() {
    auto built = NavMeshBuilder::Build(BuildSettings(), CollectSources());
    if (!built) {
        Log::Format(LogLevel::Error, "NavMeshSurface on '{0}': {1}", gameObject()->name(), built.error());
        return false;
    }
    instance_.Remove();
    data_ = *built;
    if (isActiveAndEnabled()) instance_ = NavMesh::AddNavMeshData(data_);
    return true;
}

void NavMeshSurface::RemoveData() {
    instance_.Remove();
    data_.reset();
}

void NavMeshSurface::OnEnable() {
    if (!data_ && buildOnEnable) {
        BuildNavMesh();
        return;
    }
    if (data_ && !instance_.valid()) instance_ = NavMesh::AddNavMeshData(data_);
}

void NavMeshSurface::OnDisable() { instance_.Remove(); }

void RegisterNavComponentTypes() {
    ComponentTypes::Register<NavMeshSurface>();
    ComponentTypes::Register<NavMeshModifier>();
}

}  // namespace engine
