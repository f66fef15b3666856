#pragma once
// MaskableGraphic: a graphic the masks above it clip.
#include "engine/ui/Graphic.h"

namespace engine {

// A graphic that masks (RectMask2D, Mask) above it clip.
class MaskableGraphic : public Graphic {
  public:
    bool maskable = true;
    // The part of the screen the masks above leave visible, in screen pixels; false
    // when no mask applies (the whole screen is visible).
    bool ScreenClipRect(Rect& clip) const;
    const char* TypeName() const override { return "MaskableGraphic"; }
    static void DeclareFields(FieldList& f);

  protected:
    MaskableGraphic() = default;
};

}  // namespace engine
