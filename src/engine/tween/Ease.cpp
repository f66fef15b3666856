/*
 * Converts easing curves to names and back, and gives callers an ordinary function for evaluating
 * one. A single constant table serves both directions: a curve's number is its index, while a name
 * is found by searching. The compile-time checks guard that layout, so a curve added to the enum
 * must be added to the table at the same position.
 */
#include "engine/tween/Ease.h"

#include "engine/tween/EaseInline.h"

namespace engine::tween {

namespace {

struct NamedEase {
    Ease ease;
    const char* name;
};
constexpr NamedEase kNames[] = {
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"}, {Ease::OutSine, "OutSine"}, {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"}, {Ease::OutQuad, "OutQuad"}, {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"}, {Ease::OutCubic, "OutCubic"}, {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"}, {Ease::OutQuart, "OutQuart"}, {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"}, {Ease::OutQuint, "OutQuint"}, {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"}, {Ease::OutExpo, "OutExpo"}, {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"}, {Ease::OutCirc, "OutCirc"}, {Ease::InOutCirc, "InOutCirc"},
    {Ease::InBack, "InBack"}, {Ease::OutBack, "OutBack"}, {Ease::InOutBack, "InOutBack"},
    {Ease::InElastic, "InElastic"}, {Ease::OutElastic, "OutElastic"}, {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"}, {Ease::OutBounce, "OutBounce"}, {Ease::InOutBounce, "InOutBounce"},
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kEaseCount);

// EaseName indexes the table by the enum's value.
constexpr bool NamesInEnumOrder() {
    for (int i = 0; i < kEaseCount; ++i)
        if (static_cast<int>(kNames[i].ease) != i) return false;
    return true;
}
// The size check alone would let two swapped rows through, and EaseName would then return the
// wrong name.
static_assert(NamesInEnumOrder());

}  // namespace

float Evaluate(Ease ease, float t) { return detail::EvaluateInline(ease, t); }

const char* EaseName(Ease ease) {
    const int i = static_cast<int>(ease);
    // A number outside the table, such as 200 cast to Ease, gives "Linear" instead of reading past
    // the end.
    return i >= 0 && i < kEaseCount ? kNames[i].name : "Linear";
}

std::optional<Ease> EaseFromName(std::string_view name) {
    // Case matters: "linear" matches nothing and gives nullopt.
    for (const NamedEase& n : kNames)
        if (name == n.name) return n.ease;
    return std::nullopt;
}

}  // namespace engine::tween
