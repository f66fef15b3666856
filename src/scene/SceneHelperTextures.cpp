// SceneHelper's texture and sprite operations (declared in SceneHelper.h).
#include <filesystem>
#include <stdexcept>
#include <string>

#include "data/FileHelper.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "scene/SceneHelper.h"
#include "scripting/ScriptPaths.h"

namespace Common::Utils {

namespace {

// Where a script-given file name lies: inside the persistent-data folder only, as a
// relative name without ".." (and no link may lead out of the folder). The one rule for
// script-given paths (Framework::Lua::ScriptPath) allows more folders; picture files
// named here come from the game's own downloads, so this stays narrower.
base::Result<std::string> PersistentDataFile(std::string_view name) {
    if (name.empty()) return base::Fail("no file name");
    if (name.find('\0') != std::string_view::npos) return base::Fail("the name holds a NUL byte");
    if (name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':'))
        return base::Fail("an absolute path is not a file name");
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "..") return base::Fail("the name leaves the folder (\"..\")");
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const std::string folder = engine::Application::persistentDataPath();
    if (folder.empty()) return base::Fail("there is no persistent-data folder");
    Framework::Lua::ScriptRoots roots;
    roots.persistentData = folder;
    return Framework::Lua::ResolveScriptPath(folder + "/" + std::string(name), Framework::Lua::PathAccess::Read,
                                             roots);
}

std::shared_ptr<engine::Sprite> WholeTexture(std::shared_ptr<engine::Texture2D> texture, engine::Vector2 pivot) {
    const engine::Rect rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return engine::Sprite::Create(std::move(texture), rect, pivot);
}

}  // namespace

std::shared_ptr<engine::Sprite> SceneHelper::LoadSpriteByExternFile(std::string_view name, int /*width*/,
                                                                    int /*height*/) {
    // The texture takes the picture's own size, so the size given is not allocated first.
    auto path = PersistentDataFile(name);
    if (!path) {
        Framework::Lua::ReportRefusedPath("LoadSpriteByExternFile", name, path.error());
        return nullptr;
    }
    std::optional<std::string> bytes = FileHelper::SafeReadAllBytes(*path);
    if (!bytes) return nullptr;
    auto texture = engine::Texture2D::Create(0, 0);
    texture->SetName(std::filesystem::path(std::string(name)).stem().string());
    if (!texture->LoadImage(*bytes)) {
        engine::Log::Format(engine::LogLevel::Error, "LoadSpriteByExternFile: {0} is not a PNG or JPEG picture",
                            Framework::Lua::PathForLog(name));
        return nullptr;
    }
    return WholeTexture(std::move(texture), {0.5f, 0.5f});
}

std::shared_ptr<engine::Sprite> SceneHelper::CreateSprite(std::shared_ptr<engine::Texture2D> texture) {
    if (!texture) return nullptr;
    return WholeTexture(std::move(texture), {0, 0});
}

std::optional<std::string> SceneHelper::EncodeToPNG(engine::Texture2D* tex) {
    if (!tex) return std::nullopt;
    auto png = tex->EncodeToPNG();
    if (!png) throw std::runtime_error(png.error());
    return std::move(png).value();
}

bool SceneHelper::TexLoadImage(engine::Texture2D* tex, std::optional<std::string_view> data) {
    if (!tex || !data) return false;
    return tex->LoadImage(*data);
}

}  // namespace Common::Utils
