/*
 * Implements the renderers' material lists, world bounds and field declarations, plus the mesh
 * filter that feeds a mesh renderer. Shared materials and meshes are copied only when a caller
 * asks for the object's own version, and raw pointers to those copies record which entries need no
 * further copying. Enabled renderers add themselves to the visibility pass when there is one.
 * Primitive creation ties the parts together: a filter with a shared mesh and a renderer with one
 * material.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <utility>

#include "engine/core/ComponentTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Visibility.h"
#include "engine/render/Volume.h"

namespace engine {

// ---- Renderer ----------------------------------------------------------------------

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty())
        materials_.push_back(std::move(material));
    else
        materials_.front() = std::move(material);
}

// Not a plain getter: it rewrites materials_ in place, so sharedMaterials() also shows the copies
// afterwards. Use sharedMaterials() to look without copying.
std::vector<std::shared_ptr<Material>> Renderer::materials() {
    for (auto& m : materials_) {
        // Empty slots stay in place, because a material's index selects the sub-mesh it draws.
        if (!m) continue;
        // Already this renderer's own copy, so edits made through an earlier call are kept.
        if (std::find(instances_.begin(), instances_.end(), m.get()) != instances_.end()) continue;
        auto copy = Material::Copy(*m);
        copy->SetName(m->name() + " (Instance)");
        // Only this slot changes: a material listed in two slots gets two separate copies, since
        // the second slot still points at the original.
        m = std::move(copy);
        instances_.push_back(m.get());
    }
    // Forget copies no longer listed (their addresses may be reused by new materials).
    std::erase_if(instances_, [this](const Material* p) {
        return std::none_of(materials_.begin(), materials_.end(), [p](const auto& m) { return m.get() == p; });
    });
    return materials_;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    // Copies this renderer made stay its own; anything else assigned is drawn as it is
    // (and copied by the next materials()).
    materials_ = std::move(materials);
    std::erase_if(instances_, [this](const Material* p) {
        return std::none_of(materials_.begin(), materials_.end(), [p](const auto& m) { return m.get() == p; });
    });
}

std::shared_ptr<Material> Renderer::material() {
    // front() on an empty vector is undefined, hence the check. Past it, materials() copies the
    // whole list, not just the first entry.
    if (materials_.empty()) return nullptr;
    return materials().front();
}

void Renderer::OnEnable() {
    if (RendererVisibility* pass = RendererVisibility::Get()) pass->Add(this);
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
    block_ = block;
}

void Renderer::ClearPropertyBlock() {
    block_.Clear();
}

// Transforms the eight corners of the mesh's local box and encloses them in an axis-aligned one.
// The result can be larger than the geometry: a unit cube turned 45 degrees about y gives a box
// about 1.414 wide in x and z. It relies on the mesh's stored box, so after editing vertices call
// RecalculateBounds first.
Bounds Renderer::bounds() const {
    const Transform* t = transform();
    const Mesh* mesh = drawnMesh();
    if (!mesh || mesh->vertices.empty()) return Bounds(t->position(), Vector3::Zero());
    const Bounds local = mesh->bounds();
    const Matrix4x4 m = t->localToWorldMatrix();
    // Starts from a real corner with zero size; starting from a default box could pull in a point
    // that is not part of the mesh.
    Bounds world(m.MultiplyPoint3x4(local.min()), Vector3::Zero());
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose max over min for x, y and z: i = 5 gives max x, min y, max
        // z.
        const Vector3 corner{(i & 1) ? local.max().x : local.min().x, (i & 2) ? local.max().y : local.min().y,
                             (i & 4) ? local.max().z : local.min().z};
        world.Encapsulate(m.MultiplyPoint3x4(corner));
    }
    return world;
}

void Renderer::DeclareFields(FieldList& f) {
    // The base class's fields are declared first, then the renderer's own; subclasses in turn call
    // this function.
    Behaviour::DeclareFields(f);
    f.Add("materials", &Renderer::materials_);
    f.Add("renderingLayerMask", &Renderer::renderingLayerMask);
    f.Add("shadowCastingMode", &Renderer::shadowCastingMode);
    f.Add("receiveShadows", &Renderer::receiveShadows);
    f.Add("sortingOrder", &Renderer::sortingOrder);
}

// ---- MeshFilter, MeshRenderer, SkinnedMeshRenderer -------------------------------------

std::shared_ptr<Mesh> MeshFilter::mesh() {
    // The address of the last copy marks the mesh as already owned, so repeated calls return the
    // same one and keep its edits. A null mesh is returned as null.
    if (sharedMesh && sharedMesh.get() != ownCopy_) {
        sharedMesh = Mesh::Copy(*sharedMesh);
        ownCopy_ = sharedMesh.get();
    }
    return sharedMesh;
}

void MeshFilter::DeclareFields(FieldList& f) {
    Component::DeclareFields(f);
    f.Add("mesh", &MeshFilter::sharedMesh);
}

// The filter is looked up on every call, so a mesh swapped on it is picked up without telling the
// renderer.
const Mesh* MeshRenderer::drawnMesh() const {
    const auto* filter = GetComponent<MeshFilter>();
    return filter ? filter->sharedMesh.get() : nullptr;
}

void SkinnedMeshRenderer::DeclareFields(FieldList& f) {
    Renderer::DeclareFields(f);
    f.Add("sharedMesh", &SkinnedMeshRenderer::sharedMesh);
    f.Add("bones", &SkinnedMeshRenderer::bones);
    f.Add("rootBone", &SkinnedMeshRenderer::rootBone);
}

GameObject* CreatePrimitive(PrimitiveType type) {
    GameObject* go = GameObject::Create(PrimitiveTypeName(type));
    // The mesh is the process-wide one; go through MeshFilter::mesh() before changing its
    // vertices.
    go->AddComponent<MeshFilter>()->sharedMesh = Mesh::Primitive(type);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(RenderAssets::FindMaterial("Lit"));
    return go;
}

void RegisterRenderComponentTypes() {
    ComponentTypes::Register<Camera>();
    ComponentTypes::Register<CameraRenderData>();
    ComponentTypes::Register<Renderer>();
    ComponentTypes::Register<MeshFilter>();
    ComponentTypes::Register<MeshRenderer>();
    ComponentTypes::Register<SkinnedMeshRenderer>();
    ComponentTypes::Register<ParticleSystemRenderer>();
    ComponentTypes::Register<Light>();
    ComponentTypes::Register<Volume>();
}

}  // namespace engine
