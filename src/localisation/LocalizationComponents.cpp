// LocalizationManager: the registered text components, and refreshing them
// when the table changes.
#include "localisation/LocalizationManager.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"

using engine::Log;
using engine::LogLevel;

ILocalization::~ILocalization() {
    if (LocalizationManager::HasInstance()) LocalizationManager::Instance()->UnRegLocalizationAll(this);
}

void LocalizationManager::RegLocalization(ILocalization* localization) {
    if (!localization) return;
    Sync();
    const uint64_t id = nextEntryId_++;
    list_.push_back({localization, id});
    live_.insert(id);
}

void LocalizationManager::UnRegLocalization(ILocalization* localization) {
    auto it =
        std::find_if(list_.begin(), list_.end(), [&](const Entry& e) { return e.item == localization; });
    if (it == list_.end()) return;
    live_.erase(it->id);
    list_.erase(it);
}

void LocalizationManager::UnRegLocalizationAll(ILocalization* localization) {
    std::erase_if(list_, [&](const Entry& e) {
        if (e.item != localization) return false;
        live_.erase(e.id);
        return true;
    });
}

std::vector<ILocalization*> LocalizationManager::LocalizitionList() const {
    std::vector<ILocalization*> out;
    out.reserve(list_.size());
    for (const Entry& e : list_) out.push_back(e.item);
    return out;
}

void LocalizationManager::LocalizeAll() {
    // A component may register or unregister others (or itself) from its Localize: the
    // walk goes over the entries as they were, skipping those gone meanwhile.
    const std::vector<Entry> snapshot = list_;
    for (const Entry& e : snapshot) {
        if (!live_.contains(e.id)) continue;
        try {
            e.item->Localize();
        } catch (const std::exception& ex) {
            Log::Format(LogLevel::Error, "Localize failed! err = {0}", ex.what());
        }
    }
}
