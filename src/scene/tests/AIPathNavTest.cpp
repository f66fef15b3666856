/*
 * Walks a navigation agent over small levels in a headless engine and checks where it stops, when
 * it reports arrival and what it logs. A case builds a level, places an agent, sets its
 * destination and calls SearchPath, which fills path and _PathCornerCount. Engine steps or direct
 * MovementUpdate calls then move it from corner to corner until reachedEndOfPath is set, and the
 * next update runs _targetReachedAction and disables the agent. The level has to exist before
 * SearchPath, because the path is laid on its mesh. The closing cases cover loading an agent from
 * an object tree, growth of the path array and the path queries of SceneHelper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "common/UpdateManager.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/nav/testing/NavTestScenes.h"
#include "scene/SceneHelper.h"
#include "scene/agents/AIPathNav.h"

namespace {

using Common::Utils::SceneHelper;
using engine::GameObject;
using engine::Vector3;

class AIPathNavTest : public engine::testing::HeadlessEngineTest {
  protected:
    // The object is placed before the component is added, so the agent never exists at another
    // position.
    AIPathNav* Agent(Vector3 at, const char* name = "Npc") {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        return SceneHelper::AddAStartComp(go);
    }
    // Steps until `done` or `limit` frames; returns the frames run.
    template <typename F>
    int StepUntil(F done, int limit = 2000) {
        int frames = 0;
        // The condition is tested before a step, so one that already holds runs no frame. A result
        // equal to the limit does not tell whether the condition came true on the last frame, so
        // callers check it again themselves.
        while (!done() && frames < limit) {
            engine_->Step();
            ++frames;
        }
        return frames;
    }
};

// Arrival takes two updates: one sets reachedEndOfPath, the next runs the callback and disables
// the agent. The straight way is blocked by the wall, so the path needs at least one corner
// between its two ends.
TEST_F(AIPathNavTest, WalksRoundTheWallAndArrivesTheUpdateAfterItGotThere) {
    engine::testing::FloorWithWall();
    AIPathNav* nav = Agent({5, 0, -5});
    nav->maxSpeed = 6;
    int arrivals = 0;
    int flaggedAt = -1, calledAt = -1, frame = 0;
    // The callback runs inside Step, before the loop advances frame, so calledAt and flaggedAt
    // count on the same scale and can be compared directly.
    nav->_targetReachedAction = [&] {
        ++arrivals;
        calledAt = frame;
    };
    nav->destination = {5, 0, 5};
    nav->SearchPath();
    EXPECT_GE(nav->_PathCornerCount, 3);
    EXPECT_TRUE(nav->enabled());
    // At about 250 frames for the walk, 600 leaves ample room while still ending the loop if the
    // agent never arrives.
    for (; frame < 600 && arrivals == 0; ++frame) {
        engine_->Step();
        if (nav->reachedEndOfPath && flaggedAt < 0) flaggedAt = frame;
    }
    ASSERT_EQ(arrivals, 1);
    EXPECT_EQ(calledAt, flaggedAt + 1);
    // about 25 units at 0.1 per frame
    EXPECT_NEAR(flaggedAt, 250, 15);
    const Vector3 at = nav->transform()->position();
    // The agent's own height stands in for the target's, so the check measures the distance on the
    // ground plane alone.
    EXPECT_LT(Vector3::Distance(at, {5, at.y, 5}), 0.06f);
    EXPECT_FALSE(nav->enabled());
    // The agent is disabled by now; further frames must not run the callback a second time.
    for (int i = 0; i < 10; ++i) engine_->Step();
    EXPECT_EQ(arrivals, 1);
}

TEST_F(AIPathNavTest, NeverMoreThanOneUnitAFrameAndNeverPastACorner) {
    engine::testing::FloorWithWall();
    struct Case {
        float speed;
        float perFrame;
    };
    // At 60 frames a second, speed 1 gives 1/60 unit per frame. Speed 100 would give 1.67 units,
    // which the limit of one unit per frame cuts to 1.
    for (const Case c : {Case{1, 1.0f / 60}, Case{100, 1.0f}}) {
        SCOPED_TRACE(c.speed);
        AIPathNav* nav = Agent({5, 0, -5});
        nav->maxSpeed = c.speed;
        nav->destination = {-8, 0, -5};  // 13 units in a straight line
        nav->SearchPath();
        ASSERT_EQ(nav->_PathCornerCount, 2);
        Vector3 before = nav->transform()->position();
        engine_->Step();
        const Vector3 after = nav->transform()->position();
        EXPECT_NEAR(Vector3::Distance(before, after), c.perFrame, 1e-3f);
        engine::Destroy(nav->gameObject());
        // Runs a frame so that the destroyed agent is gone before the next row creates its own.
        engine_->Step();
    }
    // with corners closer than a step, one corner at most per step and never beyond it
    AIPathNav* nav = Agent({0, 0, 0});
    nav->maxSpeed = 100;
    nav->path = {{0, 0, 0}, {0.3f, 0, 0}, {0.6f, 0, 0}, {5, 0, 0}};
    // The corner count is set by hand along with the array, because the array may be longer than
    // the path and the count says how much of it is in use.
    nav->_PathCornerCount = 4;
    // A step of up to 1 unit would pass both near corners. The agent stops at 0.3 instead, and the
    // rest of the step is not carried on to the next corner.
    nav->MovementUpdate(1.0f / 60);
    EXPECT_EQ(nav->CurTargetPointIndex, 1);
    EXPECT_NEAR(nav->transform()->position().x, 0.3f, 1e-5f);
    nav->MovementUpdate(1.0f / 60);
    EXPECT_EQ(nav->CurTargetPointIndex, 2);
    EXPECT_NEAR(nav->transform()->position().x, 0.6f, 1e-5f);
}

// The target is 0.04 away, inside the arrival radius, so SearchPath itself sets the flag. The
// callback still waits for the first update, and the agent does not move.
TEST_F(AIPathNavTest, ADestinationWithinTheArrivalRadiusArrivesAtTheFirstUpdate) {
    engine::testing::FloorWithWall();
    AIPathNav* nav = Agent({3, 0, 3});
    int arrivals = 0;
    nav->_targetReachedAction = [&] { ++arrivals; };
    nav->destination = {3.04f, 0, 3};
    nav->SearchPath();
    EXPECT_TRUE(nav->reachedEndOfPath);
    const Vector3 before = nav->transform()->position();
    engine_->Step();
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(nav->transform()->position(), before);
}

TEST_F(AIPathNavTest, AnEndOffTheMeshIsLoggedAndAFailedQueryLeavesNoWalk) {
    engine::testing::FloorWithWall();
    AIPathNav* nav = Agent({5, 0, -5});
    int arrivals = 0;
    nav->_targetReachedAction = [&] { ++arrivals; };
    nav->destination = {5, 0, 5};
    nav->SearchPath();
    ASSERT_GT(nav->_PathCornerCount, 1);
    // Half a second of walking, so the failed query below meets an agent that is under way with a
    // valid path.
    for (int i = 0; i < 30; ++i) engine_->Step();

    // Captured from here on, so that the messages checked below come from the second query.
    engine::LogCapture log;
    nav->destination = {5, 0, 40};
    nav->SearchPath();
    EXPECT_TRUE(log.Contains("无法找到End Position Npc" + std::to_string(nav->gameObject()->instance_id())));
    EXPECT_FALSE(log.Contains("无法找到Start Position"));
    EXPECT_TRUE(log.Contains("无法通过寻路到达目标点"));
    // The failed query also drops the earlier path: no corners are left, the remaining distance is
    // infinite, and 600 more frames neither move the agent nor report an arrival at the old
    // target.
    EXPECT_EQ(nav->_PathCornerCount, 0);
    EXPECT_EQ(nav->remainingDistance(), std::numeric_limits<float>::infinity());
    const Vector3 stood = nav->transform()->position();
    for (int i = 0; i < 600; ++i) engine_->Step();
    EXPECT_EQ(arrivals, 0);
    EXPECT_EQ(nav->transform()->position(), stood);
    nav->MovementUpdate(1.0f);  // a direct step has nothing to walk to either
    EXPECT_EQ(nav->transform()->position(), stood);
}

TEST_F(AIPathNavTest, APartialPathIsWalkedToItsEndWithAWarning) {
    // a floor and, on the same mesh, a far island reachable from nowhere
    GameObject* root = GameObject::Create("Level");
    root->SetActive(false);
    // The floor reaches x 10 and the island begins at x 37, so no path can cross the gap. The best
    // the query can give is a path to the floor's edge.
    engine::testing::AddBox(root, "Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    engine::testing::AddBox(root, "Island", {40, -0.1f, 0}, {6, 0.2f, 6});
    engine::testing::AddTestSurface(root);
    AIPathNav* nav = Agent({5, 0, -5});
    nav->maxSpeed = 20;
    bool arrived = false;
    nav->_targetReachedAction = [&] { arrived = true; };
    nav->destination = {40, 0, 0};
    engine::LogCapture log;
    nav->SearchPath();
    EXPECT_TRUE(log.Contains("无法通过寻路到达目标点Npc，PathPartial,start:(5.00, "));
    StepUntil([&] { return arrived; });
    // The end of a partial path counts as an arrival like any other; the warning in the log is
    // what tells the two apart.
    EXPECT_TRUE(arrived);
    EXPECT_GT(nav->transform()->position().x, 9.0f);  // at the floor's east edge
}

// Measured in a straight line with its height, the way would be about 25.18 units, which the
// tolerance of 0.05 around 25 tells apart from the flat distance.
TEST_F(AIPathNavTest, UpTheRampToTheOtherFloorWithAFlatRemainingDistance) {
    engine::testing::TwoFloorsWithRamp();
    AIPathNav* nav = Agent({0, 0, -3});
    nav->maxSpeed = 10;
    bool arrived = false;
    nav->_targetReachedAction = [&] { arrived = true; };
    nav->destination = {0, 3, 22};
    nav->SearchPath();
    // 25 on the ground plane; the 3 units of height do not count
    EXPECT_NEAR(nav->remainingDistance(), 25.0f, 0.05f);
    StepUntil([&] { return arrived; });
    ASSERT_TRUE(arrived);
    EXPECT_NEAR(nav->transform()->position().y, 3.0f, 0.2f);
    EXPECT_NEAR(nav->transform()->position().z, 22.0f, 0.06f);
}

TEST_F(AIPathNavTest, PausingTurningAndZeroDirections) {
    engine::testing::FloorWithWall();
    AIPathNav* nav = Agent({-8, 0, -5});
    nav->maxSpeed = 3;
    nav->destination = {8, 0, -5};
    nav->SearchPath();
    // Pausing keeps the path: once _canMove is true again the walk goes on without a new
    // SearchPath.
    nav->_canMove = false;
    const Vector3 start = nav->transform()->position();
    for (int i = 0; i < 10; ++i) engine_->Step();
    EXPECT_EQ(nav->transform()->position(), start);
    nav->_canMove = true;
    for (int i = 0; i < 60; ++i) engine_->Step();
    // 60 frames at speed 3 make 3 units; the bound of 2.5 leaves some slack.
    EXPECT_GT(nav->transform()->position().x, start.x + 2.5f);
    // it turned toward +x, about the vertical axis only
    const Vector3 forward = nav->transform()->forward();
    EXPECT_NEAR(forward.x, 1, 1e-3f);
    EXPECT_NEAR(forward.y, 0, 1e-5f);

    // standing on its only remaining corner, or with a corner straight above: no NaN
    const auto rotation = nav->transform()->rotation();
    const Vector3 here = nav->transform()->position();
    // The first corner gives a zero direction and the second a purely vertical one, so neither has
    // a heading on the ground plane. The rotation must stay as it was.
    nav->path = {here, here + Vector3(0, 2, 0), here + Vector3(0, 2, 0)};
    nav->_PathCornerCount = 3;
    nav->CurTargetPointIndex = 0;
    nav->endReachedDistance = 0;
    nav->MovementUpdate(1.0f / 60);
    nav->MovementUpdate(1.0f / 60);
    const auto turned = nav->transform()->rotation();
    EXPECT_EQ(turned, rotation);
    EXPECT_FALSE(std::isnan(nav->transform()->position().y));
}

// Both agents arrive in the same frame. An exception from one callback must neither keep the other
// from being served nor leave its own agent enabled.
TEST_F(AIPathNavTest, AThrowingCallbackIsLoggedAndTheOtherAgentsStillArrive) {
    engine::testing::FloorWithWall();
    AIPathNav* first = Agent({2, 0, 3}, "First");
    AIPathNav* second = Agent({4, 0, 3}, "Second");
    first->_targetReachedAction = [] { throw std::runtime_error("arrival broke"); };
    bool secondArrived = false;
    second->_targetReachedAction = [&] { secondArrived = true; };
    for (AIPathNav* nav : {first, second}) {
        // A target 0.01 away lies inside the arrival radius, so one Step is enough for both
        // callbacks.
        nav->destination = nav->transform()->position() + Vector3(0.01f, 0, 0);
        nav->SearchPath();
    }
    engine::LogCapture log;
    engine_->Step();
    EXPECT_TRUE(secondArrived);
    EXPECT_TRUE(log.Contains(std::string(AIPathNav::kScriptExceptionPrefix) + "arrival broke"));
    EXPECT_FALSE(first->enabled());
    engine_->Step();  // the frame loop goes on
}

// An infinite x marks an agent without a destination: SearchPath then returns without a log entry
// or corners. A default destination is no such mark, because it is the origin, a real place.
TEST_F(AIPathNavTest, NoDestinationDoesNothingAndTheDefaultIsTheOrigin) {
    engine::testing::FloorWithWall();
    AIPathNav* nav = Agent({3, 0, 3});
    EXPECT_EQ(nav->destination, Vector3::Zero());
    nav->destination.x = std::numeric_limits<float>::infinity();
    engine::LogCapture log;
    nav->SearchPath();
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(nav->_PathCornerCount, 0);
    nav->destination = {};
    nav->SearchPath();  // to the origin, which is on the floor
    EXPECT_GE(nav->_PathCornerCount, 2);
    EXPECT_NEAR(nav->path[static_cast<size_t>(nav->_PathCornerCount - 1)].x, 0, 0.01f);
}

TEST_F(AIPathNavTest, AnObjectTreeCarriesTheAgent) {
    engine::RegisterNavComponentTypes();
    engine::ComponentTypes::Register<AIPathNav>();
    auto tree = engine::ParseObjectTree(R"({"name": "Npc", "components": [{"type": "AIPathNav", "fields":
        {"maxSpeed": 3, "endReachedDistance": 0.2, "destination": [1, 0, 2], "_canMove": false}}]})");
    ASSERT_TRUE(tree) << tree.error();
    GameObject* npc = engine::InstantiateTree(*tree);
    auto* nav = npc->GetComponent<AIPathNav>();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->maxSpeed, 3);
    EXPECT_EQ(nav->endReachedDistance, 0.2f);
    EXPECT_EQ(nav->destination, Vector3(1, 0, 2));
    EXPECT_FALSE(nav->_canMove);
    // The array has its initial length from the start, before any search; _PathCornerCount tells
    // how much of it is used.
    EXPECT_EQ(nav->path.size(), static_cast<size_t>(AIPathNav::kInitialPathLength));
    // registered for the update manager's per-frame call while enabled
    EXPECT_EQ(UpdateManager::Instance()->Count(), 1u);
    nav->SetEnabled(false);
    EXPECT_EQ(UpdateManager::Instance()->Count(), 0u);
}

TEST_F(AIPathNavTest, APathLongerThanTheArrayGrowsIt) {
    // a zig-zag of walls, so the path has many corners
    GameObject* root = GameObject::Create("Maze");
    root->SetActive(false);
    engine::testing::AddBox(root, "Floor", {0, -0.1f, 0}, {60, 0.2f, 8});
    for (int i = 0; i < 24; ++i) {
        // The walls stand 2.4 apart, from x -27.5 to 27.7, between the start at -29 and the target
        // at 29. Each is 5.6 long on a floor 8 wide and leaves a gap of 2.4, on alternating sides.
        const float x = -27.5f + 2.4f * static_cast<float>(i);
        const float z = (i % 2 == 0) ? -1.2f : 1.2f;
        engine::testing::AddBox(root, "Wall", {x, 1, z}, {0.3f, 2, 5.6f});
    }
    engine::testing::AddTestSurface(root);
    AIPathNav* nav = Agent({-29, 0, 0});
    nav->destination = {29, 0, 0};
    nav->SearchPath();
    ASSERT_GT(nav->_PathCornerCount, AIPathNav::kInitialPathLength);
    // A grown array holds one element more than the path has corners, so the last corner is found
    // by the count and not by the array's size.
    EXPECT_EQ(nav->path.size(), static_cast<size_t>(nav->_PathCornerCount) + 1);
    EXPECT_NEAR(nav->path[static_cast<size_t>(nav->_PathCornerCount - 1)].x, 29, 0.01f);
}

TEST_F(AIPathNavTest, SceneHelperPathQueries) {
    engine::testing::FloorWithWall();
    engine::LogCapture log;
    // a start far from the mesh: exactly the two given points
    const auto straight = SceneHelper::SearchPathByNavMesh({5, 30, -5}, {5, 0, 5});
    ASSERT_EQ(straight.size(), 2u);
    EXPECT_EQ(straight[0], Vector3(5, 30, -5));
    EXPECT_EQ(straight[1], Vector3(5, 0, 5));
    EXPECT_TRUE(log.Contains("调用SearchPathByNavMesh 寻路失败,(5.00, 30.00, -5.00) 离NavMesh距离太远"));
    // on the mesh: the corners round the wall; the shared path is left clear
    const auto corners = SceneHelper::SearchPathByNavMesh({5, 0, -5}, {5, 0, 5});
    EXPECT_GE(corners.size(), 3u);
    EXPECT_EQ(SceneHelper::_NavMeshPath().cornerCount(), 0);
    // both ends on a mesh, but on two meshes that do not meet: no path, an empty list
    GameObject* island = GameObject::Create("Island");
    island->SetActive(false);
    engine::testing::AddBox(island, "Ground", {40, -0.1f, 0}, {6, 0.2f, 6});
    engine::testing::AddTestSurface(island);
    EXPECT_TRUE(SceneHelper::SearchPathByNavMesh({5, 0, -5}, {40, 0, 0}, 5, 1).empty());

    bool found = false;
    // The same arguments find the floor from 1 unit above it but not from 10. On failure found
    // becomes false and the given point comes back unchanged.
    const Vector3 onMesh = SceneHelper::SamplePositionByNavMesh({3, 1, 3}, found, 2, 1);
    EXPECT_TRUE(found);
    EXPECT_NEAR(onMesh.y, 0, 0.2f);
    log.Clear();
    const Vector3 far = SceneHelper::SamplePositionByNavMesh({3, 10, 3}, found, 2, 1);
    EXPECT_FALSE(found);
    EXPECT_EQ(far, Vector3(3, 10, 3));
    EXPECT_TRUE(log.Contains("目标点离NavMesh太远"));
    SceneHelper::RefreshAStarMapAll();
    SceneHelper::RefreshAStarMap(engine::Bounds({0, 0, 0}, {1, 1, 1}));
    // A null object is accepted and gives a null agent.
    EXPECT_EQ(SceneHelper::AddAStartComp(nullptr), nullptr);
}

}  // namespace
