#pragma once
// 3D rect masks: clipping 3D content (models, particles) inside a scroll view or panel.
//
// RectMask3D is a RectMask2D (the 2D controls below it are clipped as usual) that also
// keeps an invisible quad, the child "Mask3D" on the "UI" layer, covering its rectangle
// exactly; the quad's material writes the mask id into the stencil buffer ("_ID", with
// the texture "_Mask" when "_TextureMask" is on). RectMaskItem3D, on the 3D content,
// tells the materials of its object and everything below it which id to test ("_ID")
// and how ("_MaskComp": Always, or Equal to draw only inside the mask).
//
//   auto* mask = view->AddComponent<Game::RectMask3D>();
//   mask->m_Material = stencilWriter;          // before it starts
//   model->AddComponent<Game::RectMaskItem3D>()->SetType(Game::RectMaskItem3D::MaskType::Equal);
//
// The quad follows the rectangle when the mask starts and when its id or texture
// switch changes, not every frame. A "Mask3D" child that is already there (saved with
// the view) is reused, never doubled. A mask without a material still places its quad
// and logs a warning once; the material settings wait for a material.
#include <cstdint>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Masks.h"

namespace Game {

class RectMask3D : public engine::RectMask2D {
    STOREY_COMPONENT(RectMask3D)

  public:
    static constexpr const char* kQuadName = "Mask3D";
    static constexpr const char* kQuadLayer = "UI";

    // The stencil quad (found or made on demand).
    engine::Handle<engine::GameObject> m_Mask3D;
    // The quad's material (the quad draws with its own copy of it).
    std::shared_ptr<engine::Material> m_Material;
    // Null: the engine's plain white texture.
    std::shared_ptr<engine::Texture2D> m_MaskTexture;

    int id() const { return m_ID; }
    // A new value is stored and the quad refreshed; the same value does nothing.
    void SetId(int value);
    bool EnableTexture() const { return m_EnableTexture; }
    void SetEnableTexture(bool value);

    // Fields: the RectMask2D's, then "m_Mask3D" (a reference), "m_Material" (a material
    // name), "m_ID", "m_EnableTexture".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;

  private:
    void Refresh();
    engine::GameObject* FindQuadChild() const;

    int m_ID = 1;
    bool m_EnableTexture = false;
    engine::Vector3 viewWorldConers[4];
    engine::Vector3 rectCorners[2];
    bool warnedNoMaterial_ = false;
};

class RectMaskItem3D : public engine::Behaviour {
    STOREY_COMPONENT(RectMaskItem3D)

  public:
    // The engine's stencil comparison functions.
    enum class MaskType : uint8_t { Equal = 3, Always = 8 };

    // The stencil id to test against.
    int m_ID = 1;
    bool isAwake = false;

    MaskType type() const { return m_Type; }
    // A new value is stored and applied; the same value does nothing.
    void SetType(MaskType value);
    // Applies the id and comparison again (renderers added since are included).
    void Refresh();

    // Fields: "m_ID", "m_Type".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;

  private:
    // Sets "_ID" and "_MaskComp"; without a material, warns "<name> not instantiated".
    void SetMeterailAttr(engine::Material* material) const;

    MaskType m_Type = MaskType::Always;
};

}  // namespace Game
