#pragma once
// Easing curves: how a tween's progress (time fraction t in [0, 1]) maps to the
// fraction of the change applied. Every curve gives 0 at t = 0 and 1 at t = 1;
// the Back and Elastic curves leave [0, 1] in between (they overshoot).
//
// The formulas are the standard ones (Penner's equations, in their usual closed
// forms), so values at fixed points can be checked exactly:
//   InQuad t^2, OutQuad 1 - (1 - t)^2, InOutCirc t < 0.5 ? (1 - sqrt(1 - 4t^2)) / 2 : ...
// See Ease.cpp for each one.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/Fields.h"

namespace engine::tween {

enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The curve a tween gets unless it is given another.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction at time fraction `t`. `t` is clamped to [0, 1].
float Evaluate(Ease ease, float t);

// "Linear", "InOutCirc", ... and back; names compare exactly.
const char* EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace engine::tween

namespace engine {
// Object trees write an ease by name ("InOutCirc") or by its number.
template <>
struct FieldCodec<tween::Ease> {
    static Value Save(tween::Ease e) { return Value(tween::EaseName(e)); }
    static bool Load(const Value& v, tween::Ease& out, const FieldLoadContext&) {
        if (v.IsString()) {
            auto e = tween::EaseFromName(v.AsString());
            if (!e) return false;
            out = *e;
            return true;
        }
        if (!v.IsInt() || v.AsInt() < 0 || v.AsInt() >= tween::kEaseCount) return false;
        out = static_cast<tween::Ease>(v.AsInt());
        return true;
    }
};
}  // namespace engine
