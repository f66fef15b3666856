#pragma once
// The navigation-mesh service of the current engine, on Recast (building) and Detour
// (queries).
//
//   engine::NavMeshBuildSettings settings;                       // an agent of radius 0.5 m, 2 m high
//   auto data = engine::NavMeshBuilder::Build(settings, {engine::NavMeshBuildSource::Box(floorToWorld, {}, {20, 0.2f, 20})});
//   engine::NavMeshDataInstance instance = engine::NavMesh::AddNavMeshData(*data);
//   engine::NavMeshHit hit;
//   if (engine::NavMesh::SamplePosition(p, hit, 4.0f, 1)) p = hit.position;   // area 0 only
//   engine::NavMeshPath path;
//   if (engine::NavMesh::CalculatePath(from, to, engine::NavMesh::AllAreas, path)) Walk(path.corners());
//   instance.Remove();
//
// Areas: every triangle of a build source has an area 0..15. Area 0 is "Walkable", area
// 1 "Not Walkable" (its geometry blocks, it is never walked on), 2 "Jump", the others
// the game's own. An area mask selects areas by bit: area i is bit 1 << i, -1 (AllAreas)
// is every area. Bits above 15 select nothing.
//
// Several meshes may be loaded at once (several floors built apart, say): a sample
// looks at all of them, a path runs on the mesh nearest its start.
//
// CalculatePath maps both ends to the mesh within the mesh's agent radius across and
// its agent height up and down; it returns false (status PathInvalid, no corners) when
// either end is off the mesh or no polygon path exists. Otherwise the path is complete
// (PathComplete: it reaches the end) or partial (PathPartial: it ends at the reachable
// point nearest to the end, or it has more corners than the path's corner cap, at
// which it stops). A query reuses the path's corner storage and the service's buffers:
// it allocates nothing once they have grown to size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "engine/core/Math.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    // The highest step the agent walks up.
    float agentClimb = 0.4f;
    // The steepest slope walked on, degrees.
    float agentSlope = 45.0f;
    // Width of a voxel; 0: a third of the agent radius.
    float voxelSize = 0.0f;
    // Height of a voxel; 0: half the voxel size.
    float voxelHeight = 0.0f;
    // Walkable patches smaller than this (square metres) are dropped.
    float minRegionArea = 2.0f;
    float maxEdgeLength = 12.0f;
    float maxSimplificationError = 1.3f;

    float CellSize() const { return voxelSize > 0 ? voxelSize : agentRadius / 3.0f; }
    float CellHeight() const { return voxelHeight > 0 ? voxelHeight : CellSize() * 0.5f; }
};

// Triangles in world space with one area.
struct NavMeshBuildSource {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
    int area = 0;

    // A box of `size` around `center` (local space), placed by `localToWorld`.
    static NavMeshBuildSource Box(const Matrix4x4& localToWorld, Vector3 center, Vector3 size, int area = 0);
    // A mesh in local space, placed by `localToWorld`.
    static NavMeshBuildSource Mesh(const Matrix4x4& localToWorld, const std::vector<Vector3>& vertices,
                                   const std::vector<int>& indices, int area = 0);
};

// A built mesh (shared, immutable once built).
class NavMeshData {
public:
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    const NavMeshBuildSettings& settings() const { return settings_; }
    const Bounds& bounds() const { return bounds_; }
    int polygonCount() const { return polygons_; }
    // The Detour mesh, for tools that query it directly.
    const dtNavMesh* detourMesh() const { return mesh_; }

private:
    friend class NavMeshBuilder;
    NavMeshData() = default;
    NavMeshBuildSettings settings_;
    Bounds bounds_;
    int polygons_ = 0;
    dtNavMesh* mesh_ = nullptr;
};

class NavMeshBuilder {
public:
    // Voxelises the sources and builds one mesh. Fails (with the reason) when there is
    // nothing to walk on, an area is outside 0..15 or an index outside its vertices.
    static base::Result<std::shared_ptr<const NavMeshData>> Build(const NavMeshBuildSettings& settings,
                                                                  const std::vector<NavMeshBuildSource>& sources);
};

struct NavMeshHit {
    Vector3 position;
    Vector3 normal;
    float distance = 0;
    // The area bit of the polygon found (1 << area).
    int mask = 0;
    bool hit = false;
};

enum class NavMeshPathStatus : int32_t { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };
const char* NavMeshPathStatusName(NavMeshPathStatus status);

class NavMeshPath {
public:
    static constexpr int kDefaultMaxCorners = 256;
    explicit NavMeshPath(int maxCorners = kDefaultMaxCorners);

    NavMeshPathStatus status() const { return status_; }
    const std::vector<Vector3>& corners() const { return corners_; }
    int cornerCount() const { return static_cast<int>(corners_.size()); }
    // Copies up to `capacity` corners into `out`; returns how many it copied.
    int GetCornersNonAlloc(Vector3* out, int capacity) const;
    int GetCornersNonAlloc(std::vector<Vector3>& out) const {
        return GetCornersNonAlloc(out.data(), static_cast<int>(out.size()));
    }
    // No corners, status PathInvalid.
    void ClearCorners();

    // The most corners a query gives this path (at least 2).
    int maxCorners() const { return maxCorners_; }
    void SetMaxCorners(int maxCorners);

private:
    friend class NavMesh;
    std::vector<Vector3> corners_;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    int maxCorners_ = kDefaultMaxCorners;
};

// A loaded mesh; Remove() takes it out of the service (nothing happens twice).
class NavMeshDataInstance {
public:
    NavMeshDataInstance() = default;
    bool valid() const;
    void Remove();
    uint64_t id() const { return id_; }

private:
    friend class NavMesh;
    explicit NavMeshDataInstance(uint64_t id, uint64_t serial) : id_(id), serial_(serial) {}
    uint64_t id_ = 0;
    uint64_t serial_ = 0;
};

struct NavMeshQueryFilter {
    int areaMask = -1;
    int agentTypeID = 0;
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;
    // Polygons a path may cross before it is cut short (partial).
    static constexpr int kMaxPathPolygons = 4096;

    static NavMeshDataInstance AddNavMeshData(std::shared_ptr<const NavMeshData> data);
    static void RemoveNavMeshData(NavMeshDataInstance& instance) { instance.Remove(); }
    static void RemoveAllNavMeshData();
    static size_t LoadedCount();

    // The nearest point on the mesh within maxDistance of sourcePosition, on an area of areaMask.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
    static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
    static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, const NavMeshQueryFilter& filter,
                              NavMeshPath& path) {
        return CalculatePath(sourcePosition, targetPosition, filter.areaMask, path);
    }
};

}  // namespace engine
