/*
 * Measures and places the rectangles of a UI subtree, first across and then down. A rebuild
 * gathers the active layout components into a flat list, measures from the children up, and then
 * lets the controllers write sizes and positions from the parents down. Groups store their totals
 * per axis, and LayoutUtility chooses by priority among the components that answer for one object.
 * The child list of a group is gathered in the horizontal measuring step and reused by the later
 * steps, so their order matters. Layout fields are also remembered, so that a later change to them
 * can be noticed.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/ui/UISystem.h"

namespace engine {

void RectOffset::DeclareFields(RecordFields<RectOffset>& f) {
    f.Add("left", &RectOffset::left);
    f.Add("right", &RectOffset::right);
    f.Add("top", &RectOffset::top);
    f.Add("bottom", &RectOffset::bottom);
}

// ---- LayoutUtility ------------------------------------------------------------------------

namespace {
// Asks the enabled layout elements on one object for a value. The highest priority that gives an
// answer wins, and among equal priorities the larger value does. The fallback is returned when no
// element answers.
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
        // A negative value means the element has no say. It is skipped before maxPriority is
        // raised, so an element of priority 1 answering -1 does not hide one of priority 0
        // answering 64.
        if (value < 0) continue;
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

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    // Preferred is kept at or above the minimum: with a minimum of 80 and a preferred size of 50
    // the answer is 80. The two are looked up separately, so they may come from different
    // components.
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

// Elements that return -1, as Image does, are passed over, which leaves 0 and so no share of spare
// room.
float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

// ---- LayoutRebuilder -------------------------------------------------------------------------

namespace {
// One pass collects the layout components of a subtree (parents before children);
// the four steps then run over that list without looking at other components again.
struct LayoutItem {
    Behaviour* behaviour;  // null for components that are not behaviours
    const GameObject* object;
    ILayoutElement* element;
    ILayoutController* controller;
    // Worked out once while collecting, because ControlAxis tests it twice for each item.
    bool selfController;
};
// Holds indexes and not pointers, because the item list may move in memory as it grows. The range
// is half open, from begin up to but not including end.
struct LayoutNode {
    uint32_t begin, end;  // items of this object
};

// Checked again before each call: a layout callback may turn components or objects off.
bool Live(const LayoutItem& item) {
    return !item.behaviour || (item.behaviour->enabled() && item.object->activeInHierarchy());
}

void CollectLayout(RectTransform* rect, std::vector<LayoutNode>& nodes, std::vector<LayoutItem>& items) {
    UISystem* ui = UISystem::Get();
    std::vector<Transform*> stack{rect};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject* go = t->gameObject();
        // Leaving here also drops everything below this object, since its children have not been
        // pushed yet. Active rectangles under a plain transform are therefore not reached from
        // this root.
        if (!t->IsRect() || !go->activeInHierarchy() || go->IsDestroyPending()) continue;
        const auto begin = static_cast<uint32_t>(items.size());
        for (size_t i = 1; i < go->componentCount(); ++i) {  // [0] is the transform
            Component* c = go->componentAt(i);
            if (!c || c->IsDestroyPending()) continue;
            auto* element = ObjectCast<ILayoutElement>(c);
            auto* controller = ObjectCast<ILayoutController>(c);
            if (!element && !controller) continue;
            auto* b = c->IsBehaviour() ? static_cast<Behaviour*>(c) : nullptr;
            if (b && !b->enabled()) continue;  // the object is active (checked above)
            // What this rebuild reads from the component's fields is what later frames compare with.
            if (auto* watch = ObjectCast<LayoutFieldWatch>(c); watch && ui) ui->WatchLayoutFields(c, watch);
            items.push_back(
                {b, go, element, controller, controller && ObjectCast<ILayoutSelfController>(c) != nullptr});
        }
        const auto end = static_cast<uint32_t>(items.size());
        // An object without layout components gets no node, but its children are still visited.
        if (end != begin) nodes.push_back({begin, end});
        const auto& children = t->children();
        // Pushed last to first, so that the stack hands them back in sibling order, each parent
        // ahead of its children. Both axis passes depend on that order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

void InputAxis(const std::vector<LayoutNode>& nodes, const std::vector<LayoutItem>& items, int axis) {
    // Runs backwards through the list, so children are measured before their parents. A group adds
    // up its children's sizes and would otherwise read the totals of an earlier rebuild.
    for (auto n = nodes.rbegin(); n != nodes.rend(); ++n)
        for (uint32_t i = n->begin; i < n->end; ++i) {
            const LayoutItem& item = items[i];
            if (!item.element || !Live(item)) continue;
            if (axis == 0)
                item.element->CalculateLayoutInputHorizontal();
            else
                item.element->CalculateLayoutInputVertical();
        }
}

void ControlAxis(const std::vector<LayoutNode>& nodes, const std::vector<LayoutItem>& items, int axis) {
    // Runs forwards, so a parent has sized its children before they arrange their own. On each
    // object the self controllers go first, because a group beside them reads the rectangle they
    // have just resized.
    for (const LayoutNode& n : nodes)
        for (int selfPass = 1; selfPass >= 0; --selfPass)
            for (uint32_t i = n.begin; i < n.end; ++i) {
                const LayoutItem& item = items[i];
                if (!item.controller || item.selfController != (selfPass == 1) || !Live(item)) continue;
                if (axis == 0)
                    item.controller->SetLayoutHorizontal();
                else
                    item.controller->SetLayoutVertical();
            }
}
}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) return;
    // Sized like the last rebuild's lists: the same subtree is often rebuilt again.
    UISystem* ui = UISystem::Get();
    std::vector<LayoutNode> nodes;
    std::vector<LayoutItem> items;
    if (ui) {
        nodes.reserve(ui->lastLayoutNodes);
        items.reserve(ui->lastLayoutItems);
    }
    CollectLayout(rect, nodes, items);
    if (ui) {
        // These counts serve as a hint for the next reserve; a wrong one costs memory or a
        // reallocation but does not change the result.
        ui->lastLayoutNodes = nodes.size();
        ui->lastLayoutItems = items.size();
    }
    // The sizes and positions the rebuild writes are its results, not changes to lay out again.
    Engine* engine = Engine::Current();
    if (engine) engine->MuteLayoutChanges(true);
    // The horizontal axis is finished, placing included, before anything vertical is measured.
    // Heights may depend on final widths: a grid with a flexible constraint counts its columns
    // from the width to find its rows.
    InputAxis(nodes, items, 0);
    ControlAxis(nodes, items, 0);
    InputAxis(nodes, items, 1);
    ControlAxis(nodes, items, 1);
    if (engine) engine->MuteLayoutChanges(false);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    // Marks the rectangle and does no layout here; ForceRebuildLayoutImmediate is the way to get
    // results at once.
    if (rect) rect->MarkLayoutChanged();
}

namespace {
bool HasLiveLayoutGroup(const GameObject* go) {
    if (!go->activeInHierarchy()) return false;
    for (size_t i = 1; i < go->componentCount(); ++i) {  // [0] is the transform
        const Component* c = go->componentAt(i);
        if (!c || c->IsDestroyPending() || !ObjectCast<ILayoutGroup>(c)) continue;
        if (!c->IsBehaviour() || static_cast<const Behaviour*>(c)->isActiveAndEnabled()) return true;
    }
    return false;
}
}  // namespace

// Climbs as long as the direct parent is a rectangle with an active layout group, and returns the
// topmost one reached. For a button in a row in a column on a plain panel that is the column. A
// parent without a group ends the climb even if a group sits higher up, and null gives null.
RectTransform* LayoutRebuilder::LayoutRoot(RectTransform* rect) {
    RectTransform* root = rect;
    while (root) {
        Transform* parent = root->parent();
        if (!parent || !parent->IsRect() || !HasLiveLayoutGroup(parent->gameObject())) break;
        root = static_cast<RectTransform*>(parent);
    }
    return root;
}

// ---- LayoutElement ------------------------------------------------------------------------------

bool LayoutElement::LayoutFieldsChanged() {
    // Any field that takes part in layout has to be in this list, or changing it will not be
    // noticed.
    return Remember(seen_, {ignoreLayoutFlag, minWidthValue, minHeightValue, preferredWidthValue, preferredHeightValue,
                            flexibleWidthValue, flexibleHeightValue, layoutPriorityValue});
}

// The declared names differ from the members, such as minWidth for minWidthValue. Renaming a
// member leaves the declared name alone, while editing the string changes the name the field is
// known by.
void LayoutElement::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("ignoreLayout", &LayoutElement::ignoreLayoutFlag);
    f.Add("minWidth", &LayoutElement::minWidthValue);
    f.Add("minHeight", &LayoutElement::minHeightValue);
    f.Add("preferredWidth", &LayoutElement::preferredWidthValue);
    f.Add("preferredHeight", &LayoutElement::preferredHeightValue);
    f.Add("flexibleWidth", &LayoutElement::flexibleWidthValue);
    f.Add("flexibleHeight", &LayoutElement::flexibleHeightValue);
    f.Add("layoutPriority", &LayoutElement::layoutPriorityValue);
}

// ---- LayoutGroup ----------------------------------------------------------------------------------

LayoutGroup::LayoutGroup() = default;

bool LayoutGroup::LayoutFieldsChanged() { return Remember(seen_, {padding, childAlignment}); }

// Gathers the children that take part, in sibling order. Derived groups call this first in their
// horizontal step, and the vertical and placing steps use the same list without gathering it
// again.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    rectChildren_.clear();
    const RectTransform* self = rectTransform();
    if (!self) return;
    for (Transform* child : self->children()) {
        if (!child->IsRect() || !child->gameObject()->activeInHierarchy() ||
            child->gameObject()->IsDestroyPending())
            continue;
        bool ignored = false;
        const GameObject* go = child->gameObject();
        for (size_t i = 1; i < go->componentCount() && !ignored; ++i) {
            const Component* c = go->componentAt(i);
            if (!c || c->IsDestroyPending()) continue;
            const auto* ignorer = ObjectCast<ILayoutIgnorer>(c);
            if (!ignorer) continue;
            if (c->IsBehaviour() && !static_cast<const Behaviour*>(c)->isActiveAndEnabled()) continue;
            // The loop ends at the first enabled component that asks to be ignored. One that
            // answers false does not settle it, and the search goes on.
            ignored = ignorer->ignoreLayout();
        }
        if (!ignored) rectChildren_.push_back(static_cast<RectTransform*>(child));
    }
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // Alignments are numbered row by row with three to a row. Value 5 gives 5 % 3 = 2, so 1.0 or
    // fully right, and 5 / 3 = 1, so 0.5 or the middle row.
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Distance from the left or top edge to where the content begins. The argument excludes padding,
// which is added here, so callers holding a total with padding must take it off first.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding +
                           static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const RectTransform* self = rectTransform();
    const float available = self ? (axis == 0 ? self->rect().width : self->rect().height) : 0;
    // With width 200, padding 10 + 10 and content of 100 the surplus is 80, and centring starts at
    // 10 + 40 = 50. Content that is too large makes the surplus negative: 220 gives -40 and a
    // start of -10, so it overflows evenly on both sides.
    const float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

// Places one axis of a child, with pos measured from the parent's left or top edge. A negative
// size leaves the child's size as it is.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size, float scaleFactor) {
    if (!rect) return;
    // Both anchors go to the parent's top left corner before anything is written, because the size
    // delta and the position are measured from the anchors.
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    Vector2 sizeDelta = rect->sizeDelta();
    if (size >= 0) {
        sizeDelta[axis] = size;
        rect->SetSizeDelta(sizeDelta);
    }
    const float s = sizeDelta[axis];
    // The whole vector is read and one component replaced, so the position set for the other axis
    // survives.
    Vector2 anchored = rect->anchoredPosition();
    // The anchored position is that of the pivot, and y grows upwards while pos grows downwards.
    // With pos 20, size 40, pivot 0.5 and scale 1, x becomes 40 and y becomes -40.
    anchored[axis] = axis == 0 ? pos + s * rect->pivot()[axis] * scaleFactor
                               : -pos - s * (1.0f - rect->pivot()[axis]) * scaleFactor;
    rect->SetAnchoredPosition(anchored);
}

void LayoutGroup::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("padding", &LayoutGroup::padding);
    f.Add("childAlignment", &LayoutGroup::childAlignment);
}

// ---- HorizontalOrVerticalLayoutGroup ----------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const {
    // Equal minimum and preferred sizes mean that an uncontrolled child neither shrinks nor grows
    // when the group is squeezed.
    if (!controlSize) {
        min = child->sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion works by giving each child a share of at least 1, so children with no
    // flexible size of their own split the spare room equally.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // The two flags differ in value exactly when the axis runs along the group, so a row on axis 0
    // and a column on axis 1 both give false here.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    for (RectTransform* child : rectChildren_) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        // Totals are measured in the group's units, so a child of 80 scaled by 0.5 counts as 40.
        if (useScale) {
            const float scale = child->localScale()[axis];
            min *= scale;
            preferred *= scale;
            flexible *= scale;
        }
        if (alongOtherAxis) {
            // Across the group each child stands alone against the padding. Widths of 40, 70 and
            // 55 with a padding of 10 give 80, and spacing plays no part.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing;
            totalPreferred += preferred + spacing;
            totalFlexible += flexible;
        }
    }
    // Takes off the spacing added after the last child. An empty group must be left out, or its
    // total would fall below its padding.
    if (!alongOtherAxis && !rectChildren_.empty()) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Reads the totals stored by CalcAlongAxis for this axis and the gathered child list, so it must
// follow the measuring steps. Across the group each child is fitted on its own; along it the
// children are laid one after another.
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
    const int startIndex = reverseArrangement ? count - 1 : 0;
    // The loops test for inequality, so the end must lie exactly one step past the last child: -1
    // when reversed, count otherwise.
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
            // Flexible children may fill the inner size, others stop at their preferred size, and
            // neither goes below the minimum.
            const float required = math::EngineClamp(innerSize, min, flexible > 0 ? size : preferred);
            // The alignment works with the scaled size, while the size written stays unscaled. In
            // a group of 100 with padding 5 + 5, a child of 90 scaled by 0.5 takes 45, and
            // centring starts it at 5 + 22.5 = 27.5.
            const float start = GetStartOffset(axis, required * scale);
            if (controlSize) {
                SetChildAlongAxis(child, axis, start, required, scale);
            } else {
                // Matters when forced expansion gives an uncontrolled child a larger cell. A child
                // of 30 in a cell of 90 is moved in by 30 when centred.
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
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(
                axis, GetTotalPreferredSize(axis) -
                          static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()));
        else if (GetTotalFlexibleSize(axis) > 0)
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    float minMaxLerp = 0;
    // Tells how far the group has got from its minimum to its preferred size. With totals of 120
    // and 360 and a size of 180 the factor is 0.25, so a child with 40 and 120 gets 60. Below the
    // minimum it stays at 0, and the children overflow.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = math::Clamp01((size - GetTotalMinSize(axis)) /
                                   (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    for (int i = startIndex; i != endIndex; i += step) {
        RectTransform* child = rectChildren_[static_cast<size_t>(i)];
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        const float scale = useScale ? child->localScale()[axis] : 1.0f;
        float childSize = math::LerpUnclamped(min, preferred, minMaxLerp);
        // The multiplier is above 0 only when there is room beyond the preferred total. With 60 to
        // spare and a flexible total of 3, each unit is worth 20, and a child with 2 grows by 40.
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize, scale);
        } else {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
            SetChildAlongAxis(child, axis, pos + offsetInCell, -1.0f, scale);
        }
        // Moves on by the scaled cell, not by the child's own size, so an uncontrolled child in a
        // larger cell does not pull the next one closer.
        pos += childSize * scale + spacing;
    }
}

bool HorizontalOrVerticalLayoutGroup::LayoutFieldsChanged() {
    // Stored in locals so that both run each time; a short-circuit would leave this class's
    // remembered values behind when a base field changed.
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
    // Has to come before the measuring, which would otherwise add up the children of an earlier
    // rebuild.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() {
    // Uses the list from the horizontal step, so children added or removed since then are not seen
    // until the next rebuild.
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
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, true);
}
void VerticalLayoutGroup::SetLayoutHorizontal() {
    // Across a column, so each child is fitted to the width by itself.
    SetChildrenAlongAxis(0, true);
}
void VerticalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, true);
}

// ---- GridLayoutGroup ----------------------------------------------------------------------------

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    // The cell counts below need the child list that this call gathers.
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(rectChildren_.size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint == Constraint::FixedRowCount) {
        // Rounds up to the columns needed: 7 children in 3 rows give 3. The 0.001 stops a quotient
        // a hair above a whole number from adding an empty column, and 6 in 3 still gives 2.
        minColumns = preferredColumns = static_cast<int>(
            std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount_) - 0.001f));
    } else {
        // The grid can shrink to a single column but would like to be about square: 10 children
        // prefer 4 columns, the square root of 10 rounded up.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    const float h = static_cast<float>(padding.horizontal());
    // Adds a spacing per column and takes one off at the end: 3 columns of 100 with spacing 10
    // make 330 - 10 = 320 plus padding. The flexible size of -1 lies in the range LayoutProperty
    // skips.
    SetLayoutInputForAxis(h + (cellSize.x + spacing.x) * static_cast<float>(minColumns) - spacing.x,
                          h + (cellSize.x + spacing.x) * static_cast<float>(preferredColumns) - spacing.x, -1,
                          0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int count = static_cast<int>(rectChildren_.size());
    int minRows = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minRows = static_cast<int>(
            std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount_) - 0.001f));
    } else if (constraint == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        // This is the width left by the horizontal placing step, which is why that step must come
        // before vertical measuring.
        const float width = rectTransform() ? rectTransform()->rect().width : 0;
        const float step = cellSize.x + spacing.x;
        const int cellCountX =
            step > 0
                ? std::max(
                      1, static_cast<int>(std::floor(
                             (width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f) / step)))
                : 1;
        minRows = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(cellCountX)));
    }
    // The number of rows is already settled, so minimum and preferred height are the same.
    const float minSpace = static_cast<float>(padding.vertical()) +
                           (cellSize.y + spacing.y) * static_cast<float>(minRows) - spacing.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

// Handles both axes in two calls that must come in order: axis 0 writes the sizes, and axis 1
// writes the positions from the group's size on both axes.
void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const int count = static_cast<int>(rectChildren_.size());
    if (axis == 0) {
        // Sizes only; positions need both axes and are set in the vertical step.
        for (RectTransform* child : rectChildren_) {
            child->SetAnchorMin({0, 1});
            child->SetAnchorMax({0, 1});
            child->SetSizeDelta(cellSize);
        }
        return;
    }
    const RectTransform* self = rectTransform();
    // Stopping on an empty grid also keeps the ranges from 1 to count below valid.
    if (!self || count == 0) return;
    const float width = self->rect().width, height = self->rect().height;
    int cellCountX = 1, cellCountY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        // A whole-number division rounded up: 7 cells in 3 columns make 2 full rows and 1 more.
        // When everything fits in one row the count stays 1.
        if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (constraint == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        const float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
        // If a cell takes up no room, any number fits, and the division is avoided. The huge count
        // is cut down to the number of children where the used cells are worked out.
        cellCountX =
            stepX <= 0
                ? std::numeric_limits<int>::max()
                : std::max(1, static_cast<int>(std::floor(
                                  (width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f) /
                                  stepX)));
        cellCountY =
            stepY <= 0
                ? std::numeric_limits<int>::max()
                : std::max(1, static_cast<int>(std::floor(
                                  (height - static_cast<float>(padding.vertical()) + spacing.y + 0.001f) /
                                  stepY)));
    }
    // The corner number is split in two: the remainder picks left or right and the quotient top or
    // bottom, so 3 mirrors both axes.
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    int cellsPerMainAxis, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        // The number of cells placed before wrapping to the next line, a row or a column depending
        // on startAxis.
        cellsPerMainAxis = cellCountX;
        // Counts the cells in use, not those that would fit. With room for 5 columns and 3
        // children this is 3, so the alignment centres the block that is really there.
        actualX = math::EngineClamp(cellCountX, 1, count);
        actualY = math::EngineClamp(
            cellCountY, 1,
            static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis))));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = math::EngineClamp(cellCountY, 1, count);
        actualX = math::EngineClamp(
            cellCountX, 1,
            static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis))));
    }
    // One spacing fewer than cells, because gaps lie between them; GetStartOffset adds the
    // padding.
    const Vector2 required{
        static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
        static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y};
    const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < count; ++i) {
        int posX, posY;
        if (startAxis == Axis::Horizontal) {
            // With 3 cells to a line, index 7 lands in column 1 of row 2 when filling by rows, and
            // in column 2 of row 1 when filling by columns.
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        } else {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        // Mirrors within the cells in use, so with 3 columns the first child moves from column 0
        // to column 2. Counting from the cells that would fit could push children outside the
        // aligned block.
        if (cornerX == 1) posX = actualX - 1 - posX;
        if (cornerY == 1) posY = actualY - 1 - posY;
        RectTransform* child = rectChildren_[static_cast<size_t>(i)];
        SetChildAlongAxis(child, 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(posX),
                          cellSize.x);
        SetChildAlongAxis(child, 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(posY),
                          cellSize.y);
    }
    (void)width;
}

bool GridLayoutGroup::LayoutFieldsChanged() {
    // Both checks run before they are combined, so a change in the padding does not keep the
    // grid's own fields from being remembered.
    const bool base = LayoutGroup::LayoutFieldsChanged();
    const bool own = Remember(seen_, {startCorner, startAxis, cellSize, spacing, constraint, constraintCount_});
    return base || own;
}

void GridLayoutGroup::DeclareFields(FieldList& f) {
    LayoutGroup::DeclareFields(f);
    f.Add("startCorner", &GridLayoutGroup::startCorner);
    f.Add("startAxis", &GridLayoutGroup::startAxis);
    f.Add("cellSize", &GridLayoutGroup::cellSize);
    f.Add("spacing", &GridLayoutGroup::spacing);
    f.Add("constraint", &GridLayoutGroup::constraint);
    // Goes through its setter, unlike the fields above. The count is a divisor in the row and
    // column sums, so it must not be zero.
    f.AddProperty("constraintCount", &GridLayoutGroup::constraintCount, &GridLayoutGroup::SetConstraintCount);
}

// ---- ContentSizeFitter -------------------------------------------------------------------------------

void ContentSizeFitter::Fit(int axis) {
    // Resizes its own object from the sizes its components report, so the measuring step for this
    // axis must have run on them already.
    RectTransform* rt = gameObject()->rectTransform();
    if (!rt) return;
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    // Leaves this axis as it is, so a fitter can follow the content in height while the width is
    // set elsewhere.
    if (mode == FitMode::Unconstrained) return;
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                : LayoutUtility::GetPreferredSize(rt, axis);
    // Changes the size on one axis and keeps the anchors, so an object anchored to stretch can be
    // fitted as well.
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                  size);
}

// Both fit modes are compared, since changing either one changes the size that Fit writes.
bool ContentSizeFitter::LayoutFieldsChanged() { return Remember(seen_, {horizontalFit, verticalFit}); }

void ContentSizeFitter::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("horizontalFit", &ContentSizeFitter::horizontalFit);
    f.Add("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace engine
