/*
 * Holds the colour, material and tint of a drawn UI part, builds its mesh on demand and answers
 * the filter part of hit testing. Setters store a value and raise a dirty flag; mesh() later sees
 * the flag or a changed rectangle and runs Rebuild, which fills a VertexHelper, passes it through
 * the mesh effects and clears the flags. The tint stays outside the mesh, so fades cause no
 * rebuild. Raycast doesn't test the rectangle itself: its caller has to do that first.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ComponentScan.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

std::shared_ptr<Material> Graphic::defaultGraphicMaterial() {
    // Made on first use and then shared, so a change to this object shows on every graphic that
    // falls back to it.
    static const std::shared_ptr<Material> material = [] {
        auto m = Material::Create("UI/Default");
        m->SetName("Default UI Material");
        return m;
    }();
    return material;
}

void Graphic::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
    // Compares pointers, not contents: editing the material in place and setting it again marks
    // nothing.
    if (material == material_) return;
    material_ = std::move(material);
    SetMaterialDirty();
}

Canvas* Graphic::canvas() const {
    return Canvas::Of(gameObject());
}

// Copies the root canvas's whole drawing order and searches it, so avoid calling this for many
// graphics in a loop. The third graphic drawn gets 2.
int Graphic::depth() const {
    const Canvas* c = canvas();
    if (!c || !isActiveAndEnabled()) return -1;
    const auto order = c->rootCanvas()->DrawOrder();
    const auto it = std::find(order.begin(), order.end(), this);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

void Graphic::CrossFadeColor(Color target, float, bool, bool useAlpha, bool useRGB) {
    // Channels that aren't selected keep their value: from tint (1, 1, 1, 1), target (1, 0, 0,
    // 0.5) with useAlpha false gives (1, 0, 0, 1).
    Color t = tint_;
    if (useRGB) {
        t.r = target.r;
        t.g = target.g;
        t.b = target.b;
    }
    if (useAlpha) t.a = target.a;
    tint_ = t;
}

void Graphic::CrossFadeAlpha(float alpha, float, bool) {
    tint_.a = alpha;
}

const UIMesh& Graphic::mesh() {
    const RectTransform* rt = rectTransform();
    const Rect r = rt ? rt->rect() : Rect{};
    // Comparing with the rectangle of the last build catches a resize that nobody reported. A
    // dirty material alone doesn't cause a build.
    if (verticesDirty_ || !(r == builtRect_)) Rebuild();
    return mesh_;
}

void Graphic::Rebuild() {
    const RectTransform* rt = rectTransform();
    // Stored before the fill step, so if the build itself changes the rectangle, the next mesh()
    // builds again.
    builtRect_ = rt ? rt->rect() : Rect{};
    VertexHelper vh;
    OnPopulateMesh(vh);
    // Effects are gathered as handles before any of them runs, because ModifyMesh may add or
    // destroy components; one that is gone by its turn is skipped.
    std::vector<Handle<Component>> effects;
    for (size_t i = 0; i < gameObject()->componentCount(); ++i) {
        Component* c = gameObject()->componentAt(i);
        if (c && !c->IsDestroyPending() && ObjectCast<IMeshModifier>(c)) effects.emplace_back(c);
    }
    for (const auto& h : effects) {
        Component* c = h.get();
        if (!c) continue;
        if (c->IsBehaviour() && !static_cast<Behaviour*>(c)->isActiveAndEnabled()) continue;
        ObjectCast<IMeshModifier>(c)->ModifyMesh(vh);
    }
    vh.FillMesh(mesh_);
    // Cleared last, so a SetVerticesDirty() call made during the build is absorbed by it.
    verticesDirty_ = false;
    materialDirty_ = false;
    ++rebuildCount_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Color32 c = Color32::FromColor(color_);
    vh.Clear();
    // Corners run lower left, upper left, upper right, lower right; the two triangles share the
    // diagonal from 0 to 2.
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {0, 0});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

Rect Graphic::GetPixelAdjustedRect() const {
    const RectTransform* rt = rectTransform();
    return rt ? rt->rect() : Rect{};
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    if (!isActiveAndEnabled()) return false;
    bool ignoreParentGroups = false;
    for (const Transform* t = transform(); t; t = t->parent()) {
        const GameObject* go = t->gameObject();
        bool stop = false;
        for (size_t i = 0; i < go->componentCount(); ++i) {
            const Component* c = go->componentAt(i);
            if (!c || c->IsDestroyPending()) continue;
            // Only sets a flag, so the remaining filters on this object are still asked before the
            // walk ends.
            if (const auto* canvas = ObjectCast<Canvas>(c); canvas && canvas->enabled() && canvas->overrideSorting)
                stop = true;
            const auto* filter = ObjectCast<ICanvasRaycastFilter>(c);
            if (!filter) continue;
            if (const auto* group = ObjectCast<CanvasGroup>(c)) {
                if (!group->enabled() || ignoreParentGroups) continue;
                // This group is still asked, but groups met after it are skipped. Filters that
                // aren't groups, such as masks, go on being asked further up.
                if (group->ignoreParentGroups) ignoreParentGroups = true;
                if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
                continue;
            }
            if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
        if (stop) break;
    }
    return true;
}

void Graphic::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    // Registered with its setter, since writing color_ directly would leave the old colour in the
    // mesh.
    f.AddProperty("color", &Graphic::color, &Graphic::SetColor);
    f.Add("raycastTarget", &Graphic::raycastTarget);
    f.Add("raycastPadding", &Graphic::raycastPadding);
    f.Add("material", &Graphic::material_);
}

}  // namespace engine
