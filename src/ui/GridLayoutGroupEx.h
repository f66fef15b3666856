#pragma once
// Game::GridLayoutGroupEx: a grid layout whose cell size follows the space it has.
// With a fixed column (row) count the cells share the width (height) left after the
// padding, less the spacing, and keep the aspect ratio of m_subCellSize; without a
// constraint the cells are m_subCellSize. The size is worked out when the component
// is enabled (and by ResetSize / GetSize).
#include "engine/core/Math.h"
#include "engine/ui/Layout.h"

namespace Game {

class GridLayoutGroupEx : public engine::GridLayoutGroup {
    STOREY_COMPONENT(GridLayoutGroupEx)

  public:
    // The cell size without a constraint, and the source of the aspect ratio.
    engine::Vector2 m_subCellSize{1, 1};
    // Recompute the cell size (off: the cell size stays as it is set).
    bool m_selfAdaption = true;
    // m_subCellSize x divided by y.
    float aspectRatio = 1.0f;

    void ResetSize();
    // The constraint as an integer (0 flexible, 1 fixed columns, 2 fixed rows).
    int GetConstraint() const { return static_cast<int>(constraint); }
    int GetConstraintCount() const { return constraintCount(); }
    // The size that `row` x `col` cells need, with spacing and padding.
    engine::Vector2 GetSize(int row, int col);

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;
    void OnEnable() override;

  private:
    // Updates aspectRatio from m_subCellSize; false (and a warning) when it cannot.
    bool UpdateAspectRatio();
};

}  // namespace Game
