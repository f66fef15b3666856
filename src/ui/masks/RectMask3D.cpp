/*
 * Keeps a stencil quad fitted to a mask's rectangle, and sets up the materials of 3D content to be
 * tested against that quad's id. On the mask side, Start and the setters lead to Refresh, which
 * finds or creates the quad, places it and writes the id and texture into the quad's material. On
 * the item side, Refresh writes an id and a comparison into the materials of its image and
 * renderers. The two classes never call each other: they meet only through the id, which has to be
 * equal on both for an Equal test to pass.
 */
#include "ui/masks/RectMask3D.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"

namespace Game {

// ---- RectMask3D ----------------------------------------------------------------------

void RectMask3D::Start() {
    if (!m_Mask3D.get()) m_Mask3D = FindQuadChild();
    Refresh();
}

void RectMask3D::SetId(int value) {
    if (value == m_ID) return;
    m_ID = value;
    Refresh();
}

void RectMask3D::SetEnableTexture(bool value) {
    if (value == m_EnableTexture) return;
    m_EnableTexture = value;
    Refresh();
}

// Looks at direct children only and returns the first match. A child waiting to be destroyed is
// skipped, since adopting it would leave the mask without a quad once it is gone.
engine::GameObject* RectMask3D::FindQuadChild() const {
    const engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        engine::GameObject* child = t->GetChild(i)->gameObject();
        if (child->name() == kQuadName && !child->IsDestroyPending()) return child;
    }
    return nullptr;
}

// Can run any number of times: the quad is created once and later calls only place it and update
// its material again.
void RectMask3D::Refresh() {
    if (m_Material) {
        if (m_EnableTexture)
            m_Material->EnableKeyword("_TextureMask");
        else
            m_Material->DisableKeyword("_TextureMask");
    } else if (!warnedNoMaterial_) {
        warnedNoMaterial_ = true;
        engine::Log::Format(engine::LogLevel::Warning, "RectMask3D on '{0}' has no material for its stencil quad",
                            name());
    }

    // A quad saved with the view (or made before the mask started) is the quad.
    if (!m_Mask3D.get()) m_Mask3D = FindQuadChild();
    engine::GameObject* quad = m_Mask3D.get();
    if (!quad) {
        quad = engine::CreatePrimitive(engine::PrimitiveType::Quad);
        quad->SetLayer(engine::LayerMask::NameToLayer(kQuadLayer));
        quad->SetName(kQuadName);
        // Only a quad made here is handed m_Material; one that was found keeps the material it
        // came with.
        if (auto* r = quad->GetComponent<engine::MeshRenderer>()) r->SetSharedMaterial(m_Material);
        quad->transform()->SetParent(transform(), false);
        m_Mask3D = quad;
    }
    if (!m_MaskTexture) m_MaskTexture = engine::Texture2D::whiteTexture();

    engine::RectTransform* rt = rectTransform();
    // Without a RectTransform there is no rectangle to cover, so the quad stays where it is and
    // its material is left alone.
    if (!rt) return;
    rt->GetWorldCorners(viewWorldConers);
    // Two opposite corners are enough to give the rectangle. Taking them back into local space
    // removes the scale and rotation of the parents, which the quad inherits as a child and would
    // otherwise get twice.
    rectCorners[0] = transform()->InverseTransformPoint(viewWorldConers[0]);
    rectCorners[1] = transform()->InverseTransformPoint(viewWorldConers[2]);
    const engine::Rect rect(rectCorners[0].x, rectCorners[0].y, rectCorners[1].x - rectCorners[0].x,
                            rectCorners[1].y - rectCorners[0].y);
    const engine::Vector2 pivot = rt->pivot();
    // The unit quad is centred on its origin: scaled to the rectangle and moved from the
    // pivot to the rectangle's centre, it covers the rectangle exactly.
    quad->transform()->SetLocalScale({rect.width, rect.height, 0});
    // For a 200 x 100 rectangle with pivot (0, 1), the offset is (200 * 0.5, 100 * -0.5) = (100,
    // -50), the rectangle's centre as seen from its pivot.
    quad->transform()->SetLocalPosition(
        {rect.width * (0.5f - pivot.x), rect.height * (0.5f - pivot.y), 0});

    auto* renderer = quad->GetComponent<engine::Renderer>();
    const std::shared_ptr<engine::Material> own = renderer ? renderer->material() : nullptr;
    if (!own) return;  // no material yet: nothing to tell
    own->SetInt("_ID", m_ID);
    own->SetInt("_TextureMask", m_EnableTexture ? 1 : 0);
    own->SetTexture("_Mask", m_MaskTexture);
}

void RectMask3D::DeclareFields(engine::FieldList& f) {
    RectMask2D::DeclareFields(f);
    f.Add("m_Mask3D", &RectMask3D::m_Mask3D);
    f.Add("m_Material", &RectMask3D::m_Material);
    f.Add("m_ID", &RectMask3D::m_ID);
    f.Add("m_EnableTexture", &RectMask3D::m_EnableTexture);
}

// ---- RectMaskItem3D --------------------------------------------------------------------

void RectMaskItem3D::Awake() {
    Refresh();
    isAwake = true;
}

void RectMaskItem3D::SetType(MaskType value) {
    if (value == m_Type) return;
    m_Type = value;
    Refresh();
}

// m_ID is a plain public field, so a new id reaches the materials only when this is called.
void RectMaskItem3D::Refresh() {
    if (auto* image = GetComponent<engine::Image>()) {
        // An image on the shared default material gets a copy of its own first: the
        // stencil settings are this item's, not every image's.
        if (!image->assignedMaterial()) {
            auto own = engine::Material::Copy(*image->material());
            own->SetName(image->material()->name() + " (Instance)");
            image->SetMaterial(std::move(own));
        }
        // By now the image has an assigned material, either the copy made above or one it had
        // before. A later Refresh finds it and makes no second copy.
        SetMeterailAttr(image->assignedMaterial().get());
    }
    // The argument true includes inactive children, so content that is hidden now already has the
    // right settings when it is shown.
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(true))
        SetMeterailAttr(r->material().get());
}

void RectMaskItem3D::SetMeterailAttr(engine::Material* material) const {
    // A missing material ends only this one call, so the remaining renderers are still set up.
    if (!material) {
        engine::Log::Warning(name() + " not instantiated");
        return;
    }
    material->SetInt("_ID", m_ID);
    // The enum's number goes to the shader as it is, Equal as 3 and Always as 8, so these values
    // must not be renumbered.
    material->SetInt("_MaskComp", static_cast<int>(m_Type));
}

void RectMaskItem3D::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("m_ID", &RectMaskItem3D::m_ID);
    f.Add("m_Type", &RectMaskItem3D::m_Type);
}

}  // namespace Game
