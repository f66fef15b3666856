#pragma once
// engine::GraphicRaycaster: the raycaster of a canvas, hitting its graphics.
#include <vector>

#include "engine/ui/BaseRaycaster.h"

namespace engine {

class Camera;
class Canvas;

// Hits the graphics of the canvas on its object.
class GraphicRaycaster : public BaseRaycaster {
    STOREY_COMPONENT(GraphicRaycaster)

  public:
    enum class BlockingObjects : int { None = 0, TwoD = 1, ThreeD = 2, All = 3 };
    bool ignoreReversedGraphics = true;
    BlockingObjects blockingObjects = BlockingObjects::None;
    int blockingMask = -1;

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* eventCamera() const override;
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;
    const BaseRaycaster* rootRaycaster() const override;
    Canvas* canvas() const;

    static void DeclareFields(FieldList& f);
};

}  // namespace engine
