// GridLayoutGroup: children placed in cells of one size, row by row or column by column.
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// Asks for a width from the number of columns. The base step runs before rectChildren_ is counted.
void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(rectChildren_.size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint == Constraint::FixedRowCount) {
        // Rounds up to whole columns; the small subtraction keeps a float error from adding one.
        // Seven children in 3 rows give 2.33, so 3 columns; six give exactly 2.
        minColumns = preferredColumns = static_cast<int>(
            std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount_) - 0.001f));
    } else {
        // One column is enough at minimum, while the preferred shape is about square: 10 children
        // have a root of 3.16, so 4 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    const float h = static_cast<float>(padding.horizontal());
    // n columns have n - 1 gaps, hence the one spacing taken off. Three columns of 100 with
    // spacing 10 and padding 20 need 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(h + (cellSize.x + spacing.x) * static_cast<float>(minColumns) - spacing.x,
                          h + (cellSize.x + spacing.x) * static_cast<float>(preferredColumns) - spacing.x, -1,
                          0);
}

// In the flexible case the row count depends on the current width, so the horizontal pass must
// have been applied before this runs.
void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int count = static_cast<int>(rectChildren_.size());
    int minRows = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minRows = static_cast<int>(
            std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount_) - 0.001f));
    } else if (constraint == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        const float width = rectTransform() ? rectTransform()->rect().width : 0;
        const float step = cellSize.x + spacing.x;
        // Adding one spacing makes up for the last column having no gap after it, and 0.001 keeps
        // an exact fit from rounding down: width 340, padding 20, cell 100 and spacing 10 give
        // 330.001 / 110, so 3 columns. At least one column is assumed however narrow the rectangle
        // is.
        const int cellCountX =
            step > 0
                ? std::max(
                      1, static_cast<int>(std::floor(
                             (width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f) / step)))
                : 1;
        minRows = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(cellCountX)));
    }
    const float minSpace = static_cast<float>(padding.vertical()) +
                           (cellSize.y + spacing.y) * static_cast<float>(minRows) - spacing.y;
    // Minimum and preferred height are the same.
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

// Needs both calls, axis 0 first: that one sets anchors and size, and the call for axis 1 places
// the children on both axes.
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
    // The clamps below use count as their upper limit, so they need at least one child.
    if (!self || count == 0) return;
    const float width = self->rect().width, height = self->rect().height;
    int cellCountX = 1, cellCountY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        // Integer division rounded up: 7 children in 3 columns make 2 full rows and one more.
        if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (constraint == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        const float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
        // A step of zero or less can't be divided by, so the axis counts as unlimited. With a
        // horizontal start axis, all children then land in row 0, because i % max is i and i / max
        // is 0.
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
    // Splits the corner's number into two flags: an odd value mirrors the columns, and 2 or 3
    // mirrors the rows.
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    int cellsPerMainAxis, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Counts the cells in use rather than those that fit, so alignment works on the occupied
        // block: 2 children in a grid with room for 5 columns give 2.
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
    // Size of that block without padding: 3 columns of 100 with spacing 10 take 320.
    const Vector2 required{
        static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
        static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y};
    const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < count; ++i) {
        int posX, posY;
        // With 3 cells per line, child 5 goes to column 2, row 1 when filling rows, and to column
        // 1, row 2 when filling columns.
        if (startAxis == Axis::Horizontal) {
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        } else {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        // Mirrors within the used cells: with 3 columns, column 0 becomes 2, so a partly filled
        // last row starts at the right.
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

// The layout settings can be written without a setter, so changes are found by comparing them with
// the values last seen. Both checks run before the || so that a change in the base fields can't
// skip Remember and leave seen_ behind.
bool GridLayoutGroup::LayoutFieldsChanged() {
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
    // The one setting here registered with a getter and setter; the others are bound directly to
    // their members.
    f.AddProperty("constraintCount", &GridLayoutGroup::constraintCount, &GridLayoutGroup::SetConstraintCount);
}

}  // namespace engine
