// LayoutGroup: the base of the layout groups (children, padding, alignment).
#include "engine/ui/Layout.h"

namespace engine {

void RectOffset::DeclareFields(RecordFields<RectOffset>& f) {
    f.Add("left", &RectOffset::left);
    f.Add("right", &RectOffset::right);
    f.Add("top", &RectOffset::top);
    f.Add("bottom", &RectOffset::bottom);
}

LayoutGroup::LayoutGroup() = default;

// Compares only the group's own two fields; changes to the children are not covered here.
bool LayoutGroup::LayoutFieldsChanged() { return Remember(seen_, {padding, childAlignment}); }

// Gathers the children this group lays out. The rebuilder runs the horizontal input step before
// the other three, so they can rely on rectChildren_ as filled here.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    // Cleared before the null check, so a group without a rect transform ends up with no children
    // instead of a stale list.
    rectChildren_.clear();
    const RectTransform* self = rectTransform();
    if (!self) return;
    for (Transform* child : self->children()) {
        if (!child->IsRect() || !child->gameObject()->activeInHierarchy() ||
            child->gameObject()->IsDestroyPending())
            continue;
        bool ignored = false;
        const GameObject* go = child->gameObject();
        // Slot 0 is the transform. One live component that asks to be ignored is enough and ends
        // the loop; a disabled behaviour has no say.
        for (size_t i = 1; i < go->componentCount() && !ignored; ++i) {
            const Component* c = go->componentAt(i);
            if (!c || c->IsDestroyPending()) continue;
            const auto* ignorer = ObjectCast<ILayoutIgnorer>(c);
            if (!ignorer) continue;
            if (c->IsBehaviour() && !static_cast<const Behaviour*>(c)->isActiveAndEnabled()) continue;
            ignored = ignorer->ignoreLayout();
        }
        if (!ignored) rectChildren_.push_back(static_cast<RectTransform*>(child));
    }
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Width 200, padding 10 left and 20 right, content 100: required is 130, surplus 70, and centred
// content starts at 10 + 35 = 45. When the content is too large the surplus is negative, so
// centred or far-aligned content starts before the padding edge.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding +
                           static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const RectTransform* self = rectTransform();
    const float available = self ? (axis == 0 ? self->rect().width : self->rect().height) : 0;
    const float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

// Places a child at pos, measured from the parent's left edge (axis 0) or top edge (axis 1). Both
// anchors go to the upper left corner first, so that sizeDelta is the child's size and positions
// count from that corner. A negative size keeps the present size and only moves the child.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size, float scaleFactor) {
    if (!rect) return;
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    // Whole vectors are built from their parts instead of writing one part through
    // operator[]: an element written by a run-time index and the vector read back at
    // once stalls the store buffer, and this runs for every child on every relayout.
    const Vector2 sizeDelta = rect->sizeDelta();
    if (size >= 0) rect->SetSizeDelta(axis == 0 ? Vector2{size, sizeDelta.y} : Vector2{sizeDelta.x, size});
    const float s = size >= 0 ? size : sizeDelta[axis];
    const Vector2 anchored = rect->anchoredPosition();
    // The anchored position is that of the pivot, so the part of the size before the pivot is
    // added; y is negated because it points up while pos counts down. With pos 10, size 40, pivot
    // 0.5 and scale 1, x becomes 30 and y becomes -30.
    const float along = axis == 0 ? pos + s * rect->pivot().x * scaleFactor
                                  : -pos - s * (1.0f - rect->pivot().y) * scaleFactor;
    rect->SetAnchoredPosition(axis == 0 ? Vector2{along, anchored.y} : Vector2{anchored.x, along});
}

void LayoutGroup::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("padding", &LayoutGroup::padding);
    f.Add("childAlignment", &LayoutGroup::childAlignment);
}

}  // namespace engine
