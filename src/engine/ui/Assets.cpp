/*
 * Implements the pixel storage, sprite meshes, material property tables and name lookup behind the
 * UI's drawing assets. A sprite turns pixel coordinates into mesh units and texture coordinates
 * once, when its geometry is set, and later calls read the stored result. Materials keep a
 * separate table for each value type, so one name can hold several values at once. Name lookups go
 * through two process-wide resolver slots, which need filling before named sprites can be found;
 * materials have a fallback.
 */
#include "engine/ui/Assets.h"

#include <algorithm>
#include <utility>

namespace engine {

// ---- Texture2D ---------------------------------------------------------------------

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, Color32 fill) {
    return std::make_shared<Texture2D>(width, height, fill);
}

Texture2D::Texture2D(int width, int height, Color32 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // Uses the clamped members, not the arguments, and multiplies as size_t so that a large
    // product does not overflow int.
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
}

const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
    // Built on the first call and shared by all callers afterwards. The texture itself is not
    // const, so a pixel written through this pointer shows up for everyone holding it.
    static const std::shared_ptr<Texture2D> white = [] {
        auto t = Create(4, 4);
        t->SetName("White");
        return t;
    }();
    return white;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // Pixels lie row by row: in a texture 64 wide, (3, 2) is entry 2 * 64 + 3 = 131. The range
    // check has to come first, since a negative coordinate would become a huge size_t.
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = c;
}

bool Texture2D::SetPixels(int width, int height, std::vector<Color32> pixels) {
    // The sign tests matter because the casts would hide bad sizes: -1 times -1 wraps round to 1
    // and would accept a single pixel. A refusal leaves the old size and pixels in place.
    if (width < 0 || height < 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    return true;
}

// ---- Sprite ------------------------------------------------------------------------

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    // Stored in pixels from here on: (0.5, 0.5) in a 64 x 32 rect becomes (32, 16).
    s->pivot_ = {pivot.x * rect.width, pivot.y * rect.height};
    // The mesh code divides by this value, so zero and negative input fall back to 100.
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->border_ = border;
    // Takes the texture's name as it is now; renaming the texture later does not affect the
    // sprite.
    if (s->texture_) s->name_ = s->texture_->name();
    // Comes last because it reads the texture, rect, pivot and scale set above. The corners run
    // clockwise from the lower left, and the two triangles share the diagonal from corner 0 to
    // corner 2.
    s->OverrideGeometry({{0, 0}, {0, rect.height}, {rect.width, rect.height}, {rect.width, 0}},
                        {0, 1, 2, 2, 3, 0});
    return s;
}

bool Sprite::OverrideGeometry(const std::vector<Vector2>& pixelVertices,
                              const std::vector<uint16_t>& triangles) {
    // All checks run before anything is cleared, so a refused call keeps the previous mesh. An
    // empty triangle list passes.
    if (triangles.size() % 3 != 0) return false;
    for (uint16_t i : triangles)
        if (i >= pixelVertices.size()) return false;
    // Without a usable texture the rect's own size stands in, at least 1, so the divisions below
    // never meet zero.
    const float tw = texture_ && texture_->width() > 0 ? static_cast<float>(texture_->width())
                                                       : std::max(rect_.width, 1.0f);
    const float th = texture_ && texture_->height() > 0 ? static_cast<float>(texture_->height())
                                                        : std::max(rect_.height, 1.0f);
    vertices_.clear();
    uv_.clear();
    for (Vector2 p : pixelVertices) {
        // Positions are relative to the pivot, texture coordinates to the whole texture. With a 64
        // x 32 rect filling its texture, pivot (32, 16) and 100 pixels per unit, the corner (64,
        // 32) becomes (0.32, 0.16) with uv (1, 1). Both lists grow together, so one index serves
        // both.
        vertices_.push_back({(p.x - pivot_.x) / pixelsPerUnit_, (p.y - pivot_.y) / pixelsPerUnit_});
        uv_.push_back({(rect_.x + p.x) / tw, (rect_.y + p.y) / th});
    }
    triangles_ = triangles;
    return true;
}

Bounds Sprite::bounds() const {
    if (vertices_.empty()) return {};
    // Starts from the first vertex rather than zero, so a mesh lying away from the pivot does not
    // get a box stretched to include it.
    Vector3 mn(vertices_[0]), mx(vertices_[0]);
    for (Vector2 v : vertices_) {
        mn = Vector3::Min(mn, Vector3(v));
        mx = Vector3::Max(mx, Vector3(v));
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

Vector4 Sprite::outerUV() const {
    const float tw = texture_ && texture_->width() > 0 ? static_cast<float>(texture_->width())
                                                       : std::max(rect_.width, 1.0f);
    const float th = texture_ && texture_->height() > 0 ? static_cast<float>(texture_->height())
                                                        : std::max(rect_.height, 1.0f);
    return {rect_.xMin() / tw, rect_.yMin() / th, rect_.xMax() / tw, rect_.yMax() / th};
}

Vector4 Sprite::innerUV() const {
    const float tw = texture_ && texture_->width() > 0 ? static_cast<float>(texture_->width())
                                                       : std::max(rect_.width, 1.0f);
    const float th = texture_ && texture_->height() > 0 ? static_cast<float>(texture_->height())
                                                        : std::max(rect_.height, 1.0f);
    // Left and bottom borders move the minimum inwards, right and top the maximum. For a 64 x 32
    // rect filling its texture with borders of 8 this gives (0.125, 0.25, 0.875, 0.75).
    return {(rect_.xMin() + border_.x) / tw, (rect_.yMin() + border_.y) / th, (rect_.xMax() - border_.z) / tw,
            (rect_.yMax() - border_.w) / th};
}

// ---- Material ----------------------------------------------------------------------

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    return std::make_shared<Material>(shaderName);
}

std::shared_ptr<Material> Material::Copy(const Material& other) {
    auto m = std::make_shared<Material>(other.shaderName_);
    // The constructor has just set the name to the shader's, so the original's name is put back
    // here.
    m->name_ = other.name_;
    m->floats_ = other.floats_;
    m->ints_ = other.ints_;
    m->colors_ = other.colors_;
    // Copies the pointers, so both materials use the same textures, while later property changes
    // on one do not reach the other.
    m->textures_ = other.textures_;
    m->keywords_ = other.keywords_;
    return m;
}

bool Material::HasProperty(std::string_view name) const {
    return floats_.contains(name) || ints_.contains(name) || colors_.contains(name) ||
           textures_.contains(name);
}

void Material::SetFloat(std::string_view name, float value) {
    floats_[std::string(name)] = value;
}
float Material::GetFloat(std::string_view name) const {
    // The float table wins and an int is only the fallback; GetInt does the reverse. After
    // SetFloat 2.5 and SetInt 7 under one name, each getter returns its own value.
    if (auto it = floats_.find(name); it != floats_.end()) return it->second;
    if (auto it = ints_.find(name); it != ints_.end()) return static_cast<float>(it->second);
    return 0.0f;
}
void Material::SetInt(std::string_view name, int value) {
    ints_[std::string(name)] = value;
}
int Material::GetInt(std::string_view name) const {
    if (auto it = ints_.find(name); it != ints_.end()) return it->second;
    // The cast drops the fraction, so 2.7 reads as 2.
    if (auto it = floats_.find(name); it != floats_.end()) return static_cast<int>(it->second);
    return 0;
}
void Material::SetColor(std::string_view name, Color value) {
    colors_[std::string(name)] = value;
}
Color Material::GetColor(std::string_view name) const {
    if (auto it = colors_.find(name); it != colors_.end()) return it->second;
    return Color::White();
}
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture) {
    // A null texture is stored as an entry too: HasProperty then reports true although GetTexture
    // returns null.
    textures_[std::string(name)] = std::move(texture);
}
std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    return nullptr;
}
void Material::DisableKeyword(std::string_view keyword) {
    // Erasing through the iterator avoids building a string for the key; a keyword that is not set
    // is ignored.
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}
bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return keywords_.contains(keyword);
}

// ---- UIAssets ----------------------------------------------------------------------

namespace {
UIAssets::SpriteResolver& SpriteResolverSlot() {
    // Being local to the function, the slot is created on first use, so a resolver can be
    // registered even during static initialisation.
    static UIAssets::SpriteResolver resolver;
    return resolver;
}
UIAssets::MaterialResolver& MaterialResolverSlot() {
    static UIAssets::MaterialResolver resolver;
    return resolver;
}
}  // namespace

void UIAssets::SetSpriteResolver(SpriteResolver resolver) {
    // Replaces the earlier resolver; an empty function removes it, and lookups then act as if none
    // was installed.
    SpriteResolverSlot() = std::move(resolver);
}
void UIAssets::SetMaterialResolver(MaterialResolver resolver) {
    MaterialResolverSlot() = std::move(resolver);
}

std::shared_ptr<Sprite> UIAssets::FindSprite(std::string_view name) {
    if (auto& r = SpriteResolverSlot()) return r(name);
    return nullptr;
}

std::shared_ptr<Material> UIAssets::FindMaterial(std::string_view name) {
    if (auto& r = MaterialResolverSlot())
        if (auto m = r(name)) return m;
    // Reached without a resolver or when it returns null, so unlike FindSprite this always yields
    // an object. The new material is not remembered: two lookups of an unknown name give two
    // separate materials.
    return Material::Create(name);
}

}  // namespace engine
