#pragma once
// EmptyRaycast: a graphic that draws nothing but still takes pointer hits on its
// rectangle: an invisible clickable area (for a button without a picture, or a blocker).
//
//   area->AddComponent<Game::EmptyRaycast>();
//   area->AddComponent<engine::Button>();   // clicks land on the empty graphic
#include "engine/ui/Graphic.h"

namespace Game {

class EmptyRaycast : public engine::Graphic {
    STOREY_COMPONENT(EmptyRaycast)

  public:
    // Fields: the graphic's ("color", "raycastTarget", "raycastPadding", "material").
    static void DeclareFields(engine::FieldList& f) { Graphic::DeclareFields(f); }

  protected:
    // No vertices: nothing is drawn.
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace Game
