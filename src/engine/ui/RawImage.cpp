/*
 * Builds a graphic's mesh as a single quad over its pixel-adjusted rectangle, in one colour, with
 * the corners of uvRect mapped to the matching corners.
 */
#include "engine/ui/RawImage.h"

namespace engine {

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Color32 c = Color32::FromColor(color_);
    // The triangle indices below start at 0, which holds only for an emptied helper.
    vh.Clear();
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {uvRect.xMin(), uvRect.yMin()});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {uvRect.xMin(), uvRect.yMax()});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {uvRect.xMax(), uvRect.yMax()});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {uvRect.xMax(), uvRect.yMin()});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

void RawImage::DeclareFields(FieldList& f) {
    MaskableGraphic::DeclareFields(f);
    f.Add("uvRect", &RawImage::uvRect);
}

}  // namespace engine
