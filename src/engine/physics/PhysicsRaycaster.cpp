/*
 * Turns a pointer position inside the pixel rectangle of an enabled camera into a ray, casts it
 * with Physics::RaycastAll and appends one RaycastResult to the caller's list for each hit whose
 * collider still exists.
 */
#include "engine/physics/PhysicsRaycaster.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace engine {

Camera* PhysicsRaycaster::eventCamera() const {
    return GetComponent<Camera>();
}

int PhysicsRaycaster::finalEventMask() const {
    const Camera* cam = eventCamera();
    return cam ? (cam->cullingMask & eventMask) : -1;
}

void PhysicsRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Camera* cam = eventCamera();
    if (!cam || !cam->isActiveAndEnabled()) return;
    const Vector2 pos = eventData.position;
    const Rect pr = cam->pixelRect();
    if (pos.x < pr.xMin() || pos.y < pr.yMin() || pos.x > pr.xMax() || pos.y > pr.yMax()) return;
    const Ray ray = cam->ScreenPointToRay(pos);
    // The reach counts from the ray's origin: near 0.5 and far 100 give 99.5. The negated test
    // below also drops a NaN reach.
    const float reach = cam->farClipPlane - cam->nearClipPlane;
    if (!(reach > 0)) return;
    const std::vector<RaycastHit> hits = Physics::RaycastAll(ray.origin, ray.direction, reach, finalEventMask());
    for (const RaycastHit& hit : hits) {
        Collider* collider = hit.collider();
        if (!collider) continue;
        RaycastResult r;
        r.gameObject = collider->gameObject();
        r.module = this;
        r.distance = hit.distance;
        // Counts on from what is already in the list, so with two earlier results the first hit
        // here gets 2.
        r.index = static_cast<float>(results.size());
        r.worldPosition = hit.point;
        r.worldNormal = hit.normal;
        r.screenPosition = pos;
        results.push_back(r);
    }
}

void PhysicsRaycaster::DeclareFields(FieldList& f) {
    BaseRaycaster::DeclareFields(f);
    f.Add("eventMask", &PhysicsRaycaster::eventMask);
}

}  // namespace engine
