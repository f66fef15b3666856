#pragma once
// engine::Physics: ray and sphere casts against the colliders of the current engine,
// and the contact and trigger notifications of its physics step.
//
// ---- Casts ---------------------------------------------------------------------------------
//
//   engine::RaycastHit hit;
//   if (engine::Physics::Raycast(origin, direction, hit, 50.0f, engine::LayerMask::GetMask({"Ground"})))
//       Use(hit.point, hit.collider());
//   std::vector<engine::RaycastHit> all = engine::Physics::RaycastAll(origin, direction, 50.0f);
//   engine::Physics::SphereCast(origin, 0.3f, direction, hit, 10.0f);   // a ball swept along the ray
//
// - `direction` need not be unit length (it is normalised; a zero direction hits nothing).
// - `maxDistance` defaults to "unbounded" (kInfinity, searched up to kMaxCastDistance).
// - `layerMask`: bit i selects colliders whose object is on layer i. The default
//   (kDefaultRaycastLayers) is every layer but "Ignore Raycast" (2).
// - Triggers: QueryTriggerInteraction::UseGlobal follows Physics::queriesHitTriggers()
//   (true by default), Ignore skips triggers, Collide hits them.
// - A cast that starts inside a collider does not hit that collider.
// - Raycast and SphereCast report the nearest hit; RaycastAll every collider hit once,
//   nearest first.
// - Casts see colliders where the last physics step (or SyncTransforms) put them; a
//   collider enabled since then is already in place. Call SyncTransforms() after moving
//   objects when a cast in the same frame must see the move.
//
// ---- Notifications -------------------------------------------------------------------------
//
// Once per physics step (the FramePhase::Physics hooks of each fixed step) the world
// places every collider, finds the pairs that touch or overlap, and compares them with
// the previous step. A pair that begins sends OnTriggerEnter / OnCollisionEnter, a pair
// that ends (apart, disabled, destroyed, deactivated) sends OnTriggerExit /
// OnCollisionExit, to every enabled behaviour implementing PhysicsMessageReceiver on
// each side's collider object, and on the object of its attached body when that is
// another object. Which pairs report is said in Collider.h. Notifications of one step
// are computed first and delivered afterwards, exits before enters; a receiver may move,
// disable or destroy objects. An exit for a collider that was destroyed carries a null
// `other`. A receiver that throws is logged; the others still receive.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Handle<Collider> colliderHandle;

    Collider* collider() const { return colliderHandle.get(); }
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

struct ContactPoint {
    Vector3 point;
    // Points from the other collider toward the receiver's collider.
    Vector3 normal;
    float separation = 0;
};

// What a contact notification tells about the other side.
struct Collision {
    Handle<Collider> colliderHandle;    // the other collider
    Handle<Rigidbody> rigidbodyHandle;  // its body, if any
    // The other side's object: its body's object when it has a body, else its collider's.
    Handle<GameObject> gameObjectHandle;
    // Where the pair touched (enter only).
    std::vector<ContactPoint> contacts;

    Collider* collider() const { return colliderHandle.get(); }
    Rigidbody* rigidbody() const { return rigidbodyHandle.get(); }
    GameObject* gameObject() const { return gameObjectHandle.get(); }
};

// Behaviours that want notifications implement this (beside engine::Behaviour).
class PhysicsMessageReceiver {
public:
    virtual ~PhysicsMessageReceiver() = default;
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    // `other` is the other pair member's collider (null on an exit after it was destroyed).
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The farthest a cast looks.
    static constexpr float kMaxCastDistance = 100000.0f;
    static constexpr int32_t kDefaultRaycastLayers = ~(1 << 2);
    static constexpr int32_t kAllLayers = -1;
    static constexpr int kIgnoreRaycastLayer = 2;

    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Only whether something is hit.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
    }
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                              int32_t layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A sphere of `radius` swept from origin along direction; `hit.point` is where it first touches.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Places every collider where its transform is now (what each step does first).
    static void SyncTransforms();
    // Runs one physics step now (tests and tools; the engine runs it each fixed step).
    static void Simulate();

    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    // Pairs of colliders on these layers never report (both orders).
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
};

}  // namespace engine
