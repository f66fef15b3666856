#pragma once
// The asset types the package loads. Assets are engine objects (so handles and
// the Lua bridge can refer to them) held by shared pointers: an asset lives as
// long as the operation or bundle that produced it, or any holder, keeps it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace content {

class Asset : public engine::Object {
public:
    explicit Asset(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const char* TypeName() const override { return "Asset"; }

private:
    std::string name_;
};

// Scripts, configs, text tables and any other file kept as bytes.
class TextAsset : public Asset {
public:
    TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    const std::string& text() const { return bytes_; }
    const std::string& bytes() const { return bytes_; }
    const char* TypeName() const override { return "TextAsset"; }

private:
    std::string bytes_;
};

// Textures, sprites and materials are the engine's own (engine/render): what the
// package loads is what renderers, images and the scene picture use, so a texture
// or material loaded by address goes straight to a renderer or a UI image.
using Texture2D = engine::Texture2D;
using Sprite = engine::Sprite;
using Material = engine::Material;

// Decodes picture bytes (PNG, JPEG, TGA, BMP) into an RGBA32 texture named `name`.
// A picture larger than engine::kMaxImageSide on a side is refused before decoding.
base::Result<std::shared_ptr<Texture2D>> DecodeTexture(std::string name, std::string_view bytes);

// A sprite showing the whole texture, pivot in the centre.
std::shared_ptr<Sprite> WholeTextureSprite(std::string name, std::shared_ptr<Texture2D> texture);

// The material file (docs/content-format.md) as written: the shader, its values, and
// the addresses of its textures (property -> address).
struct MaterialRecord {
    std::string shader;
    std::map<std::string, float> floats;
    std::map<std::string, engine::Color> colors;
    std::map<std::string, std::string> textures;

    // Reads the JSON material format; `name` is only for the error text.
    static base::Result<MaterialRecord> Parse(std::string_view name, std::string_view json);
};

// The texture an address names, or null when it cannot be loaded.
using TextureLookup = std::function<std::shared_ptr<Texture2D>(const std::string& address)>;

// The engine material of a record, named `name`. Each texture address is looked up with
// `lookup`; one it does not find is left unset (and logged).
std::shared_ptr<Material> MakeMaterial(std::string name, const MaterialRecord& record, const TextureLookup& lookup);

// Meshes are the engine's own too. The mesh file (".mesh", docs/content-format.md):
// {"vertices": [[x, y, z], ...], "triangles": [i, j, k, ...]} or "subMeshes": [[...],
// ...] instead of "triangles", with optional "uv" [[u, v], ...] and "normals" lists of
// one entry per vertex. Refused when it is not that shape, an index names no vertex, or
// it holds more than kMaxMeshVertices vertices or kMaxMeshIndices indices.
inline constexpr size_t kMaxMeshVertices = size_t{1} << 20;
inline constexpr size_t kMaxMeshIndices = size_t{3} << 20;
base::Result<std::shared_ptr<engine::Mesh>> ParseMesh(std::string name, std::string_view json);

// Audio clips are the engine's own (engine/audio/AudioClip.h): the package decodes
// them and sources play them.
using AudioClip = engine::AudioClip;

class SpriteAtlas : public Asset {
public:
    explicit SpriteAtlas(std::string name) : Asset(std::move(name)) {}
    void Add(std::shared_ptr<Sprite> sprite) { sprites_[sprite->name()] = std::move(sprite); }
    // By sprite name (the file name without extension).
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
    size_t spriteCount() const { return sprites_.size(); }
    std::vector<std::shared_ptr<Sprite>> GetSprites() const;
    const char* TypeName() const override { return "SpriteAtlas"; }

private:
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
};

// "Assets/Res/UI/Bg.png" -> "Bg"
std::string AssetBaseName(std::string_view path);

}  // namespace content
