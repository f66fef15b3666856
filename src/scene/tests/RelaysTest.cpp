/*
 * Drives collider relays on a headless engine and checks what reaches Lua. SetUp installs a
 * dispatcher that turns each event into one line of text; the tests then build volumes and
 * characters, move them by their transforms, step the engine and compare the lines. Reading the
 * lines also clears them, so an expectation covers just what was posted since the last read. The
 * dispatcher has to be in place before a relay is activated, because activation already posts an
 * event. The later tests call the relay from Lua and check the furniture tables it fills.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ObjectTree.h"
#include "engine/nav/NavMesh.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/physics/Collider.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "scene/SceneLua.h"
#include "scene/agents/AIPathNav.h"
#include "scene/relays/ColliderResponse.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// A Lua host whose dispatcher writes each event as its arguments joined by spaces,
// objects by their name.
class RelaysTest : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        Common::Utils::RegisterSceneComponentTypes();
        // The binders are set before InitLuaEnv, since the chunk below already reaches LuaManager
        // from Lua.
        LuaManager::Services().binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua};
        host_ = LuaManager::Instance();
        host_->InitLuaEnv();
        // table.pack keeps the argument count in n, so a nil argument is written as "nil" instead
        // of cutting the line short. The pcall is there because reading name can raise on a
        // userdata that has none; such a value falls back to tostring.
        Run(R"(
            events = {}
            local function show(v)
                if type(v) == "userdata" then
                    local ok, n = pcall(function() return v.name end)
                    if ok and n then return n end
                end
                return tostring(v)
            end
            LuaManager.Instance:SetDispathcLuaEventFunc(function(name, ...)
                local parts = {name}
                local args = table.pack(...)
                for i = 1, args.n do parts[#parts + 1] = show(args[i]) end
                events[#events + 1] = table.concat(parts, " ")
            end)
        )");
    }
    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this function, so
    // the calling test goes on after a broken chunk and may report follow-up failures.
    void Run(const std::string& chunk) {
        auto r = host_->LuaEnv()->DoString(chunk);
        ASSERT_TRUE(r) << r.error();
    }
    // Reads the list and then empties it, so a second call straight after gives nothing. Tests
    // also call it just to throw away events they don't care about. A failed read is reported and
    // yields an empty list.
    std::vector<std::string> Events() {
        auto e = host_->LuaEnv()->GetGlobal<std::vector<std::string>>("events");
        EXPECT_TRUE(e) << e.error();
        Run("events = {}");
        return e ? *e : std::vector<std::string>{};
    }
    // One call is expected to carry a move made before it through to the relays: the tests read
    // events right after a single Frame.
    void Frame() { engine_->Step(0.02f); }

    // Built inactive and then activated, as a scene load does: the fields are set first.
    ColliderResponse* Relay(const char* name, EventType type, Vector3 size, bool trigger) {
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        auto* relay = go->AddComponent<ColliderResponse>();
        // Has to be set before the activation below, which posts the init event with this value:
        // OPEN_DOOR on "Door" gives "EVENT_COLLISION_INIT Door 1".
        relay->eventType = type;
        go->SetActive(true);
        return relay;
    }
    // A character with an agent, a capsule and a kinematic body, far away.
    GameObject* Npc(const char* name = "Npc") {
        GameObject* go = GameObject::Create(name);
        // The volumes in these tests stand near the origin or on the x axis and reach a few units
        // at most, so this spot is outside all of them and a later move counts as an entry.
        go->transform()->SetPosition({50, 0, 50});
        go->AddComponent<AIPathNav>();
        go->AddComponent<engine::CapsuleCollider>()->radius = 0.3f;
        go->AddComponent<engine::Rigidbody>()->isKinematic = true;
        return go;
    }

    // Borrowed from LuaManager::Instance() in SetUp; the fixture never deletes it.
    LuaManager* host_ = nullptr;
};

// Walks one character around a door at the origin and checks the last word of the enter event. The
// angle is measured from the door's +z axis.
TEST_F(RelaysTest, TheDoorsFrontFlagTurnsAtOneHundredDegrees) {
    struct Case {
        EventType type;
        float degrees;
        const char* front;
    };
    // 99 and 101 degrees bracket the limit from both sides. The last row repeats 101 with another
    // type and still expects "true", so the angle matters for OPEN_DOOR but not for GOTO_TOILET.
    const Case cases[] = {{EventType::OPEN_DOOR, 99, "true"},
                          {EventType::OPEN_DOOR, 101, "false"},
                          {EventType::OPEN_DOOR, 180, "false"},
                          {EventType::GOTO_TOILET, 101, "true"}};
    ColliderResponse* door = Relay("Door", EventType::OPEN_DOOR, {4, 2, 4}, true);
    GameObject* npc = Npc();
    // The character is still far away, so the only event to collect here is the one from the
    // door's activation.
    Frame();
    EXPECT_EQ(Events(), std::vector<std::string>{"EVENT_COLLISION_INIT Door 1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // Changed on a live relay: the events below carry the new number, so the type is read when
        // an event is posted, not kept from activation.
        door->eventType = c.type;
        const float r = c.degrees * engine::math::kDeg2Rad;
        // At 99 degrees this is about (1.48, 0, -0.23), at 101 about (1.47, 0, -0.29). A distance
        // of 1.5 stays inside the box, whose half width is 2, for every angle.
        npc->transform()->SetPosition(Vector3(std::sin(r), 0, std::cos(r)) * 1.5f);
        Frame();
        // Leaving again is what makes the next case a new entry; a character that stayed inside
        // would post no second enter event.
        npc->transform()->SetPosition({50, 0, 50});
        Frame();
        const std::string kind = std::to_string(static_cast<int>(c.type));
        EXPECT_EQ(Events(), (std::vector<std::string>{"EVENT_TRIGGER_ENTER Door Npc " + kind + " " + c.front,
                                                      "EVENT_TRIGGER_EXIT Door Npc " + kind}));
    }
    // Four entries and four exits cancel out, whatever type the relay had at the time.
    EXPECT_EQ(door->GetTriggerCount(), 0);

    // a collider whose object stands exactly at the door: no direction, counted as in front
    door->eventType = EventType::OPEN_DOOR;
    npc->transform()->SetPosition({0, 0, 0});
    Frame();
    EXPECT_EQ(Events(), std::vector<std::string>{"EVENT_TRIGGER_ENTER Door Npc 1 true"});
}

// The example of docs/content-format.md ("Colliders, navigation meshes, agents and relays").
TEST_F(RelaysTest, TheDocumentedFloorBuildsItsMeshAndItsDoor) {
    // The ground spans x from -10 to 10 and the wall from -6 to 10, which leaves an opening from
    // -10 to -6. The door's trigger, 2 wide at x = -8, stands in the middle of it.
    auto tree = engine::ParseObjectTree(R"({"name": "Floor1",
 "components": [{"type": "NavMeshSurface", "fields": {"agentRadius": 0.4}}],
 "children": [
   {"name": "Ground", "components": [{"type": "BoxCollider", "fields": {"center": [0, -0.1, 0], "size": [20, 0.2, 20]}}]},
   {"name": "Wall", "transform": {"localPosition": [2, 1, 0]},
    "components": [{"type": "BoxCollider", "fields": {"size": [16, 2, 0.4]}}]},
   {"name": "Door", "transform": {"localPosition": [-8, 1, 0]},
    "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 1]}},
                   {"type": "ColliderResponse", "fields": {"eventType": 1}}]}]})");
    ASSERT_TRUE(tree) << tree.error();
    // Starts before the instantiation so that warnings about unknown types or fields would land in
    // it.
    engine::LogCapture log;
    engine::InstantiateTree(*tree);
    // The streamed message is evaluated only on failure, so front() is not called on an empty log
    // when the test passes.
    EXPECT_FALSE(log.Contains("Object tree:")) << log.Lines().front();
    // No frame has run yet: the mesh and the init event both come from the instantiation itself.
    EXPECT_EQ(engine::NavMesh::LoadedCount(), 1u);
    EXPECT_EQ(Events(), std::vector<std::string>{"EVENT_COLLISION_INIT Door 1"});
}

// Checks both counters of a relay: the one for trigger volumes with two characters, then the one
// for solid contacts.
TEST_F(RelaysTest, CountersFollowEntriesAndExits) {
    ColliderResponse* room = Relay("Room", EventType::GOTO_REST, {6, 2, 6}, true);
    GameObject* a = Npc("A");
    GameObject* b = Npc("B");
    Frame();
    // The room reaches 3 units each way, so both characters are inside after the next frame. Then
    // A leaves and the count goes from 2 to 1.
    a->transform()->SetPosition({1, 0, 0});
    b->transform()->SetPosition({-1, 0, 0});
    Frame();
    a->transform()->SetPosition({50, 0, 50});
    Frame();
    EXPECT_EQ(room->GetTriggerCount(), 1);
    EXPECT_EQ(room->m_triggerCount, 1);

    // contacts: a solid room wall and a moving body that is not kinematic
    ColliderResponse* wall = Relay("Wall", EventType::GOTO_TOILET, {2, 2, 2}, false);
    // Away from the room, so that the visitor touches the wall's box (x from 19 to 21) and not the
    // room's trigger.
    wall->transform()->SetPosition({20, 0, 0});
    GameObject* visitor = GameObject::Create("Visitor");
    visitor->AddComponent<engine::BoxCollider>();
    visitor->AddComponent<engine::Rigidbody>();
    visitor->transform()->SetPosition({40, 0, 0});
    Frame();
    // Drops the init events and the trigger events of A and B, so that the final comparison sees
    // contacts alone.
    Events();
    visitor->transform()->SetPosition({20.5f, 0, 0});
    Frame();
    EXPECT_EQ(wall->GetCollisionCount(), 1);
    visitor->transform()->SetPosition({40, 0, 0});
    Frame();
    EXPECT_EQ(wall->GetCollisionCount(), 0);
    // The visitor has neither an agent nor a parent and is still named: contact events report the
    // object itself, unlike trigger events, which look for a character first.
    EXPECT_EQ(Events(), (std::vector<std::string>{"EVENT_COLLISION_ENTER Wall Visitor 30",
                                                  "EVENT_COLLISION_EXIT Wall Visitor 30"}));
}

// Three kinds of intruder enter one door in turn and stay there, so the expected count builds up
// from step to step.
TEST_F(RelaysTest, TheCharacterIsTheAgentsObjectOrTheCollidersParent) {
    Relay("Door", EventType::GOTO_BUS, {4, 2, 4}, true);
    Frame();
    Events();
    // a collider on a child of the character's object (no agent on the child)
    GameObject* body = GameObject::Create("Body");
    // The body sits on the parent and the collider on the child. The event names "Body", so the
    // relay went from the collider's object to its parent.
    body->AddComponent<engine::Rigidbody>()->isKinematic = true;
    GameObject* feet = GameObject::Create("Feet", body->transform());
    feet->AddComponent<engine::SphereCollider>();
    Frame();
    EXPECT_EQ(Events(), std::vector<std::string>{"EVENT_TRIGGER_ENTER Door Body 2 true"});

    // a top-level collider without an agent: no character, no event, a warning; the count still follows
    GameObject* crate = GameObject::Create("Crate");
    crate->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    crate->AddComponent<engine::Rigidbody>()->isKinematic = true;
    engine::LogCapture log;
    Frame();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(log.Contains("'Crate' has no AIPathNav and no parent"));
    // Body's feet and the crate are both inside. An entry is counted even when no character is
    // found and nothing is posted.
    EXPECT_EQ(GameObject::Find("Door")->GetComponent<ColliderResponse>()->GetTriggerCount(), 2);

    // a character destroyed inside the volume: the count drops, nothing with a nil is posted
    engine::Destroy(body);
    // Destroy only marks the object. Two frames leave time for the removal and for the relay to
    // notice that a collider is gone; the crate keeps the count at 1.
    Frame();
    Frame();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(GameObject::Find("Door")->GetComponent<ColliderResponse>()->GetTriggerCount(), 1);
}

// The site carries a ConstructTrigger and no ColliderResponse, so CONSTRUCT_ON_TRIGGER is the only
// event it can post.
TEST_F(RelaysTest, ConstructTriggerReportsTagsContainingTheMark) {
    GameObject* site = GameObject::Create("Site");
    auto* box = site->AddComponent<engine::BoxCollider>();
    box->size = {4, 2, 4};
    box->isTrigger = true;
    site->AddComponent<ConstructTrigger>();
    struct Case {
        const char* tag;
        bool reported;
    };
    // The mark may stand anywhere in the tag: "NPC_TAG_INOUT_BUILDING_2" contains it and is
    // reported, while "TAG_INOUT" is just a part of the mark and is not.
    for (const Case c : {Case{"TAG_INOUT_BUILDING", true}, Case{"NPC_TAG_INOUT_BUILDING_2", true},
                         Case{"TAG_INOUT", false}, Case{"Untagged", false}}) {
        SCOPED_TRACE(c.tag);
        GameObject* npc = Npc("Builder");
        npc->SetTag(c.tag);
        npc->transform()->SetPosition({0, 0, 0});
        Frame();
        Frame();  // staying posts nothing
        npc->transform()->SetPosition({50, 0, 50});
        Frame();
        // Read while the object is still alive; the event carries the same number as its last
        // argument, after true for entering or false for leaving.
        const std::string hash = std::to_string(npc->hash_code());
        if (c.reported) {
            EXPECT_EQ(Events(), (std::vector<std::string>{"CONSTRUCT_ON_TRIGGER true Builder " + hash,
                                                          "CONSTRUCT_ON_TRIGGER false Builder " + hash}));
        } else {
            EXPECT_TRUE(Events().empty());
        }
        // Removes this builder before the next case creates another of the same name.
        engine::Destroy(npc);
        Frame();
    }
}

TEST_F(RelaysTest, NoDispatcherNoEventAndTheInitEventOnlyOnce) {
    ColliderResponse* door = Relay("Door", EventType::PORTAL, {4, 2, 4}, true);
    EXPECT_EQ(Events(), std::vector<std::string>{"EVENT_COLLISION_INIT Door 3"});
    // Switching the component off and on enables it a second time, which must not repeat the init
    // event.
    door->SetEnabled(false);
    door->SetEnabled(true);
    EXPECT_TRUE(Events().empty());
    // Takes the dispatcher away. The relay must cope with its absence and go on counting, while
    // the Lua list can still be read and stays empty.
    host_->SetDispathcLuaEventFunc({});
    GameObject* npc = Npc();
    npc->transform()->SetPosition({0, 0, 0});
    Frame();
    EXPECT_EQ(door->GetTriggerCount(), 1);
    EXPECT_TRUE(Events().empty());
}

// A room from an object tree: two desks in slots, the second desk replaced later.
constexpr const char* kRoomTree = R"({"name": "Room", "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [10, 3, 10]}},
    {"type": "ColliderResponse", "fields": {"eventType": 31, "floorNumber": 2, "m_enableQueue": false,
        "m_furnitures": [
            {"furniture": null, "animaiton": [{"id": 1, "needSitting": false}]},
            {"furniture": {"$ref": "Slot1/Desk"}, "animaiton": [{"id": 3, "needSitting": true}, {"id": 1}]},
            {"furniture": {"$ref": "Slot2/Bare"}, "animaiton": [{"id": 22}]},
            {"furniture": null, "animaiton": [{"id": 10, "needSitting": true}]}]}}],
  "children": [
    {"name": "Slot1", "children": [{"name": "Desk", "children": [
        {"name": "Pos1", "tag": "TAG_WORK_POSITON", "transform": {"localPosition": [1, 0, 0]},
         "children": [{"name": "face", "transform": {"localPosition": [0, 0, 1]}}]},
        {"name": "Pos2", "tag": "TAG_WORK_POSITON", "active": false},
        {"name": "Model"}]}]},
    {"name": "Slot2", "children": [{"name": "Bare", "tag": "TAG_WORK_POSITON"}]}]})";

// A work position's key is its grandparent's instance id followed by its own name. Pos1 sits under
// Desk under Slot1, so it is keyed by Slot1 and "Pos1"; that key survives when the desk between
// them is exchanged.
TEST_F(RelaysTest, FurnitureTablesAreKeyedByGrandparentIdAndName) {
    auto tree = engine::ParseObjectTree(kRoomTree);
    ASSERT_TRUE(tree) << tree.error();
    GameObject* room = engine::InstantiateTree(*tree);
    auto* relay = room->GetComponent<ColliderResponse>();
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->floorNumber, 2);
    // The tree doesn't set this field, so this is the default.
    EXPECT_EQ(relay->m_formula, "function(time) return time*14 end");
    // Entries with a null furniture are kept, because their place in the list matters: one after
    // the work positions supplies randomPos.
    ASSERT_EQ(relay->m_furnitures.size(), 4u);
    // A $ref path starts at the object that holds the component, here Room.
    EXPECT_EQ(relay->m_furnitures[1].furniture.get()->name(), "Desk");
    EXPECT_EQ(relay->GetDoorAnim(), nullptr);
    ASSERT_TRUE(host_->LuaEnv()->SetGlobal("relay", relay));
    ASSERT_TRUE(host_->LuaEnv()->SetGlobal("room", room));
    // key1, keyBare, work, anims and firstAnim have to stay globals: the second chunk below runs
    // separately and reads them. The three entries counted are Pos1, Bare and randomPos. An
    // animation without needSitting, like the desk's second, comes out as false in setting.
    Run(R"(
        local slot1 = room.transform:Find("Slot1").gameObject
        local room1 = room.transform:Find("Slot1/Desk/Pos1").gameObject
        key1 = tostring(slot1:GetInstanceID()) .. "Pos1"
        keyBare = tostring(room:GetInstanceID()) .. "Bare"
        work, anims = {}, {}
        relay:GetFurnitureGoData(work, anims)
        local function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
        -- Pos2 is inactive; the bare desk is its own work position (keyed by the room, its grandparent)
        assert(count(work) == 3, "entries: " .. count(work))
        local e = assert(work[key1], "no entry " .. key1)
        assert(e.anim[1] == 3 and e.anim[2] == 1 and e.setting[1] == true and e.setting[2] == false)
        assert(e.furnGo.name == "Desk" and e.posGo == room1 and e.pos.x == 1)
        assert(e.dir.z == 1, "dir is the face child's world position")
        assert(work[keyBare] and work[keyBare].furnGo.name == "Slot2" and work[keyBare].dir == nil)
        -- the free positions come from the entry after the first work positions, not the one before
        assert(work.randomPos.anim[1] == 10 and work.randomPos.setting[1] == true)
        -- one model (the desk's last child); the bare desk has no child
        assert(count(anims) == 1)
        local model = room.transform:Find("Slot1/Desk/Model").gameObject
        assert(anims[model].anim[1] == 3)
        firstAnim = e.anim
        relay:GetFurnitureGoData(work, anims)
        assert(count(work) == 3 and count(anims) == 1, "a second call adds nothing")
        assert(work[key1].anim == firstAnim)
    )");
    // the desk is exchanged for a new one under the same slot, with its work position moved
    GameObject* slot1 = room->transform()->Find("Slot1")->gameObject();
    engine::Destroy(slot1->transform()->Find("Desk")->gameObject());
    GameObject* desk2 = GameObject::Create("Desk2", slot1->transform());
    // The name must be "Pos1" again, since together with the unchanged Slot1 it forms the same key
    // and so updates the existing entry.
    GameObject* pos = GameObject::Create("Pos1", desk2->transform());
    pos->SetTag(ColliderResponse::kWorkPositionTag);
    pos->transform()->SetLocalPosition({2, 0, 0});
    relay->m_furnitures[1].furniture = desk2;
    // Lets the old desk really go before Lua asks for the tables again.
    engine_->Step();
    Run(R"(
        relay:GetFurnitureGoData(work, anims)
        local e = work[key1]
        assert(e.furnGo.name == "Desk2" and e.pos.x == 2, "pos and furnGo follow the exchanged desk")
        assert(e.anim == firstAnim and e.posGo ~= nil, "the rest stays")
    )");
}

TEST_F(RelaysTest, AWorkPositionWithoutAGrandparentIsSkipped) {
    GameObject* room = GameObject::Create("Room");
    auto* relay = room->AddComponent<ColliderResponse>();
    GameObject* lone = GameObject::Create("Lone");
    lone->SetTag(ColliderResponse::kWorkPositionTag);
    // Lone is tagged itself, so like Bare it counts as its own work position, but it has no parent
    // at all and no key can be formed. The table stays empty and the log names the object.
    relay->m_furnitures.push_back(Furniture{lone, {Anim{AnimationsActionId::SIT, true}}});
    ASSERT_TRUE(host_->LuaEnv()->SetGlobal("relay", relay));
    engine::LogCapture log;
    Run("work, anims = {}, {}; relay:GetFurnitureGoData(work, anims); assert(next(work) == nil)");
    EXPECT_TRUE(log.Contains("work position 'Lone' has no grandparent"));
}

}  // namespace
