/*
 * Reads files from the application's streaming-assets folder and answers with none or false when a
 * name does not lead to a regular file there. Exists and ReadAllText both turn the name into a
 * path through Resolve and look at the disk on every call, with nothing cached. The only shared
 * state is the ready flag that Init sets, and the reads do not consult it.
 */
#include "define/StreamingAssets.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/Files.h"
#include "base/Paths.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Game {

namespace {

struct ReaderState {
    uint64_t engineSerial = 0;
    bool initialized = false;
};

// The static outlives an engine, so a changed serial resets the flag; no current engine counts as
// serial 0.
ReaderState& State() {
    static ReaderState state;
    engine::Engine* current = engine::Engine::Current();
    const uint64_t serial = current ? current->serial() : 0;
    if (serial != state.engineSerial) state = ReaderState{serial, false};
    return state;
}

std::optional<std::filesystem::path> Resolve(std::string_view relative) {
    // Operating system calls end a path at the first NUL, so the file opened could differ from the
    // name that was checked.
    if (relative.find('\0') != std::string_view::npos) return std::nullopt;
    auto path = base::JoinInside(StreamingAssets::Root(), relative);
    if (!path) return std::nullopt;
    return std::move(path).value();
}

}  // namespace

void StreamingAssets::Init() {
    ReaderState& s = State();
    if (s.initialized) return;
    s.initialized = true;
    engine::Log::Info("StreamingAssets reader ready->" + Root());
}

bool StreamingAssets::IsInitialized() {
    return State().initialized;
}

std::string StreamingAssets::Root() {
    return engine::Application::streamingAssetsPath();
}

bool StreamingAssets::Exists(std::string_view relative) {
    auto path = Resolve(relative);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec);
}

std::optional<std::string> StreamingAssets::ReadAllText(std::string_view relative) {
    auto path = Resolve(relative);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    auto text = base::ReadFile(*path);
    if (!text) return std::nullopt;
    return std::move(text).value();
}

}  // namespace Game
