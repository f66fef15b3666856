/*
 * Holds one replaceable lookup function per asset kind and falls back when it is unset or finds
 * nothing. Sprites have no fallback of their own, materials are created on the spot, and meshes
 * are tried as primitive names.
 */
#include "engine/render/RenderAssets.h"

#include <utility>

namespace engine {

namespace {
// A function-local static is constructed on first use, so a resolver can be registered even during
// static initialization.
RenderAssets::SpriteResolver& SpriteResolverSlot() {
    static RenderAssets::SpriteResolver resolver;
    return resolver;
}
RenderAssets::MaterialResolver& MaterialResolverSlot() {
    static RenderAssets::MaterialResolver resolver;
    return resolver;
}
RenderAssets::MeshResolver& MeshResolverSlot() {
    static RenderAssets::MeshResolver resolver;
    return resolver;
}
}  // namespace

void RenderAssets::SetSpriteResolver(SpriteResolver resolver) {
    SpriteResolverSlot() = std::move(resolver);
}
void RenderAssets::SetMaterialResolver(MaterialResolver resolver) {
    MaterialResolverSlot() = std::move(resolver);
}
void RenderAssets::SetMeshResolver(MeshResolver resolver) {
    MeshResolverSlot() = std::move(resolver);
}

std::shared_ptr<Sprite> RenderAssets::FindSprite(std::string_view name) {
    if (auto& r = SpriteResolverSlot()) return r(name);
    return nullptr;
}

// Two lookups of an unknown name give two separate materials, because the fallback is not
// remembered.
std::shared_ptr<Material> RenderAssets::FindMaterial(std::string_view name) {
    if (auto& r = MaterialResolverSlot())
        if (auto m = r(name)) return m;
    return Material::Create(name);
}

std::shared_ptr<Mesh> RenderAssets::FindMesh(std::string_view name) {
    // The resolver is asked first, so content can replace a primitive by using its name, such as
    // "Cube".
    if (auto& r = MeshResolverSlot())
        if (auto m = r(name)) return m;
    PrimitiveType type;
    if (PrimitiveTypeFromName(name, type)) return Mesh::Primitive(type);
    return nullptr;
}

}  // namespace engine
