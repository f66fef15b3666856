#pragma once
// How object trees find drawing assets by name: sprites, materials and meshes.
//
// A field of type shared_ptr<Sprite> / shared_ptr<Material> / shared_ptr<Mesh> is read
// from the asset's name (or null) through the resolvers registered here (the content
// package installs them). A material name without a resolver, or one it does not
// know, gives a new material whose shader has that name; a mesh name that no resolver
// knows may name a primitive ("Cube", "Sphere", ...; the shared primitive mesh).
// Copies of live objects (Instantiate) share the very assets of the original; a
// captured tree (CaptureObjectTree) writes them as null.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"

namespace engine {

// Process-wide, main thread.
class RenderAssets {
  public:
    using SpriteResolver = std::function<std::shared_ptr<Sprite>(std::string_view name)>;
    using MaterialResolver = std::function<std::shared_ptr<Material>(std::string_view name)>;
    using MeshResolver = std::function<std::shared_ptr<Mesh>(std::string_view name)>;
    static void SetSpriteResolver(SpriteResolver resolver);
    static void SetMaterialResolver(MaterialResolver resolver);
    static void SetMeshResolver(MeshResolver resolver);
    static std::shared_ptr<Sprite> FindSprite(std::string_view name);
    static std::shared_ptr<Material> FindMaterial(std::string_view name);
    // The resolver's mesh, else the primitive of that name, else null.
    static std::shared_ptr<Mesh> FindMesh(std::string_view name);
};

namespace detail {
// A live asset (from a copied object) as a reference; back as the owning pointer.
template <typename A>
Value SaveAsset(const std::shared_ptr<A>& asset) {
    if (!asset) return Value();
    ObjectRef ref;
    ref.object = asset.get();
    return Value(std::move(ref));
}
template <typename A>
bool LoadLiveAsset(const ObjectRef& ref, std::shared_ptr<A>& out, const FieldLoadContext& context) {
    if (ref.fromPath) return false;
    A* asset = dynamic_cast<A*>(context.Resolve(ref));
    if (!asset) return false;
    out = SharedFrom(asset);
    return out != nullptr;
}
// Null, a live asset, or a name looked up with `find`.
template <typename A, typename Find>
bool LoadNamedAsset(const Value& v, std::shared_ptr<A>& out, const FieldLoadContext& context, Find find) {
    if (v.IsNull()) return out.reset(), true;
    if (const ObjectRef* ref = v.AsRef()) return LoadLiveAsset(*ref, out, context);
    if (!v.IsString()) return false;
    auto found = find(v.AsString());
    if (!found) return false;
    out = std::move(found);
    return true;
}
}  // namespace detail

template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
    static Value Save(const std::shared_ptr<Sprite>& s) { return detail::SaveAsset(s); }
    static bool Load(const Value& v, std::shared_ptr<Sprite>& out, const FieldLoadContext& context) {
        return detail::LoadNamedAsset(v, out, context, [](std::string_view n) { return RenderAssets::FindSprite(n); });
    }
};

template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static Value Save(const std::shared_ptr<Material>& m) { return detail::SaveAsset(m); }
    static bool Load(const Value& v, std::shared_ptr<Material>& out, const FieldLoadContext& context) {
        return detail::LoadNamedAsset(v, out, context,
                                      [](std::string_view n) { return RenderAssets::FindMaterial(n); });
    }
};

template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
    static Value Save(const std::shared_ptr<Mesh>& m) { return detail::SaveAsset(m); }
    static bool Load(const Value& v, std::shared_ptr<Mesh>& out, const FieldLoadContext& context) {
        return detail::LoadNamedAsset(v, out, context, [](std::string_view n) { return RenderAssets::FindMesh(n); });
    }
};

}  // namespace engine
