#pragma once
// The small helpers that every step of the hot update shares (the GameLauncher
// sources: GameLauncher.cpp for the life cycle and the view, LauncherLookup.cpp,
// LauncherPackage.cpp, LauncherVersion.cpp, LauncherCatalog.cpp and
// LauncherDownload.cpp for the steps). Internal to the launcher.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/AsyncOperation.h"
#include "engine/core/Routine.h"
#include "engine/web/WebRequest.h"

namespace Game::LauncherSteps {

// A URL, path or error text as the launcher logs it: credentials masked, bounded.
std::string ForLog(std::string_view text);
// How a transfer that did not complete ended, for a log line: "code 200, <error>".
std::string TransferFailure(const std::shared_ptr<engine::WebRequest>& request);

// Waits until a content operation is done; an invalid handle (no package, or an
// operation released meanwhile) ends the wait too.
engine::Routine WaitForHandle(content::AsyncOperationHandle handle);
bool Succeeded(const content::AsyncOperationHandle& handle);
// The operation's status name, or "Invalid".
std::string StatusText(const content::AsyncOperationHandle& handle);

// A regular file's text, or none.
std::optional<std::string> ReadText(const std::string& path);
// A path inside the streaming-assets folder (the built-in content).
std::string BuiltinPath(std::string_view relative);

// A launcher text: the current table's, else the one stored by the last run.
std::string GetText(std::string_view key);
// True once the first text table load has ended.
bool TextsReady();
// The text table again, from the content now in use.
void ReloadTexts();

}  // namespace Game::LauncherSteps
