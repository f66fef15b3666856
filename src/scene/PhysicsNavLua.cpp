/*
 * Describes native classes to a LuaEnv so that scripts can use physics queries, colliders, the
 * navigation mesh, path-following agents and collision relays. Three binders each fill the
 * environment they are handed and keep no state of their own; a separate function registers
 * component types and needs no environment. Most entries point straight at a native member.
 * Lambdas stand in where the native signature does not suit a script: reference out-parameters
 * become tuple results, and optional arguments get their defaults. The strings are the names
 * scripts see, so changing one breaks its callers even when the native member stays the same.
 */
#include "scene/PhysicsNavLua.h"

#include <optional>
#include <tuple>

#include "engine/core/ComponentTypes.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "scene/SceneHelper.h"
#include "scene/agents/AIPathNav.h"
#include "scene/relays/ColliderResponse.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils {

using engine::Vector3;
using Framework::Lua::LuaEnv;

// Registration here and the Lua bindings below are two separate lists. A component type that is
// only bound has no entry in the type registry, and ExtentionUtil::GetOrAddComponent returns null
// for a type name that is not registered. A new component that scripts both use and add by name
// therefore needs a line here as well as a binding.
void RegisterPhysicsNavComponentTypes() {
    engine::RegisterPhysicsComponentTypes();
    engine::RegisterNavComponentTypes();
    // The engine registers its own physics and navigation types in the two calls above; these
    // three belong to the scene module and have to be listed one by one.
    engine::ComponentTypes::Register<AIPathNav>();
    engine::ComponentTypes::Register<ColliderResponse>();
    engine::ComponentTypes::Register<ConstructTrigger>();
}

namespace {

using engine::QueryTriggerInteraction;

// Shared by the three cast wrappers, so that leaving out the trigger argument means the same in
// each: the query runs exactly as if the script had passed UseGlobal.
QueryTriggerInteraction Triggers(std::optional<QueryTriggerInteraction> t) {
    return t.value_or(QueryTriggerInteraction::UseGlobal);
}

}  // namespace

// Collider is bound before the four shapes that name it as their base; keep that order when adding
// a shape. Behaviour and Component are also named as bases but are not bound in this function. No
// component class here has a constructor bound: scripts obtain components from game objects and do
// not create them on their own.
void BindPhysicsAndNav(LuaEnv& env) {
    using engine::Bounds;
    // center, extents and size can be written, while min and max have a getter only. A script that
    // wants to move one face of the box has to go through the writable three or through
    // Encapsulate.
    env.Class<Bounds>("Engine.Bounds")
        .Constructor<Vector3, Vector3>()
        .Field("center", &Bounds::center)
        .Field("extents", &Bounds::extents)
        .Property("size", &Bounds::size, &Bounds::SetSize)
        .Property("min", &Bounds::min)
        .Property("max", &Bounds::max)
        .Method("Contains", &Bounds::Contains)
        .Method("Encapsulate", &Bounds::Encapsulate);

    // isTrigger and center are written directly on the member, with no setter in between.
    // attachedRigidbody and bounds are read through functions and cannot be assigned from a
    // script.
    env.Class<engine::Collider>("Engine.Collider")
        .Base<engine::Behaviour>()
        .Field("isTrigger", &engine::Collider::isTrigger)
        .Field("center", &engine::Collider::center)
        .Property("attachedRigidbody", &engine::Collider::attachedRigidbody)
        .Property("bounds", &engine::Collider::bounds);
    // The box, sphere and capsule add only their own dimensions; isTrigger, center, bounds and
    // attachedRigidbody reach them through the Collider base.
    env.Class<engine::BoxCollider>("Engine.BoxCollider")
        .Base<engine::Collider>()
        .Field("size", &engine::BoxCollider::size);
    env.Class<engine::SphereCollider>("Engine.SphereCollider")
        .Base<engine::Collider>()
        .Field("radius", &engine::SphereCollider::radius);
    env.Class<engine::CapsuleCollider>("Engine.CapsuleCollider")
        .Base<engine::Collider>()
        .Field("radius", &engine::CapsuleCollider::radius)
        .Field("height", &engine::CapsuleCollider::height)
        .Field("direction", &engine::CapsuleCollider::direction);
    // The vertex and triangle lists are read-only, which leaves SetMesh as the one bound way to
    // replace the geometry; convex can still be switched on its own.
    env.Class<engine::MeshCollider>("Engine.MeshCollider")
        .Base<engine::Collider>()
        .Field("convex", &engine::MeshCollider::convex)
        .ReadOnlyField("vertices", &engine::MeshCollider::vertices)
        .ReadOnlyField("triangles", &engine::MeshCollider::triangles)
        .Method("SetMesh", &engine::MeshCollider::SetMesh);
    // The base is Component, not Behaviour as for colliders, so whatever scripts get from the
    // Behaviour binding is not available on a rigidbody.
    env.Class<engine::Rigidbody>("Engine.Rigidbody")
        .Base<engine::Component>()
        .Field("mass", &engine::Rigidbody::mass)
        .Field("isKinematic", &engine::Rigidbody::isKinematic)
        .Field("useGravity", &engine::Rigidbody::useGravity)
        .Property("position", &engine::Rigidbody::position, &engine::Rigidbody::SetPosition)
        .Property("rotation", &engine::Rigidbody::rotation, &engine::Rigidbody::SetRotation)
        .Method("MovePosition", &engine::Rigidbody::MovePosition)
        .Method("MoveRotation", &engine::Rigidbody::MoveRotation);

    using engine::RaycastHit;
    // Has no constructor: scripts receive hits as results of the casts below. collider, transform
    // and rigidbody are looked up through getters, whereas point, normal and distance are plain
    // stored values.
    env.Class<RaycastHit>("Engine.RaycastHit")
        .Field("point", &RaycastHit::point)
        .Field("normal", &RaycastHit::normal)
        .Field("distance", &RaycastHit::distance)
        .Property("collider", &RaycastHit::collider)
        .Property("transform", &RaycastHit::transform)
        .Property("rigidbody", &RaycastHit::rigidbody);
    using engine::Physics;
    // Optional arguments are positional. An absent maxDistance becomes kInfinity, an absent mask
    // kDefaultRaycastLayers and an absent trigger mode UseGlobal. For example, Raycast(o, d, nil,
    // 1024) has no distance limit and tests layer 10 only, since 1024 is 1 << 10.
    // IgnoreLayerCollision(a, b) without a third argument means true, so a script must pass false
    // explicitly to let the two layers collide again.
    env.Class<Physics>("Engine.Physics")
        .Static("Raycast",
                [](Vector3 origin, Vector3 direction, std::optional<float> maxDistance, std::optional<int32_t> mask,
                   std::optional<QueryTriggerInteraction> triggers) -> std::tuple<bool, std::optional<RaycastHit>> {
                    // The native call fills hit through a reference. It is handed on only after a
                    // true result; a miss gives (false, nothing), so a script never sees an
                    // unfilled hit.
                    RaycastHit hit;
                    if (!Physics::Raycast(origin, direction, hit, maxDistance.value_or(Physics::kInfinity),
                                          mask.value_or(Physics::kDefaultRaycastLayers), Triggers(triggers)))
                        return {false, std::nullopt};
                    return {true, hit};
                })
        .Static("RaycastAll",
                [](Vector3 origin, Vector3 direction, std::optional<float> maxDistance, std::optional<int32_t> mask,
                   std::optional<QueryTriggerInteraction> triggers) {
                    // Returns the engine's collection as it is, without a leading success flag as
                    // in Raycast. The wrapper does no sorting, so scripts should not take the
                    // first entry for the nearest on its account.
                    return Physics::RaycastAll(origin, direction, maxDistance.value_or(Physics::kInfinity),
                                               mask.value_or(Physics::kDefaultRaycastLayers), Triggers(triggers));
                })
        .Static("SphereCast",
                [](Vector3 origin, float radius, Vector3 direction, std::optional<float> maxDistance,
                   std::optional<int32_t> mask,
                   std::optional<QueryTriggerInteraction> triggers) -> std::tuple<bool, std::optional<RaycastHit>> {
                    // Same result shape as Raycast, but the radius sits between origin and
                    // direction. The later arguments move up by one: maxDistance is the fourth
                    // here and the third in Raycast.
                    RaycastHit hit;
                    if (!Physics::SphereCast(origin, radius, direction, hit, maxDistance.value_or(Physics::kInfinity),
                                             mask.value_or(Physics::kDefaultRaycastLayers), Triggers(triggers)))
                        return {false, std::nullopt};
                    return {true, hit};
                })
        .Static("SyncTransforms", &Physics::SyncTransforms)
        .Static("Simulate", &Physics::Simulate)
        .Static("IgnoreLayerCollision",
                [](int a, int b, std::optional<bool> ignore) { Physics::IgnoreLayerCollision(a, b, ignore.value_or(true)); })
        .Static("GetIgnoreLayerCollision", &Physics::GetIgnoreLayerCollision)
        .StaticProperty("queriesHitTriggers", &Physics::queriesHitTriggers, &Physics::SetQueriesHitTriggers)
        .Constant("DefaultRaycastLayers", Physics::kDefaultRaycastLayers)
        .Constant("AllLayers", Physics::kAllLayers)
        .Constant("IgnoreRaycastLayer", Physics::kIgnoreRaycastLayer);
    // Enumerators are listed by hand, so one added to the native enum stays invisible to scripts
    // until it gets a pair here.
    env.Namespace("Engine").Enum<QueryTriggerInteraction>("QueryTriggerInteraction",
                                                           {{"UseGlobal", QueryTriggerInteraction::UseGlobal},
                                                            {"Ignore", QueryTriggerInteraction::Ignore},
                                                            {"Collide", QueryTriggerInteraction::Collide}});

    using engine::NavMeshPath;
    using engine::NavMeshPathStatus;
    env.Namespace("Engine").Enum<NavMeshPathStatus>("NavMeshPathStatus",
                                                     {{"PathComplete", NavMeshPathStatus::PathComplete},
                                                      {"PathPartial", NavMeshPathStatus::PathPartial},
                                                      {"PathInvalid", NavMeshPathStatus::PathInvalid}});
    // A script creates a path, passes it to NavMesh.CalculatePath and then reads status and
    // corners from that same object. Both have getters only, so the outcome of a search cannot be
    // overwritten from a script; maxCorners is the one property that can be set.
    env.Class<NavMeshPath>("Engine.NavMeshPath")
        .Constructor<>()
        .Constructor<int>()
        .Property("status", &NavMeshPath::status)
        .Property("corners", &NavMeshPath::corners)
        .Property("maxCorners", &NavMeshPath::maxCorners, &NavMeshPath::SetMaxCorners)
        .Method("ClearCorners", &NavMeshPath::ClearCorners);
    using engine::NavMeshHit;
    env.Class<NavMeshHit>("Engine.NavMeshHit")
        .Field("position", &NavMeshHit::position)
        .Field("normal", &NavMeshHit::normal)
        .Field("distance", &NavMeshHit::distance)
        .Field("mask", &NavMeshHit::mask)
        .Field("hit", &NavMeshHit::hit);
    using engine::NavMeshQueryFilter;
    // Scripts can build a filter, but neither NavMesh query bound below accepts one:
    // SamplePosition and CalculatePath both take a plain integer areaMask.
    env.Class<NavMeshQueryFilter>("Engine.NavMeshQueryFilter")
        .Constructor<>()
        .Field("areaMask", &NavMeshQueryFilter::areaMask)
        .Field("agentTypeID", &NavMeshQueryFilter::agentTypeID);
    using engine::NavMesh;
    // Unlike the physics casts, these queries have no optional arguments: the distance and the
    // area mask must be given, with AllAreas available as a mask.
    env.Class<NavMesh>("Engine.NavMesh")
        .Static("SamplePosition",
                [](Vector3 source, float maxDistance, int areaMask) -> std::tuple<bool, NavMeshHit> {
                    // The hit is returned whether or not a point was found, unlike in
                    // Physics.Raycast, which withholds it. Scripts must test the first result
                    // before they use the position.
                    NavMeshHit hit;
                    const bool found = NavMesh::SamplePosition(source, hit, maxDistance, areaMask);
                    return {found, hit};
                })
        .Static("CalculatePath",
                [](Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
                    // path is taken by reference, so the result lands in the object the script
                    // passed in and replaces the need for a second return value; only the native
                    // success flag is returned.
                    return NavMesh::CalculatePath(source, target, areaMask, path);
                })
        .Static("RemoveAllNavMeshData", &NavMesh::RemoveAllNavMeshData)
        .StaticProperty("loadedCount", &NavMesh::LoadedCount)
        .Constant("AllAreas", NavMesh::AllAreas);
    using engine::NavMeshSurface;
    // The build settings are plain members, so assigning one runs no setter; building is a call of
    // its own, BuildNavMesh. hasNavMesh is worked out on each read from whether navMeshData() is
    // null, which lets scripts ask about the data without getting hold of it.
    env.Class<NavMeshSurface>("Engine.NavMeshSurface")
        .Base<engine::Behaviour>()
        .Field("agentRadius", &NavMeshSurface::agentRadius)
        .Field("agentHeight", &NavMeshSurface::agentHeight)
        .Field("agentClimb", &NavMeshSurface::agentClimb)
        .Field("agentSlope", &NavMeshSurface::agentSlope)
        .Field("voxelSize", &NavMeshSurface::voxelSize)
        .Field("minRegionArea", &NavMeshSurface::minRegionArea)
        .Field("layerMask", &NavMeshSurface::layerMask)
        .Field("defaultArea", &NavMeshSurface::defaultArea)
        .Field("buildOnEnable", &NavMeshSurface::buildOnEnable)
        .Property("hasNavMesh", [](const NavMeshSurface& s) { return s.navMeshData() != nullptr; })
        .Method("BuildNavMesh", &NavMeshSurface::BuildNavMesh)
        .Method("RemoveData", &NavMeshSurface::RemoveData);
    using engine::NavMeshModifier;
    env.Class<NavMeshModifier>("Engine.NavMeshModifier")
        .Base<engine::Behaviour>()
        .Field("overrideArea", &NavMeshModifier::overrideArea)
        .Field("area", &NavMeshModifier::area)
        .Field("ignoreFromBuild", &NavMeshModifier::ignoreFromBuild);
}

// These classes and enums carry no "Engine." prefix, and the enums go into the namespace with the
// empty name. Behaviour, the base of the three components, is not bound here.
void BindAgentsAndRelays(LuaEnv& env) {
    // Some script names differ from their members: pickNextWaypointDist, m_targetReachedAction and
    // canMove map to members with a leading underscore. Native members can be renamed freely as
    // long as these strings stay. reachedEndOfPath, remainingDistance and CurTargetPos are for
    // reading only, while destination, canMove and CurTargetPointIndex can be changed by scripts
    // at any time.
    env.Class<AIPathNav>("AIPathNav")
        .Base<engine::Behaviour>()
        .Field("path", &AIPathNav::path)
        .Field("_PathCornerCount", &AIPathNav::_PathCornerCount)
        .Field("Filter", &AIPathNav::Filter)
        .Field("endReachedDistance", &AIPathNav::endReachedDistance)
        .Field("maxSpeed", &AIPathNav::maxSpeed)
        .Field("rotationSpeed", &AIPathNav::rotationSpeed)
        .Field("pickNextWaypointDist", &AIPathNav::_pickNextWaypointDist)
        .Field("drawGizmos", &AIPathNav::drawGizmos)
        .ReadOnlyField("reachedEndOfPath", &AIPathNav::reachedEndOfPath)
        .Field("m_targetReachedAction", &AIPathNav::_targetReachedAction)
        .Field("destination", &AIPathNav::destination)
        .Field("canMove", &AIPathNav::_canMove)
        .Field("CurTargetPointIndex", &AIPathNav::CurTargetPointIndex)
        .Property("remainingDistance", &AIPathNav::remainingDistance)
        .Property("CurTargetPos", &AIPathNav::CurTargetPos)
        .Method("SearchPath", &AIPathNav::SearchPath)
        .Method("MovementUpdate", &AIPathNav::MovementUpdate)
        .Method("OnTargetReached", &AIPathNav::OnTargetReached)
        .Method("OnUpdate", &AIPathNav::OnUpdate)
        .Method("GetFeetPosition", &AIPathNav::GetFeetPosition)
        .Method("CalculatePathRequestEndpoints", [](AIPathNav& self) {
            // The native method writes both ends through references; the wrapper returns them as a
            // pair, start first and end second.
            Vector3 start, end;
            self.CalculatePathRequestEndpoints(start, end);
            return std::tuple<Vector3, Vector3>(start, end);
        });

    // The keys repeat the native enumerators letter for letter, including GOTO_ENTERTAINMENTE and
    // GOT_GYM. Scripts look them up by exactly this spelling, so a change has to be made on both
    // sides together.
    env.Namespace("").Enum<EventType>("EventType", {{"OPEN_DOOR", EventType::OPEN_DOOR},
                                                    {"GOTO_BUS", EventType::GOTO_BUS},
                                                    {"PORTAL", EventType::PORTAL},
                                                    {"FLOOR_AREA", EventType::FLOOR_AREA},
                                                    {"GOTO_TOILET", EventType::GOTO_TOILET},
                                                    {"GOTO_REST", EventType::GOTO_REST},
                                                    {"GOTO_MEETING", EventType::GOTO_MEETING},
                                                    {"GOTO_ENTERTAINMENTE", EventType::GOTO_ENTERTAINMENTE},
                                                    {"GOT_GYM", EventType::GOT_GYM},
                                                    {"INSTANCE_DORM", EventType::INSTANCE_DORM},
                                                    {"INSTANCE_DINING_ROOM", EventType::INSTANCE_DINING_ROOM}});
    using A = AnimationsActionId;
    // Each key is paired with its value by hand, and a mismatched pair would still compile, so
    // check both halves when adding an action. The alias only keeps the table short.
    env.Namespace("").Enum<A>(
        "AnimationsActionId",
        {{"IDLE", A::IDLE},           {"IDLE2SIT", A::IDLE2SIT},     {"WORK", A::WORK},
         {"SIT2IDLE", A::SIT2IDLE},   {"WALK", A::WALK},             {"RUN", A::RUN},
         {"DANCE", A::DANCE},         {"SIT", A::SIT},               {"POO", A::POO},
         {"REST1", A::REST1},         {"REST2", A::REST2},           {"REST3", A::REST3},
         {"REST4", A::REST4},         {"REST5", A::REST5},           {"REST6", A::REST6},
         {"REST7", A::REST7},         {"DARTS1", A::DARTS1},         {"DARTS2", A::DARTS2},
         {"GOLF1", A::GOLF1},         {"GOLF2", A::GOLF2},           {"WATCH", A::WATCH},
         {"GAMING", A::GAMING},       {"DANCE1", A::DANCE1},         {"DANCE2", A::DANCE2},
         {"DANCE3", A::DANCE3},       {"DANCE4", A::DANCE4},         {"OBSERVE", A::OBSERVE},
         {"SHOPPING", A::SHOPPING},   {"DRINGK_KING", A::DRINGK_KING}, {"TREADMILL", A::TREADMILL},
         {"BARBELL", A::BARBELL},     {"YOGA", A::YOGA},             {"INSTANCE_SLEEP", A::INSTANCE_SLEEP},
         {"INSTANCE_EAT", A::INSTANCE_EAT}});

    // Anim and Furniture are the only types in this binder with a constructor, so scripts can
    // create and fill them; the components around them cannot be created that way.
    env.Class<Anim>("Anim").Constructor<>().Field("id", &Anim::id).Field("needSitting", &Anim::needSitting);
    // The key "animaiton" follows the spelling of the native member, and scripts have to use it in
    // that form.
    env.Class<Furniture>("Furniture")
        .Constructor<>()
        .Field("furniture", &Furniture::furniture)
        .Field("animaiton", &Furniture::animaiton);

    // The two counters are read-only to scripts, while the configuration fields can be written.
    // m_doorAni is a holder rather than a bare pointer, so it needs a pair of lambdas: reading
    // unwraps it with get(), and writing stores the given component in its component member. The
    // setter accepts any engine::Component, not one particular type.
    env.Class<ColliderResponse>("ColliderResponse")
        .Base<engine::Behaviour>()
        .Field("eventType", &ColliderResponse::eventType)
        .Field("floorNumber", &ColliderResponse::floorNumber)
        .Field("m_roomObject", &ColliderResponse::m_roomObject)
        .Field("m_threshold", &ColliderResponse::m_threshold)
        .Field("m_formula", &ColliderResponse::m_formula)
        .Field("m_timeRange", &ColliderResponse::m_timeRange)
        .Field("m_behaviourInit", &ColliderResponse::m_behaviourInit)
        .Field("m_behaviourReset", &ColliderResponse::m_behaviourReset)
        .Field("m_enableQueue", &ColliderResponse::m_enableQueue)
        .Field("m_queueStartPoint", &ColliderResponse::m_queueStartPoint)
        .Field("m_floors", &ColliderResponse::m_floors)
        .Field("m_persionMood", &ColliderResponse::m_persionMood)
        .Field("m_furnitures", &ColliderResponse::m_furnitures)
        .Field("m_meetingTime", &ColliderResponse::m_meetingTime)
        .Property("m_doorAni", [](const ColliderResponse& self) { return self.m_doorAni.get(); },
                  [](ColliderResponse& self, engine::Component* c) { self.m_doorAni.component = c; })
        .ReadOnlyField("m_collisionCount", &ColliderResponse::m_collisionCount)
        .ReadOnlyField("m_triggerCount", &ColliderResponse::m_triggerCount)
        .Method("GetTriggerCount", &ColliderResponse::GetTriggerCount)
        .Method("GetCollisionCount", &ColliderResponse::GetCollisionCount)
        .Method("GetDoorAnim", &ColliderResponse::GetDoorAnim)
        .Method("GetFurnitureGoData", &ColliderResponse::GetFurnitureGoData);
    // Exposes no members of its own; the binding lets scripts hold the component and use what it
    // inherits from Behaviour.
    env.Class<ConstructTrigger>("ConstructTrigger").Base<engine::Behaviour>();
}

// Attaches only the navigation operations of SceneHelper; its other families, such as UI handlers
// or cameras, are not bound here.
void BindSceneHelperNav(LuaEnv& env) {
    using SH = SceneHelper;
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("AddAStartComp", &SH::AddAStartComp)
        .Static("SamplePositionByNavMesh",
                [](Vector3 originPos, float maxDistance, int layer) {
                    // The result order is point first, flag second, the reverse of
                    // Engine.NavMesh.SamplePosition. When nothing is found the point is originPos
                    // itself, which looks like a valid position, so scripts have to check the
                    // flag.
                    bool found = false;
                    const Vector3 p = SH::SamplePositionByNavMesh(originPos, found, maxDistance, layer);
                    return std::tuple<Vector3, bool>(p, found);
                })
        .Static("SearchPathByNavMesh",
                static_cast<std::vector<Vector3> (*)(Vector3, Vector3)>(&SH::SearchPathByNavMesh))
        .Static("SearchPathByNavMesh",
                static_cast<std::vector<Vector3> (*)(Vector3, Vector3, float, int)>(&SH::SearchPathByNavMesh))
        .Static("RefreshAStarMapAll", &SH::RefreshAStarMapAll)
        .Static("RefreshAStarMap", [](const Framework::Lua::LuaValue&) {});
}

}  // namespace Common::Utils
