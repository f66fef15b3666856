#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/testing/NavTestScenes.h"

namespace {

using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;

float PathLength(const NavMeshPath& path) {
    float length = 0;
    for (int i = 1; i < path.cornerCount(); ++i) length += Vector3::Distance(path.corners()[i - 1], path.corners()[i]);
    return length;
}

class NavMeshTest : public engine::testing::HeadlessEngineTest {};

TEST_F(NavMeshTest, APathGoesRoundTheWall) {
    engine::testing::FloorWithWall();
    ASSERT_EQ(NavMesh::LoadedCount(), 1u);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({5, 0, -5}, {5, 0, 5}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.cornerCount(), 3);
    EXPECT_NEAR(path.corners().front().x, 5, 0.01f);
    EXPECT_NEAR(path.corners().back().z, 5, 0.01f);
    // round the wall's west end (x = -6) with the agent's radius to spare
    float westmost = 0;
    for (const Vector3& c : path.corners()) westmost = std::min(westmost, c.x);
    EXPECT_LT(westmost, -6.3f);
    EXPECT_GT(westmost, -7.5f);
    EXPECT_NEAR(PathLength(path), 2 * std::sqrt(11.5f * 11.5f + 5 * 5), 1.0f);
}

TEST_F(NavMeshTest, TwoFloorsJoinedByARamp) {
    engine::testing::TwoFloorsWithRamp();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -3}, {0, 3, 22}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.corners().front().y, 0, 0.2f);
    EXPECT_NEAR(path.corners().back().y, 3, 0.2f);
    EXPECT_NEAR(path.corners().back().z, 22, 0.01f);
    // the walk goes along the ramp: longer than the straight line on the ground plane
    EXPECT_GT(PathLength(path), 25.0f);
}

TEST_F(NavMeshTest, SampleFindsTheNearestPointWithinTheRadius) {
    engine::testing::FloorWithWall();
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({3, 1.5f, 3}, hit, 2.0f, 1));
    EXPECT_NEAR(hit.position.x, 3, 0.01f);
    EXPECT_NEAR(hit.position.y, 0, 0.2f);
    EXPECT_NEAR(hit.distance, 1.5f, 0.2f);
    EXPECT_EQ(hit.mask, 1);
    // off the edge of the floor: the nearest point is at the eroded edge
    ASSERT_TRUE(NavMesh::SamplePosition({12, 0, 0}, hit, 4.0f, -1));
    EXPECT_NEAR(hit.position.x, 9.5f, 0.3f);
    EXPECT_FALSE(NavMesh::SamplePosition({16, 0, 0}, hit, 4.0f, -1));
    EXPECT_FALSE(hit.hit);
    // an area mask without area 0 finds nothing on this floor
    EXPECT_FALSE(NavMesh::SamplePosition({3, 0, 3}, hit, 2.0f, 1 << 3));
}

TEST_F(NavMeshTest, AreaMasksChooseWhereAPathMayGo) {
    // a floor whose middle strip (x in [-2, 2]) is area 3, walled off but for that strip
    engine::GameObject* root = engine::GameObject::Create("Areas");
    root->SetActive(false);
    engine::testing::AddBox(root, "West", {-6, -0.1f, 0}, {8, 0.2f, 20});
    engine::testing::AddBox(root, "East", {6, -0.1f, 0}, {8, 0.2f, 20});
    auto* strip = engine::testing::AddBox(root, "Strip", {0, -0.1f, 0}, {4, 0.2f, 20});
    auto* modifier = strip->AddComponent<engine::NavMeshModifier>();
    modifier->overrideArea = true;
    modifier->area = 3;
    engine::testing::AddTestSurface(root);

    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, 1 << 3));
    EXPECT_EQ(hit.mask, 1 << 3);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    // without area 3 the east side is out of reach: a partial path ends at the strip's edge
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, 1, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    EXPECT_LT(path.corners().back().x, -1.5f);
    // the end itself is not on an allowed area: nothing to map it to
    EXPECT_FALSE(NavMesh::CalculatePath({-6, 0, 0}, {0, 0, 0}, 1 << 2, path));
}

TEST_F(NavMeshTest, FailedQueriesLeaveNoCornersAndTheCapCutsAPathShort) {
    engine::testing::FloorWithWall();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({5, 0, -5}, {5, 0, 5}, NavMesh::AllAreas, path));
    // an end far off the mesh: no path, no corners left from before
    EXPECT_FALSE(NavMesh::CalculatePath({5, 0, -5}, {5, 0, 40}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
    EXPECT_EQ(path.cornerCount(), 0);

    NavMeshPath capped(2);
    ASSERT_TRUE(NavMesh::CalculatePath({5, 0, -5}, {5, 0, 5}, NavMesh::AllAreas, capped));
    EXPECT_EQ(capped.status(), NavMeshPathStatus::PathPartial);
    EXPECT_EQ(capped.cornerCount(), 2);
    Vector3 two[2];
    EXPECT_EQ(capped.GetCornersNonAlloc(two, 2), 2);
    Vector3 one[1];
    EXPECT_EQ(capped.GetCornersNonAlloc(one, 1), 1);
    EXPECT_EQ(one[0], capped.corners()[0]);

    NavMesh::RemoveAllNavMeshData();
    EXPECT_FALSE(NavMesh::CalculatePath({5, 0, -5}, {5, 0, 5}, NavMesh::AllAreas, path));
}

TEST_F(NavMeshTest, ASurfaceFromAnObjectTreeBuildsAndUnloadsWithItsObject) {
    engine::RegisterPhysicsComponentTypes();
    engine::RegisterNavComponentTypes();
    auto tree = engine::ParseObjectTree(R"({"name": "Room", "children": [
        {"name": "Ground", "components": [{"type": "BoxCollider", "fields": {"size": [12, 0.2, 12], "center": [0, -0.1, 0]}}]},
        {"name": "DoorVolume", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 3, 2], "center": [0, 4, 0]}}]},
        {"name": "Skipped", "components": [{"type": "BoxCollider", "fields": {"size": [4, 0.2, 4], "center": [0, 10, 0]}},
                                            {"type": "NavMeshModifier", "fields": {"ignoreFromBuild": true}}]}],
        "components": [{"type": "NavMeshSurface", "fields": {"voxelSize": 0.25}}]})");
    ASSERT_TRUE(tree) << tree.error();
    engine::GameObject* room = engine::InstantiateTree(*tree);
    auto* surface = room->GetComponent<engine::NavMeshSurface>();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->navMeshData(), nullptr);
    EXPECT_EQ(surface->CollectSources().size(), 1u);  // the trigger and the ignored box are left out
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, 1));
    EXPECT_FALSE(NavMesh::SamplePosition({0, 10, 0}, hit, 0.5f, -1));

    room->SetActive(false);
    EXPECT_EQ(NavMesh::LoadedCount(), 0u);
    room->SetActive(true);
    EXPECT_EQ(NavMesh::LoadedCount(), 1u);
}

TEST_F(NavMeshTest, BuildsThatCannotWorkSayWhy) {
    engine::NavMeshBuildSettings settings;
    struct Case {
        const char* what;
        std::vector<engine::NavMeshBuildSource> sources;
        const char* reason;
    };
    engine::NavMeshBuildSource badArea = engine::NavMeshBuildSource::Box({}, {}, {4, 0.2f, 4}, 16);
    engine::NavMeshBuildSource badIndex = engine::NavMeshBuildSource::Box({}, {}, {4, 0.2f, 4});
    badIndex.indices.back() = 99;
    engine::NavMeshBuildSource tiny = engine::NavMeshBuildSource::Box({}, {}, {0.5f, 0.2f, 0.5f});
    const Case cases[] = {
        {"no geometry", {}, "no geometry"},
        {"area out of range", {badArea}, "outside 0..15"},
        {"index out of range", {badIndex}, "index outside"},
        {"too small for the agent", {tiny}, "nothing in the geometry is walkable"},
    };
    for (const Case& c : cases) {
        auto built = engine::NavMeshBuilder::Build(settings, c.sources);
        ASSERT_FALSE(built) << c.what;
        EXPECT_NE(built.error().find(c.reason), std::string::npos) << c.what << ": " << built.error();
    }
    // a surface with nothing below it logs the reason and has no mesh
    engine::LogCapture log;
    auto* surface = engine::GameObject::Create("Empty")->AddComponent<engine::NavMeshSurface>();
    EXPECT_EQ(surface->navMeshData(), nullptr);
    EXPECT_TRUE(log.Contains("NavMeshSurface on 'Empty': navigation mesh: there is no geometry"));
}

}  // namespace
