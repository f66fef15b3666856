/*
 * Checks the collision module through its public calls: which overlaps send enter and exit
 * messages, and what ray and sphere casts return. A test builds objects with Box and Walker, moves
 * or changes them, then calls Frame to run a physics step or SyncTransforms to update the
 * colliders without one. Recorder components turn the messages into strings that the tests compare
 * in order. Casts see the positions of the last step or sync, so a test that moves an object must
 * do one of the two before it casts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::GameObject;
using engine::Physics;
using engine::RaycastHit;
using engine::Rigidbody;
using engine::Vector3;

// Writes every notification it gets as "<kind>:<other object>".
class Recorder : public engine::Behaviour, public engine::PhysicsMessageReceiver {
    STOREY_COMPONENT(Recorder)

  public:
    std::vector<std::string> log;
    void OnTriggerEnter(Collider* other) override { log.push_back("trigger+:" + Name(other)); }
    void OnTriggerExit(Collider* other) override { log.push_back("trigger-:" + Name(other)); }
    void OnCollisionEnter(const engine::Collision& c) override {
        log.push_back("contact+:" + (c.gameObject() ? c.gameObject()->name() : std::string("null")));
        // Overwritten at each enter, so it holds the contact count of the latest one.
        contacts = c.contacts.size();
    }
    void OnCollisionExit(const engine::Collision& c) override {
        log.push_back("contact-:" + (c.gameObject() ? c.gameObject()->name() : std::string("null")));
    }
    size_t contacts = 0;

  private:
    // A collider that was destroyed before its exit message arrives as null and is logged as
    // "null"; the test that destroys a pair member relies on this.
    static std::string Name(Collider* c) { return c ? c->gameObject()->name() : "null"; }
};

// A receiver that fails on purpose, to show that delivery goes on past an exception.
class Throws : public engine::Behaviour, public engine::PhysicsMessageReceiver {
    STOREY_COMPONENT(Throws)

  public:
    void OnTriggerEnter(Collider*) override { throw std::runtime_error("receiver broke"); }
};

class PhysicsTest : public engine::testing::HeadlessEngineTest {
  protected:
    // One physics step per frame.
    void Frame() { engine_->Step(0.02f); }

    // Makes a box without a body. The size is the full edge length, so size 2 at x = 0 covers x
    // from -1 to 1.
    GameObject* Box(const char* name, Vector3 at, Vector3 size, bool trigger = false) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return go;
    }
    // A walking character: a capsule and a body.
    GameObject* Walker(const char* name, Vector3 at, bool kinematic) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<CapsuleCollider>();
        go->AddComponent<Rigidbody>()->isKinematic = kinematic;
        return go;
    }
};

TEST_F(PhysicsTest, TriggerEnterAndExitOncePerStepOnBothSides) {
    GameObject* door = Box("Door", {0, 1, 0}, {2, 2, 2}, true);
    auto* doorLog = door->AddComponent<Recorder>();
    // Nine units beyond the door's side at x = 1, so the first frame must log nothing.
    GameObject* npc = Walker("Npc", {10, 1, 0}, true);
    auto* npcLog = npc->AddComponent<Recorder>();
    Frame();
    EXPECT_TRUE(doorLog->log.empty());

    // x = 0.5 lies inside the door's range of -1 to 1, and the overlap begins.
    npc->transform()->SetPosition({0.5f, 1, 0});
    Frame();
    Frame();  // staying inside sends nothing more
    EXPECT_EQ(doorLog->log, (std::vector<std::string>{"trigger+:Npc"}));
    EXPECT_EQ(npcLog->log, (std::vector<std::string>{"trigger+:Door"}));

    npc->transform()->SetPosition({10, 1, 0});
    Frame();
    EXPECT_EQ(doorLog->log, (std::vector<std::string>{"trigger+:Npc", "trigger-:Npc"}));
    EXPECT_EQ(npcLog->log.back(), "trigger-:Door");
}

// Runs one overlap through the combinations of trigger or solid box with no body, a kinematic body
// or a dynamic body. A trigger needs a body of either kind on the mover; a solid pair reports only
// when the mover's body is dynamic.
TEST_F(PhysicsTest, WhichPairsReportDependsOnTheirBodies) {
    struct Case {
        const char* what;
        bool trigger;       // the static box is a trigger
        int body;           // the mover: 0 none, 1 kinematic, 2 dynamic
        const char* first;  // the static box's first notification, "" for none
    };
    const Case cases[] = {
        {"trigger, mover without a body", true, 0, ""},
        {"trigger, kinematic mover", true, 1, "trigger+:Mover"},
        {"trigger, dynamic mover", true, 2, "trigger+:Mover"},
        {"solid, mover without a body", false, 0, ""},
        {"solid, kinematic mover", false, 1, ""},
        {"solid, dynamic mover", false, 2, "contact+:Mover"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The engine starts afresh for each row, so the objects of one row cannot touch those of
        // the next.
        StartEngine();
        GameObject* wall = Box("Wall", {0, 0, 0}, {2, 2, 2}, c.trigger);
        auto* log = wall->AddComponent<Recorder>();
        // The mover covers x from 0 to 1, within the wall's -1 to 1, so the boxes overlap in every
        // row and only the flag and the body decide the result.
        GameObject* mover = Box("Mover", {0.5f, 0, 0}, {1, 1, 1});
        if (c.body) mover->AddComponent<Rigidbody>()->isKinematic = c.body == 1;
        Frame();
        if (*c.first == '\0') {
            // The streamed front() is evaluated only when the check fails, which means the log has
            // an entry to show.
            EXPECT_TRUE(log->log.empty()) << log->log.front();
        } else {
            ASSERT_EQ(log->log.size(), 1u);
            EXPECT_EQ(log->log[0], c.first);
        }
        if (!c.trigger && c.body == 2) {
            // A solid contact also has to carry contact points.
            EXPECT_GT(log->contacts, 0u);
        }
    }
}

// The collider is on the child and the body on the parent. The pair counts because of the parent's
// body, and the recorder next to that body gets the message although its own object has no
// collider.
TEST_F(PhysicsTest, ABodyOnTheParentCountsAndItsObjectHearsToo) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    GameObject* npc = GameObject::Create("Npc");
    npc->AddComponent<Rigidbody>()->isKinematic = true;
    auto* npcLog = npc->AddComponent<Recorder>();
    GameObject* feet = GameObject::Create("Feet", npc->transform());
    feet->AddComponent<engine::SphereCollider>();
    // The first frame runs with the character far outside the zone, which covers -2 to 2, so the
    // later enter can only come from the move back.
    npc->transform()->SetPosition({20, 0, 0});
    Frame();
    npc->transform()->SetPosition({0, 0, 0});
    Frame();
    EXPECT_EQ(npcLog->log, (std::vector<std::string>{"trigger+:Zone"}));
    EXPECT_EQ(feet->GetComponent<Collider>()->attachedRigidbody(), npc->GetComponent<Rigidbody>());
    (void)zone;
}

TEST_F(PhysicsTest, DisablingOrDestroyingAPairMemberEndsThePair) {
    GameObject* door = Box("Door", {0, 0, 0}, {2, 2, 2}, true);
    auto* log = door->AddComponent<Recorder>();
    GameObject* a = Walker("A", {0, 0, 0}, true);
    // A and B also overlap each other, but both are solid and kinematic, so the door's two enters
    // are the messages to expect.
    GameObject* b = Walker("B", {0, 0, 0.2f}, true);
    Frame();
    ASSERT_EQ(log->log.size(), 2u);

    a->SetActive(false);
    Frame();
    EXPECT_EQ(log->log.back(), "trigger-:A");
    engine::Destroy(b);
    Frame();  // b goes at the end of this frame
    Frame();
    // The collider no longer exists when the exit is sent, so the other side still hears that the
    // pair ended but gets null.
    EXPECT_EQ(log->log.back(), "trigger-:null");
    // With A inactive and B destroyed, no pair may stay behind, including the one between A and B.
    EXPECT_EQ(engine::PhysicsWorld::Get()->pairCount(), 0u);

    // Turning the object on again in the same place starts a new pair, with a new enter.
    a->SetActive(true);
    Frame();
    EXPECT_EQ(log->log.back(), "trigger+:A");
}

TEST_F(PhysicsTest, AReceiverThatThrowsIsLoggedAndTheOthersStillHear) {
    GameObject* door = Box("Door", {0, 0, 0}, {2, 2, 2}, true);
    // Added ahead of the recorder on the same object; the recorder's single entry shows that the
    // exception did not cut the delivery short.
    door->AddComponent<Throws>();
    auto* log = door->AddComponent<Recorder>();
    Walker("Npc", {0, 0, 0}, true);
    engine::LogCapture capture;
    Frame();
    EXPECT_TRUE(capture.Contains("receiver broke"));
    EXPECT_EQ(log->log.size(), 1u);
}

TEST_F(PhysicsTest, IgnoredLayersEndTheirPairs) {
    GameObject* door = Box("Door", {0, 0, 0}, {2, 2, 2}, true);
    auto* log = door->AddComponent<Recorder>();
    GameObject* npc = Walker("Npc", {0, 0, 0}, true);
    npc->SetLayer(8);
    Frame();
    ASSERT_EQ(log->log.size(), 1u);
    // Nothing moves here: ignoring the two layers is enough to end a pair that still overlaps,
    // with the usual exit message.
    Physics::IgnoreLayerCollision(0, 8);
    Frame();
    EXPECT_EQ(log->log.back(), "trigger-:Npc");
    Frame();
    // Still two entries: an ignored pair sends its exit once and then stays silent.
    EXPECT_EQ(log->log.size(), 2u);
    // The layers are given in the other order on purpose, since the setting belongs to the pair
    // and not to a direction.
    Physics::IgnoreLayerCollision(8, 0, false);
    Frame();
    EXPECT_EQ(log->log.back(), "trigger+:Npc");
}

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderOnTheMaskedLayers) {
    // Along the z axis the front faces stand at 1.5 for Volume, 4.5 for Near and 9.5 for Far, half
    // a unit before each centre.
    GameObject* near = Box("Near", {0, 0, 5}, {2, 2, 1});
    GameObject* far = Box("Far", {0, 0, 10}, {2, 2, 1});
    far->SetLayer(9);
    Box("Volume", {0, 0, 2}, {2, 2, 1}, true);
    Physics::SyncTransforms();

    RaycastHit hit;
    // The direction has length 2, yet the distance must come back as 4.5 world units, so its
    // length must not scale the result.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, 100, Physics::kAllLayers,
                                 engine::QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider()->gameObject(), near);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    // triggers are hit by default
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider()->gameObject()->name(), "Volume");
    // only layer 9, and not within reach
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, 1 << 9));
    EXPECT_EQ(hit.collider()->gameObject(), far);
    // Far's front face is at 9.5, just beyond the reach of 9.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 9, 1 << 9));
    // a cast that starts inside a collider does not hit it
    ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 100, Physics::kAllLayers));
    EXPECT_EQ(hit.collider()->gameObject(), far);
    // a zero direction hits nothing
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));

    // The hits come back nearest first, at 1.5, 4.5 and 9.5, and the trigger is among them by
    // default.
    const std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider()->gameObject()->name(), "Volume");
    EXPECT_EQ(all[1].collider()->gameObject(), near);
    EXPECT_EQ(all[2].collider()->gameObject(), far);
}

TEST_F(PhysicsTest, CastsSeeMovesAfterAStepOrASync) {
    GameObject* wall = Box("Wall", {0, 0, 5}, {2, 2, 1});
    Frame();
    wall->transform()->SetPosition({0, 0, 20});
    RaycastHit hit;
    // The move has not been synced yet, so the cast still finds the old front face at 5 - 0.5 =
    // 4.5.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
}

TEST_F(PhysicsTest, SphereCastAndMeshColliders) {
    // a floor quad as a mesh, 10 x 10 at y = 0, and a ball swept down onto it
    GameObject* floor = GameObject::Create("Floor");
    auto* mesh = floor->AddComponent<engine::MeshCollider>();
    // Two triangles share the diagonal from vertex 0 to vertex 2. Their winding gives a normal
    // along +y, which the raycast from above checks.
    mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
    // Scaling makes the quad reach from -10 to 10, so the ray at x = z = 8 hits only if the scale
    // is applied to the mesh; unscaled it ends at 5.
    floor->transform()->SetLocalScale({2, 1, 2});
    Physics::SyncTransforms();

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({8, 3, 8}, Vector3::Down(), hit));  // inside the scaled quad
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    ASSERT_TRUE(Physics::SphereCast({0, 3, 0}, 0.5f, Vector3::Down(), hit));
    // The distance is the travel of the ball's centre: from y = 3 down to 0.5, where the radius
    // touches the floor. The point is on the floor itself, not at the centre.
    EXPECT_NEAR(hit.distance, 2.5f, 0.02f);
    EXPECT_NEAR(hit.point.y, 0.0f, 0.02f);

    // a mesh with an index outside its vertices collides with nothing and says so
    engine::LogCapture capture;
    mesh->SetMesh({{0, 0, 0}}, {0, 1, 2});
    Physics::SyncTransforms();
    EXPECT_TRUE(capture.Contains("MeshCollider on 'Floor'"));
    // This ray runs down the middle of the old quad, so a miss shows that the former shape was
    // dropped too.
    EXPECT_FALSE(Physics::Raycast({0, 3, 0}, Vector3::Down(), hit));
}

TEST_F(PhysicsTest, ObjectTreesCarryColliders) {
    // Registered before parsing so that the tree can name the component types.
    engine::RegisterPhysicsComponentTypes();
    auto tree = engine::ParseObjectTree(R"({"name": "Room", "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true, "center": [0, 1, 0], "size": [4, 2, 4]}},
        {"type": "Rigidbody", "fields": {"isKinematic": true}}]})");
    ASSERT_TRUE(tree) << tree.error();
    GameObject* room = engine::InstantiateTree(*tree);
    ASSERT_NE(room, nullptr);
    auto* box = room->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->size, Vector3(4, 2, 4));
    EXPECT_TRUE(room->GetComponent<Rigidbody>()->isKinematic);
    Physics::SyncTransforms();
    // The top is the centre's height of 1 plus half the height of 2, with the object at the
    // origin.
    EXPECT_NEAR(box->bounds().max().y, 2.0f, 1e-3f);
}

}  // namespace
