/*
 * Gives a 3D label the same life as the flat one: enabling registers it and fetches its text anew,
 * because refreshes pass it by while it is disabled.
 */
#include "localisation/TextLocalization3D.h"

#include "localisation/LocalizationManager.h"

namespace Game {

void TextLocalization3D::Localize() {
    if (!isLocalizationEnabled) return;
    SetText(LocalizationManager::Instance()->GetValue(std::string_view(textID), false));
}

void TextLocalization3D::OnEnable() {
    engine::RtlText3D::OnEnable();
    LocalizationManager::Instance()->RegLocalization(this);
    Localize();
}

void TextLocalization3D::OnDisable() {
    engine::RtlText3D::OnDisable();
    // Without the HasInstance check, a label disabled after the manager is gone would create a new
    // manager through Instance().
    if (LocalizationManager::HasInstance()) LocalizationManager::Instance()->UnRegLocalization(this);
}

void TextLocalization3D::OnDestroy() {
    engine::RtlText3D::OnDestroy();
    if (LocalizationManager::HasInstance()) LocalizationManager::Instance()->UnRegLocalizationAll(this);
}

void TextLocalization3D::DeclareFields(engine::FieldList& f) {
    engine::RtlText3D::DeclareFields(f);
    f.Add("textID", &TextLocalization3D::textID);
    f.Add("isLocalizationEnabled", &TextLocalization3D::isLocalizationEnabled);
}

}  // namespace Game
