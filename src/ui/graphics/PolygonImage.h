#pragma once
// PolygonImage: a mesh effect that draws a simple image with its sprite's own polygon
// mesh instead of the full rectangle, so the sprite's transparent corners cost nothing.
// The polygon is stretched from the sprite's bounds onto the image's rectangle. Only a
// plain (four-vertex) image whose sprite has a mesh other than a quad is changed; sliced,
// tiled and filled images and quad sprites keep their mesh.
//
//   image->SetSprite(roundBadge);                          // a sprite with a polygon mesh
//   image->gameObject()->AddComponent<Game::PolygonImage>();
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace Game {

class PolygonImage : public engine::BaseMeshEffect {
    STOREY_COMPONENT(PolygonImage)

  public:
    void ModifyMesh(engine::VertexHelper& vh) override;

  private:
    engine::Handle<engine::RectTransform> rectTransform_;
    engine::Handle<engine::Image> image_;
};

}  // namespace Game
