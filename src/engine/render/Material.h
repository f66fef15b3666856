#pragma once
// Materials and per-renderer property overrides.
//
// A Material is a shader name with property values and keywords. Headless, a
// property exists once it has been set (HasProperty) and the shader is only a name.
// Materials are shared: every renderer that lists one draws with that very object,
// so a change to it shows on all of them; a renderer's own copies are made by
// Renderer::materials() (see Renderer.h).
//
// A MaterialPropertyBlock is a small set of values a renderer draws with on top of
// its materials, without changing (or copying) them. A renderer keeps a copy of the
// block it is given.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Asset.h"
#include "engine/render/Texture.h"

namespace engine {

class Material final : public Asset {
  public:
    static std::shared_ptr<Material> Create(std::string_view shaderName);
    // A copy with the same shader, properties and keywords (the engine's "new Material(m)").
    static std::shared_ptr<Material> Copy(const Material& other);
    explicit Material(std::string_view shaderName) : Asset(shaderName), shaderName_(shaderName) {}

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
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
};

class MaterialPropertyBlock {
  public:
    bool isEmpty() const { return floats_.empty() && colors_.empty() && textures_.empty(); }
    void Clear();

    void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
    void SetColor(std::string_view name, Color value) { colors_[std::string(name)] = value; }
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture) {
        textures_[std::string(name)] = std::move(texture);
    }
    bool HasFloat(std::string_view name) const { return floats_.contains(name); }
    bool HasColor(std::string_view name) const { return colors_.contains(name); }
    bool HasTexture(std::string_view name) const { return textures_.contains(name); }
    // 0, white and null when unset.
    float GetFloat(std::string_view name) const;
    Color GetColor(std::string_view name) const;
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;

    friend bool operator==(const MaterialPropertyBlock&, const MaterialPropertyBlock&) = default;

  private:
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
};

}  // namespace engine
