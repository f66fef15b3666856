#pragma once
// NavMeshSurface: builds a navigation mesh from the scene geometry below its object
// and keeps it loaded in the navigation service while it is enabled. NavMeshModifier:
// gives the geometry of an object (and below it) another area, or leaves it out.
//
// The geometry is the colliders: every enabled BoxCollider and MeshCollider on an
// active object in the surface's subtree whose layer is in `layerMask`; triggers and
// the round shapes (spheres and capsules, the characters') are left out. So a room
// or a floor authored in an object tree (docs/content-format.md) carries its own walk
// surface: floors and ramps are boxes or meshes, walls are boxes that block.
//
//   {"name": "Floor1", "components": [{"type": "NavMeshSurface", "fields": {"agentRadius": 0.3}}],
//    "children": [{"name": "Ground", "components": [{"type": "BoxCollider", "fields": {"size": [20, 0.2, 20]}}]},
//                 {"name": "Pool", "components": [{"type": "BoxCollider", "fields": {"size": [4, 0.2, 4]}},
//                                                 {"type": "NavMeshModifier", "fields": {"overrideArea": true, "area": 3}}]}]}
//
// The mesh is built when the surface is first enabled (`buildOnEnable`) or when
// BuildNavMesh() is called; a failed build is logged with its reason and leaves the
// surface without a mesh.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshSurface final : public Behaviour {
    STOREY_COMPONENT(NavMeshSurface)

public:
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;
    // 0: a third of the agent radius.
    float voxelSize = 0.0f;
    float minRegionArea = 2.0f;
    int32_t layerMask = -1;
    int defaultArea = 0;
    bool buildOnEnable = true;

    // Builds the mesh from the geometry now and loads it (replacing an earlier one).
    bool BuildNavMesh();
    // Unloads and forgets the mesh.
    void RemoveData();
    const std::shared_ptr<const NavMeshData>& navMeshData() const { return data_; }
    // What BuildNavMesh would build from.
    std::vector<NavMeshBuildSource> CollectSources() const;
    NavMeshBuildSettings BuildSettings() const;

    static void DeclareFields(FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("agentRadius", &NavMeshSurface::agentRadius);
        f.Add("agentHeight", &NavMeshSurface::agentHeight);
        f.Add("agentClimb", &NavMeshSurface::agentClimb);
        f.Add("agentSlope", &NavMeshSurface::agentSlope);
        f.Add("voxelSize", &NavMeshSurface::voxelSize);
        f.Add("minRegionArea", &NavMeshSurface::minRegionArea);
        f.Add("layerMask", &NavMeshSurface::layerMask);
        f.Add("defaultArea", &NavMeshSurface::defaultArea);
        f.Add("buildOnEnable", &NavMeshSurface::buildOnEnable);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<const NavMeshData> data_;
    NavMeshDataInstance instance_;
};

class NavMeshModifier final : public Behaviour {
    STOREY_COMPONENT(NavMeshModifier)

public:
    bool overrideArea = false;
    int area = 0;
    bool ignoreFromBuild = false;

    static void DeclareFields(FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("overrideArea", &NavMeshModifier::overrideArea);
        f.Add("area", &NavMeshModifier::area);
        f.Add("ignoreFromBuild", &NavMeshModifier::ignoreFromBuild);
    }
};

// Makes the navigation component types known by name to object trees.
void RegisterNavComponentTypes();

}  // namespace engine
