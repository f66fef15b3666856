#pragma once
// Renderers: what draws an object's geometry with its materials.
//
//   auto* go = engine::CreatePrimitive(engine::PrimitiveType::Cube);   // MeshFilter + MeshRenderer
//   auto* mr = go->GetComponent<engine::MeshRenderer>();
//   mr->SetSharedMaterial(engine::Material::Create("Lit"));           // shared: others may use it too
//   mr->material()->SetColor("_BaseColor", engine::Color::Red());    // this renderer's own copy
//
// Materials: `sharedMaterials` are the materials as given (shared with every other
// renderer that lists them). `materials()` gives the renderer's own copies: the first
// call replaces each listed material by a copy named "<name> (Instance)" that only
// this renderer uses; later calls return those copies. A list given with
// SetMaterials is drawn as it is; the next materials() copies what it did not make.
//
// Material i draws sub-mesh i of the mesh. A MaterialPropertyBlock given to a renderer
// overrides material values for that renderer only (the renderer keeps a copy).
// `renderingLayerMask` selects the render-pipeline layers the renderer draws on (0: on none).
//
// isVisible() tells whether some camera saw the renderer in this frame's visibility pass;
// the components of its object that listen are told when that changes (Visibility.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Behaviour {
    STOREY_COMPONENT(Renderer)

  public:
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The first material, or null.
    std::shared_ptr<Material> sharedMaterial() const;
    // Replaces the first material (a renderer without materials gets a list of one).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    int materialCount() const { return static_cast<int>(materials_.size()); }

    // The renderer's own copies (see above).
    std::vector<std::shared_ptr<Material>> materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }

    uint32_t renderingLayerMask = 1;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0;

    // The renderer keeps a copy of `block`; an empty block (or ClearPropertyBlock) removes it.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void ClearPropertyBlock();
    bool HasPropertyBlock() const { return !block_.isEmpty(); }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    const MaterialPropertyBlock& propertyBlock() const { return block_; }

    // The mesh drawn (null for renderers without one).
    virtual const Mesh* drawnMesh() const { return nullptr; }
    // The world-space box around the drawn geometry (a point at the object without a mesh).
    Bounds bounds() const;
    // Seen by some camera in the last visibility pass (Visibility.h).
    bool isVisible() const { return isVisible_; }

    // Fields: "materials" (material names), "renderingLayerMask", "shadowCastingMode",
    // "receiveShadows", "sortingOrder".
    static void DeclareFields(FieldList& f);

  protected:
    Renderer() = default;
    // Joins the visibility pass.
    void OnEnable() override;

  private:
    friend class RendererVisibility;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<const Material*> instances_;  // copies made by materials(): drawn by this renderer only
    MaterialPropertyBlock block_;
    bool isVisible_ = false;
};

// The mesh of the object, drawn by its MeshRenderer.
class MeshFilter final : public Component {
    STOREY_COMPONENT(MeshFilter)

  public:
    std::shared_ptr<Mesh> sharedMesh;
    // The object's own copy of the mesh, made on first use (the shared one stays unchanged).
    std::shared_ptr<Mesh> mesh();

    // Fields: "mesh" (a mesh name: a primitive, "Cube", or one the content resolves).
    static void DeclareFields(FieldList& f);

  private:
    const Mesh* ownCopy_ = nullptr;
};

class MeshRenderer final : public Renderer {
    STOREY_COMPONENT(MeshRenderer)

  public:
    const Mesh* drawnMesh() const override;
    static void DeclareFields(FieldList& f) { Renderer::DeclareFields(f); }
};

// A mesh deformed by a skeleton: vertex i follows the bones its weights name; `bones[b]`
// is the transform of bone b (matching the mesh's bind pose b).
class SkinnedMeshRenderer final : public Renderer {
    STOREY_COMPONENT(SkinnedMeshRenderer)

  public:
    std::shared_ptr<Mesh> sharedMesh;
    std::vector<Handle<Transform>> bones;
    Handle<Transform> rootBone;

    const Mesh* drawnMesh() const override { return sharedMesh.get(); }
    // Fields: the Renderer's, then "sharedMesh" (a mesh name), "bones", "rootBone" (references).
    static void DeclareFields(FieldList& f);
};

// The renderer of a particle system (the particles themselves belong to the system).
class ParticleSystemRenderer final : public Renderer {
    STOREY_COMPONENT(ParticleSystemRenderer)

  public:
    static void DeclareFields(FieldList& f) { Renderer::DeclareFields(f); }
};

// A new object named after the primitive, at the top level, with a MeshFilter holding
// the shared primitive mesh and a MeshRenderer with one default material ("Lit").
GameObject* CreatePrimitive(PrimitiveType type);

// Makes the render module's component types known by name (Camera, CameraRenderData,
// Renderer, MeshFilter, MeshRenderer, SkinnedMeshRenderer, ParticleSystemRenderer,
// Light, Volume).
void RegisterRenderComponentTypes();

}  // namespace engine
