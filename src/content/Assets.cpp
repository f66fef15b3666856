#include "content/Assets.h"

#include <rapidjson/document.h>

#include <stb_image.h>  // implementation from Debian's libstb

namespace content {

std::string AssetBaseName(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
    return std::string(file);
}

base::Result<std::shared_ptr<Texture2D>> Texture2D::Decode(std::string name, std::string_view bytes) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return base::Fail("image too large: " + name);
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!data) return base::Fail("cannot decode image " + name + ": " + stbi_failure_reason());
    std::vector<uint8_t> pixels(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return std::make_shared<Texture2D>(std::move(name), w, h, 4, std::move(pixels));
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Sprite>> SpriteAtlas::GetSprites() const {
    std::vector<std::shared_ptr<Sprite>> out;
    out.reserve(sprites_.size());
    for (const auto& [n, s] : sprites_) out.push_back(s);
    return out;
}

base::Result<std::shared_ptr<Material>> Material::Parse(std::string name, std::string_view json) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());  // content data: no recursion per level
    if (doc.HasParseError() || !doc.IsObject()) return base::Fail("material " + name + " is not a JSON object");
    auto mat = std::make_shared<Material>(std::move(name));
    if (auto it = doc.FindMember("shader"); it != doc.MemberEnd() && it->value.IsString()) mat->shader = it->value.GetString();
    if (auto it = doc.FindMember("floats"); it != doc.MemberEnd() && it->value.IsObject())
        for (const auto& m : it->value.GetObject())
            if (m.value.IsNumber()) mat->floats[m.name.GetString()] = m.value.GetFloat();
    if (auto it = doc.FindMember("colors"); it != doc.MemberEnd() && it->value.IsObject())
        for (const auto& m : it->value.GetObject()) {
            if (!m.value.IsArray() || m.value.Size() != 4) continue;
            std::array<float, 4> c{};
            bool ok = true;
            for (rapidjson::SizeType i = 0; i < 4; ++i) {
                if (!m.value[i].IsNumber()) ok = false;
                else c[i] = m.value[i].GetFloat();
            }
            if (ok) mat->colors[m.name.GetString()] = c;
        }
    if (auto it = doc.FindMember("textures"); it != doc.MemberEnd() && it->value.IsObject())
        for (const auto& m : it->value.GetObject())
            if (m.value.IsString()) mat->textures[m.name.GetString()] = m.value.GetString();
    return mat;
}

}  // namespace content
