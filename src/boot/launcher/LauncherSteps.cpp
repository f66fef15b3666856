#include "boot/launcher/LauncherSteps.h"

#include <filesystem>
#include <utility>

#include "base/Files.h"
#include "boot/launcher/LauncherSettings.h"
#include "engine/core/Application.h"
#include "localisation/LocalizationManager.h"
#include "net/HTTPManager.h"

namespace Game::LauncherSteps {

std::string ForLog(std::string_view text) {
    return MaskAccessCode(HTTPManager::ForLog(text));
}

std::string TransferFailure(const std::shared_ptr<engine::WebRequest>& request) {
    if (!request) return "no request";
    return "code " + std::to_string(request->responseCode()) + ", " + ForLog(request->error());
}

engine::Routine WaitForHandle(content::AsyncOperationHandle handle) {
    // Named waits throughout: GCC 12 mishandles temporaries with captures in co_await.
    engine::WaitUntil done([handle] { return !handle.IsValid() || handle.IsDone(); });
    co_await done;
}

bool Succeeded(const content::AsyncOperationHandle& handle) {
    return handle.IsValid() && handle.IsDone() && handle.Status() == content::AsyncOperationStatus::Succeeded;
}

std::string StatusText(const content::AsyncOperationHandle& handle) {
    return handle.IsValid() ? content::StatusName(handle.Status()) : "Invalid";
}

std::optional<std::string> ReadText(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto text = base::ReadFile(path);
    if (!text) return std::nullopt;
    return std::move(text).value();
}

std::string BuiltinPath(std::string_view relative) {
    return engine::Application::streamingAssetsPath() + "/" + std::string(relative);
}

std::string GetText(std::string_view key) {
    return LocalizationManager::Instance()->GetValue(key, true);
}

bool TextsReady() {
    return LocalizationManager::Initialize();
}

void ReloadTexts() {
    LocalizationManager::Instance()->LoadLocalizedText(nullptr);
}

}  // namespace Game::LauncherSteps
