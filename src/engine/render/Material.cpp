/*
 * Stores material properties in one map per value type, with keywords in a set, and gives property
 * blocks the same kind of storage without ints or keywords. Setters write only the map of their
 * own type, so one name can hold a float, an int, a colour and a texture at once. Getters return a
 * default for an unset name and never add an entry.
 */
#include "engine/render/Material.h"

#include <utility>

namespace engine {

// ---- Material ----------------------------------------------------------------------

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    return std::make_shared<Material>(shaderName);
}

std::shared_ptr<Material> Material::Copy(const Material& other) {
    auto m = std::make_shared<Material>(other.shaderName_);
    // The constructor used the shader name as the asset name, so the source's own name has to be
    // set afterwards.
    m->SetName(other.name());
    m->floats_ = other.floats_;
    m->ints_ = other.ints_;
    m->colors_ = other.colors_;
    // Copies the pointers only: both materials go on using the same texture objects.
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
    if (auto it = floats_.find(name); it != floats_.end()) return it->second;
    // A number set as an int can be read as a float, and GetInt does the reverse; each getter
    // tries its own map first.
    if (auto it = ints_.find(name); it != ints_.end()) return static_cast<float>(it->second);
    return 0.0f;
}
void Material::SetInt(std::string_view name, int value) {
    ints_[std::string(name)] = value;
}
int Material::GetInt(std::string_view name) const {
    if (auto it = ints_.find(name); it != ints_.end()) return it->second;
    // The cast drops the fraction towards zero, so 2.9 reads as 2 and -2.9 as -2.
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
    // A null texture is stored too, so HasProperty then reports the name although GetTexture
    // returns null.
    textures_[std::string(name)] = std::move(texture);
}
std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    return nullptr;
}
void Material::DisableKeyword(std::string_view keyword) {
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}
bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return keywords_.contains(keyword);
}

// ---- MaterialPropertyBlock ---------------------------------------------------------

void MaterialPropertyBlock::Clear() {
    floats_.clear();
    colors_.clear();
    textures_.clear();
}
float MaterialPropertyBlock::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}
Color MaterialPropertyBlock::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color::White() : it->second;
}
std::shared_ptr<Texture2D> MaterialPropertyBlock::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

}  // namespace engine
