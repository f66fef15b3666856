#pragma once
// Text labels of the launcher's views: plain toolkit labels, or right-to-left-capable
// ones (Engine.RtlText and the localised labels built on it), which keep the text as
// written and lay it out in display order. These set and read the text as written
// for either kind.
#include <string>
#include <string_view>

#include "engine/ui/RtlText.h"
#include "engine/ui/Text.h"

namespace Game {

inline void SetLabelText(engine::Text* label, std::string_view text) {
    if (!label) return;
    if (auto* rtl = dynamic_cast<engine::RtlText*>(label))
        rtl->SetText(text);
    else
        label->SetText(text);
}

inline std::string LabelText(const engine::Text* label) {
    if (!label) return {};
    if (const auto* rtl = dynamic_cast<const engine::RtlText*>(label)) return rtl->text();
    return label->text();
}

}  // namespace Game
