/*
 * Works out which renderers some camera sees and tells listeners on their objects when the answer
 * changes. Get creates the pass and hooks it into the frame, Add fills its list, and Update tests
 * the live entries through SeenByAnyCamera and BoundsInView, stores each new result in the
 * renderer and calls Notify. Listener code runs in the middle of that loop and may add or destroy
 * objects, so entries are held as handles and the list is pruned only after the loop.
 */
#include "engine/render/Visibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

bool BoundsInView(const Camera& camera, const Bounds& bounds) {
    const Transform* t = camera.transform();
    // Only rotation and position are undone, not scale, so camera-space distances compare directly
    // with the clip planes.
    const Quaternion toCamera = Quaternion::Inverse(t->rotation());
    const Vector3 eye = t->position();
    const Vector3 mn = bounds.min(), mx = bounds.max();
    std::array<Vector3, 8> corners;
    // The bits of i choose min or max for each axis: i = 5 (binary 101) is max x, min y, max z.
    for (int i = 0; i < 8; ++i) {
        const Vector3 world{(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
        corners[static_cast<size_t>(i)] = toCamera * (world - eye);  // camera space: looking along +z
    }
    // Half the view's height: a fixed length when orthographic, a slope per unit of depth in
    // perspective. A 60 degree field of view gives tan(30 degrees) = 0.577, so at z = 10 the view
    // reaches 5.77 up and down.
    const float halfH = camera.orthographic ? camera.orthographicSize
                                            : std::tan(camera.fieldOfView * 0.5f * math::kDeg2Rad);
    const float halfW = halfH * camera.aspect();
    // Each plane as a signed distance that is >= 0 on the inside.
    auto outsideAll = [&](auto&& inside) {
        // Planes are tested one at a time because a large box can surround the view with no corner
        // inside it and must still count as seen. The price is that a box just off a corner of the
        // view may be kept.
        return std::none_of(corners.begin(), corners.end(), inside);
    };
    if (outsideAll([&](const Vector3& p) { return p.z >= camera.nearClipPlane; })) return false;
    if (outsideAll([&](const Vector3& p) { return p.z <= camera.farClipPlane; })) return false;
    if (camera.orthographic) {
        if (outsideAll([&](const Vector3& p) { return p.x >= -halfW; })) return false;
        if (outsideAll([&](const Vector3& p) { return p.x <= halfW; })) return false;
        if (outsideAll([&](const Vector3& p) { return p.y >= -halfH; })) return false;
        if (outsideAll([&](const Vector3& p) { return p.y <= halfH; })) return false;
        return true;
    }
    // The side planes pass through the eye, so the limit grows with z. Without a division by z the
    // test also holds for corners at or behind the eye.
    if (outsideAll([&](const Vector3& p) { return p.x + p.z * halfW >= 0; })) return false;
    if (outsideAll([&](const Vector3& p) { return p.z * halfW - p.x >= 0; })) return false;
    if (outsideAll([&](const Vector3& p) { return p.y + p.z * halfH >= 0; })) return false;
    if (outsideAll([&](const Vector3& p) { return p.z * halfH - p.y >= 0; })) return false;
    return true;
}

namespace {
// One pass per engine; a new engine replaces the one of the engine before it.
std::unique_ptr<RendererVisibility>& Slot() {
    static EngineLocal<std::unique_ptr<RendererVisibility>> pass;
    return pass.get();
}

// Tells the listeners on the renderer's object. They are collected first: a listener
// may add or destroy components while it is told.
void Notify(Renderer& renderer, bool visible) {
    std::vector<Handle<Component>> listeners;
    GameObject* go = renderer.gameObject();
    for (size_t i = 0; i < go->componentCount(); ++i) {
        Component* c = go->componentAt(i);
        // VisibilityListener is not a Component, so this cast finds only components that derive
        // from both.
        if (c && !c->IsDestroyPending() && dynamic_cast<VisibilityListener*>(c)) listeners.emplace_back(c);
    }
    for (const Handle<Component>& h : listeners) {
        // Looked up again just before the call, since an earlier listener may have destroyed this
        // one.
        Component* c = h.get();
        if (!c || c->IsDestroyPending()) continue;
        auto* listener = dynamic_cast<VisibilityListener*>(c);
        // A listener's std::exception stops here, so the others are still told and Update reaches
        // the line that clears updating_.
        try {
            if (visible)
                listener->OnBecameVisible();
            else
                listener->OnBecameInvisible();
        } catch (const std::exception& e) {
            Log::Format(LogLevel::Error, "{0}.{1}: {2}", c->TypeName(),
                        visible ? "OnBecameVisible" : "OnBecameInvisible", e.what());
        }
    }
}
}  // namespace

RendererVisibility* RendererVisibility::Get() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    auto& slot = Slot();
    if (!slot) {
        slot = std::make_unique<RendererVisibility>(Key{});
        // The callback holds a plain pointer to the pass; hook_ is a member of that same pass, so
        // the two go together.
        slot->hook_ = e->AddFrameHook(FramePhase::LateUpdate, [p = slot.get()] { p->Update(); }, kHookOrder);
    }
    return slot.get();
}

void RendererVisibility::Add(Renderer* renderer) {
    if (!renderer) return;
    const Handle<Renderer> h(renderer);
    // A renderer enabled again before it was pruned is still listed, and a second entry would be
    // tested twice per pass.
    if (std::find(renderers_.begin(), renderers_.end(), h) == renderers_.end()) renderers_.push_back(h);
}

bool RendererVisibility::SeenByAnyCamera(const Renderer& renderer, const std::vector<Camera*>& cameras) const {
    if (!renderer.isActiveAndEnabled() || renderer.renderingLayerMask == 0) return false;
    const int layer = renderer.gameObject()->layer();
    const Bounds box = renderer.bounds();
    for (const Camera* cam : cameras) {
        // The layer range is checked before the shift below, which is undefined for negative
        // counts or counts above 31.
        if (!cam->isActiveAndEnabled() || layer < 0 || layer > 31) continue;
        if ((static_cast<uint32_t>(cam->cullingMask) & (1u << layer)) == 0) continue;
        if (BoundsInView(*cam, box)) return true;
    }
    return false;
}

void RendererVisibility::Update() {
    if (updating_ || renderers_.empty()) return;  // re-entered by a listener, or nothing to test
    updating_ = true;
    const std::vector<Camera*> cameras = Camera::allCameras();
    // By index: listeners may enable renderers (appended, tested in this pass too).
    for (size_t i = 0; i < renderers_.size(); ++i) {
        Renderer* r = renderers_[i].get();
        if (!r || r->IsDestroyPending()) continue;
        const bool seen = SeenByAnyCamera(*r, cameras);
        if (seen == r->isVisible_) continue;
        // Stored before the listeners run, so code they call finds the new state.
        r->isVisible_ = seen;
        Notify(*r, seen);
    }
    // Renderers gone, and disabled ones already reported invisible, leave the list.
    std::erase_if(renderers_, [](const Handle<Renderer>& h) {
        const Renderer* r = h.get();
        // An enabled renderer nobody sees stays, since it joins only on being enabled. One that a
        // listener disabled after its test is still marked visible and stays until the next pass
        // has reported it.
        return !r || r->IsDestroyPending() || (!r->isVisible_ && !r->isActiveAndEnabled());
    });
    updating_ = false;
}

}  // namespace engine
