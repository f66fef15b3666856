// Application: the current engine's platform, folders, language, identity, quitting,
// pause and focus, opened URLs and low-memory listeners.
#include <algorithm>

#include "base/Paths.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Looked up anew on each call, so the accessors follow whichever engine is current. It is null
// when there is none; getters then return a fixed default and setters do nothing.
Engine* E() { return Engine::Current(); }
// Gives paths one spelling, so callers can append "/name" themselves: "/data/app//" becomes
// "/data/app". The size check keeps a lone "/" from being stripped to an empty string.
std::string Slashed(const std::filesystem::path& p) {
    std::string s = base::Generic(p);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

// The fallback matches the default in ApplicationState, so code running without an engine sees the
// same platform as a fresh engine would report.
RuntimePlatform Application::platform() { return E() ? E()->app().platform : RuntimePlatform::Android; }
void Application::SetPlatform(RuntimePlatform platform) {
    if (E()) E()->app().platform = platform;
}
bool Application::isMobilePlatform() {
    const RuntimePlatform p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
bool Application::isEditor() {
    const RuntimePlatform p = platform();
    return p == RuntimePlatform::LinuxEditor || p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor;
}
std::string Application::persistentDataPath() { return E() ? Slashed(E()->app().persistentDataPath) : std::string(); }
std::string Application::streamingAssetsPath() { return E() ? Slashed(E()->app().streamingAssetsPath) : std::string(); }
std::string Application::temporaryCachePath() { return E() ? Slashed(E()->app().temporaryCachePath) : std::string(); }
SystemLanguage Application::systemLanguage() { return E() ? E()->app().language : SystemLanguage::English; }
std::string Application::systemLanguageName() { return SystemLanguageName(systemLanguage()); }
void Application::SetSystemLanguage(SystemLanguage language) {
    if (E()) E()->app().language = language;
}
NetworkReachability Application::internetReachability() {
    return E() ? E()->app().reachability : NetworkReachability::ReachableViaLocalAreaNetwork;
}
void Application::SetInternetReachability(NetworkReachability reachability) {
    if (E()) E()->app().reachability = reachability;
}
std::string Application::identifier() { return E() ? E()->app().identifier : std::string(); }
std::string Application::version() { return E() ? E()->app().version : std::string(); }
std::string Application::productName() { return E() ? E()->app().productName : std::string(); }
std::string Application::regionName() { return E() ? E()->app().region : std::string(); }
void Application::SetRegionName(std::string_view region) {
    if (E()) E()->app().region = std::string(region);
}
int Application::targetFrameRate() { return E() ? E()->app().targetFrameRate : -1; }
void Application::SetTargetFrameRate(int fps) {
    if (E()) E()->app().targetFrameRate = fps;
}
std::string Application::clipboard() { return E() ? E()->app().clipboard : std::string(); }
void Application::SetClipboard(std::string_view text) {
    if (E()) E()->app().clipboard = std::string(text);
}

// Inside a frame this only leaves the request and exit code in the state, and the quit itself is
// carried out later by the engine. Outside a frame RunQuit is called before this returns.
void Application::Quit(int exitCode) {
    Engine* e = E();
    // The first request wins: after Quit(3), a later Quit(0) returns here and the exit code stays
    // 3.
    if (!e || e->app_.quitRequested) return;
    // Set before RunQuit, so a quit callback that calls Quit again stops at the check above
    // instead of starting a second quit.
    e->app_.quitRequested = true;
    e->app_.quitExitCode = exitCode;
    if (!e->InFrame()) e->RunQuit();
}
// Not the same as quitRequested: after a Quit inside a frame the request is already set while this
// can still be false.
bool Application::isQuitting() { return E() && E()->app().isQuitting; }

void Application::OpenURL(std::string_view url) {
    if (!E()) return;
    E()->app().openedUrls.emplace_back(url);
    Log::Format(LogLevel::Log, "Application.OpenURL: {0}", url);
}
std::vector<std::string> Application::openedUrls() { return E() ? E()->app().openedUrls : std::vector<std::string>{}; }

bool Application::isPaused() { return E() && E()->app().paused; }
// Without an engine the application counts as focused, in line with the state's default, whereas
// isPaused answers false.
bool Application::isFocused() { return !E() || E()->app().focused; }
void Application::SimulatePause(bool paused) {
    if (E()) E()->RunPause(paused);
}

// Ids count up from 1 and are not reused within one engine's state, so 0 can mean that nothing was
// registered, either for lack of an engine or because the function is empty.
uint64_t Application::AddLowMemoryListener(std::function<void()> listener) {
    if (!E() || !listener) return 0;
    ApplicationState& a = E()->app();
    const uint64_t id = a.nextListenerId++;
    a.lowMemoryListeners.emplace_back(id, std::move(listener));
    return id;
}
void Application::RemoveLowMemoryListener(uint64_t id) {
    // An id that is not in the list, including 0, removes nothing, so removing twice does no harm.
    if (E()) std::erase_if(E()->app().lowMemoryListeners, [id](const auto& l) { return l.first == id; });
}
void Application::SimulateLowMemory() {
    if (!E()) return;
    // Walking the copy keeps the loop valid when listeners change the list. A listener added
    // during the pass first runs at the next one, and one removed during the pass is still called
    // if its turn had not come.
    auto listeners = E()->app().lowMemoryListeners;  // a listener may remove itself
    for (const auto& [id, fn] : listeners) {
        // Caught per listener, so one that throws does not keep the later ones from being told.
        try {
            fn();
        } catch (const std::exception& ex) {
            Log::Format(LogLevel::Exception, "Low-memory listener threw: {0}", ex.what());
        } catch (...) {
            Log::Error("Low-memory listener threw an unknown exception");
        }
    }
}

}  // namespace engine
