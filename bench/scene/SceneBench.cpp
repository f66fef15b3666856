// Path-following agents and path queries.
//
// BM_AgentsEngineStep: 500 AIPathNav agents walking long paths over a 100 x 100 m floor
// with obstacles, stepped by Engine::Step (the whole frame: the update manager's walk,
// each agent's movement and turning); ns per agent = time per iteration / 500.
// BM_AgentsPlainLoop: the same movement (move toward the corner by at most a step,
// turn toward it) written as a plain loop over 500 structs holding the same corners.
//
// BM_PathQuery_NavMesh: engine::NavMesh::CalculatePath across that mesh, 64 endpoint
// pairs in turn. BM_PathQuery_DetourDirect: the same queries on the same Detour mesh
// written against Detour directly (nearest polygons, findPath, findStraightPath into
// preallocated buffers).
#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <random>
#include <vector>

#include "common/UpdateManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "scene/agents/AIPathNav.h"

namespace {

using engine::Vector3;

constexpr int kAgents = 500;
constexpr int kPairs = 64;

// A 100 x 100 m floor (x, z in [-50, 50]) with a 6 x 6 grid of 4 x 4 m blocks.
struct Level {
    Level() {
        engine::Log::SetConsoleEnabled(false);
        engine::EngineOptions options;
        options.loadSettingsFiles = false;
        engine = std::make_unique<engine::Engine>(options);
        engine::GameObject* root = engine::GameObject::Create("Level");
        // Kept inactive while the boxes and the surface are added, so that activation below
        // happens once with the whole level in place.
        root->SetActive(false);
        auto box = [&](Vector3 at, Vector3 size) {
            engine::GameObject* go = engine::GameObject::Create("Box", root->transform());
            go->transform()->SetPosition(at);
            go->AddComponent<engine::BoxCollider>()->size = size;
        };
        // The floor is 0.2 thick and centred at -0.1, which puts its top at y = 0. The blocks are
        // 3 high and centred at 1.5, so they stand on it.
        box({0, -0.1f, 0}, {100, 0.2f, 100});
        // Block centres fall at -40, -24, -8, 8, 24 and 40 on both axes. The outermost blocks
        // reach 42, which leaves the agents' start and end lines at x = -46 and 46 clear.
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) box({-40.0f + 16.0f * i, 1.5f, -40.0f + 16.0f * j}, {4, 3, 4});
        surface = root->AddComponent<engine::NavMeshSurface>();
        root->SetActive(true);
        // A fixed seed gives each Level the same endpoint pairs, so both path query benchmarks
        // answer the same questions.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(-48, 48);
        // Draws points until one lies within 0.1 of the mesh, then returns the position on the
        // mesh. It needs the mesh to exist, so it has to run after the root is activated; with
        // nothing to hit, the loop would not end.
        auto free = [&] {
            for (;;) {
                Vector3 p{coord(rng), 0, coord(rng)};
                engine::NavMeshHit hit;
                if (engine::NavMesh::SamplePosition(p, hit, 0.1f, -1)) return hit.position;
            }
        };
        // Braced lists are evaluated left to right, so the start point is drawn before the end
        // point and the sequence stays repeatable.
        for (int i = 0; i < kPairs; ++i) pairs.push_back({free(), free()});
    }
    ~Level() {
        // The engine shuts down while console logging is still off; the console is switched back
        // on afterwards.
        engine.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    std::unique_ptr<engine::Engine> engine;
    // Owned by its game object in the engine, so it is valid until the engine is reset.
    engine::NavMeshSurface* surface = nullptr;
    std::vector<std::pair<Vector3, Vector3>> pairs;
};

void BM_AgentsEngineStep(benchmark::State& state) {
    Level level;
    std::vector<AIPathNav*> agents;
    for (int i = 0; i < kAgents; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Npc");
        // from the west edge to the east edge (about 90 m: more than the frames run)
        go->transform()->SetPosition({-46, 0, -45.0f + 0.18f * static_cast<float>(i)});
        auto* nav = go->AddComponent<AIPathNav>();
        // 7 and 500 share no factor, so each agent gets its own destination and the routes cross.
        // Agent 100 starts at z = -27 and heads for slot 200, at z = -9.
        nav->destination = {46, 0, -45.0f + 0.18f * static_cast<float>((i * 7) % kAgents)};
        nav->SearchPath();
        agents.push_back(nav);
    }
    // One step outside the timing, so first-frame work is not counted.
    level.engine->Step();
    for (auto _ : state) level.engine->Step();
    // Reports how many agents are still enabled after the run, as a check that the timed frames
    // had walkers in them.
    int walking = 0;
    for (AIPathNav* a : agents) walking += a->enabled() ? 1 : 0;
    state.counters["walking"] = walking;
    // An inverted rate: elapsed time divided by iterations times 500, which is the time for one
    // agent in one frame.
    state.counters["ns_per_agent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kAgents,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AgentsEngineStep)->Iterations(3000)->Unit(benchmark::kMicrosecond);

struct PlainAgent {
    Vector3 position;
    engine::Quaternion rotation;
    std::vector<Vector3> corners;
    // Index of the corner being walked to. It stops at the last corner and does not run past it.
    int index = 0;
};

void BM_AgentsPlainLoop(benchmark::State& state) {
    Level level;
    std::vector<PlainAgent> agents(kAgents);
    engine::NavMeshPath path;
    // Paths are computed before the timed loop, and each agent keeps its own corners because
    // `path` is reused for the next one.
    for (int i = 0; i < kAgents; ++i) {
        agents[i].position = {-46, 0, -45.0f + 0.18f * static_cast<float>(i)};
        engine::NavMesh::CalculatePath(agents[i].position,
                                       {46, 0, -45.0f + 0.18f * static_cast<float>((i * 7) % kAgents)}, -1, path);
        agents[i].corners = path.corners();
    }
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        for (PlainAgent& a : agents) {
            // Catches an agent whose path came back empty; for the others the index stays below
            // the corner count.
            if (a.index >= static_cast<int>(a.corners.size())) continue;
            Vector3 d = a.corners[static_cast<size_t>(a.index)] - a.position;
            float dist = d.Magnitude();
            // Comes to 1/60 m per frame, or 50 m over the 3,000 iterations. The start and end
            // lines are 92 m apart, so an agent on a full path is still moving when the run ends.
            const float step = std::min(1.0f, dt);
            // Within one step of a corner the agent turns to the next one without landing on the
            // first, at most one corner per frame. The last corner is excluded, so the agent
            // closes the remaining distance to it.
            if (dist <= step && a.index + 1 < static_cast<int>(a.corners.size())) {
                ++a.index;
                d = a.corners[static_cast<size_t>(a.index)] - a.position;
                dist = d.Magnitude();
            }
            // Standing exactly on the target leaves no direction, and the division below would be
            // by zero.
            if (dist <= 0) continue;
            const Vector3 dir = d / dist;
            a.position = a.position + dir * std::min(dist, step);
            // Turning uses the horizontal direction alone. The length test below skips steps that
            // are almost vertical, where normalising would give no usable heading.
            const Vector3 flat{dir.x, 0, dir.z};
            if (flat.SqrMagnitude() >= 1e-10f) {
                const engine::Quaternion to = engine::Quaternion::LookRotation(flat.Normalized());
                const float angle = engine::Quaternion::Angle(a.rotation, to);
                // Limits turning to 360 degrees per second, 6 per frame. With 90 degrees left the
                // fraction is 6/90; with 4 left it is capped at 1 and the turn completes. A zero
                // angle takes the other branch and avoids the division.
                a.rotation = angle > 0 ? engine::Quaternion::Slerp(a.rotation, to, std::min(1.0f, 360 * dt / angle)) : to;
            }
        }
        benchmark::DoNotOptimize(agents.data());
    }
    state.counters["ns_per_agent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kAgents,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AgentsPlainLoop)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_PathQuery_NavMesh(benchmark::State& state) {
    Level level;
    engine::NavMeshPath path;
    size_t i = 0, corners = 0;
    for (auto _ : state) {
        const auto& [from, to] = level.pairs[i++ % level.pairs.size()];
        benchmark::DoNotOptimize(engine::NavMesh::CalculatePath(from, to, -1, path));
        corners += static_cast<size_t>(path.cornerCount());
    }
    // Average corners per query. The Detour benchmark reports the same figure, so a difference
    // would show that the two are not finding the same paths.
    state.counters["corners"] = static_cast<double>(corners) / static_cast<double>(state.iterations());
    state.counters["polygons"] = level.surface->navMeshData()->polygonCount();
}
BENCHMARK(BM_PathQuery_NavMesh)->Unit(benchmark::kMicrosecond);

void BM_PathQuery_DetourDirect(benchmark::State& state) {
    Level level;
    const dtNavMesh* mesh = level.surface->navMeshData()->detourMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    // The second argument is the size of the search node pool, allocated here once and reused by
    // each query.
    query->init(mesh, 4096);
    dtQueryFilter filter;
    filter.setIncludeFlags(0xFFFF);
    const engine::NavMeshBuildSettings& s = level.surface->navMeshData()->settings();
    // Half-sizes of the box searched around each endpoint. Horizontally it is the agent radius but
    // at least two cells, so a small radius still reaches a neighbouring polygon.
    const float extents[3] = {std::max(s.agentRadius, s.CellSize() * 2), s.agentHeight,
                              std::max(s.agentRadius, s.CellSize() * 2)};
    std::vector<dtPolyRef> polys(engine::NavMesh::kMaxPathPolygons);
    // Three floats per corner, since Detour writes points as flat x, y, z triples.
    std::vector<float> straight(engine::NavMeshPath::kDefaultMaxCorners * 3);
    std::vector<Vector3> corners;
    corners.reserve(engine::NavMeshPath::kDefaultMaxCorners);
    size_t i = 0, total = 0;
    for (auto _ : state) {
        const auto& [from, to] = level.pairs[i++ % level.pairs.size()];
        dtPolyRef startRef = 0, endRef = 0;
        float start[3], end[3];
        // Passing &from.x relies on x, y and z lying next to each other in Vector3.
        query->findNearestPoly(&from.x, extents, &filter, &startRef, start);
        query->findNearestPoly(&to.x, extents, &filter, &endRef, end);
        int npolys = 0;
        query->findPath(startRef, endRef, start, end, &filter, polys.data(), &npolys, static_cast<int>(polys.size()));
        float target[3] = {end[0], end[1], end[2]};
        // findPath can return a partial path that stops short of the end polygon. The target is
        // then moved to the closest point on the last polygon reached, so the straight path ends
        // inside the corridor that was found.
        if (npolys > 0 && polys[static_cast<size_t>(npolys - 1)] != endRef)
            query->closestPointOnPoly(polys[static_cast<size_t>(npolys - 1)], end, target, nullptr);
        int n = 0;
        query->findStraightPath(start, target, polys.data(), npolys, straight.data(), nullptr, nullptr, &n,
                                engine::NavMeshPath::kDefaultMaxCorners);
        // Stays within the capacity reserved above, as n is at most kDefaultMaxCorners, so no
        // allocation enters the timing.
        corners.resize(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            corners[static_cast<size_t>(k)] = {straight[static_cast<size_t>(k) * 3], straight[static_cast<size_t>(k) * 3 + 1],
                                               straight[static_cast<size_t>(k) * 3 + 2]};
        benchmark::DoNotOptimize(corners.data());
        total += static_cast<size_t>(n);
    }
    state.counters["corners"] = static_cast<double>(total) / static_cast<double>(state.iterations());
    // Freed by hand, as dtAllocNavMeshQuery requires, and while `level` still holds the mesh the
    // query points to.
    dtFreeNavMeshQuery(query);
}
BENCHMARK(BM_PathQuery_DetourDirect)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
