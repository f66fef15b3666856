#pragma once
// The drawing assets the UI toolkit works with: textures, sprites and materials. They
// belong to the engine's render module (engine/render); the UI toolkit's name for the
// asset resolvers is UIAssets.
//
//   auto tex = engine::Texture2D::Create(64, 32);                      // blank white pixels
//   auto sprite = engine::Sprite::Create(tex, {0, 0, 64, 32}, {0.5f, 0.5f}, 100, {8, 8, 8, 8});
//   auto mat = engine::Material::Create("UI/Outline");
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

using UIAssets = RenderAssets;

}  // namespace engine
