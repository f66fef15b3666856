// The row and column layout groups: HorizontalOrVerticalLayoutGroup and its
// horizontal and vertical forms.
#include "engine/ui/Layout.h"

#include <algorithm>

namespace engine {

// Both CalcAlongAxis and SetChildrenAlongAxis take their sizes from here, so the measured totals
// and the placed children agree. The results are unscaled; each caller applies the child's scale
// itself.
void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const {
    // A child whose size is not controlled counts with its present size as both minimum and
    // preferred, so a later blend between the two gives that same size again.
    if (!controlSize) {
        min = child->sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Raises the share to at least 1 without lowering a larger one: 0 becomes 1, while 3 stays 3.
    // Uncontrolled children get it too; they then receive a larger cell but keep their own size.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when the axis crosses the group's direction: a column measured on axis 0, or a row on
    // axis 1. Children then lie side by side on the other axis, so the largest one counts here
    // instead of the sum.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    for (RectTransform* child : rectChildren_) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (useScale) {
            const float scale = child->localScale()[axis];
            min *= scale;
            preferred *= scale;
            flexible *= scale;
        }
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing;
            totalPreferred += preferred + spacing;
            totalFlexible += flexible;
        }
    }
    // Each child added one spacing, but gaps lie between children. Three children of 50 with
    // spacing 10 and padding 20 make 20 + 180 = 200, and less 10 that is 190. An empty group added
    // no spacing and stays at its padding.
    if (!alongOtherAxis && !rectChildren_.empty()) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    // SetChildrenAlongAxis divides by preferred minus minimum, so preferred must not end up below
    // the minimum.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const RectTransform* self = rectTransform();
    if (!self) return;
    const float size = axis == 0 ? self->rect().width : self->rect().height;
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int count = static_cast<int>(rectChildren_.size());
    // Reversing changes the order of the visit, not the direction of growth: positions still run
    // from the left or top, so the last child comes first. With no children, start and end are
    // both -1 and the loops do not run.
    const int startIndex = reverseArrangement ? count - 1 : 0;
    const int endIndex = reverseArrangement ? -1 : count;
    const int step = reverseArrangement ? -1 : 1;
    if (alongOtherAxis) {
        const float innerSize =
            size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
        for (int i = startIndex; i != endIndex; i += step) {
            RectTransform* child = rectChildren_[static_cast<size_t>(i)];
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            const float scale = useScale ? child->localScale()[axis] : 1.0f;
            // With size 200 and padding 10 + 10, innerSize is 180. A child preferring 100 with no
            // flexible size gets 100, a flexible one gets 180, and one with a minimum of 190 gets
            // 190 and runs into the padding.
            const float required = math::EngineClamp(innerSize, min, flexible > 0 ? size : preferred);
            const float start = GetStartOffset(axis, required * scale);
            if (controlSize) {
                SetChildAlongAxis(child, axis, start, required, scale);
            } else {
                const float offsetInCell = (required - child->sizeDelta()[axis]) * alignmentOnAxis;
                SetChildAlongAxis(child, axis, start + offsetInCell, -1.0f, scale);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float itemFlexibleMultiplier = 0;
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // Spare room goes one of two ways. With no flexible child the whole run is moved by the
        // alignment; otherwise the run starts at the padding and the room is shared out by
        // flexible size.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(
                axis, GetTotalPreferredSize(axis) -
                          static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()));
        else if (GetTotalFlexibleSize(axis) > 0)
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    float minMaxLerp = 0;
    // Equal totals would divide by zero, and the blend then makes no difference. With minimum 100,
    // preferred 200 and size 150 the factor is 0.5, so a child with 40 and 80 gets 60.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = math::Clamp01((size - GetTotalMinSize(axis)) /
                                   (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    for (int i = startIndex; i != endIndex; i += step) {
        RectTransform* child = rectChildren_[static_cast<size_t>(i)];
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        const float scale = useScale ? child->localScale()[axis] : 1.0f;
        float childSize = math::LerpUnclamped(min, preferred, minMaxLerp);
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize, scale);
        } else {
            // The child keeps its size (-1 tells SetChildAlongAxis so) and is aligned inside the
            // cell it was given.
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
            SetChildAlongAxis(child, axis, pos + offsetInCell, -1.0f, scale);
        }
        pos += childSize * scale + spacing;
    }
}

bool HorizontalOrVerticalLayoutGroup::LayoutFieldsChanged() {
    // Both calls are made before the ||. Written inside it, a change in the base fields would skip
    // the second Remember.
    const bool base = LayoutGroup::LayoutFieldsChanged();
    const bool own = Remember(seen_, {spacing, childForceExpandWidth, childForceExpandHeight, childControlWidth,
                                      childControlHeight, childScaleWidth, childScaleHeight, reverseArrangement});
    return base || own;
}

void HorizontalOrVerticalLayoutGroup::DeclareFields(FieldList& f) {
    LayoutGroup::DeclareFields(f);
    f.Add("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
    f.Add("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
    f.Add("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
    f.Add("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth);
    f.Add("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
    f.Add("childScaleWidth", &HorizontalOrVerticalLayoutGroup::childScaleWidth);
    f.Add("childScaleHeight", &HorizontalOrVerticalLayoutGroup::childScaleHeight);
    f.Add("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The base call refills rectChildren_, which CalcAlongAxis and the three later steps read, so
    // it has to come first.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, false);
}
void HorizontalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, false);
}
void HorizontalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    // With isVertical true, axis 0 is the cross axis, so a column is as wide as its widest child.
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, true);
}
void VerticalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, true);
}
void VerticalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, true);
}

}  // namespace engine
