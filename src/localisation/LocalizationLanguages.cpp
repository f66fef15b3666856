// LocalizationManager: which languages are known, the language the launcher
// starts with, and switching the current language.
#include "localisation/LocalizationManager.h"

#include <algorithm>
#include <utility>

#include "base/Strings.h"
#include "define/GameDefine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/RunReport.h"

using engine::Log;
using engine::LogLevel;

bool LocalizationManager::IsKnownLanguage(std::string_view language) {
    if (language.empty()) return false;
    for (const auto& [code, name] : Game::GameDefine::LANGUAGE_AERA_FULL_NAME())
        if (base::Contains(name, language)) return true;
    return false;
}

std::string LocalizationManager::StartupLanguage() {
    return StartupLanguage(engine::Prefs::GetString(CURRENT_FULL_lANGUAGE, ""));
}

std::string LocalizationManager::StartupLanguage(std::string_view stored) {
    // A stored name that is not one of the language names (a damaged or foreign value)
    // counts as none: switching to it would never complete, and the launcher waits
    // for the switch.
    const auto& table = Game::GameDefine::LANGUAGE_AERA_FULL_NAME();
    const bool isName =
        std::any_of(table.begin(), table.end(), [stored](const auto& row) { return row.second == stored; });
    if (!stored.empty() && !base::Contains(stored, "Chinese") && isName) return std::string(stored);
    return Game::GameDefine::FullLanguage();
}

namespace {

// The languages switched to, for the run's summary line: "texts switched to English,
// then Arabic, then English".
void ReportSwitch(const std::string& language) {
    static engine::EngineLocal<std::string> line;
    std::string& text = line.get();
    text += text.empty() ? "texts switched to " + language : ", then " + language;
    engine::RunReport::Summary("texts", text);
}

}  // namespace

void LocalizationManager::SwitchLanguage(std::nullptr_t, Callback cb) {
    SwitchLanguage(std::string_view(), std::move(cb));
}

void LocalizationManager::SwitchLanguage(std::string_view language, Callback cb) {
    Sync();
    const bool known = IsKnownLanguage(language);
    if (known && language == curLanguage()) {
        if (loadPending_) {
            // The current language's table is on its way: answer once it is in place.
            if (cb) waiting_.push_back(std::move(cb));
            return;
        }
        if (!dic_.empty()) {
            InvokeCallback(cb);
            return;
        }
        LoadLocalizedText(std::move(cb));
        return;
    }
    if (!known) {
        if (!language.empty())
            Log::Format(LogLevel::Warning, "SwitchLanguage: unknown language {0}, staying with {1}", language,
                        curLanguage());
        InvokeCallback(cb);
        return;
    }
    curLanguage() = std::string(language);
    ReportSwitch(curLanguage());
    LoadLocalizedText(std::move(cb));
}
