#pragma once
// Game::TextLocalization: a right-to-left-capable text label that shows the
// current language's text of its textID.
//
// Each time it is enabled it registers with LocalizationManager and shows its
// text; when disabled it unregisters (and it never stays registered once it is
// destroyed). With isLocalizationEnabled off it leaves its text alone. When it
// starts without preserveNumbers it logs an error: Arabic numbers would show
// backwards.
#include <string>

#include "engine/ui/RtlText.h"
#include "localisation/ILocalization.h"

namespace Game {

class TextLocalization : public engine::RtlText, public ILocalization {
    STOREY_COMPONENT(TextLocalization)

  public:
    // The start-up error, followed by the object's name.
    static constexpr const char* kNoPreserveNumbersError =
        "Txt控件没勾选preserveNumbers，阿拉伯语显示会有问题:";

    std::string textID;
    bool isLocalizationEnabled = false;

    // Shows GetValue(textID) when isLocalizationEnabled.
    void Localize() override;

    // The label's fields, then "textID" and "isLocalizationEnabled".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace Game
