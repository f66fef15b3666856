#pragma once
// Colliders and rigid bodies: the shapes the physics world (Physics.h) sees.
//
// A collider is a behaviour: while it is enabled on an active object it is in the
// current engine's collision world, placed where its transform is (position,
// rotation and lossy scale, moved by `center` in the object's local space). The
// world reads the transforms once per physics step (see Physics.h), so a collider
// follows its object without further calls.
//
//   auto* door = engine::GameObject::Create("Door");
//   auto* box = door->AddComponent<engine::BoxCollider>();
//   box->size = {2, 3, 0.2f};
//   box->isTrigger = true;                 // a volume: trigger enter/exit, no contacts
//
// A Rigidbody marks an object (and the colliders on it and below it) as a body. The
// stand-in keeps a collision world only: nothing integrates forces, so every body
// stays where its transform is put (MovePosition and MoveRotation set the transform).
// What a body changes is which pairs report events, as in the engine the framework
// was written for:
//   - a trigger pair (either collider a trigger) reports when at least one side has a body;
//   - a contact pair (neither a trigger) reports when at least one side has a body that
//     is not kinematic;
//   - colliders of the same body never pair, and neither do two colliders without bodies.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;

class Collider : public Behaviour {
public:
    ~Collider() override;

    // A trigger reports enter/exit of other colliders and never contacts.
    bool isTrigger = false;
    // The shape's centre in the object's local space.
    Vector3 center;

    // The body this collider belongs to: the first Rigidbody on its object or an ancestor.
    Rigidbody* attachedRigidbody() const;
    // The world-space box around the shape as last placed in the world (at the last
    // physics step or SyncTransforms; the current placement when it is not in the world).
    Bounds bounds() const;
    // In the collision world now (enabled on an active object).
    bool inWorld() const { return worldIndex_ >= 0; }

    const char* TypeName() const override { return "Collider"; }
    static void DeclareFields(FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("isTrigger", &Collider::isTrigger);
        f.Add("center", &Collider::center);
    }

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    int32_t worldIndex_ = -1;
};

class BoxCollider final : public Collider {
    STOREY_COMPONENT(BoxCollider)

public:
    Vector3 size = Vector3::One();

    static void DeclareFields(FieldList& f) {
        Collider::DeclareFields(f);
        f.Add("size", &BoxCollider::size);
    }
};

class SphereCollider final : public Collider {
    STOREY_COMPONENT(SphereCollider)

public:
    // Scaled by the largest axis of the object's scale.
    float radius = 0.5f;

    static void DeclareFields(FieldList& f) {
        Collider::DeclareFields(f);
        f.Add("radius", &SphereCollider::radius);
    }
};

class CapsuleCollider final : public Collider {
    STOREY_COMPONENT(CapsuleCollider)

public:
    float radius = 0.5f;
    // End to end, caps included (never less than 2 x radius).
    float height = 2.0f;
    // The axis the capsule lies along: 0 x, 1 y, 2 z.
    int direction = 1;

    static void DeclareFields(FieldList& f) {
        Collider::DeclareFields(f);
        f.Add("radius", &CapsuleCollider::radius);
        f.Add("height", &CapsuleCollider::height);
        f.Add("direction", &CapsuleCollider::direction);
    }
};

// A triangle mesh in the object's local space. Without `convex` it is a static
// surface (level geometry: floors, walls, ramps); with `convex` the hull of the
// vertices is used. Two non-convex meshes never touch each other.
class MeshCollider final : public Collider {
    STOREY_COMPONENT(MeshCollider)

public:
    bool convex = false;
    std::vector<Vector3> vertices;
    // Three indices per triangle into `vertices`.
    std::vector<int> triangles;

    // Replaces the mesh; the world rebuilds the shape at the next step.
    void SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles);
    // The mesh is well formed: whole triangles, every index inside `vertices`.
    bool IsValidMesh() const;

    static void DeclareFields(FieldList& f) {
        Collider::DeclareFields(f);
        f.Add("convex", &MeshCollider::convex);
        f.Add("vertices", &MeshCollider::vertices);
        f.Add("triangles", &MeshCollider::triangles);
    }

private:
    friend class PhysicsWorld;
    uint64_t meshVersion_ = 0;
};

class Rigidbody final : public Component {
    STOREY_COMPONENT(Rigidbody)

public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1.0f;
    // A kinematic body is moved by code (a tween, a path) and pushes nothing.
    bool isKinematic = false;
    // Carried for scripts; the stand-in integrates no forces.
    bool useGravity = true;

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    // Moves the body's object; the world sees the new placement at the next step.
    void MovePosition(Vector3 p) { SetPosition(p); }
    void MoveRotation(Quaternion q) { SetRotation(q); }

    static void DeclareFields(FieldList& f) {
        Component::DeclareFields(f);
        f.Add("mass", &Rigidbody::mass);
        f.Add("isKinematic", &Rigidbody::isKinematic);
        f.Add("useGravity", &Rigidbody::useGravity);
    }
};

// Makes the physics component types known by name to object trees.
void RegisterPhysicsComponentTypes();

}  // namespace engine
