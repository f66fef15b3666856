#pragma once
// The drawing assets the UI toolkit works with: textures, sprites and materials.
//
// Assets are engine objects (so scripts and handles can refer to them) owned by
// shared pointers: a sprite keeps its texture alive, an image keeps its sprite and
// material alive. The content package makes them from its bundles; tests and
// built-in code make them directly:
//
//   auto tex = engine::Texture2D::Create(64, 32);                      // blank white pixels
//   auto sprite = engine::Sprite::Create(tex, {0, 0, 64, 32}, {0.5f, 0.5f}, 100, {8, 8, 8, 8});
//   auto mat = engine::Material::Create("UI/Outline");
//
// Object trees refer to sprites and materials by name: a field of type
// shared_ptr<Sprite> / shared_ptr<Material> is read from the asset's name (or null)
// through the resolvers registered here (the content package installs them). A
// material name without a resolver, or one it does not know, gives a new material
// whose shader has that name. Copies of live objects (Instantiate) share the very
// assets of the original; a captured tree (CaptureObjectTree) writes them as null.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Texture2D final : public Object {
  public:
    // A texture of width x height pixels, all `fill` (negative sizes become 0).
    static std::shared_ptr<Texture2D> Create(int width, int height, Color32 fill = {255, 255, 255, 255});
    Texture2D(int width, int height, Color32 fill);
    // The shared plain white 4 x 4 texture (what a material uses when it is given none).
    static const std::shared_ptr<Texture2D>& whiteTexture();

    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Row 0 is the bottom row. Out-of-range reads give clear black; writes are ignored.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    const std::vector<Color32>& pixels() const { return pixels_; }
    // Replaces size and pixels (`pixels` must hold width * height entries, else it is refused).
    bool SetPixels(int width, int height, std::vector<Color32> pixels);

    const char* TypeName() const override { return "Texture2D"; }

  private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    std::vector<Color32> pixels_;
};

class Sprite final : public Object, public std::enable_shared_from_this<Sprite> {
  public:
    // A sprite showing `rect` (pixels) of `texture`; `pivot` is normalised within the rect,
    // `border` (left, bottom, right, top, in pixels) marks the nine-slice borders.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          Vector4 border = {});
    Sprite() = default;

    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    // The part of the texture shown, in pixels.
    Rect rect() const { return rect_; }
    // The pivot in pixels from the rect's lower-left corner.
    Vector2 pivot() const { return pivot_; }
    Vector4 border() const { return border_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The sprite's own mesh, in units around the pivot (a quad unless overridden).
    const std::vector<Vector2>& vertices() const { return vertices_; }
    const std::vector<uint16_t>& triangles() const { return triangles_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    // The box of the mesh, in units.
    Bounds bounds() const;
    // (xMin, yMin, xMax, yMax) texture coordinates of the rect, and of the rect inside the borders.
    Vector4 outerUV() const;
    Vector4 innerUV() const;
    // Replaces the mesh with a polygon (vertices in pixels from the rect's lower-left corner);
    // refused (false) when an index is out of range or the list is not whole triangles.
    bool OverrideGeometry(const std::vector<Vector2>& pixelVertices, const std::vector<uint16_t>& triangles);

    const char* TypeName() const override { return "Sprite"; }

  private:
    std::string name_;
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    Vector4 border_;
    float pixelsPerUnit_ = 100.0f;
    std::vector<Vector2> vertices_;
    std::vector<uint16_t> triangles_;
    std::vector<Vector2> uv_;
};

// A material: a shader name with property values and keywords. Headless, a property
// exists once it has been set (HasProperty) and the shader is only a name.
class Material final : public Object, public std::enable_shared_from_this<Material> {
  public:
    static std::shared_ptr<Material> Create(std::string_view shaderName);
    // A copy with the same shader, properties and keywords (the engine's "new Material(m)").
    static std::shared_ptr<Material> Copy(const Material& other);
    explicit Material(std::string_view shaderName) : shaderName_(shaderName), name_(shaderName) {}

    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    const std::string& shaderName() const { return shaderName_; }
    void SetShader(std::string_view shaderName) { shaderName_ = shaderName; }

    bool HasProperty(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInt(std::string_view name, int value);
    int GetInt(std::string_view name) const;
    void SetColor(std::string_view name, Color value);
    Color GetColor(std::string_view name) const;  // white when unset
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture);
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
    // "_Color"
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color value) { SetColor("_Color", value); }

    void EnableKeyword(std::string_view keyword) { keywords_.insert(std::string(keyword)); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

    const char* TypeName() const override { return "Material"; }

  private:
    std::string shaderName_;
    std::string name_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
};

// How object trees find sprites and materials by name. Process-wide, main thread.
class UIAssets {
  public:
    using SpriteResolver = std::function<std::shared_ptr<Sprite>(std::string_view name)>;
    using MaterialResolver = std::function<std::shared_ptr<Material>(std::string_view name)>;
    static void SetSpriteResolver(SpriteResolver resolver);
    static void SetMaterialResolver(MaterialResolver resolver);
    static std::shared_ptr<Sprite> FindSprite(std::string_view name);
    static std::shared_ptr<Material> FindMaterial(std::string_view name);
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
    out = asset->weak_from_this().lock();
    return out != nullptr;
}
}  // namespace detail

template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
    static Value Save(const std::shared_ptr<Sprite>& s) { return detail::SaveAsset(s); }
    static bool Load(const Value& v, std::shared_ptr<Sprite>& out, const FieldLoadContext& context) {
        if (v.IsNull()) return out.reset(), true;
        if (const ObjectRef* ref = v.AsRef()) return detail::LoadLiveAsset(*ref, out, context);
        if (!v.IsString()) return false;
        auto found = UIAssets::FindSprite(v.AsString());
        if (!found) return false;
        out = std::move(found);
        return true;
    }
};

template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static Value Save(const std::shared_ptr<Material>& m) { return detail::SaveAsset(m); }
    static bool Load(const Value& v, std::shared_ptr<Material>& out, const FieldLoadContext& context) {
        if (v.IsNull()) return out.reset(), true;
        if (const ObjectRef* ref = v.AsRef()) return detail::LoadLiveAsset(*ref, out, context);
        if (!v.IsString()) return false;
        out = UIAssets::FindMaterial(v.AsString());
        return out != nullptr;
    }
};

}  // namespace engine
