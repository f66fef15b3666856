#pragma once
// RawImage: a rectangle drawn in one colour, or with a whole texture or a part of it.
#include <memory>

#include "engine/ui/MaskableGraphic.h"

namespace engine {

// A plain coloured rectangle (the engine's "RawImage" without a texture is the same).
class RawImage : public MaskableGraphic {
    STOREY_COMPONENT(RawImage)

  public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};
    std::shared_ptr<Texture2D> mainTexture() const override { return texture; }
    static void DeclareFields(FieldList& f);

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;
};

}  // namespace engine
