// LayoutElement: sizes set by hand for the layout groups above.
#include "engine/ui/Layout.h"

namespace engine {

// The list holds the same eight fields that DeclareFields registers; a new field that affects
// layout belongs in both, or a change to it would go unnoticed here.
bool LayoutElement::LayoutFieldsChanged() {
    return Remember(seen_, {ignoreLayoutFlag, minWidthValue, minHeightValue, preferredWidthValue, preferredHeightValue,
                            flexibleWidthValue, flexibleHeightValue, layoutPriorityValue});
}

// The quoted names are separate from the member names ("minWidth" stands for minWidthValue), so
// renaming a member must leave its string alone.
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

}  // namespace engine
