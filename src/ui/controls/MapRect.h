#pragma once
// MapRect: a scroll view whose content zooms with a two-finger pinch or the mouse wheel.
//
// While two fingers touch, the view does not drag; the pinch scales the content by the
// change of the fingers' horizontal plus vertical spread, measured against 0.9 of the
// content's width. A pinch step that would leave (minScale, maxScale) changes nothing;
// one inside it scales the content and keeps it covering the view (its position is held
// within half the size it exceeds the view by; centred where it is smaller than the
// view). When a pinch ends with one finger still down, the drag starts again from
// there. Each wheel step adds the axis value / 5 to the scale, clamped to the range.
//
//   auto* map = viewGo->AddComponent<Game::MapRect>();
//   map->content = contentRect;
//   map->minScale = 0.5f;
//
// The content's z scale is left as it is: a zero z scale would make its transform
// singular, and points could no longer be converted into the map's children.
#include "engine/ui/ScrollRect.h"

namespace Game {

class MapRect : public engine::ScrollRect {
    STOREY_COMPONENT(MapRect)

  public:
    float minScale = 0.8f;
    float maxScale = 1.3f;
    // The touch count seen while a pinch was in progress.
    int touchNum = 0;
    // The fingers' horizontal and vertical distance at the last pinch step.
    float preX = 0;
    float preY = 0;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;

    // The two steps of every frame (public for tools and tests).
    void PinchStep();
    void WheelStep();

    // Fields: the ScrollRect's, then "minScale", "maxScale".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Update() override;

  private:
    void ScaleContent(float s);
};

}  // namespace Game
