// The static faces of the current engine's services: Time, Screen, Application,
// LayerMask, Input and the input injector.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>

#include "base/Files.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Looked up again on every call, so nothing here holds on to an engine that has been replaced.
// Null means there is no engine; getters then give a default and setters do nothing.
Engine* E() { return Engine::Current(); }
}  // namespace

// ---- Time ----------------------------------------------------------------------------

uint64_t Time::frameCount() { return E() ? E()->time().frameCount : 0; }
float Time::deltaTime() { return E() ? E()->time().deltaTime : 0.0f; }
float Time::unscaledDeltaTime() { return E() ? E()->time().unscaledDeltaTime : 0.0f; }
float Time::time() {
    if (!E()) return 0.0f;
    const TimeState& t = E()->time();
    // Inside a fixed step the clock reads fixedTime, so code called from there sees time advance
    // by whole steps. timeAsDouble makes the same choice without losing precision to float.
    return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
double Time::timeAsDouble() {
    if (!E()) return 0.0;
    const TimeState& t = E()->time();
    return t.inFixedStep ? t.fixedTime : t.time;
}
float Time::unscaledTime() { return E() ? static_cast<float>(E()->time().unscaledTime) : 0.0f; }
float Time::realtimeSinceStartup() { return E() ? static_cast<float>(E()->time().realtimeSinceStartup) : 0.0f; }
double Time::realtimeSinceStartupAsDouble() { return E() ? E()->time().realtimeSinceStartup : 0.0; }
float Time::timeScale() { return E() ? E()->time().timeScale : 1.0f; }
void Time::SetTimeScale(float scale) {
    // Written as a test for greater than zero so that NaN, like a negative scale, ends up as 0.
    if (E()) E()->time().timeScale = scale > 0 ? scale : 0.0f;
}
float Time::fixedDeltaTime() { return E() ? E()->time().fixedDeltaTime : 0.02f; }
void Time::SetFixedDeltaTime(float step) {
    // The lower bound keeps the step above zero; a step of 0 or less could not move fixed time
    // forward.
    if (E()) E()->time().fixedDeltaTime = std::max(step, 0.0001f);
}
float Time::fixedTime() { return E() ? static_cast<float>(E()->time().fixedTime) : 0.0f; }
float Time::maximumDeltaTime() { return E() ? E()->time().maximumDeltaTime : 1.0f / 3.0f; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (E()) E()->time().maximumDeltaTime = std::max(seconds, 0.0f);
}

// ---- Screen --------------------------------------------------------------------------

int Screen::width() { return E() ? E()->screen().width : ScreenState{}.width; }
int Screen::height() { return E() ? E()->screen().height : ScreenState{}.height; }
float Screen::dpi() { return E() ? E()->screen().dpi : ScreenState{}.dpi; }
Rect Screen::safeArea() {
    if (!E()) return ScreenState{}.safeArea;
    const ScreenState& s = E()->screen();
    // Worked out from the current size at each read, so it follows SetResolution by itself: after
    // SetResolution(2000, 1000) it is {0, 0, 2000, 1000}.
    if (!s.safeAreaSet) return Rect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    return s.safeArea;
}
int Screen::sleepTimeout() { return E() ? E()->screen().sleepTimeout : SleepTimeout::SystemSetting; }
void Screen::SetSleepTimeout(int value) {
    if (E()) E()->screen().sleepTimeout = value;
}
void Screen::SetResolution(int width, int height) {
    if (!E()) return;
    // Sizes are at least 1, so code that divides by width or height does not meet a zero. The
    // stored safe area is left alone.
    E()->screen().width = std::max(width, 1);
    E()->screen().height = std::max(height, 1);
}
void Screen::SetSafeArea(const Rect& area) {
    if (!E()) return;
    E()->screen().safeArea = area;
    E()->screen().safeAreaSet = true;
}
void Screen::ResetSafeArea() {
    // Only the flag is cleared. The old rectangle stays stored but is not read until SetSafeArea
    // replaces it.
    if (E()) E()->screen().safeAreaSet = false;
}
void Screen::SetDpi(float dpi) {
    if (E()) E()->screen().dpi = dpi;
}
Rect Screen::keyboardArea() { return E() ? E()->screen().keyboardArea : Rect{}; }
void Screen::SetKeyboardArea(const Rect& area) {
    if (E()) E()->screen().keyboardArea = area;
}
int Screen::displaySystemHeight() {
    if (!E()) return ScreenState{}.height;
    const ScreenState& s = E()->screen();
    // Zero is a real setting here, so only negative values mean "follow". With a screen height of
    // 1920, a stored -1 reads as 1920 and a stored 0 reads as 0.
    return s.displaySystemHeight < 0 ? s.height : s.displaySystemHeight;
}
void Screen::SetDisplaySystemHeight(int height) {
    if (E()) E()->screen().displaySystemHeight = height < 0 ? -1 : height;
}

// ---- Application ---------------------------------------------------------------------

const char* RuntimePlatformName(RuntimePlatform platform) {
    // There is no default case, so compilers that check enum switches can point out a platform
    // added without a name. The return after the switch covers values outside the enum.
    switch (platform) {
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::LinuxEditor: return "LinuxEditor";
        case RuntimePlatform::WindowsEditor: return "WindowsEditor";
        case RuntimePlatform::OSXEditor: return "OSXEditor";
    }
    return "Android";
}

namespace {
// Indexed by the numeric value of SystemLanguage, so the order must match the enum exactly.
constexpr const char* kLanguageNames[] = {
    "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech", "Danish", "Dutch",
    "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek", "Hebrew", "Hungarian", "Icelandic",
    "Indonesian", "Italian", "Japanese", "Korean", "Latvian", "Lithuanian", "Norwegian", "Polish", "Portuguese",
    "Romanian", "Russian", "SerboCroatian", "Slovak", "Slovenian", "Spanish", "Swedish", "Thai", "Turkish",
    "Ukrainian", "Vietnamese", "ChineseSimplified", "ChineseTraditional", "Hindi", "Unknown"};
// Catches an entry added on one side only. It cannot notice two names that have changed places.
static_assert(std::size(kLanguageNames) == static_cast<size_t>(SystemLanguage::Unknown) + 1);

// Drops trailing slashes so that callers can append "/name" to a path: "/data/app/" becomes
// "/data/app". A lone "/" is kept, as removing it would leave an empty path.
std::string Slashed(const std::filesystem::path& p) {
    std::string s = base::Generic(p);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

const char* SystemLanguageName(SystemLanguage language) {
    // A negative value turns into a very large size_t, so the single upper bound check below
    // covers both ends.
    const auto i = static_cast<size_t>(language);
    return i < std::size(kLanguageNames) ? kLanguageNames[i] : "Unknown";
}

// The inverse of SystemLanguageName. The match is exact, including case, so "english" gives
// Unknown.
SystemLanguage SystemLanguageFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kLanguageNames); ++i)
        if (name == kLanguageNames[i]) return static_cast<SystemLanguage>(i);
    return SystemLanguage::Unknown;
}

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

namespace {
constexpr const char* kDeviceIdFile = ".device_id";

// Accepts just the form NewDeviceId writes: 16 bytes as 32 lowercase hex digits. Uppercase digits
// or a different length make a stored identifier invalid.
bool IsDeviceId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string NewDeviceId() {
    std::random_device rd;
    unsigned char bytes[16];
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        const uint32_t r = rd();
        // Each draw fills four bytes, lowest byte first: 0x0A0B0C0D is stored as 0D 0C 0B 0A. Four
        // draws fill the 16 bytes.
        for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
    return base::ToLower(base::ToHex(bytes, sizeof bytes));
}

int HostMemoryMB() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when it cannot tell; the result is then 0 rather than a nonsense product.
    if (pages <= 0 || pageSize <= 0) return 0;
    // Multiplied in 64 bits because the byte count can exceed 32: 4194304 pages of 4096 bytes are
    // 17179869184 bytes, which gives 16384 MB.
    const uint64_t mb = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024u * 1024u);
    return static_cast<int>(std::min<uint64_t>(mb, static_cast<uint64_t>(std::numeric_limits<int>::max())));
}
}  // namespace

// Looks in memory first, then in the file under persistentDataPath, and makes a new identifier
// only when both fail. The result is cached in the application state, so the file is read at most
// once while that cache is filled.
std::string Application::deviceUniqueIdentifier() {
    Engine* e = E();
    if (!e) return {};
    ApplicationState& a = e->app();
    // A value from SetDeviceUniqueIdentifier is returned here too, without a format check and
    // without being written to the file. Setting an empty string clears the cache, and the next
    // call goes back to the file.
    if (!a.deviceId.empty()) return a.deviceId;
    const std::filesystem::path file = a.persistentDataPath / kDeviceIdFile;
    if (auto stored = base::ReadFile(file); stored.ok()) {
        // Trimmed so that a trailing newline in the file does not make the identifier invalid.
        std::string id = base::Trim(stored.value());
        if (IsDeviceId(id)) return a.deviceId = id;
        Log::Format(LogLevel::Warning, "Application: unreadable device identifier in {0}; making a new one", file.string());
    }
    a.deviceId = NewDeviceId();
    // A failed write is only a warning. The identifier holds for as long as this engine keeps its
    // state, but a later run will not find it in the file.
    if (auto status = base::WriteFileAtomic(file, a.deviceId); !status)
        Log::Format(LogLevel::Warning, "Application: cannot keep the device identifier in {0}: {1}", file.string(),
                    status.error());
    return a.deviceId;
}
void Application::SetDeviceUniqueIdentifier(std::string_view id) {
    if (E()) E()->app().deviceId = std::string(id);
}

// Three places are asked in turn: the value set by SetSystemMemorySize, the app.system_memory_mb
// setting, then the host machine. Negative means "not given" in the first two, so 0 can be
// simulated.
int Application::systemMemorySize() {
    Engine* e = E();
    if (e && e->app().systemMemoryMB >= 0) return e->app().systemMemoryMB;
    const int64_t fromSettings = e ? e->settings().GetInt("app.system_memory_mb", -1) : -1;
    // The setting is 64 bits wide; clamping before the cast keeps a huge value from wrapping to a
    // negative size.
    if (fromSettings >= 0) return static_cast<int>(std::min<int64_t>(fromSettings, std::numeric_limits<int>::max()));
    return HostMemoryMB();
}
void Application::SetSystemMemorySize(int megabytes) {
    if (E()) E()->app().systemMemoryMB = megabytes < 0 ? -1 : megabytes;
}

void Application::Quit(int exitCode) {
    Engine* e = E();
    // The first request wins: a second call neither changes the exit code nor starts quitting
    // again.
    if (!e || e->app_.quitRequested) return;
    e->app_.quitRequested = true;
    e->app_.quitExitCode = exitCode;
    // During a frame only the request is recorded, so objects are not torn down beneath the code
    // that called Quit. Outside a frame it runs at once.
    if (!e->InFrame()) e->RunQuit();
}
bool Application::isQuitting() { return E() && E()->app().isQuitting; }

void Application::OpenURL(std::string_view url) {
    if (!E()) return;
    // The address is only recorded and logged, in call order and with repeats, so tests can check
    // it through openedUrls.
    E()->app().openedUrls.emplace_back(url);
    Log::Format(LogLevel::Log, "Application.OpenURL: {0}", url);
}
std::vector<std::string> Application::openedUrls() { return E() ? E()->app().openedUrls : std::vector<std::string>{}; }

bool Application::isPaused() { return E() && E()->app().paused; }
// Without an engine the application counts as focused, matching isPaused, which then reports
// false.
bool Application::isFocused() { return !E() || E()->app().focused; }
void Application::SimulatePause(bool paused) {
    if (E()) E()->RunPause(paused);
}

uint64_t Application::AddLowMemoryListener(std::function<void()> listener) {
    // Empty functions are refused because SimulateLowMemory would get an exception from each call
    // to one. A refused listener gets 0 instead of an id.
    if (!E() || !listener) return 0;
    ApplicationState& a = E()->app();
    const uint64_t id = a.nextListenerId++;
    a.lowMemoryListeners.emplace_back(id, std::move(listener));
    return id;
}
void Application::RemoveLowMemoryListener(uint64_t id) {
    if (E()) std::erase_if(E()->app().lowMemoryListeners, [id](const auto& l) { return l.first == id; });
}
void Application::SimulateLowMemory() {
    if (!E()) return;
    // The loop runs over a copy, so adding or removing listeners from inside one cannot invalidate
    // it. Such changes count from the next call on: a listener removed by an earlier one still
    // runs this time.
    auto listeners = E()->app().lowMemoryListeners;  // a listener may remove itself
    for (const auto& [id, fn] : listeners) {
        // Caught for each listener separately, so one that throws does not keep the rest from
        // running.
        try {
            fn();
        } catch (const std::exception& ex) {
            Log::Format(LogLevel::Exception, "Low-memory listener threw: {0}", ex.what());
        } catch (...) {
            Log::Error("Low-memory listener threw an unknown exception");
        }
    }
}

// ---- LayerMask ------------------------------------------------------------------------

int LayerMask::NameToLayer(std::string_view name) {
    Engine* e = E();
    // An empty name is turned away first, as it would otherwise match any layer whose stored name
    // is empty.
    if (!e || name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (e->layerNames_[i] == name) return i;
    return -1;
}
std::string LayerMask::LayerToName(int layer) {
    Engine* e = E();
    if (!e || layer < 0 || layer >= 32) return {};
    return e->layerNames_[layer];
}
int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names) {
        // Names that match no layer are skipped without an error. For layers 0 and 5 the mask is 1
        // | 32 = 33.
        const int layer = NameToLayer(n);
        if (layer >= 0) mask |= 1u << layer;
    }
    // The bits are gathered unsigned because layer 31 uses the sign bit; a mask containing it
    // comes out negative.
    return static_cast<int32_t>(mask);
}
void LayerMask::SetLayerName(int layer, std::string_view name) {
    Engine* e = E();
    if (e && layer >= 0 && layer < 32) e->layerNames_[layer] = std::string(name);
}

// ---- Input ---------------------------------------------------------------------------

namespace {
// Stands in when there is no engine, so the getters need no null check and touches() has something
// lasting to refer to.
const InputState kNoInput{};
const InputState& In() { return E() ? E()->input() : kNoInput; }
bool ValidButton(int b) { return b >= 0 && b < 3; }
// Both ends are excluded. A valid key is used directly as an index into the key arrays, here and
// in BeginFrame.
bool ValidKey(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }
}  // namespace

int Input::touchCount() { return static_cast<int>(In().touches.size()); }
Touch Input::GetTouch(int index) {
    const auto& t = In().touches;
    if (index < 0 || static_cast<size_t>(index) >= t.size()) return {};
    return t[static_cast<size_t>(index)];
}
// This is the live list, not a copy: the next BeginFrame changes it, so copy it to keep touches
// across frames.
const std::vector<Touch>& Input::touches() { return In().touches; }
Vector2 Input::mousePosition() { return In().mousePosition; }
Vector2 Input::mouseScrollDelta() { return In().scroll; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && In().mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && In().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && In().mouseUp[b]; }
float Input::GetAxis(std::string_view name) {
    const InputState& s = In();
    // An injected axis takes priority, even over the built-in mouse names. Without one, a mouse
    // movement of 30 pixels in x reads as 3 for "Mouse X".
    if (auto it = s.axes.find(name); it != s.axes.end()) return it->second;
    if (name == "Mouse X") return s.mouseDelta.x * 0.1f;
    if (name == "Mouse Y") return s.mouseDelta.y * 0.1f;
    if (name == "Mouse ScrollWheel") return s.scroll.y;
    return 0.0f;
}
bool Input::GetKey(KeyCode k) { return ValidKey(k) && In().keyHeld[static_cast<int>(k)]; }
bool Input::GetKeyDown(KeyCode k) { return ValidKey(k) && In().keyDown[static_cast<int>(k)]; }
bool Input::GetKeyUp(KeyCode k) { return ValidKey(k) && In().keyUp[static_cast<int>(k)]; }
// Held mouse buttons count as keys here, and anyKeyDown does the same for buttons pressed this
// frame.
bool Input::anyKey() {
    const InputState& s = In();
    return std::any_of(std::begin(s.keyHeld), std::end(s.keyHeld), [](bool b) { return b; }) ||
           std::any_of(std::begin(s.mouseHeld), std::end(s.mouseHeld), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
    const InputState& s = In();
    return std::any_of(std::begin(s.keyDown), std::end(s.keyDown), [](bool b) { return b; }) ||
           std::any_of(std::begin(s.mouseDown), std::end(s.mouseDown), [](bool b) { return b; });
}

namespace {
// Injected input only waits here; the getters do not see it until the next BeginFrame. Without an
// engine it is dropped.
void Queue(InputState::Pending p) {
    if (Engine* e = E()) e->input().pending.push_back(std::move(p));
}
}  // namespace

// The finger id needs no range check, unlike buttons and keys, because BeginFrame searches for it
// and does not index with it.
void InputInjector::Touch(int fingerId, TouchPhase phase, Vector2 position) {
    InputState::Pending p{InputState::Pending::Kind::Touch};
    p.id = fingerId;
    p.phase = phase;
    p.position = position;
    Queue(std::move(p));
}
void InputInjector::MoveMouse(Vector2 position) {
    InputState::Pending p{InputState::Pending::Kind::MouseMove};
    p.position = position;
    Queue(std::move(p));
}
void InputInjector::PressMouse(int button) {
    // Checked before queueing, since BeginFrame uses the id as an array index without looking at
    // it again.
    if (!ValidButton(button)) return;
    InputState::Pending p{InputState::Pending::Kind::MouseDown};
    p.id = button;
    Queue(std::move(p));
}
void InputInjector::ReleaseMouse(int button) {
    if (!ValidButton(button)) return;
    InputState::Pending p{InputState::Pending::Kind::MouseUp};
    p.id = button;
    Queue(std::move(p));
}
void InputInjector::Scroll(float delta) {
    InputState::Pending p{InputState::Pending::Kind::Scroll};
    p.value = delta;
    Queue(std::move(p));
}
void InputInjector::PressKey(KeyCode key) {
    if (!ValidKey(key)) return;
    InputState::Pending p{InputState::Pending::Kind::KeyDown};
    p.id = static_cast<int>(key);
    Queue(std::move(p));
}
void InputInjector::ReleaseKey(KeyCode key) {
    if (!ValidKey(key)) return;
    InputState::Pending p{InputState::Pending::Kind::KeyUp};
    p.id = static_cast<int>(key);
    Queue(std::move(p));
}
void InputInjector::SetAxis(std::string_view name, float value) {
    InputState::Pending p{InputState::Pending::Kind::Axis};
    p.axis = std::string(name);
    p.value = value;
    Queue(std::move(p));
}

// Turns the queued events into the state that Input reports for one frame. What lasts a single
// frame is reset first, then the events are applied in the order they were injected; the other way
// round, the reset would wipe them out. Held buttons, held keys and the mouse position carry over.
void InputState::BeginFrame() {
    mouseDelta = {};
    scroll = {};
    std::fill(std::begin(mouseDown), std::end(mouseDown), false);
    std::fill(std::begin(mouseUp), std::end(mouseUp), false);
    std::fill(std::begin(keyDown), std::end(keyDown), false);
    std::fill(std::begin(keyUp), std::end(keyUp), false);
    // An injected axis therefore lasts one frame and must be set again for the next.
    axes.clear();
    // A finished touch stays listed for the frame in which it ended, so that readers can see its
    // last phase, and goes here one frame later.
    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : touches) {
        // A touch without a new event this frame counts as resting; the events below overwrite
        // this.
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    auto events = std::move(pending);
    // A moved-from vector is valid but its content is unspecified, so it is cleared to start the
    // next queue empty.
    pending.clear();
    for (const Pending& p : events) {
        switch (p.kind) {
            case Pending::Kind::Touch: {
                auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == p.id; });
                if (it == touches.end()) {
                    // An unknown finger is added with whatever phase the event has, so a sequence
                    // need not start with Began.
                    touches.push_back(engine::Touch{p.id, p.position, {}, p.phase, 1});
                } else if (p.phase == TouchPhase::Began) {
                    *it = engine::Touch{p.id, p.position, {}, TouchPhase::Began, 1};
                } else {
                    // Several events for a finger add up within a frame: from x = 10 to 14 and
                    // then 20 the delta is 4 + 6 = 10. The phase is simply that of the last event.
                    it->deltaPosition += p.position - it->position;
                    it->position = p.position;
                    it->phase = p.phase;
                }
                break;
            }
            case Pending::Kind::MouseMove:
                // The delta must be taken before mousePosition is overwritten.
                mouseDelta += p.position - mousePosition;
                mousePosition = p.position;
                break;
            case Pending::Kind::MouseDown:
                // Only a change from released to held counts as a press, so pressing a held button
                // again reports nothing. A press and release queued together set both mouseDown
                // and mouseUp and leave the button not held. Keys work the same way.
                if (!mouseHeld[p.id]) mouseDown[p.id] = true;
                mouseHeld[p.id] = true;
                break;
            case Pending::Kind::MouseUp:
                if (mouseHeld[p.id]) mouseUp[p.id] = true;
                mouseHeld[p.id] = false;
                break;
            case Pending::Kind::Scroll: scroll.y += p.value; break;
            case Pending::Kind::KeyDown:
                if (!keyHeld[p.id]) keyDown[p.id] = true;
                keyHeld[p.id] = true;
                break;
            case Pending::Kind::KeyUp:
                if (keyHeld[p.id]) keyUp[p.id] = true;
                keyHeld[p.id] = false;
                break;
            // The last value wins when an axis is set more than once, whereas scroll amounts add
            // up.
            case Pending::Kind::Axis: axes[p.axis] = p.value; break;
        }
    }
}

}  // namespace engine
