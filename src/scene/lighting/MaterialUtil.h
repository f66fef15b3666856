#pragma once
// Common::Utils::MaterialUtil: per-renderer property overrides (colour, texture,
// sprite) without copying materials. Each Set call gives the renderer a new property
// block holding only that one value: any other override it had is dropped.
#include <memory>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace Common::Utils {

class MaterialUtil {
  public:
    // A new block with the renderer's current overrides (empty for none).
    static engine::MaterialPropertyBlock GetRendererPropertyBlock(const engine::Renderer* r);
    static void SetRendererPropertyColor(engine::Renderer* r, std::string_view propertyName, engine::Color color);
    static void SetRendererPropertyTexture(engine::Renderer* r, std::string_view propertyName,
                                           std::shared_ptr<engine::Texture2D> tex);
    // A texture of the sprite's rectangle, copied from its atlas texture (which must be
    // readable), set as a texture override. The texture an earlier call made for the
    // renderer is let go first, so repeated calls do not pile textures up.
    static void SetRendererPropertySprite(engine::Renderer* r, std::string_view propertyName,
                                          const std::shared_ptr<engine::Sprite>& spr);
};

}  // namespace Common::Utils
