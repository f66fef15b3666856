/*
 * Finds how much of the screen the masks leave to a graphic. The walk goes from the graphic's
 * transform up to its root canvas and intersects the screen rectangles of the active masks on the
 * way. When none applies, the caller's rectangle is left untouched.
 */
#include "engine/ui/MaskableGraphic.h"

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ComponentScan.h"
#include "engine/ui/Masks.h"

namespace engine {

bool MaskableGraphic::ScreenClipRect(Rect& clip) const {
    if (!maskable) return false;
    const Canvas* own = canvas();
    const Canvas* root = own ? own->rootCanvas() : nullptr;
    bool any = false;
    for (const Transform* t = transform(); t; t = t->parent()) {
        const GameObject* go = t->gameObject();
        ui_detail::ForEachComponent<RectMask2D>(go, [&](RectMask2D* m) {
            if (!m->IsActive()) return true;
            const Rect r = m->ScreenRect();
            // The first mask overwrites clip, because its incoming content is the caller's and
            // means nothing here.
            clip = any ? Rect::Intersection(clip, r) : r;
            any = true;
            return true;
        });
        // A Mask does not clip the graphic on its own object, while a RectMask2D there does.
        if (t != transform()) {
            ui_detail::ForEachComponent<Mask>(go, [&](Mask* m) {
                if (!m->MaskEnabled()) return true;
                const Rect r = m->ScreenRect();
                clip = any ? Rect::Intersection(clip, r) : r;
                any = true;
                return true;
            });
        }
        // Checked last, so masks on the root canvas itself still count.
        if (root && go == root->gameObject()) break;
    }
    return any;
}

void MaskableGraphic::DeclareFields(FieldList& f) {
    Graphic::DeclareFields(f);
    f.Add("maskable", &MaskableGraphic::maskable);
}

}  // namespace engine
