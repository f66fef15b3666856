#pragma once
// Game::TextLocalization3D: the world-space counterpart of TextLocalization (a
// right-to-left-capable 3D text label showing the text of its textID). It
// registers and shows its text each time it is enabled, unregisters when
// disabled or destroyed, and has no start-up check.
#include <string>

#include "engine/ui/RtlText.h"
#include "localisation/ILocalization.h"

namespace Game {

class TextLocalization3D : public engine::RtlText3D, public ILocalization {
    STOREY_COMPONENT(TextLocalization3D)

  public:
    std::string textID;
    bool isLocalizationEnabled = false;

    // Shows GetValue(textID) when isLocalizationEnabled.
    void Localize() override;

    // The label's fields, then "textID" and "isLocalizationEnabled".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace Game
