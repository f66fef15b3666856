/*
 * Turns triangle sources into one single-tile Detour mesh by way of Recast. Box and Mesh bring
 * geometry into world space; Build checks it, sizes a voxel grid around it and passes it through
 * height field, compact field, regions, contours and polygons, each stage feeding the next. Area
 * numbers are shifted by one while Recast holds them and shifted back before Detour gets them,
 * along with the flag bits that queries filter on. Any failing stage ends Build with a reason, and
 * the owning pointers release what was allocated so far.
 */
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <memory>

#include "engine/nav/NavMesh.h"

namespace engine {

namespace {

// Area 1 is "Not Walkable": its triangles block but are never walked on.
constexpr int kNotWalkableArea = 1;
// Each area needs a bit of its own in the 16-bit polygon flags, so this cannot grow without
// changing how areas are filtered.
constexpr int kAreaCount = 16;

// Takes the matching Recast free function as a template argument, so the pointers below release
// their object on each early return.
template <typename T, void (*Free)(T*)>
struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Two triangles per face, each wound so that its normal points out of the box.
void AddBoxFaces(NavMeshBuildSource& s, const Vector3 c[8], Vector3 centre) {
    // Corner numbers are bit sets: bit 0 is the +x side, bit 1 +y, bit 2 +z. Each row walks round
    // its face, which lets the split from corner 0 to corner 2 of the row give two triangles that
    // cover it.
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    s.vertices.assign(c, c + 8);
    for (const auto& f : kFaces) {
        const Vector3 faceCentre = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) * 0.25f;
        // Recast judges a triangle walkable by the upward part of its normal, so winding matters.
        // For the top face 2, 3, 7, 6 of an unrotated box this normal points down, against the way
        // out, so the triangle becomes 2, 7, 3. Testing the placed corners also copes with a
        // transform that mirrors.
        const Vector3 n = Vector3::Cross(c[f[1]] - c[f[0]], c[f[2]] - c[f[0]]);
        const bool outward = Vector3::Dot(n, faceCentre - centre) >= 0;
        const int quad[4] = {f[0], f[1], f[2], f[3]};
        const int order[2][3] = {{quad[0], quad[1], quad[2]}, {quad[0], quad[2], quad[3]}};
        for (const auto& t : order) {
            s.indices.push_back(t[0]);
            s.indices.push_back(outward ? t[1] : t[2]);
            s.indices.push_back(outward ? t[2] : t[1]);
        }
    }
}

}  // namespace

NavMeshBuildSource NavMeshBuildSource::Box(const Matrix4x4& localToWorld, Vector3 center, Vector3 size, int area) {
    NavMeshBuildSource s;
    s.area = area;
    const Vector3 h = size * 0.5f;
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // For example, i = 5 has bits 0 and 2 set and gives the corner at +x, -y, +z.
        const Vector3 local{center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                            center.z + ((i & 4) ? h.z : -h.z)};
        corners[i] = localToWorld.MultiplyPoint3x4(local);
    }
    AddBoxFaces(s, corners, localToWorld.MultiplyPoint3x4(center));
    return s;
}

NavMeshBuildSource NavMeshBuildSource::Mesh(const Matrix4x4& localToWorld, const std::vector<Vector3>& vertices,
                                            const std::vector<int>& indices, int area) {
    NavMeshBuildSource s;
    s.area = area;
    s.vertices.reserve(vertices.size());
    for (const Vector3& v : vertices) s.vertices.push_back(localToWorld.MultiplyPoint3x4(v));
    // Indices are taken over as given: their winding decides which side counts as up, and their
    // range is checked only in Build.
    s.indices = indices;
    return s;
}

NavMeshData::~NavMeshData() {
    // This also frees the tile data, which the mesh took over in Build. The pointer is null if
    // Build could not allocate a mesh.
    if (mesh_) dtFreeNavMesh(mesh_);
}

base::Result<std::shared_ptr<const NavMeshData>> NavMeshBuilder::Build(const NavMeshBuildSettings& settings,
                                                                       const std::vector<NavMeshBuildSource>& sources) {
    const float cs = settings.CellSize();
    const float ch = settings.CellHeight();
    // The negated comparisons also refuse NaN. A radius of 0 is accepted only with an explicit
    // voxelSize, since the cell size is otherwise a third of the radius and so 0.
    if (!(cs > 0) || !(ch > 0) || !(settings.agentHeight > 0) || settings.agentRadius < 0 || settings.agentClimb < 0)
        return base::Fail("navigation mesh: the agent and voxel sizes must be positive");

    Bounds bounds;
    bool any = false;
    for (const NavMeshBuildSource& s : sources) {
        if (s.area < 0 || s.area >= kAreaCount)
            return base::Fail("navigation mesh: area " + std::to_string(s.area) + " is outside 0..15");
        if (s.indices.size() % 3 != 0) return base::Fail("navigation mesh: a source has a partial triangle");
        // Recast reads vertices through these indices without a check of its own, so a bad one has
        // to be stopped here.
        for (int i : s.indices)
            if (i < 0 || static_cast<size_t>(i) >= s.vertices.size())
                return base::Fail("navigation mesh: a source has an index outside its vertices");
        for (const Vector3& v : s.vertices) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return base::Fail("navigation mesh: a source has a vertex that is not a finite number");
            // The first vertex starts the box, so it need not contain the origin.
            if (!any) bounds = Bounds(v, Vector3::Zero());
            else bounds.Encapsulate(v);
            any = true;
        }
    }
    if (!any) return base::Fail("navigation mesh: there is no geometry to build from");

    rcConfig cfg{};
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = settings.agentSlope;
    // Height and radius round up and climb rounds down, so the agent gets no less room and no
    // higher step than asked for. With the default settings a voxel is about 0.167 wide and 0.083
    // high: height 2 becomes 24, climb 0.4 is 4.8 and becomes 4, and radius 0.5 becomes 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cs));
    cfg.maxEdgeLen = static_cast<int>(settings.maxEdgeLength / cs);
    cfg.maxSimplificationError = settings.maxSimplificationError;
    cfg.minRegionArea = static_cast<int>(settings.minRegionArea / (cs * cs));
    // Region sizes are counted in cells: 20 square metres are about 720 cells at the default size.
    cfg.mergeRegionArea = static_cast<int>(20.0f / (cs * cs));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cs * 6.0f;
    cfg.detailSampleMaxError = ch * 1.0f;
    // The top is raised by the agent's height so that the grid takes in the room needed above the
    // highest floor.
    const Vector3 mn = bounds.min(), mx = bounds.max() + Vector3(0, settings.agentHeight, 0);
    rcVcopy(cfg.bmin, &mn.x);
    rcVcopy(cfg.bmax, &mx.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The product is formed in 64 bits because two large int sides could overflow. A grid of 4000
    // by 4000 still passes, about 667 m a side at the default cell size.
    if (static_cast<int64_t>(cfg.width) * cfg.height > 16'000'000)
        return base::Fail("navigation mesh: the geometry is too large for the voxel size (" +
                          std::to_string(cfg.width) + " x " + std::to_string(cfg.height) + " voxels)");

    rcContext ctx(false);
    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return base::Fail("navigation mesh: out of memory for the height field");

    std::vector<float> verts;
    std::vector<unsigned char> areas;
    for (const NavMeshBuildSource& s : sources) {
        if (s.indices.empty()) continue;
        verts.clear();
        verts.reserve(s.vertices.size() * 3);
        for (const Vector3& v : s.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
        const int nt = static_cast<int>(s.indices.size() / 3);
        // Triangles start as unwalkable, and marking changes only those flat enough for the slope
        // limit. A source of area 1 skips the marking but is still rasterised below, which is how
        // it blocks.
        areas.assign(static_cast<size_t>(nt), RC_NULL_AREA);
        if (s.area != kNotWalkableArea) {
            rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), static_cast<int>(s.vertices.size()),
                                    s.indices.data(), nt, areas.data());
            // Recast's walkable areas are 1..63: area a is stored as a + 1.
            for (unsigned char& a : areas)
                if (a == RC_WALKABLE_AREA) a = static_cast<unsigned char>(s.area + 1);
        }
        // Where surfaces merge with tops no further apart than the climb, Recast keeps the higher
        // area id.
        if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(s.vertices.size()), s.indices.data(),
                                  areas.data(), nt, *solid, cfg.walkableClimb))
            return base::Fail("navigation mesh: rasterising the geometry failed");
    }

    // This filter makes low obstacles such as kerbs walkable, so it runs before the two that take
    // spans away; run later, it could bring back what they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return base::Fail("navigation mesh: building the compact height field failed");
    solid.reset();
    // Erosion pulls the walkable border in by the agent's radius, so its centre can follow the
    // mesh edge without the body cutting into walls. The distance field has to come before the
    // regions, which are grown from it.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return base::Fail("navigation mesh: building the walkable regions failed");

    ContourSet cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return base::Fail("navigation mesh: tracing the region outlines failed");
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return base::Fail("navigation mesh: building the polygons failed");
    // Recast counts an empty result as success, so geometry that is too steep, too low or marked
    // not walkable is caught here.
    if (pmesh->npolys == 0) return base::Fail("navigation mesh: nothing in the geometry is walkable for the agent");
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return base::Fail("navigation mesh: building the surface detail failed");
    // The detail step above still samples the compact field, so it cannot be freed any earlier.
    chf.reset();
    cset.reset();

    // Back from Recast's area ids to ours; a polygon's flag is its area bit.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Area 2 was stored as 3 and comes back as 2 with flag 4, the bit an area mask selects.
        // The highest area, 15, gives 1 << 15, which just fits an unsigned short.
        const int area = pmesh->areas[i] > 0 ? pmesh->areas[i] - 1 : 0;
        pmesh->areas[i] = static_cast<unsigned char>(area);
        pmesh->flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants these three in world units, so they come from the settings and not from the
    // voxel counts in cfg.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree speeds up the box searches behind nearest-polygon lookups.
    params.buildBvTree = true;
    unsigned char* navData = nullptr;
    int navDataSize = 0;
    if (!dtCreateNavMeshData(&params, &navData, &navDataSize))
        return base::Fail("navigation mesh: the mesh has too many vertices for one tile");

    // The constructor is private and open only to this friend class, so std::make_shared could not
    // call it.
    auto data = std::shared_ptr<NavMeshData>(new NavMeshData());
    data->mesh_ = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA the mesh owns navData once init succeeds. Until then it belongs to
    // this function, so the failure branch frees it, while the shared pointer's destructor takes
    // care of the mesh.
    if (!data->mesh_ || dtStatusFailed(data->mesh_->init(navData, navDataSize, DT_TILE_FREE_DATA))) {
        dtFree(navData);
        return base::Fail("navigation mesh: Detour refused the built mesh");
    }
    data->settings_ = settings;
    // These are the limits of the voxelised volume, headroom included, so they reach higher than
    // the source geometry.
    data->bounds_.SetMinMax(Vector3(pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]),
                            Vector3(pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]));
    data->polygons_ = pmesh->npolys;
    return std::shared_ptr<const NavMeshData>(std::move(data));
}

}  // namespace engine
