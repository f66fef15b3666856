#pragma once
// The asset types the package loads. Assets are engine objects (so handles and
// the Lua bridge can refer to them) held by shared pointers: an asset lives as
// long as the operation or bundle that produced it, or any holder, keeps it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"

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

class Texture2D : public Asset {
public:
    Texture2D(std::string name, int width, int height, int channels, std::vector<uint8_t> pixels)
        : Asset(std::move(name)), width_(width), height_(height), channels_(channels), pixels_(std::move(pixels)) {}
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }  // of the decoded pixels (always 4: RGBA)
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    const char* TypeName() const override { return "Texture2D"; }

    // Decodes PNG (or any format stb reads) bytes.
    static base::Result<std::shared_ptr<Texture2D>> Decode(std::string name, std::string_view bytes);

private:
    int width_, height_, channels_;
    std::vector<uint8_t> pixels_;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Sprite : public Asset {
public:
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, std::array<float, 2> pivot = {0.5f, 0.5f})
        : Asset(std::move(name)), texture_(std::move(texture)), rect_(rect), pivot_(pivot) {}
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const std::array<float, 2>& pivot() const { return pivot_; }
    const char* TypeName() const override { return "Sprite"; }

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    std::array<float, 2> pivot_;
};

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

class Material : public Asset {
public:
    explicit Material(std::string name) : Asset(std::move(name)) {}
    std::string shader;
    std::map<std::string, float> floats;
    std::map<std::string, std::array<float, 4>> colors;
    std::map<std::string, std::string> textures;  // property -> texture address
    const char* TypeName() const override { return "Material"; }

    // Reads the JSON material format (docs/content-format.md).
    static base::Result<std::shared_ptr<Material>> Parse(std::string name, std::string_view json);
};

// "Assets/Res/UI/Bg.png" -> "Bg"
std::string AssetBaseName(std::string_view path);

}  // namespace content
