/*
 * Overrides single shader properties on one renderer through property blocks, leaving its shared
 * materials alone. The colour and texture setters fill a fresh block and hand it over. The sprite
 * setter cuts the sprite's pixels out of its atlas into a new texture, then goes through the
 * texture setter.
 */
#include "scene/lighting/MaterialUtil.h"

#include <cmath>

#include "engine/core/Log.h"

namespace Common::Utils {

engine::MaterialPropertyBlock MaterialUtil::GetRendererPropertyBlock(const engine::Renderer* r) {
    engine::MaterialPropertyBlock block;
    if (r) r->GetPropertyBlock(block);
    return block;
}

void MaterialUtil::SetRendererPropertyColor(engine::Renderer* r, std::string_view propertyName, engine::Color color) {
    if (!r) return;
    engine::MaterialPropertyBlock block;
    block.SetColor(propertyName, color);
    r->SetPropertyBlock(block);
}

void MaterialUtil::SetRendererPropertyTexture(engine::Renderer* r, std::string_view propertyName,
                                              std::shared_ptr<engine::Texture2D> tex) {
    if (!r) return;
    engine::MaterialPropertyBlock block;
    block.SetTexture(propertyName, std::move(tex));
    r->SetPropertyBlock(block);
}

void MaterialUtil::SetRendererPropertySprite(engine::Renderer* r, std::string_view propertyName,
                                             const std::shared_ptr<engine::Sprite>& spr) {
    // The checks down to the size test come before anything is cleared, so a call that gives up
    // leaves the renderer's overrides as they were.
    if (!r || !spr || !spr->texture()) return;
    const engine::Texture2D& atlas = *spr->texture();
    if (!atlas.isReadable()) {
        engine::Log::Format(engine::LogLevel::Error, "SetRendererPropertySprite: texture '{0}' is not readable",
                            atlas.name());
        return;
    }
    const engine::Rect rect = spr->rect();
    // The corner is rounded down and the size is cut to whole pixels: x 10.6 and width 32.9 copy
    // 32 columns from column 10.
    const int x0 = static_cast<int>(std::floor(rect.x)), y0 = static_cast<int>(std::floor(rect.y));
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    if (w <= 0 || h <= 0) return;
    // The override holds the only reference to the texture a previous call made: the
    // new block below replaces it, and with it that texture.
    r->ClearPropertyBlock();
    auto tex = engine::Texture2D::Create(w, h, engine::TextureFormat::RGBA32, true);
    tex->SetName(spr->name());
    std::vector<engine::Color32>& pixels = tex->mutablePixels();
    // Pixels are stored row by row: with w = 4, column 1 of row 2 goes to index 2 x 4 + 1 = 9.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            pixels[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] =
                atlas.GetPixel(x0 + i, y0 + j);
    tex->Apply();
    SetRendererPropertyTexture(r, propertyName, std::move(tex));
}

}  // namespace Common::Utils
