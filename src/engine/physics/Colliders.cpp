#include <utility>

#include "engine/core/ComponentTypes.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRaycaster.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// ---- colliders --------------------------------------------------------------------------------

Collider::~Collider() {
    if (worldIndex_ >= 0)
        if (PhysicsWorld* world = PhysicsWorld::GetIfExists()) world->Remove(this);
}

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->Add(this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* world = PhysicsWorld::GetIfExists()) world->Remove(this);
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject()->GetComponentInParent<Rigidbody>(true); }

Bounds Collider::bounds() const {
    if (inWorld())
        if (const PhysicsWorld* world = PhysicsWorld::GetIfExists()) return world->BoundsOf(this);
    return Bounds(transform()->TransformPoint(center), Vector3::Zero());
}

void MeshCollider::SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles) {
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    ++meshVersion_;
}

bool MeshCollider::IsValidMesh() const {
    if (triangles.empty() || triangles.size() % 3 != 0 || vertices.empty()) return false;
    for (int i : triangles)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) return false;
    return true;
}

// ---- bodies ---------------------------------------------------------------------------------------

Rigidbody::Rigidbody() {
    if (PhysicsWorld* world = PhysicsWorld::GetIfExists()) world->BodiesChanged();
}

Rigidbody::~Rigidbody() {
    if (PhysicsWorld* world = PhysicsWorld::GetIfExists()) world->BodiesChanged();
}

Vector3 Rigidbody::position() const { return transform()->position(); }
void Rigidbody::SetPosition(Vector3 p) { transform()->SetPosition(p); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::SetRotation(Quaternion q) { transform()->SetRotation(q); }

void RegisterPhysicsComponentTypes() {
    ComponentTypes::Register<BoxCollider>();
    ComponentTypes::Register<SphereCollider>();
    ComponentTypes::Register<CapsuleCollider>();
    ComponentTypes::Register<MeshCollider>();
    ComponentTypes::Register<Rigidbody>();
    ComponentTypes::Register<PhysicsRaycaster>();
}

// ---- casts and settings -----------------------------------------------------------------------

Transform* RaycastHit::transform() const {
    Collider* c = collider();
    return c ? c->transform() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider();
    return c ? c->attachedRigidbody() : nullptr;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* world = PhysicsWorld::Get();
    return world && world->Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                            QueryTriggerInteraction triggers) {
    PhysicsWorld* world = PhysicsWorld::Get();
    return world ? world->RaycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* world = PhysicsWorld::Get();
    return world && world->SphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* world = PhysicsWorld::GetIfExists()) world->SyncTransforms();
}

void Physics::Simulate() {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->Step();
}

bool Physics::queriesHitTriggers() {
    PhysicsWorld* world = PhysicsWorld::Get();
    return world ? world->queriesHitTriggers : true;
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->queriesHitTriggers = hit;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    PhysicsWorld* world = PhysicsWorld::GetIfExists();
    return world && world->LayersIgnored(layer1, layer2);
}

}  // namespace engine
