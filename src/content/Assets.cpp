/*
 * Turns raw asset bytes into engine objects: images into textures and sprites, JSON records into
 * materials and meshes. The parsers check sizes and value types before they build anything from
 * them, and report bad input as a failed result with the asset's name in the text. Materials take
 * two steps: MaterialRecord::Parse reads plain values, and MakeMaterial applies them, asking a
 * caller's lookup function for textures, so this code needs no knowledge of bundles.
 */
#include "content/Assets.h"

#include <rapidjson/document.h>

#include <climits>

#include <stb_image.h>  // implementation from Debian's libstb

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"

namespace content {

// Cuts the folder and the last extension: "Assets/Res/Icons/Coin.png" gives "Coin" and "a.b.png"
// gives "a.b". Both slash kinds count as separators.
std::string AssetBaseName(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    // A dot in first place is part of the name, so ".config" stays whole instead of becoming
    // empty.
    if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
    return std::string(file);
}

base::Result<std::shared_ptr<Texture2D>> DecodeTexture(std::string name, std::string_view bytes) {
    // stb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return base::Fail("image too large: " + name);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    // The header's size is checked first, so a small file claiming a huge picture costs nothing.
    if (!stbi_info_from_memory(data, length, &w, &h, &n))
        return base::Fail("cannot decode image " + name + ": " + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > engine::kMaxImageSide || h > engine::kMaxImageSide)
        return base::Fail("image " + name + " is " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels, more than " + std::to_string(engine::kMaxImageSide) + " on a side");
    // The final 4 asks for RGBA whatever the file holds, which is why the loops below step four
    // bytes per pixel. n still gets the file's own channel count and is not used.
    unsigned char* decoded = stbi_load_from_memory(data, length, &w, &h, &n, 4);
    if (!decoded) return base::Fail("cannot decode image " + name + ": " + stbi_failure_reason());
    // stb gives the top row first; the engine's row 0 is the bottom row.
    std::vector<engine::Color32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        // With h = 4, engine row 0 reads stb row 3 and engine row 3 reads stb row 0. The factors
        // are widened to size_t before multiplying, so the offset is not computed in int.
        const unsigned char* row = decoded + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + static_cast<size_t>(x) * 4;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = {p[0], p[1], p[2], p[3]};
        }
    }
    stbi_image_free(decoded);
    // Starts empty, as SetPixels brings the real size together with the pixels.
    auto texture = Texture2D::Create(0, 0);
    texture->SetPixels(w, h, std::move(pixels));
    texture->SetName(name);
    return texture;
}

std::shared_ptr<Sprite> WholeTextureSprite(std::string name, std::shared_ptr<Texture2D> texture) {
    // The rectangle is taken before the texture pointer is moved into Create.
    const engine::Rect rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    auto sprite = Sprite::Create(std::move(texture), rect);
    sprite->SetName(name);
    return sprite;
}

// Gives null for an unknown name.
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

// Fails only when the text is not a JSON object. Members that are absent or of the wrong type are
// skipped one by one, so a record may come back with just its defaults.
base::Result<MaterialRecord> MaterialRecord::Parse(std::string_view name, std::string_view json) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());  // content data: no recursion per level
    if (doc.HasParseError() || !doc.IsObject())
        return base::Fail("material " + std::string(name) + " is not a JSON object");
    MaterialRecord record;
    if (auto it = doc.FindMember("shader"); it != doc.MemberEnd() && it->value.IsString())
        record.shader = it->value.GetString();
    if (auto it = doc.FindMember("floats"); it != doc.MemberEnd() && it->value.IsObject())
        for (const auto& m : it->value.GetObject())
            if (m.value.IsNumber()) record.floats[m.name.GetString()] = m.value.GetFloat();
    if (auto it = doc.FindMember("colors"); it != doc.MemberEnd() && it->value.IsObject())
        for (const auto& m : it->value.GetObject()) {
            // A color needs exactly four numbers. [1, 0, 0] is dropped, and so is [1, 0, 0, "x"],
            // which the ok flag catches below; neither is filled up with zeros.
            if (!m.value.IsArray() || m.value.Size() != 4) continue;
            float c[4] = {};
            bool ok = true;
            for (rapidjson::SizeType i = 0; i < 4; ++i) {
                if (!m.value[i].IsNumber()) ok = false;
                else c[i] = m.value[i].GetFloat();
            }
            if (ok) record.colors[m.name.GetString()] = {c[0], c[1], c[2], c[3]};
        }
    if (auto it = doc.FindMember("textures"); it != doc.MemberEnd() && it->value.IsObject())
        for (const auto& m : it->value.GetObject())
            if (m.value.IsString()) record.textures[m.name.GetString()] = m.value.GetString();
    return record;
}

namespace {

// [[a, b(, c)], ...] with `arity` numbers each, at most `limit` entries.
template <typename V, size_t Arity>
base::Result<std::vector<V>> ReadVectors(const rapidjson::Value& list, std::string_view what, size_t limit) {
    // Unlike the material parser, this is strict: one bad entry fails the list, because skipping
    // it would shift the later vertices away from the indices that name them. For uv, with an
    // arity of 2, [0.5, 1] passes and [0.5, 1, 0] fails.
    if (!list.IsArray()) return base::Fail(std::string(what) + " is not a list");
    // Checked before reserve, so an oversized list costs no further allocation here.
    if (list.Size() > limit) return base::Fail(std::string(what) + " holds more than " + std::to_string(limit) + " entries");
    std::vector<V> out;
    out.reserve(list.Size());
    for (const auto& item : list.GetArray()) {
        if (!item.IsArray() || item.Size() != Arity) return base::Fail(std::string(what) + " entries are not " + std::to_string(Arity) + " numbers");
        float c[Arity] = {};
        for (rapidjson::SizeType i = 0; i < Arity; ++i) {
            if (!item[i].IsNumber()) return base::Fail(std::string(what) + " entries are not numbers");
            c[i] = item[i].GetFloat();
        }
        if constexpr (Arity == 2) out.push_back(V{c[0], c[1]});
        else out.push_back(V{c[0], c[1], c[2]});
    }
    return out;
}

// The budget is shared by the submeshes of one mesh: if 300 indices are left and a list has 120,
// the next may have up to 180.
base::Result<std::vector<int>> ReadIndices(const rapidjson::Value& list, size_t& budget) {
    if (!list.IsArray()) return base::Fail("triangles are not a list");
    // Must come before the subtraction, since budget is unsigned and would wrap around.
    if (list.Size() > budget) return base::Fail("more than " + std::to_string(kMaxMeshIndices) + " triangle indices");
    budget -= list.Size();
    std::vector<int> out;
    out.reserve(list.Size());
    for (const auto& i : list.GetArray()) {
        // Refuses numbers written with a fraction, such as 1.0, and those that do not fit an int.
        if (!i.IsInt()) return base::Fail("triangle indices are not whole numbers");
        out.push_back(i.GetInt());
    }
    return out;
}

}  // namespace

// Vertices are read first because uv and normals must match their count and SetTriangles works on
// the mesh's vertices. Both uv and normals may be absent, but one that is present must have an
// entry for each vertex.
base::Result<std::shared_ptr<engine::Mesh>> ParseMesh(std::string name, std::string_view json) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());  // content data: no recursion per level
    const std::string where = "mesh " + name + ": ";
    if (doc.HasParseError() || !doc.IsObject()) return base::Fail(where + "not a JSON object");
    auto mesh = engine::Mesh::Create(AssetBaseName(name));
    auto vertices = doc.HasMember("vertices")
                        ? ReadVectors<engine::Vector3, 3>(doc["vertices"], "vertices", kMaxMeshVertices)
                        : base::Result<std::vector<engine::Vector3>>(base::Fail("no vertices"));
    if (!vertices) return base::Fail(where + vertices.error());
    mesh->vertices = std::move(vertices).value();
    const size_t count = mesh->vertices.size();
    if (doc.HasMember("uv")) {
        auto uv = ReadVectors<engine::Vector2, 2>(doc["uv"], "uv", kMaxMeshVertices);
        if (!uv) return base::Fail(where + uv.error());
        if (uv->size() != count) return base::Fail(where + "uv has not one entry per vertex");
        mesh->uv = std::move(uv).value();
    }
    if (doc.HasMember("normals")) {
        auto normals = ReadVectors<engine::Vector3, 3>(doc["normals"], "normals", kMaxMeshVertices);
        if (!normals) return base::Fail(where + normals.error());
        if (normals->size() != count) return base::Fail(where + "normals have not one entry per vertex");
        mesh->normals = std::move(normals).value();
    }
    // Holds pointers into doc, which stays alive and unchanged until the function returns.
    std::vector<const rapidjson::Value*> subMeshes;
    // subMeshes wins when both members exist, and triangles is then ignored. A plain triangles
    // list becomes submesh 0.
    if (auto it = doc.FindMember("subMeshes"); it != doc.MemberEnd()) {
        if (!it->value.IsArray()) return base::Fail(where + "subMeshes is not a list");
        for (const auto& sub : it->value.GetArray()) subMeshes.push_back(&sub);
    } else if (auto tris = doc.FindMember("triangles"); tris != doc.MemberEnd()) {
        subMeshes.push_back(&tris->value);
    } else {
        return base::Fail(where + "no triangles");
    }
    size_t budget = kMaxMeshIndices;
    for (size_t i = 0; i < subMeshes.size(); ++i) {
        auto indices = ReadIndices(*subMeshes[i], budget);
        if (!indices) return base::Fail(where + indices.error());
        // The position in the list is the submesh number; a false result fails the whole mesh.
        if (!mesh->SetTriangles(std::move(indices).value(), static_cast<int>(i)))
            return base::Fail(where + "triangles are not whole triangles of its vertices");
    }
    // Done after the vertices are in place, as the bounds follow from them.
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Material> MakeMaterial(std::string name, const MaterialRecord& record, const TextureLookup& lookup) {
    auto material = Material::Create(record.shader);
    material->SetName(name);
    for (const auto& [property, value] : record.floats) material->SetFloat(property, value);
    for (const auto& [property, value] : record.colors) material->SetColor(property, value);
    for (const auto& [property, address] : record.textures) {
        // An empty lookup function is allowed and counts as finding no texture.
        std::shared_ptr<Texture2D> texture = lookup ? lookup(address) : nullptr;
        if (!texture) {
            engine::Log::Format(engine::LogLevel::Warning, "material {0}: texture {1} of {2} is not loaded", name,
                                address, property);
            // A missing texture costs only its own property; the rest of the material is still
            // built.
            continue;
        }
        material->SetTexture(property, std::move(texture));
    }
    return material;
}

}  // namespace content
