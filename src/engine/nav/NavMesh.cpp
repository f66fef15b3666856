/*
 * Keeps the current engine's loaded navigation meshes and answers nearest-point and path queries
 * on them through Detour. AddNavMeshData pairs a built mesh with a query object of its own and
 * returns a handle made of an id and the engine's serial; the handle goes stale once either stops
 * matching. SamplePosition compares the loaded meshes, while CalculatePath settles on one by the
 * start point, finds a corridor of polygons and pulls it tight into corners. Path queries of one
 * engine share their buffers, so they must not overlap.
 */
#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/EngineLocal.h"

namespace engine {

namespace {

// Size of each query's pool of search nodes. A search that uses it up gives the best path found so
// far, which CalculatePath reports as partial.
constexpr int kQueryNodes = 4096;

struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// The Detour query keeps a bare pointer to the mesh inside data, so the shared pointer has to live
// at least as long as the query.
struct LoadedMesh {
    uint64_t id = 0;
    std::shared_ptr<const NavMeshData> data;  // declared before the query: the query goes first
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    float extents[3] = {0, 0, 0};  // how far path ends are mapped onto this mesh
};

// The loaded meshes of the current engine and the buffers every query reuses.
struct NavService {
    std::vector<LoadedMesh> meshes;
    // Starts at 1 because id 0 marks a handle without a mesh.
    uint64_t nextId = 1;
    // Scratch space for CalculatePath that grows but is not shrunk; straight holds three floats
    // for each corner.
    std::vector<dtPolyRef> polys;
    std::vector<float> straight;
};

NavService& Service() {
    static EngineLocal<NavService> service;
    return service.get();
}

// Tells engines apart. Ids start again at 1 in each engine's service, so a handle left from an
// earlier engine could otherwise match an unrelated mesh.
uint64_t Serial() {
    const Engine* e = Engine::Current();
    return e ? e->serial() : 0;
}

// Detour accepts a polygon when its flags share a bit with the include flags. The builder sets one
// flag per area, so mask 5 admits areas 0 and 2, -1 becomes 0xFFFF and admits all sixteen, and 0
// admits none.
dtQueryFilter FilterFor(int areaMask) {
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(static_cast<uint32_t>(areaMask) & 0xFFFFu));
    filter.setExcludeFlags(0);
    return filter;
}

float Distance(const float* a, Vector3 b) {
    const float dx = a[0] - b.x, dy = a[1] - b.y, dz = a[2] - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

const char* NavMeshPathStatusName(NavMeshPathStatus status) {
    switch (status) {
        case NavMeshPathStatus::PathComplete: return "PathComplete";
        case NavMeshPathStatus::PathPartial: return "PathPartial";
        case NavMeshPathStatus::PathInvalid: return "PathInvalid";
    }
    return "PathInvalid";
}

// ---- paths --------------------------------------------------------------------------------------------

NavMeshPath::NavMeshPath(int maxCorners) { SetMaxCorners(maxCorners); }

void NavMeshPath::SetMaxCorners(int maxCorners) {
    // Two corners are the least a straight walk needs, its start and its end. The reserve stops at
    // 256, so a cap of 100000 does not claim that memory before a path needs it.
    maxCorners_ = std::max(2, maxCorners);
    corners_.reserve(static_cast<size_t>(std::min(maxCorners_, kDefaultMaxCorners)));
}

int NavMeshPath::GetCornersNonAlloc(Vector3* out, int capacity) const {
    // A negative capacity makes n negative and is caught by the next line, as is an empty path.
    const int n = std::min(capacity, cornerCount());
    if (n <= 0 || !out) return 0;
    std::copy_n(corners_.begin(), n, out);
    return n;
}

void NavMeshPath::ClearCorners() {
    corners_.clear();
    status_ = NavMeshPathStatus::PathInvalid;
}

// ---- loaded meshes -------------------------------------------------------------------------------------

bool NavMeshDataInstance::valid() const {
    if (id_ == 0 || serial_ != Serial()) return false;
    const auto& meshes = Service().meshes;
    return std::any_of(meshes.begin(), meshes.end(), [&](const LoadedMesh& m) { return m.id == id_; });
}

void NavMeshDataInstance::Remove() {
    // A handle from another engine is only cleared, without touching the current list. Other
    // copies of this handle keep their id but find no mesh, since ids are not reused.
    if (id_ != 0 && serial_ == Serial()) std::erase_if(Service().meshes, [&](const LoadedMesh& m) { return m.id == id_; });
    id_ = 0;
}

NavMeshDataInstance NavMesh::AddNavMeshData(std::shared_ptr<const NavMeshData> data) {
    if (!data || !data->detourMesh() || !Engine::Current()) return {};
    NavService& service = Service();
    LoadedMesh loaded;
    loaded.query.reset(dtAllocNavMeshQuery());
    if (!loaded.query || dtStatusFailed(loaded.query->init(data->detourMesh(), kQueryNodes))) return {};
    const NavMeshBuildSettings& s = data->settings();
    // The reach across is at least two voxels, because the built surface can lie off the real one
    // by about a voxel. With radius 0.1 and voxel size 0.2 it is 0.4; with the default settings it
    // is the radius, 0.5.
    loaded.extents[0] = loaded.extents[2] = std::max(s.agentRadius, s.CellSize() * 2);
    loaded.extents[1] = s.agentHeight;
    loaded.id = service.nextId++;
    loaded.data = std::move(data);
    service.meshes.push_back(std::move(loaded));
    return NavMeshDataInstance(service.meshes.back().id, Serial());
}

// nextId keeps counting, so handles to the removed meshes cannot match one added later.
void NavMesh::RemoveAllNavMeshData() { Service().meshes.clear(); }

size_t NavMesh::LoadedCount() { return Service().meshes.size(); }

// ---- queries --------------------------------------------------------------------------------------------

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    // Written as a negated comparison so that a NaN distance is refused as well.
    if (!(maxDistance >= 0) || !std::isfinite(sourcePosition.x) || !std::isfinite(sourcePosition.y) ||
        !std::isfinite(sourcePosition.z))
        return false;
    // An infinite maxDistance is allowed; the clamp keeps the search box finite.
    const float r = std::min(maxDistance, 1e6f);
    const float extents[3] = {r, r, r};
    const dtQueryFilter filter = FilterFor(areaMask);
    float best = std::numeric_limits<float>::infinity();
    for (const LoadedMesh& m : Service().meshes) {
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusFailed(m.query->findNearestPoly(&sourcePosition.x, extents, &filter, &ref, nearest)) || !ref)
            continue;
        const float d = Distance(nearest, sourcePosition);
        // The box reaches further than the radius in its corners: for maxDistance 4, an offset of
        // 3 along both x and z lies inside it but is 4.24 away. On a tie the mesh loaded first
        // wins.
        if (d > maxDistance || d >= best) continue;
        best = d;
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        // The unchecked lookup needs a valid reference, and this one has just come from a query on
        // the same mesh.
        m.data->detourMesh()->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        hit.position = {nearest[0], nearest[1], nearest[2]};
        hit.normal = Vector3::Up();
        hit.distance = d;
        hit.mask = poly ? (1 << poly->getArea()) : 0;
        hit.hit = true;
    }
    return hit.hit;
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
    // Clearing first means that each early return of false leaves no corners and the status
    // PathInvalid.
    path.ClearCorners();
    NavService& service = Service();
    const dtQueryFilter filter = FilterFor(areaMask);

    // The mesh nearest the start carries the path.
    const LoadedMesh* mesh = nullptr;
    dtPolyRef startRef = 0;
    float start[3];
    float bestStart = std::numeric_limits<float>::infinity();
    for (const LoadedMesh& m : service.meshes) {
        dtPolyRef ref = 0;
        float p[3];
        if (dtStatusFailed(m.query->findNearestPoly(&sourcePosition.x, m.extents, &filter, &ref, p)) || !ref) continue;
        const float d = Distance(p, sourcePosition);
        if (d >= bestStart) continue;
        bestStart = d;
        mesh = &m;
        startRef = ref;
        std::copy_n(p, 3, start);
    }
    if (!mesh) return false;
    // The end is looked up only on the mesh chosen for the start, so a target that lies on another
    // loaded mesh gives false.
    dtPolyRef endRef = 0;
    float end[3];
    if (dtStatusFailed(mesh->query->findNearestPoly(&targetPosition.x, mesh->extents, &filter, &endRef, end)) ||
        !endRef)
        return false;

    if (service.polys.size() < static_cast<size_t>(kMaxPathPolygons)) service.polys.resize(kMaxPathPolygons);
    int npolys = 0;
    const dtStatus found = mesh->query->findPath(startRef, endRef, start, end, &filter, service.polys.data(), &npolys,
                                                 kMaxPathPolygons);
    if (dtStatusFailed(found) || npolys == 0) return false;
    bool partial = dtStatusDetail(found, DT_PARTIAL_RESULT) || dtStatusDetail(found, DT_BUFFER_TOO_SMALL);
    float target[3] = {end[0], end[1], end[2]};
    // The corridor stops short of the end polygon when that cannot be reached. The target then
    // moves to the point of the last polygon nearest to the wanted end, so the corners finish on
    // the mesh.
    if (service.polys[static_cast<size_t>(npolys - 1)] != endRef) {
        partial = true;
        mesh->query->closestPointOnPoly(service.polys[static_cast<size_t>(npolys - 1)], end, target, nullptr);
    }

    const int cap = path.maxCorners();
    // Three floats per corner: the default cap of 256 needs 768.
    if (service.straight.size() < static_cast<size_t>(cap) * 3) service.straight.resize(static_cast<size_t>(cap) * 3);
    int ncorners = 0;
    const dtStatus straight = mesh->query->findStraightPath(start, target, service.polys.data(), npolys,
                                                            service.straight.data(), nullptr, nullptr, &ncorners, cap);
    if (dtStatusFailed(straight) || ncorners == 0) return false;
    if (dtStatusDetail(straight, DT_BUFFER_TOO_SMALL)) partial = true;
    path.corners_.resize(static_cast<size_t>(ncorners));
    for (int i = 0; i < ncorners; ++i) {
        const float* c = &service.straight[static_cast<size_t>(i) * 3];
        path.corners_[static_cast<size_t>(i)] = {c[0], c[1], c[2]};
    }
    path.status_ = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

}  // namespace engine
