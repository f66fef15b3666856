/*
 * Fits screen-space root canvases to the screen or a camera's view, flattens a UI tree into
 * drawing order, and combines the alpha and interactability of nested groups. Canvas relations are
 * found by climbing the transform parents on each call, so reparenting leaves no stored root to
 * refresh. Scale flows one way: UpdateRootPlacement asks the CanvasScaler on the same object,
 * which writes scaleFactor_ through SetScaleFactor, and only then are size and local scale derived
 * from it. Canvases and groups register with the UISystem while enabled; without a UISystem that
 * step is skipped.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/ComponentScan.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine {

// ---- Canvas -----------------------------------------------------------------------------

Canvas* Canvas::Of(const GameObject* go) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        const GameObject* o = t->gameObject();
        // An inactive object is passed over, not treated as the end of the climb: its parent may
        // still be active and carry the canvas.
        if (!o->activeInHierarchy()) continue;
        Canvas* found = nullptr;
        ui_detail::ForEachComponent<Canvas>(o, [&](Canvas* c) {
            if (c->enabled()) found = c;
            // Returning false ends the component scan, so the first enabled canvas on an object
            // wins; a disabled one lets the scan go on.
            return found == nullptr;
        });
        if (found) return found;
    }
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    // The search starts at the parent so that this canvas cannot find itself. Without a parent, Of
    // receives null and returns null, which makes the canvas a root.
    const Transform* p = transform()->parent();
    return Of(p ? p->gameObject() : nullptr) == nullptr;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // Hops from canvas to canvas; root trails one step behind c, so it holds the topmost canvas
    // when the search above finds nothing.
    for (Canvas* c = root; c;) {
        root = c;
        const Transform* p = c->transform()->parent();
        c = Of(p ? p->gameObject() : nullptr);
    }
    return root;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    // The recursion is one level deep, because the root's own rootCanvas is itself.
    return root == this ? scaleFactor_ : root->scaleFactor();
}

int Canvas::renderOrder() const {
    UISystem* ui = UISystem::Get();
    if (!ui) return 0;
    const Canvas* root = rootCanvas();
    const auto roots = ui->RootCanvases();
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == root) return static_cast<int>(i);
    // A root that is not in the list gets 0, the same value as the first one drawn.
    return 0;
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    // The mode and camera are read from the root, so a nested canvas's own renderMode and
    // worldCamera have no effect here.
    switch (root->renderMode) {
        case RenderMode::ScreenSpaceOverlay:
            return nullptr;
        case RenderMode::ScreenSpaceCamera:
            return root->worldCamera.get();
        case RenderMode::WorldSpace: {
            Camera* cam = root->worldCamera.get();
            return cam ? cam : Camera::main();
        }
    }
    return nullptr;
}

void Canvas::UpdateRootPlacement() {
    if (!isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    // The scaler must run before scaleFactor_ is read below, otherwise the rectangle would be
    // fitted with the previous scale.
    if (CanvasScaler* scaler = GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
        scaler->UpdateCanvas();
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // SetScaleFactor replaces zero and negative factors by 1, which keeps the divisions by s below
    // valid.
    const float s = scaleFactor_;
    // With both anchors on the same point the size delta is the full size, whatever the parent's
    // size. A 1920x1080 screen at scale 2 gives 960x540 units.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({w / s, h / s});
    Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr;
    if (!cam) {
        // One world unit per pixel, origin at the screen's lower-left corner.
        rt->SetRotation(Quaternion::Identity());
        const Transform* p = rt->parent();
        const Vector3 ps = p ? p->lossyScale() : Vector3::One();
        // Dividing by the parent's world scale makes the resulting world scale s: with s = 2 under
        // a parent scaled by 4, the local scale is 0.5. An axis where the parent's scale is 0
        // takes s undivided to avoid dividing by zero.
        rt->SetLocalScale({ps.x != 0 ? s / ps.x : s, ps.y != 0 ? s / ps.y : s, ps.z != 0 ? s / ps.z : s});
        // The pivot is the centre, so half the screen size puts the lower-left corner at the
        // origin.
        rt->SetPosition({w * 0.5f, h * 0.5f, 0});
        return;
    }
    // In front of the camera at planeDistance, filling its view.
    const Transform* ct = cam->transform();
    const float d = planeDistance;
    const Rect pr = cam->pixelRect();
    const Vector3 centre = cam->ScreenToWorldPoint({pr.x + pr.width * 0.5f, pr.y + pr.height * 0.5f, d});
    // World size of one canvas unit: the size of a pixel at distance d, times the s pixels that a
    // unit covers.
    const float unit = cam->WorldUnitsPerPixel(d) * s;
    // Replaces the screen-based size set above, since the camera may draw to only part of the
    // screen.
    rt->SetSizeDelta({pr.width / s, pr.height / s});
    rt->SetRotation(ct->rotation());
    const Transform* p = rt->parent();
    const Vector3 ps = p ? p->lossyScale() : Vector3::One();
    rt->SetLocalScale(
        {ps.x != 0 ? unit / ps.x : unit, ps.y != 0 ? unit / ps.y : unit, ps.z != 0 ? unit / ps.z : unit});
    rt->SetPosition(centre);
}

// Walks the tree depth first with an explicit stack, parents before their children, and files each
// enabled graphic under the bucket its canvas sorts in. Buckets are then ordered by sortingOrder
// and joined, so an overriding canvas moves with its whole subtree. With the root at 0 and
// overriding canvases at 2 and -1, the result is -1, root, 2.
std::vector<Canvas::DrawItem> Canvas::DrawItems() const {
    // Buckets of graphics per sorting canvas, in the order the canvases were met.
    struct Bucket {
        int sortingOrder;
        std::vector<DrawItem> items;
    };
    std::vector<Bucket> buckets;
    struct Pending {
        const Transform* t;
        // An index, not a pointer: adding a bucket can reallocate the vector and move the others.
        size_t bucket;
        Canvas* canvas;
    };
    buckets.push_back({sortingOrder, {}});
    std::vector<Pending> stack{{transform(), 0, const_cast<Canvas*>(this)}};
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        const GameObject* go = item.t->gameObject();
        // Skipping here also drops the subtree, since the children are pushed only further down.
        if (!go->activeInHierarchy() || go->IsDestroyPending()) continue;
        size_t bucket = item.bucket;
        Canvas* canvas = item.canvas;
        // The starting canvas already has bucket 0; scanning its object again could open a second
        // bucket for it.
        if (item.t != transform()) {
            ui_detail::ForEachComponent<Canvas>(go, [&](Canvas* c) {
                if (!c->enabled()) return true;
                canvas = c;
                // Without overrideSorting only the owning canvas changes and the graphics stay in
                // the inherited bucket, which may belong to an overriding canvas further up.
                if (c->overrideSorting) {
                    buckets.push_back({c->sortingOrder, {}});
                    bucket = buckets.size() - 1;
                }
                return false;
            });
        }
        ui_detail::ForEachComponent<Graphic>(go, [&](Graphic* g) {
            if (g->enabled()) buckets[bucket].items.push_back({g, canvas});
            return true;
        });
        const auto& children = item.t->children();
        // Pushed in reverse because the stack pops the last entry first; the first child is thus
        // visited, and drawn, first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, bucket, canvas});
    }
    // Stability matters: buckets with equal sortingOrder keep the order in which the walk met
    // them.
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const Bucket& a, const Bucket& b) { return a.sortingOrder < b.sortingOrder; });
    std::vector<DrawItem> out;
    for (auto& b : buckets) out.insert(out.end(), b.items.begin(), b.items.end());
    return out;
}

std::vector<Graphic*> Canvas::DrawOrder() const {
    std::vector<Graphic*> out;
    for (const DrawItem& item : DrawItems()) out.push_back(item.graphic);
    return out;
}

void Canvas::ForceUpdateCanvases() {
    if (UISystem* ui = UISystem::Get()) {
        // Canvases come first so that the layout pass measures against their updated rectangles.
        ui->UpdateCanvases();
        ui->RunLayout();
    }
}

void Canvas::MarkLayoutIfUnitsChanged() {
    // The remembered value starts at 100 like the field itself, so a canvas left at the default
    // marks nothing. CanvasScaler::UpdateCanvas also writes the field directly, and this
    // comparison picks that up.
    if (referencePixelsPerUnit == laidOutPixelsPerUnit_) return;
    laidOutPixelsPerUnit_ = referencePixelsPerUnit;
    if (RectTransform* rt = rectTransform()) rt->MarkLayoutChanged();
}

void Canvas::OnEnable() {
    if (UISystem* ui = UISystem::Get()) ui->AddCanvas(this);
    if (isRootCanvas()) UpdateRootPlacement();
}

void Canvas::OnDisable() {
    if (UISystem* ui = UISystem::Get()) ui->RemoveCanvas(this);
}

void Canvas::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("renderMode", &Canvas::renderMode);
    f.Add("worldCamera", &Canvas::worldCamera);
    f.Add("planeDistance", &Canvas::planeDistance);
    f.Add("sortingOrder", &Canvas::sortingOrder);
    f.Add("sortingLayerID", &Canvas::sortingLayerID);
    f.Add("overrideSorting", &Canvas::overrideSorting);
    f.Add("pixelPerfect", &Canvas::pixelPerfect);
    f.Add("additionalShaderChannels", &Canvas::additionalShaderChannels);
    f.Add("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit);
    // Written through the setter, so a zero or negative value becomes 1 before UpdateRootPlacement
    // divides by it.
    f.AddProperty("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor);
}

// ---- CanvasScaler -------------------------------------------------------------------------

float CanvasScaler::ComputeScaleFactor(Vector2 screen, float dpi) const {
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize:
            return scaleFactor > 0 ? scaleFactor : 1.0f;
        case ScaleMode::ScaleWithScreenSize: {
            const Vector2 ref = referenceResolution;
            // The negated comparisons reject NaN as well as zero and negative sizes.
            if (!(ref.x > 0) || !(ref.y > 0) || !(screen.x > 0) || !(screen.y > 0)) return 1.0f;
            switch (screenMatchMode) {
                case ScreenMatchMode::MatchWidthOrHeight: {
                    // Blending logarithms lets opposite ratios cancel. For 1600x300 against
                    // 800x600 the logs are 1 and -1, so a match of 0.5 gives 2^0 = 1, where
                    // averaging the ratios 2 and 0.5 would give 1.25.
                    const float logW = std::log2(screen.x / ref.x);
                    const float logH = std::log2(screen.y / ref.y);
                    return std::pow(2.0f, math::Lerp(logW, logH, matchWidthOrHeight));
                }
                case ScreenMatchMode::Expand:
                    // The smaller ratio keeps the canvas at least as large as the reference:
                    // 1600x900 against 800x600 gives min(2, 1.5) = 1.5, about 1067x600 units.
                    return std::min(screen.x / ref.x, screen.y / ref.y);
                case ScreenMatchMode::Shrink:
                    // The larger ratio keeps it within the reference: the same screen gives 2, so
                    // 800x450 units.
                    return std::max(screen.x / ref.x, screen.y / ref.y);
            }
            return 1.0f;
        }
        case ScaleMode::ConstantPhysicalSize: {
            const float current = dpi > 0 ? dpi : fallbackScreenDPI;
            // How many of the chosen unit make an inch; dividing the dpi by it gives pixels per
            // unit. At 144 dpi, points give 144 / 72 = 2.
            float target = 72.0f;
            switch (physicalUnit) {
                case Unit::Centimeters:
                    target = 2.54f;
                    break;
                case Unit::Millimeters:
                    target = 25.4f;
                    break;
                case Unit::Inches:
                    target = 1.0f;
                    break;
                case Unit::Points:
                    target = 72.0f;
                    break;
                case Unit::Picas:
                    target = 6.0f;
                    break;
            }
            const float s = current / target;
            return s > 0 && std::isfinite(s) ? s : 1.0f;
        }
    }
    return 1.0f;
}

void CanvasScaler::UpdateCanvas() {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    // A world canvas does not depend on the screen, so its scale comes straight from
    // dynamicPixelsPerUnit.
    if (canvas->renderMode == RenderMode::WorldSpace) {
        canvas->SetScaleFactor(dynamicPixelsPerUnit);
        canvas->referencePixelsPerUnit = referencePixelsPerUnit;
        return;
    }
    canvas->SetScaleFactor(ComputeScaleFactor(
        {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}, Screen::dpi()));
    canvas->referencePixelsPerUnit = referencePixelsPerUnit;
}

void CanvasScaler::OnEnable() {
    // Goes through the canvas, which calls back into UpdateCanvas and then refits the rectangle to
    // the new scale. If the canvas is not active yet, its own OnEnable does the placement.
    if (Canvas* canvas = GetComponent<Canvas>(); canvas && canvas->isActiveAndEnabled())
        canvas->UpdateRootPlacement();
}

void CanvasScaler::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("uiScaleMode", &CanvasScaler::uiScaleMode);
    f.Add("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
    f.Add("scaleFactor", &CanvasScaler::scaleFactor);
    f.Add("referenceResolution", &CanvasScaler::referenceResolution);
    f.Add("screenMatchMode", &CanvasScaler::screenMatchMode);
    f.Add("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    f.Add("physicalUnit", &CanvasScaler::physicalUnit);
    f.Add("fallbackScreenDPI", &CanvasScaler::fallbackScreenDPI);
    f.Add("defaultSpriteDPI", &CanvasScaler::defaultSpriteDPI);
    f.Add("dynamicPixelsPerUnit", &CanvasScaler::dynamicPixelsPerUnit);
}

// ---- CanvasGroup ---------------------------------------------------------------------------

float CanvasGroup::AlphaFor(const GameObject* go) {
    float alpha = 1.0f;
    bool stop = false;
    for (const Transform* t = go ? go->transform() : nullptr; t && !stop; t = t->parent()) {
        ui_detail::ForEachComponent<CanvasGroup>(t->gameObject(), [&](CanvasGroup* g) {
            if (!g->enabled()) return true;
            // Nested groups multiply: 0.5 inside 0.5 gives 0.25. A group that ignores its parents
            // still applies its own alpha before the climb stops.
            alpha *= g->alpha;
            stop = g->ignoreParentGroups;
            return !stop;
        });
    }
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
    bool allowed = true, stop = false;
    for (const Transform* t = go ? go->transform() : nullptr; t && !stop; t = t->parent()) {
        ui_detail::ForEachComponent<CanvasGroup>(t->gameObject(), [&](CanvasGroup* g) {
            if (!g->enabled()) return true;
            if (!g->interactable) allowed = false;
            // One refusal settles the answer, as nothing further up can allow interaction again. A
            // group's own interactable flag counts even when it ignores its parents.
            stop = !allowed || g->ignoreParentGroups;
            return !stop;
        });
    }
    return allowed;
}

void CanvasGroup::OnEnable() {
    if (UISystem* ui = UISystem::Get()) ui->AddCanvasGroup(this);
}

void CanvasGroup::OnDisable() {
    if (UISystem* ui = UISystem::Get()) ui->RemoveCanvasGroup(this);
}

void CanvasGroup::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("alpha", &CanvasGroup::alpha);
    f.Add("interactable", &CanvasGroup::interactable);
    f.Add("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    f.Add("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace engine
