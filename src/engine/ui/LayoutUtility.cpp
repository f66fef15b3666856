// LayoutUtility: an object's min, preferred and flexible sizes from its layout elements.
#include "engine/ui/Layout.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {
// Takes the value from the live element with the highest priority; among equals the largest value
// wins. With -1 at priority 1 and both 50 and 80 at priority 0, the result is 80. The fallback
// stands when no element supplies a value, but a null rect gives 0 whatever the fallback.
template <typename F>
float LayoutProperty(const RectTransform* rect, F property, float fallback) {
    if (!rect) return 0;
    float result = fallback;
    int maxPriority = std::numeric_limits<int>::min();
    const GameObject* go = rect->gameObject();
    for (size_t i = 0; i < go->componentCount(); ++i) {
        const Component* c = go->componentAt(i);
        if (!c || c->IsDestroyPending()) continue;
        const auto* e = ObjectCast<ILayoutElement>(c);
        if (!e) continue;
        if (c->IsBehaviour() && !static_cast<const Behaviour*>(c)->isActiveAndEnabled()) continue;
        const int priority = e->layoutPriority();
        if (priority < maxPriority) continue;
        const float value = property(*e);
        // A negative value means "not set". It is skipped before maxPriority is raised, so an
        // element that leaves this property open does not hide those of lower priority.
        if (value < 0) continue;
        // A higher priority replaces the result even with a smaller value; only ties compare
        // sizes.
        if (priority > maxPriority) {
            result = value;
            maxPriority = priority;
        } else if (value > result) {
            result = value;
        }
    }
    return result;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

// The preferred size is never below the minimum: minimum 100 and preferred 60 give 100. The two
// lookups are independent, so their values may come from different components.
float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    if (axis == 0)
        return std::max(LayoutProperty(
                            rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0),
                        LayoutProperty(
                            rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0));
    return std::max(LayoutProperty(
                        rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0),
                    LayoutProperty(
                        rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0));
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

}  // namespace engine
