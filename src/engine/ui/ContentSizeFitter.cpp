// ContentSizeFitter: sizes its own rectangle to its min or preferred size.
#include "engine/ui/Layout.h"

namespace engine {

// Fits one axis (0 is the width, any other value the height) and leaves the other untouched. An
// unconstrained axis keeps its current size.
void ContentSizeFitter::Fit(int axis) {
    RectTransform* rt = gameObject()->rectTransform();
    if (!rt) return;
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) return;
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                  size);
}

// Lists the fields Fit reads its modes from; a new field that affects the fit belongs in this list
// too.
bool ContentSizeFitter::LayoutFieldsChanged() { return Remember(seen_, {horizontalFit, verticalFit}); }

void ContentSizeFitter::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("horizontalFit", &ContentSizeFitter::horizontalFit);
    f.Add("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace engine
