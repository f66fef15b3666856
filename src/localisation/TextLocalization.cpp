/*
 * Keeps a label on the current language's text: enabling registers it and fetches the text at
 * once, since a disabled label is off the manager's list and misses table changes.
 */
#include "localisation/TextLocalization.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "localisation/LocalizationManager.h"

namespace Game {

void TextLocalization::Localize() {
    if (!isLocalizationEnabled) return;
    SetText(LocalizationManager::Instance()->GetValue(std::string_view(textID), false));
}

void TextLocalization::OnEnable() {
    engine::RtlText::OnEnable();
    LocalizationManager::Instance()->RegLocalization(this);
    Localize();
}

void TextLocalization::Start() {
    engine::RtlText::Start();
    if (!preserveNumbers()) engine::Log::Error(std::string(kNoPreserveNumbersError) + gameObject()->name());
}

void TextLocalization::OnDisable() {
    engine::RtlText::OnDisable();
    // Instance() creates a manager when there is none, so the HasInstance check keeps teardown
    // from reviving a destroyed one.
    if (LocalizationManager::HasInstance()) LocalizationManager::Instance()->UnRegLocalization(this);
}

void TextLocalization::OnDestroy() {
    engine::RtlText::OnDestroy();
    // Takes out every entry of this label, where OnDisable removes one.
    if (LocalizationManager::HasInstance()) LocalizationManager::Instance()->UnRegLocalizationAll(this);
}

void TextLocalization::DeclareFields(engine::FieldList& f) {
    engine::RtlText::DeclareFields(f);
    f.Add("textID", &TextLocalization::textID);
    f.Add("isLocalizationEnabled", &TextLocalization::isLocalizationEnabled);
}

}  // namespace Game
