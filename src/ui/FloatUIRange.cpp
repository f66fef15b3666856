/*
 * Switches a canvas group's alpha by comparing the camera's zoom with a range each frame. Awake
 * looks up the camera, its follow component and the group once, and Update works from those
 * handles. When the group or a needed follow camera is missing, the alpha stays untouched and one
 * warning is logged.
 */
#include "ui/FloatUIRange.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Game {

void FloatUIRange::Awake() {
    _MainCamera = engine::Camera::main();
    _CanvasGroup = GetComponent<engine::CanvasGroup>();
    if (engine::Camera* cam = _MainCamera.get())
        _CameraFollow = cam->GetComponent<Game::Camera::CameraFollow>();
}

// With limits 20 and 60, a size of 30 gives 10 / 40 = 0.25 and 80 gives 1.5, as the top is not
// clamped. Sizes below the minimum give 0.
float FloatUIRange::ZoomRatio(float size, float minLimit, float maxLimit) {
    if (size < minLimit) return 0.0f;
    // Equal limits would divide by zero: at the limit is the start, above it is beyond any range.
    if (maxLimit == minLimit) return size <= minLimit ? 0.0f : std::numeric_limits<float>::infinity();
    return (size - minLimit) / (maxLimit - minLimit);
}

void FloatUIRange::Update() {
    engine::Camera* cam = _MainCamera.get();
    if (!cam) {
        // Disabling stops further updates, and the handle is not looked up again here.
        SetEnabled(false);
        return;
    }
    if (!cam->orthographic) return;
    engine::CanvasGroup* group = _CanvasGroup.get();
    if (!group) {
        if (!warnedNoGroup_)
            engine::Log::Format(engine::LogLevel::Warning,
                                "FloatUIRange on '{0}' has no canvas group to show or hide", name());
        warnedNoGroup_ = true;
        return;
    }
    float v = cam->orthographicSize;
    engine::Vector2 range = ShowRangeSize;
    if (RangeType == FloatUIRangeType::SizeRatio) {
        const Game::Camera::CameraFollow* follow = _CameraFollow.get();
        if (!follow) {
            if (!warnedNoFollow_)
                engine::Log::Format(
                    engine::LogLevel::Warning,
                    "FloatUIRange on '{0}': the main camera has no follow camera; the panel is left as it is",
                    name());
            warnedNoFollow_ = true;
            return;
        }
        v = ZoomRatio(v, follow->scaleMinLimit, follow->scaleMaxLimit);
        range = ShowRangeRatio;
    }
    // Both ends of the range count as inside. Alpha is written only when it is on the wrong side
    // of 0.8, so 0.9 inside or 0.5 outside is left alone.
    if (range.x <= v && v <= range.y) {
        if (group->alpha <= 0.8f) group->alpha = 1.0f;
    } else if (group->alpha >= 0.8f) {
        group->alpha = 0.0f;
    }
}

void FloatUIRange::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("RangeType", &FloatUIRange::RangeType);
    f.Add("ShowRangeSize", &FloatUIRange::ShowRangeSize);
    f.Add("ShowRangeRatio", &FloatUIRange::ShowRangeRatio);
}

}  // namespace Game
