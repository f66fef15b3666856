/*
 * Derives the grid's cell size from its rectangle, padding, spacing and constraint. ResetSize does
 * the work for both OnEnable and GetSize, and refreshes the aspect ratio first because the
 * constrained cases use it to get the second dimension. If no ratio can be had, the present cell
 * size stays in use.
 */
#include "ui/GridLayoutGroupEx.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Game {

bool GridLayoutGroupEx::UpdateAspectRatio() {
    const float ratio = m_subCellSize.y != 0 ? m_subCellSize.x / m_subCellSize.y : 0.0f;
    // Written as !(ratio > 0) so that NaN is rejected along with zero and negative ratios. On
    // failure aspectRatio keeps its former value.
    if (!(ratio > 0) || !std::isfinite(ratio)) {
        engine::Log::Format(
            engine::LogLevel::Warning,
            "GridLayoutGroupEx on '{0}': sub-cell size {1} gives no aspect ratio; the cell size is kept",
            name(), engine::ToString(m_subCellSize));
        return false;
    }
    aspectRatio = ratio;
    return true;
}

void GridLayoutGroupEx::Start() {
    UpdateAspectRatio();
}

void GridLayoutGroupEx::OnEnable() {
    // Sized before the base class is enabled, so the base starts with the new cell size.
    ResetSize();
    GridLayoutGroup::OnEnable();
}

void GridLayoutGroupEx::ResetSize() {
    if (!m_selfAdaption) return;
    if (!UpdateAspectRatio()) return;
    const engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    const engine::Rect r = rt->rect();
    // A count below 1 is taken as 1, which keeps the divisions below from dividing by zero.
    const int count = constraintCount() > 0 ? constraintCount() : 1;
    switch (constraint) {
        case Constraint::FixedColumnCount: {
            // Width 320, padding 10 on both sides, 3 columns and spacing 5 give 300 / 3 - 5 = 95;
            // with an aspect ratio of 2 the height is 47.5.
            const float w = (r.width - static_cast<float>(padding.left) - static_cast<float>(padding.right)) /
                                static_cast<float>(count) -
                            spacing.x;
            cellSize = {w, w / aspectRatio};
            break;
        }
        case Constraint::FixedRowCount: {
            const float h =
                (r.height - static_cast<float>(padding.top) - static_cast<float>(padding.bottom)) /
                    static_cast<float>(count) -
                spacing.y;
            cellSize = {aspectRatio * h, h};
            break;
        }
        case Constraint::Flexible:
            cellSize = m_subCellSize;
            break;
    }
}

engine::Vector2 GridLayoutGroupEx::GetSize(int row, int col) {
    ResetSize();
    // A row of cells has one gap fewer than cells, hence the spacing taken off: 3 columns of 95
    // with spacing 5 and padding 20 need 300 + 20 - 5 = 315.
    return {(cellSize.x + spacing.x) * static_cast<float>(col) +
                static_cast<float>(padding.left + padding.right) - spacing.x,
            (cellSize.y + spacing.y) * static_cast<float>(row) +
                static_cast<float>(padding.top + padding.bottom) - spacing.y};
}

void GridLayoutGroupEx::DeclareFields(engine::FieldList& f) {
    GridLayoutGroup::DeclareFields(f);
    f.Add("m_subCellSize", &GridLayoutGroupEx::m_subCellSize);
    f.Add("m_selfAdaption", &GridLayoutGroupEx::m_selfAdaption);
    f.Add("aspectRatio", &GridLayoutGroupEx::aspectRatio);
}

}  // namespace Game
