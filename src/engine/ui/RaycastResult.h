#pragma once
// RaycastResult: what a raycaster found under a pointer, and where.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class BaseRaycaster;

struct RaycastResult {
    Handle<GameObject> gameObject;
    BaseRaycaster* module = nullptr;  // valid during the frame the result was made
    float distance = 0;
    float index = 0;  // order in which the raycaster produced it
    int depth = 0;    // drawing order in its canvas (higher is on top)
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int displayIndex = 0;

    bool isValid() const { return module != nullptr && gameObject.get() != nullptr; }
    void Clear() { *this = RaycastResult{}; }
};

}  // namespace engine
