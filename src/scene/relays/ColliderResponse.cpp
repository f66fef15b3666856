/*
 * Turns physics contacts into script events and hands a room's furniture data to Lua. A
 * notification first updates its counter, then the other object or its character is looked up, and
 * the event goes out through Post. Entries and collisions are also tallied for the run's summary
 * line. GetFurnitureGoData works on request instead: it walks the authored furniture list and adds
 * what the script's tables do not have yet.
 */
#include "scene/relays/ColliderResponse.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/ComponentTypes.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/physics/Collider.h"
#include "lua/LuaManager.h"
#include "scene/agents/AIPathNav.h"
#include "scripting/LuaBridge.h"

using Framework::Lua::LuaTable;
using Framework::Lua::LuaValue;

namespace {

// Posts through the scripts' dispatcher; nothing without a host (or a dispatcher).
void Post(const std::vector<LuaValue>& args) {
    // A failing dispatcher is logged by the host with its traceback.
    if (LuaManager* host = LuaManager::InstanceIfExists()) (void)host->DispathcLuaEvent(args);
}

// The entries the relays posted, for the run's summary line: "relays posted 1 trigger
// entry (Door) and 1 collision (RestRoom)".
struct Reported {
    int triggers = 0;
    int collisions = 0;
    std::vector<std::string> triggerNames, collisionNames;  // each once, in order
};

// Rebuilds the whole line from the running totals at each call. Two entries through Door and one
// through Gate read "relays posted 3 trigger entries (Door, Gate)": the count grows with each
// event, a name is added once.
void Report(bool trigger, const std::string& relay) {
    static engine::EngineLocal<Reported> state;
    Reported& r = state.get();
    (trigger ? r.triggers : r.collisions) += 1;
    std::vector<std::string>& names = trigger ? r.triggerNames : r.collisionNames;
    if (std::find(names.begin(), names.end(), relay) == names.end()) names.push_back(relay);
    auto part = [](int n, const char* one, const char* many, const std::vector<std::string>& list) {
        return fmt::format("{} {} ({})", n, n == 1 ? one : many, fmt::join(list, ", "));
    };
    std::string line = "relays posted ";
    if (r.triggers > 0) line += part(r.triggers, "trigger entry", "trigger entries", r.triggerNames);
    if (r.triggers > 0 && r.collisions > 0) line += " and ";
    if (r.collisions > 0) line += part(r.collisions, "collision", "collisions", r.collisionNames);
    engine::RunReport::Summary("relays", std::move(line));
}

// A field of a table made here (cannot fail).
template <typename K, typename V>
void RawPut(const LuaTable& t, const K& key, V&& value) {
    (void)t.RawSet(key, std::forward<V>(value));
}

// A field of a script's table (its metamethods run, protected; a failure is logged).
template <typename K, typename V>
void Put(const LuaTable& t, const K& key, V&& value) {
    // Unlike RawSet on a table made here, this may run script code, so it can fail; the error is
    // logged and the caller goes on.
    if (base::Status s = t.Set(key, std::forward<V>(value)); !s)
        engine::Log::Format(engine::LogLevel::Error, "ColliderResponse.GetFurnitureGoData: {0}", s.error());
}

const engine::ComponentType* AnimationType() { return engine::ComponentTypes::Find("Animation"); }

// Looks the component up by name only when a type "Animation" is registered; a null object gives
// null.
engine::Component* AnimationOn(engine::GameObject* go) {
    return go && AnimationType() ? go->GetComponent("Animation") : nullptr;
}

// The LuaTable takes its own hold on the new table, so the pop can restore the stack height
// without losing it.
LuaTable NewTable(lua_State* L) {
    lua_newtable(L);
    LuaTable t(L, -1);
    lua_pop(L, 1);
    return t;
}

}  // namespace

// Returns false when the value cannot serve as an animation reference. A null value is valid and
// leaves the reference empty.
bool engine::FieldCodec<AnimationRef>::Load(const Value& v, AnimationRef& out, const FieldLoadContext& context) {
    out.component.reset();
    if (v.IsNull()) return true;
    const ObjectRef* ref = v.AsRef();
    if (!ref) return false;
    Object* target = context.Resolve(*ref);
    // An unresolved reference is accepted as empty, unless it was given as a path, which counts as
    // a failure.
    if (!target) return !ref->fromPath;
    const ComponentType* type = AnimationType();
    if (auto* c = dynamic_cast<Component*>(target)) {
        if (type && type->isInstance(c)) {
            out.component = Handle<Component>(c);
            return true;
        }
        // A reference to some other component stands for its object, which is then searched for an
        // animation below.
        target = c->gameObject();
    }
    out.component = Handle<Component>(AnimationOn(dynamic_cast<GameObject*>(target)));
    return out.component.get() != nullptr;
}

void ColliderResponse::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("eventType", &ColliderResponse::eventType);
    f.Add("floorNumber", &ColliderResponse::floorNumber);
    f.Add("m_roomObject", &ColliderResponse::m_roomObject);
    f.Add("m_threshold", &ColliderResponse::m_threshold);
    f.Add("m_formula", &ColliderResponse::m_formula);
    f.Add("m_timeRange", &ColliderResponse::m_timeRange);
    f.Add("m_behaviourInit", &ColliderResponse::m_behaviourInit);
    f.Add("m_behaviourReset", &ColliderResponse::m_behaviourReset);
    f.Add("m_enableQueue", &ColliderResponse::m_enableQueue);
    f.Add("m_queueStartPoint", &ColliderResponse::m_queueStartPoint);
    f.Add("m_floors", &ColliderResponse::m_floors);
    f.Add("m_persionMood", &ColliderResponse::m_persionMood);
    f.Add("m_furnitures", &ColliderResponse::m_furnitures);
    f.Add("m_meetingTime", &ColliderResponse::m_meetingTime);
    f.Add("m_doorAni", &ColliderResponse::m_doorAni);
}

void ColliderResponse::OnEnable() {
    if (initPosted_) return;
    // Set before posting, so a script that enables the component again while handling the event
    // does not cause a second one.
    initPosted_ = true;
    Post({"EVENT_COLLISION_INIT", this, static_cast<int32_t>(eventType)});
}

engine::Component* ColliderResponse::GetDoorAnim() const {
    if (engine::Component* c = m_doorAni.get()) return c;
    return AnimationOn(gameObject());
}

// Looks at the collider's own object, then one level up. The parent is taken without checking it
// for an AIPathNav, so a collider on a body part directly under an agent reports the agent.
engine::GameObject* ColliderResponse::CharacterOf(const engine::Collider* collider) {
    if (!collider) return nullptr;
    engine::GameObject* go = collider->gameObject();
    if (go->GetComponent<AIPathNav>()) return go;
    engine::Transform* parent = go->transform()->parent();
    return parent ? parent->gameObject() : nullptr;
}

void ColliderResponse::OnCollisionEnter(const engine::Collision& collision) {
    ++m_collisionCount;
    if (engine::GameObject* other = collision.gameObject()) {
        Report(false, gameObject()->name());
        Post({"EVENT_COLLISION_ENTER", gameObject(), other, static_cast<int32_t>(eventType)});
    }
}

void ColliderResponse::OnCollisionExit(const engine::Collision& collision) {
    --m_collisionCount;
    // Exits are posted but not tallied, as the summary counts just what came in.
    if (engine::GameObject* other = collision.gameObject())
        Post({"EVENT_COLLISION_EXIT", gameObject(), other, static_cast<int32_t>(eventType)});
}

void ColliderResponse::OnTriggerEnter(engine::Collider* other) {
    ++m_triggerCount;
    engine::GameObject* character = CharacterOf(other);
    if (!character) {
        if (other)
            engine::Log::Format(engine::LogLevel::Warning,
                                "ColliderResponse on '{0}': '{1}' has no AIPathNav and no parent, so no character "
                                "to report; EVENT_TRIGGER_ENTER not posted",
                                gameObject()->name(), other->gameObject()->name());
        return;
    }
    bool front = true;
    if (eventType == EventType::OPEN_DOOR) {
        // Measured from the door to the collider's own object, not to the character. With the door
        // facing +z, a collider straight to the side is at 90 degrees and counts as front; one
        // directly behind is at 180 and does not.
        const engine::Vector3 toOther = other->transform()->position() - transform()->position();
        front = engine::Vector3::Angle(toOther, transform()->forward()) < kFrontAngle;
    }
    Report(true, gameObject()->name());
    Post({"EVENT_TRIGGER_ENTER", gameObject(), character, static_cast<int32_t>(eventType), front});
}

void ColliderResponse::OnTriggerExit(engine::Collider* other) {
    --m_triggerCount;
    // An exit without a character is dropped without a warning, unlike an entry.
    if (engine::GameObject* character = CharacterOf(other))
        Post({"EVENT_TRIGGER_EXIT", gameObject(), character, static_cast<int32_t>(eventType)});
}

// Goes through the furniture entries in order. An entry with an object yields a model record and
// work position records; one without an object describes the room's free positions. Existing
// records are kept, so the function can be called again on the same tables.
void ColliderResponse::GetFurnitureGoData(const LuaTable& luaTable, const LuaTable& animationsTable) const {
    lua_State* L = luaTable.state();
    if (!L || !animationsTable.valid()) return;
    // Shared by all entries of one call, so list order matters: an entry without furniture is
    // ignored until an earlier one has added a new work position. A call that finds all positions
    // already present never sets it.
    bool added = false;
    for (const Furniture& entry : m_furnitures) {
        // A fresh pair of animation tables for each use.
        auto makePair = [&](LuaTable& anim, LuaTable& setting) {
            anim = NewTable(L);
            setting = NewTable(L);
            // Lua lists start at 1. The two lists run in parallel: WORK without sitting, then SIT
            // with sitting, give anim {3, 8} and setting {false, true}.
            int64_t i = 1;
            for (const Anim& a : entry.animaiton) {
                RawPut(anim, i, static_cast<int32_t>(a.id));
                RawPut(setting, i, a.needSitting);
                ++i;
            }
        };
        engine::GameObject* furniture = entry.furniture.get();
        if (!furniture) {
            // The room's free positions, once some work position was added in this call.
            if (added) {
                auto existing = luaTable.Get("randomPos");
                // Added only when the read succeeded and found nothing, so the first such entry
                // wins and later ones leave it alone.
                if (existing && existing->IsNil()) {
                    LuaTable anim, setting, record = NewTable(L);
                    makePair(anim, setting);
                    RawPut(record, "anim", anim);
                    RawPut(record, "setting", setting);
                    Put(luaTable, "randomPos", record);
                }
            }
            continue;
        }
        engine::Transform* ft = furniture->transform();
        if (ft->childCount() > 0) {
            // The last child is taken as the model, so the order of children under a furniture
            // object matters. The model object itself is the key.
            engine::GameObject* model = ft->GetChild(ft->childCount() - 1)->gameObject();
            auto existing = animationsTable.Get(model);
            if (existing && existing->IsNil()) {
                LuaTable anim, setting, record = NewTable(L);
                makePair(anim, setting);
                RawPut(record, "anim", anim);
                RawPut(record, "setting", setting);
                Put(animationsTable, model, record);
            }
        }
        for (engine::Transform* t : furniture->GetComponentsInChildren<engine::Transform>(false)) {
            engine::GameObject* pos = t->gameObject();
            if (pos->tag() != kWorkPositionTag) continue;
            engine::Transform* parent = t->parent();
            engine::Transform* grandparent = parent ? parent->parent() : nullptr;
            if (!grandparent) {
                engine::Log::Format(engine::LogLevel::Warning,
                                    "ColliderResponse on '{0}': work position '{1}' has no grandparent to key it "
                                    "by; skipped",
                                    gameObject()->name(), pos->name());
                continue;
            }
            // An instance id of 1234 and the name "pos1" give "1234pos1". Names need to differ
            // under one grandparent, since equal names share a record. The parent is not part of
            // the key, so a piece exchanged under the same grandparent finds its old record.
            const std::string key = std::to_string(grandparent->gameObject()->instance_id()) + pos->name();
            engine::GameObject* furnGo = parent->gameObject();
            auto existing = luaTable.Get(key);
            // A failed read is not the same as a missing entry: the position is skipped rather
            // than written over.
            if (!existing) continue;
            if (!existing->IsNil()) {
                if (LuaTable record = existing->AsTable(); record.valid()) {
                    auto was = record.Get("furnGo");
                    // The record is touched only when it names a different furniture object; for
                    // the same object `pos` stays as first stored, even if the piece has moved.
                    if (was && !was->IsNil() && !(*was == LuaValue(furnGo))) {
                        Put(record, "pos", t->position());
                        Put(record, "furnGo", furnGo);
                    }
                }
                continue;
            }
            // The record is completed with raw writes before it goes into the script's table, so a
            // metamethod there sees all its fields.
            LuaTable anim, setting, record = NewTable(L);
            makePair(anim, setting);
            RawPut(record, "anim", anim);
            RawPut(record, "setting", setting);
            RawPut(record, "pos", t->position());
            RawPut(record, "furnGo", furnGo);
            RawPut(record, "posGo", pos);
            for (engine::Transform* child : t->children())
                if (child->gameObject()->name() == "face") {
                    // Holds the position of the first child named "face", not a direction vector.
                    // Without such a child the record has no `dir`.
                    RawPut(record, "dir", child->position());
                    break;
                }
            Put(luaTable, key, record);
            added = true;
        }
    }
}

void ConstructTrigger::Report(engine::Collider* other, bool entered) {
    if (!other) return;
    engine::GameObject* go = other->gameObject();
    // Matches the tag anywhere in the text, so a longer tag such as "TAG_INOUT_BUILDING_2" counts
    // too.
    if (go->tag().find(kTag) == std::string::npos) return;
    // Posted directly, so these events do not appear in the relays' summary line.
    Post({"CONSTRUCT_ON_TRIGGER", entered, go, go->hash_code()});
}
