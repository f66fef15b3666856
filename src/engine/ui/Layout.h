#pragma once
// Automatic layout.
//
// Elements report sizes (ILayoutElement: min, preferred and flexible width/height);
// controllers set sizes and positions of rectangles (ILayoutController: layout
// groups place their children, ContentSizeFitter sizes its own rectangle). Rebuilding
// the layout of a subtree runs:
//   1. every element computes its horizontal input, children before parents;
//   2. every controller sets horizontal sizes, parents before children (on one
//      object, self controllers such as ContentSizeFitter first);
//   3. and 4. the same for the vertical axis.
//
// Only what changed is rebuilt. A change marks its rect transform
// (Transform::MarkLayoutChanged): the engine marks new sizes, anchors, pivots and
// scales, child lists, activity, and behaviours coming or going; components mark
// themselves when a setter changes what they feed into layout (UIBehaviour::
// SetLayoutDirty); the plain fields of layout groups, elements and fitters are
// compared every frame (LayoutFieldWatch). In the UI phase the layout pass rebuilds,
// for each marked rect, its layout root (LayoutRebuilder::LayoutRoot) with everything
// below it, once, inside enabled root canvases; a frame in which nothing was marked
// does no layout at all. LayoutRebuilder::ForceRebuildLayoutImmediate(rect) rebuilds
// one subtree now.
//
// Layout groups place their active children (those without a LayoutElement that
// ignores layout) by anchoring them to their upper-left corner and setting
// anchoredPosition and sizeDelta.
#include <tuple>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

// Where content sits in its box (text in its rectangle, children in a layout group).
enum class TextAnchor : int {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

class ILayoutElement {
  public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    virtual int layoutPriority() const = 0;
};

class ILayoutController {
  public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
// A controller of its children.
class ILayoutGroup : public ILayoutController {};
// A controller of its own rectangle (runs before the object's groups).
class ILayoutSelfController : public ILayoutController {};

class ILayoutIgnorer {
  public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

// A layout component whose settings are plain fields that code writes directly (a
// group's spacing, an element's preferred width). Once a layout pass has seen such a
// component, the UI phase asks it every frame whether those fields changed, and marks
// its layout when they did: writing the field is enough, no setter is needed.
class LayoutFieldWatch {
  public:
    virtual ~LayoutFieldWatch() = default;
    // Compares the fields with the copy taken at the last call and takes a new copy;
    // true when they differed. Overrides add their own fields to the base class's.
    virtual bool LayoutFieldsChanged() = 0;

  protected:
    // Keeps `now` in `last`; true when it differed.
    template <typename Tuple>
    static bool Remember(Tuple& last, const Tuple& now) {
        if (last == now) return false;
        last = now;
        return true;
    }

  private:
    friend class UISystem;
    bool watched_ = false;  // in the UI system's watch list
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
    static void DeclareFields(RecordFields<RectOffset>& f);
};

class LayoutUtility {
  public:
    // Values of the object's layout elements: the highest layout priority wins, equal
    // priorities take the largest value; negative values do not count.
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform* rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform* rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform* rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform* rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform* rect) { return GetFlexibleSize(rect, 1); }
};

class LayoutRebuilder {
  public:
    // Rebuilds the layout of `rect` and everything below it now.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
    // Marks `rect` for the next layout pass (the same as rect->MarkLayoutChanged()).
    static void MarkLayoutForRebuild(RectTransform* rect);
    // What the layout pass rebuilds for a change at `rect`: the topmost of the unbroken
    // chain of parents above it that have an enabled layout group (their placement of
    // children, and their own sizes, depend on it), or `rect` itself.
    static RectTransform* LayoutRoot(RectTransform* rect);
};

// Overrides the sizes an object reports, or takes it out of its parent's layout.
class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer, public LayoutFieldWatch {
    STOREY_COMPONENT(LayoutElement)

  public:
    bool ignoreLayoutFlag = false;
    float minWidthValue = -1, minHeightValue = -1;
    float preferredWidthValue = -1, preferredHeightValue = -1;
    float flexibleWidthValue = -1, flexibleHeightValue = -1;
    int layoutPriorityValue = 1;

    bool ignoreLayout() const override { return ignoreLayoutFlag; }
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return minWidthValue; }
    float preferredWidth() const override { return preferredWidthValue; }
    float flexibleWidth() const override { return flexibleWidthValue; }
    float minHeight() const override { return minHeightValue; }
    float preferredHeight() const override { return preferredHeightValue; }
    float flexibleHeight() const override { return flexibleHeightValue; }
    int layoutPriority() const override { return layoutPriorityValue; }
    bool LayoutFieldsChanged() override;

    // Fields "ignoreLayout", "minWidth", "minHeight", "preferredWidth", "preferredHeight",
    // "flexibleWidth", "flexibleHeight", "layoutPriority".
    static void DeclareFields(FieldList& f);

  private:
    std::tuple<bool, float, float, float, float, float, float, int> seen_;
};

class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup, public LayoutFieldWatch {
  public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    RectTransform* rectTransform() const { return gameObject()->rectTransform(); }
    // The children this group places (collected by CalculateLayoutInputHorizontal).
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }
    int layoutPriority() const override { return 0; }

    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }

    bool LayoutFieldsChanged() override;
    const char* TypeName() const override { return "LayoutGroup"; }
    static void DeclareFields(FieldList& f);

  protected:
    LayoutGroup();
    // Where the block of children starts along the axis for the alignment.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Anchors the child to the upper-left corner and places it at `pos` from there
    // (and gives it `size` when size >= 0).
    static void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size = -1.0f,
                                  float scaleFactor = 1.0f);

    std::vector<RectTransform*> rectChildren_;

  private:
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
    std::tuple<RectOffset, TextAnchor> seen_;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childScaleWidth = false;
    bool childScaleHeight = false;
    bool reverseArrangement = false;

    bool LayoutFieldsChanged() override;
    const char* TypeName() const override { return "HorizontalOrVerticalLayoutGroup"; }
    static void DeclareFields(FieldList& f);

  protected:
    HorizontalOrVerticalLayoutGroup() = default;
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

  private:
    void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;
    std::tuple<float, bool, bool, bool, bool, bool, bool, bool> seen_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    STOREY_COMPONENT(HorizontalLayoutGroup)

  public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    static void DeclareFields(FieldList& f) { HorizontalOrVerticalLayoutGroup::DeclareFields(f); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    STOREY_COMPONENT(VerticalLayoutGroup)

  public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    static void DeclareFields(FieldList& f) { HorizontalOrVerticalLayoutGroup::DeclareFields(f); }
};

class GridLayoutGroup : public LayoutGroup {
    STOREY_COMPONENT(GridLayoutGroup)

  public:
    enum class Corner : int { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;

    // At least 1: a count of 0 or less is stored as 1.
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int count) { constraintCount_ = count < 1 ? 1 : count; }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }
    bool LayoutFieldsChanged() override;

    static void DeclareFields(FieldList& f);

  private:
    void SetCellsAlongAxis(int axis);
    int constraintCount_ = 2;
    std::tuple<Corner, Axis, Vector2, Vector2, Constraint, int> seen_;
};

class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController, public LayoutFieldWatch {
    STOREY_COMPONENT(ContentSizeFitter)

  public:
    enum class FitMode : int { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    bool LayoutFieldsChanged() override;
    static void DeclareFields(FieldList& f);

  private:
    void Fit(int axis);
    std::tuple<FitMode, FitMode> seen_;
};

}  // namespace engine
