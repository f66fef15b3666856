/*
 * Finds the graphics of one canvas under a screen point and appends them to the caller's list,
 * topmost first. Raycast works in two passes: the first walks the root canvas's draw items and
 * keeps those that pass the rectangle, far plane and filter tests; the second sorts them by depth,
 * drops graphics that face away or lie behind the ray, and fills in the results. The canvas is
 * looked up on each call, and without one no results are added and the priorities come from
 * BaseRaycaster.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

Canvas* GraphicRaycaster::canvas() const {
    return GetComponent<Canvas>();
}

Camera* GraphicRaycaster::eventCamera() const {
    const Canvas* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    const Canvas* c = canvas();
    // The render mode is read from the root canvas, but the order is this canvas's own, so a
    // nested canvas can rank differently from its root.
    if (c && c->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay) return c->sortingOrder;
    return BaseRaycaster::sortOrderPriority();
}

int GraphicRaycaster::renderOrderPriority() const {
    const Canvas* c = canvas();
    if (c && c->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay) return c->renderOrder();
    return BaseRaycaster::renderOrderPriority();
}

// Raycasters in one canvas tree return the same object when the root canvas has a raycaster;
// otherwise each returns itself. Never null.
const BaseRaycaster* GraphicRaycaster::rootRaycaster() const {
    const Canvas* c = canvas();
    if (!c) return this;
    const Canvas* root = c->rootCanvas();
    if (const GraphicRaycaster* r = root->GetComponent<GraphicRaycaster>()) return r;
    return this;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled()) return;
    Camera* cam = eventCamera();
    const Vector2 pos = eventData.position;
    if (cam) {
        // Only points inside the camera's viewport hit its canvas.
        const Rect pr = cam->pixelRect();
        // Points exactly on the viewport's edge count as inside.
        if (pos.x < pr.xMin() || pos.y < pr.yMin() || pos.x > pr.xMax() || pos.y > pr.yMax()) return;
    }
    // Depths are indices into the root's list, so they stay comparable across nested canvases: if
    // the root draws two graphics and then a nested button, the button gets depth 2 from its own
    // raycaster.
    const std::vector<Canvas::DrawItem> order = c->rootCanvas()->DrawItems();
    struct Hit {
        Graphic* g;
        int depth;
    };
    std::vector<Hit> hits;
    for (size_t i = 0; i < order.size(); ++i) {
        Graphic* g = order[i].graphic;
        if (order[i].canvas != c) continue;  // graphics of nested canvases belong to their own raycaster
        if (!g->raycastTarget) continue;
        // Has to come before Graphic::Raycast, which asks only the filters above the graphic and
        // would accept points outside its rectangle.
        if (!RectTransformUtility::RectangleContainsScreenPoint(g->rectTransform(), pos, cam,
                                                                g->raycastPadding))
            continue;
        if (cam) {
            // Measured at the object's position, not at the point hit, so a tilted graphic is kept
            // or dropped as a whole.
            const float z = cam->WorldToScreenPoint(g->transform()->position()).z;
            if (z > cam->farClipPlane) continue;
        }
        if (!g->Raycast(pos, cam)) continue;
        hits.push_back({g, static_cast<int>(i)});
    }
    // Hits were gathered from bottom to top; this puts the last drawn first.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth > b.depth; });
    for (const Hit& h : hits) {
        const Transform* t = h.g->transform();
        bool append = true;
        if (ignoreReversedGraphics) {
            if (cam) {
                // Measures from the near plane. With the camera at the origin looking along +z and
                // a near plane of 0.3, a graphic at z = 10 facing +z gives 9.7 and is kept; turned
                // around it gives -9.7 and is dropped.
                const Vector3 camForward =
                    cam->transform()->rotation() * Vector3::Forward() * cam->nearClipPlane;
                append = Vector3::Dot(t->position() - cam->transform()->position() - camForward,
                                      t->forward()) >= 0;
            } else {
                // Without a camera the view runs along +z. A graphic seen edge-on gives 0 and is
                // dropped here, while the camera case keeps 0.
                append = Vector3::Dot(Vector3::Forward(), t->forward()) > 0;
            }
        }
        if (!append) continue;
        float distance = 0;
        Vector3 worldPos(pos.x, pos.y, 0);
        if (cam && c->rootCanvas()->renderMode != RenderMode::ScreenSpaceOverlay) {
            const Ray ray = cam->ScreenPointToRay(pos);
            const Vector3 forward = t->forward();
            const float denom = Vector3::Dot(forward, ray.direction);
            // Intersects the ray with the graphic's plane. A ray almost parallel to it would
            // divide by nearly zero, so the distance becomes 0 instead.
            distance =
                std::fabs(denom) > 1e-8f ? Vector3::Dot(forward, t->position() - ray.origin) / denom : 0;
            // A negative distance means the plane lies behind the ray's origin.
            if (distance < 0) continue;
            worldPos = ray.GetPoint(distance);
        }
        RaycastResult r;
        r.gameObject = Handle<GameObject>(h.g->gameObject());
        r.module = this;
        r.distance = distance;
        r.screenPosition = pos;
        // Position in the shared list, so counting continues after results that were already
        // there.
        r.index = static_cast<float>(results.size());
        r.depth = h.depth;
        r.sortingLayer = c->sortingLayerID;
        // A nested canvas that doesn't override sorting is drawn with its root, so it reports the
        // root's order.
        r.sortingOrder =
            c->overrideSorting || c->isRootCanvas() ? c->sortingOrder : c->rootCanvas()->sortingOrder;
        r.worldPosition = worldPos;
        r.worldNormal = -t->forward();
        results.push_back(r);
    }
}

void GraphicRaycaster::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
    f.Add("blockingObjects", &GraphicRaycaster::blockingObjects);
    f.Add("blockingMask", &GraphicRaycaster::blockingMask);
}

}  // namespace engine
