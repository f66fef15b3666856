#pragma once
// ColliderResponse and ConstructTrigger: relays that turn the physics world's contact
// and trigger notifications on rooms, doors and building sites into script events,
// posted through the Lua host's dispatcher (LuaManager::DispathcLuaEvent; dropped
// when the scripts have registered none).
//
// ColliderResponse, posted with its `eventType` (an integer):
//   "EVENT_COLLISION_INIT"   the component, eventType                       first enable
//   "EVENT_COLLISION_ENTER"  relay object, other body's object, eventType   contact begins
//   "EVENT_COLLISION_EXIT"   relay object, other body's object, eventType   contact ends
//   "EVENT_TRIGGER_ENTER"    relay object, character, eventType, front flag  a collider comes in
//   "EVENT_TRIGGER_EXIT"     relay object, character, eventType              a collider leaves
// The counters change first (contacts entered minus left, trigger entries minus exits;
// they may go below 0). The character of a trigger event is the collider's object when
// it carries an AIPathNav, else that object's parent. The front flag of a door
// (OPEN_DOOR) is true when the collider's object lies less than 100 degrees off the
// door's forward direction, and always true for the other kinds.
// An event whose object is gone (no character: no agent and no parent; an exit after
// the other collider was destroyed) is not posted, so no payload has a nil inside it;
// the counters still follow.
//
// It also carries the room's authored data for the scripts (floor, queue, furniture
// with their work positions and animations) and fills script tables with the work
// positions on request (GetFurnitureGoData).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "scripting/LuaRef.h"

enum class EventType : int32_t {
    OPEN_DOOR = 1,
    GOTO_BUS = 2,
    PORTAL = 3,
    FLOOR_AREA = 4,
    GOTO_TOILET = 30,
    GOTO_REST = 31,
    GOTO_MEETING = 32,
    GOTO_ENTERTAINMENTE = 33,
    GOT_GYM = 34,
    INSTANCE_DORM = 35,
    INSTANCE_DINING_ROOM = 36,
};

enum class AnimationsActionId : int32_t {
    IDLE = 1, IDLE2SIT = 2, WORK = 3, SIT2IDLE = 4, WALK = 5, RUN = 6, DANCE = 7, SIT = 8, POO = 9,
    REST1 = 10, REST2 = 11, REST3 = 12, REST4 = 13, REST5 = 14, REST6 = 15, REST7 = 16,
    DARTS1 = 17, DARTS2 = 18, GOLF1 = 19, GOLF2 = 20, WATCH = 21, GAMING = 22,
    DANCE1 = 23, DANCE2 = 24, DANCE3 = 25, DANCE4 = 26, OBSERVE = 27, SHOPPING = 28, DRINGK_KING = 29,
    TREADMILL = 31, BARBELL = 32, YOGA = 33, INSTANCE_SLEEP = 37, INSTANCE_EAT = 38,
};

struct Anim {
    AnimationsActionId id = AnimationsActionId::IDLE;
    bool needSitting = false;
    static void DeclareFields(engine::RecordFields<Anim>& f) {
        f.Add("id", &Anim::id);
        f.Add("needSitting", &Anim::needSitting);
    }
};

struct Furniture {
    engine::Handle<engine::GameObject> furniture;
    std::vector<Anim> animaiton;
    static void DeclareFields(engine::RecordFields<Furniture>& f) {
        f.Add("furniture", &Furniture::furniture);
        f.Add("animaiton", &Furniture::animaiton);
    }
};

// A reference to an object's animation component: the component registered under
// the type name "Animation" (a reference in an object tree may name the component's
// object). Empty when that object has none.
struct AnimationRef {
    engine::Handle<engine::Component> component;
    engine::Component* get() const { return component.get(); }
};

template <>
struct engine::FieldCodec<AnimationRef> {
    static Value Save(const AnimationRef& r) { return FieldCodec<Handle<Component>>::Save(r.component); }
    static bool Load(const Value& v, AnimationRef& out, const FieldLoadContext& context);
};

class ColliderResponse : public engine::Behaviour, public engine::PhysicsMessageReceiver {
    STOREY_COMPONENT(ColliderResponse)

  public:
    static constexpr const char* kWorkPositionTag = "TAG_WORK_POSITON";
    static constexpr float kFrontAngle = 100.0f;

    EventType eventType = EventType::OPEN_DOOR;
    int32_t floorNumber = 1;
    engine::Handle<engine::GameObject> m_roomObject;
    int32_t m_threshold = 0;
    std::string m_formula = "function(time) return time*14 end";
    engine::Vector2 m_timeRange;
    engine::Vector2 m_behaviourInit;
    engine::Vector2 m_behaviourReset;
    bool m_enableQueue = true;
    engine::Handle<engine::GameObject> m_queueStartPoint;
    std::vector<engine::Handle<engine::GameObject>> m_floors;
    std::vector<engine::Vector3> m_persionMood;
    std::vector<Furniture> m_furnitures;
    float m_meetingTime = 0;
    AnimationRef m_doorAni;
    int32_t m_collisionCount = 0;
    int32_t m_triggerCount = 0;

    int32_t GetTriggerCount() const { return m_triggerCount; }
    int32_t GetCollisionCount() const { return m_collisionCount; }
    // m_doorAni when set, else the "Animation" component on this object, else null.
    engine::Component* GetDoorAnim() const;
    // Fills `luaTable` with the room's work positions (keyed by the decimal instance id
    // of the work position's grandparent followed by its name) and `animationsTable`
    // with each furniture model's animations. Entries already there keep their
    // animations; only a work position's `pos` and `furnGo` follow an exchanged piece.
    void GetFurnitureGoData(const Framework::Lua::LuaTable& luaTable,
                            const Framework::Lua::LuaTable& animationsTable) const;

    // The character a trigger event reports for a collider (null when there is none).
    static engine::GameObject* CharacterOf(const engine::Collider* collider);

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnEnable() override;

  private:
    bool initPosted_ = false;
};

// Reports objects whose tag contains "TAG_INOUT_BUILDING" entering or leaving the
// building site's trigger: "CONSTRUCT_ON_TRIGGER" with true (entry) or false (exit), the
// object and its hash code (engine::Object::hash_code).
class ConstructTrigger : public engine::Behaviour, public engine::PhysicsMessageReceiver {
    STOREY_COMPONENT(ConstructTrigger)

  public:
    static constexpr const char* kTag = "TAG_INOUT_BUILDING";
    void OnTriggerEnter(engine::Collider* other) override { Report(other, true); }
    void OnTriggerExit(engine::Collider* other) override { Report(other, false); }

  private:
    void Report(engine::Collider* other, bool entered);
};
