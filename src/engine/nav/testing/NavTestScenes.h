#pragma once
// Small walkable scenes for tests, built from box colliders under one object that
// carries a NavMeshSurface (voxel 0.2 m, agent radius 0.5 m, height 2 m, climb 0.4 m).
// The mesh is built and loaded when the function returns.
//
// FloorWithWall: a 20 x 20 m floor, top at y = 0, x and z in [-10, 10]; a wall 2 m high
// and 0.4 m thick along z = 0 from x = -6 to the floor's edge at x = 10. A walk from
// z < 0 to z > 0 goes round the wall's end at x = -6.
//
// TwoFloorsWithRamp: floor A (x, z in [-5, 5], top y = 0), floor B (x in [-5, 5],
// z in [15, 25], top y = 3) and a ramp 4 m wide from (z = 5, y = 0) up to (z = 15, y = 3).
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"

namespace engine::testing {

inline GameObject* AddBox(GameObject* parent, const char* name, Vector3 center, Vector3 size,
                          Quaternion rotation = Quaternion::Identity()) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->transform()->SetPosition(center);
    go->transform()->SetRotation(rotation);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

// Activates `root` with a surface of the test settings on it (the build runs now).
inline NavMeshSurface* AddTestSurface(GameObject* root) {
    auto* surface = root->AddComponent<NavMeshSurface>();
    surface->voxelSize = 0.2f;
    surface->agentRadius = 0.5f;
    surface->agentHeight = 2.0f;
    surface->agentClimb = 0.4f;
    root->SetActive(true);
    return surface;
}

inline GameObject* FloorWithWall(const char* name = "FloorWithWall") {
    GameObject* root = GameObject::Create(name);
    root->SetActive(false);
    AddBox(root, "Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    AddBox(root, "Wall", {2, 1, 0}, {16, 2, 0.4f});
    AddTestSurface(root);
    return root;
}

inline GameObject* TwoFloorsWithRamp(const char* name = "TwoFloors") {
    GameObject* root = GameObject::Create(name);
    root->SetActive(false);
    AddBox(root, "FloorA", {0, -0.1f, 0}, {10, 0.2f, 10});
    AddBox(root, "FloorB", {0, 2.9f, 20}, {10, 0.2f, 10});
    const float pitch = std::atan2(3.0f, 10.0f) * math::kRad2Deg;
    const Quaternion tilt = Quaternion::Euler(-pitch, 0, 0);
    const Vector3 top{0, 1.5f, 10};
    AddBox(root, "Ramp", top - (tilt * Vector3::Up()) * 0.1f, {4, 0.2f, std::sqrt(109.0f)}, tilt);
    AddTestSurface(root);
    return root;
}

}  // namespace engine::testing
