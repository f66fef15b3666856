// LocalizationManager: the texts of identifiers in the current table.
#include "localisation/LocalizationManager.h"

#include "engine/core/Prefs.h"

const std::string* LocalizationManager::FindText(std::string_view textID) {
    // Sync runs before the search, so a table left from an earlier engine is dropped instead of
    // answering.
    Sync();
    auto it = dic_.find(textID);
    return it == dic_.end() ? nullptr : &it->second;
}

std::string LocalizationManager::GetValue(std::string_view textID, bool isLauncher) {
    // An entry whose text is empty still counts as found, and the stored setting is then not
    // consulted.
    if (const std::string* text = FindText(textID)) return *text;
    if (isLauncher) return engine::Prefs::GetString(textID, "");
    return {};
}

std::string LocalizationManager::GetValue(const char* textID, bool isLauncher) {
    // Tested before the conversion, since a string_view cannot be built from a null pointer.
    if (!textID) return kNullTextId;
    return GetValue(std::string_view(textID), isLauncher);
}

const LocalizationManager::TextTable& LocalizationManager::dic() {
    Sync();
    return dic_;
}
