// LocalizationManager: the launcher's texts, kept in the stored settings for
// the next start.
#include "localisation/LocalizationManager.h"

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using engine::Log;
using engine::LogLevel;

void LocalizationManager::InitAppLauncherText() {
    engine::Prefs::SetString(CURRENT_FULL_lANGUAGE, curLanguage());
    for (const std::string& id : APP_LAUNCHER_TEXT) {
        const std::string value = GetValue(std::string_view(id), false);
        if (!value.empty()) engine::Prefs::SetString(id, value);
    }
    // The launcher reads these on the next start, possibly after a crash: keep them now.
    if (base::Status saved = engine::Prefs::Save(); !saved)
        Log::Format(LogLevel::Error, "InitAppLauncherText failed! err = {0}", saved.error());
}

void LocalizationManager::ClearAppLauncherText() {
    engine::Prefs::DeleteKey(CURRENT_FULL_lANGUAGE);
    for (const std::string& id : APP_LAUNCHER_TEXT) engine::Prefs::DeleteKey(id);
    if (base::Status saved = engine::Prefs::Save(); !saved)
        Log::Format(LogLevel::Error, "ClearAppLauncherText failed! err = {0}", saved.error());
}
