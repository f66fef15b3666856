#pragma once
// Game::FloatUIRange: a panel shown only while the main camera's zoom lies in a range.
// Every frame it reads the orthographic size of the main camera (or, with SizeRatio,
// where that size lies between the follow camera's zoom limits, 0 to 1) and sets the
// alpha of the panel's canvas group: 1 inside the range, 0 outside. The alpha jumps;
// values near 0.8 on the wrong side are what switches it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "scene/camera/CameraFollow.h"

namespace Game {

class FloatUIRange : public engine::Behaviour {
    STOREY_COMPONENT(FloatUIRange)

  public:
    enum class FloatUIRangeType : int { Size = 0, SizeRatio = 1 };

    FloatUIRangeType RangeType = FloatUIRangeType::Size;
    // (low, high) of the camera's orthographic size in which the panel shows.
    engine::Vector2 ShowRangeSize{20, 60};
    // The same range for the zoom ratio.
    engine::Vector2 ShowRangeRatio{0, 50};

    engine::Handle<engine::Camera> _MainCamera;
    engine::Handle<engine::CanvasGroup> _CanvasGroup;
    engine::Handle<Game::Camera::CameraFollow> _CameraFollow;

    // The value compared with the range this frame (the size, or its ratio between the
    // follow camera's limits). Equal limits give 0 at or below them and +infinity above.
    static float ZoomRatio(float size, float minLimit, float maxLimit);

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;
    void Update() override;

  private:
    bool warnedNoFollow_ = false;
    bool warnedNoGroup_ = false;
};

}  // namespace Game
