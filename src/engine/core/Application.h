#pragma once
// Application facts and events of the current engine: platform, folders, language,
// identity, quit, URLs opened, pause and low memory. Every fact is settable so tests
// can play any device.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer, WindowsPlayer, OSXPlayer, LinuxEditor, WindowsEditor, OSXEditor };
const char* RuntimePlatformName(RuntimePlatform platform);

// Device languages, with the engine's English names ("Chinese", "English", ...).
enum class SystemLanguage {
    Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English, Estonian,
    Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic, Indonesian, Italian, Japanese, Korean,
    Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian, SerboCroatian, Slovak, Slovenian,
    Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese, ChineseSimplified, ChineseTraditional, Hindi, Unknown
};
const char* SystemLanguageName(SystemLanguage language);
// By English name; Unknown when the name is not one of the above.
SystemLanguage SystemLanguageFromName(std::string_view name);

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct ApplicationState {
    RuntimePlatform platform = RuntimePlatform::Android;
    SystemLanguage language = SystemLanguage::English;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::filesystem::path persistentDataPath;
    std::filesystem::path streamingAssetsPath;
    std::filesystem::path temporaryCachePath;
    std::string identifier;
    std::string version;
    std::string productName;
    std::string region;  // two-letter name of the current region ("US")
    std::string clipboard;
    std::string deviceId;      // cached; read from or written to the persistent-data folder
    int systemMemoryMB = -1;   // -1: setting "app.system_memory_mb", else the host's memory
    int targetFrameRate = -1;
    bool isQuitting = false;
    bool quitRequested = false;
    int quitExitCode = 0;
    bool paused = false;
    bool focused = true;
    std::vector<std::string> openedUrls;
    std::vector<std::pair<uint64_t, std::function<void()>>> lowMemoryListeners;
    uint64_t nextListenerId = 1;
};

class Application {
public:
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool isMobilePlatform();
    static bool isEditor();

    static std::string persistentDataPath();   // forward slashes, no trailing slash
    static std::string streamingAssetsPath();
    static std::string temporaryCachePath();

    static SystemLanguage systemLanguage();
    static std::string systemLanguageName();   // "Chinese", "English", ...
    static void SetSystemLanguage(SystemLanguage language);

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    static std::string identifier();  // build setting "app.identifier"
    static std::string version();     // build setting "app.version"
    static std::string productName(); // build setting "app.product_name"
    // Two-letter name of the device's current region (build setting "app.region", default "US").
    static std::string regionName();
    static void SetRegionName(std::string_view region);

    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // The device clipboard (simulated).
    static std::string clipboard();
    static void SetClipboard(std::string_view text);

    // The device's unique identifier: 32 lowercase hex digits, made once per persistent-
    // data folder and kept there (file ".device_id"), so the same folder always gives the
    // same value and another folder another device. When the folder cannot be written the
    // value still holds for the rest of the run.
    static std::string deviceUniqueIdentifier();
    static void SetDeviceUniqueIdentifier(std::string_view id);  // device simulation (not stored)

    // System memory in megabytes: the value set here, else the build setting
    // "app.system_memory_mb", else the host's physical memory.
    static int systemMemorySize();
    static void SetSystemMemorySize(int megabytes);  // negative: back to the setting / host value

    // Asks the application to quit: at the end of the current frame (immediately when
    // called outside a frame) OnApplicationQuit runs on every behaviour, the stored
    // settings are saved and isQuitting becomes true. Engine::QuitRequested() tells the
    // run loop to stop.
    static void Quit(int exitCode = 0);
    static bool isQuitting();

    // Recorded, never opened.
    static void OpenURL(std::string_view url);
    static std::vector<std::string> openedUrls();

    static bool isPaused();
    static bool isFocused();
    // Simulates the device pausing or resuming the app: OnApplicationPause(paused) on every behaviour.
    static void SimulatePause(bool paused);

    // Low-memory notification. Listeners are removed with RemoveLowMemoryListener.
    static uint64_t AddLowMemoryListener(std::function<void()> listener);
    static void RemoveLowMemoryListener(uint64_t id);
    static void SimulateLowMemory();
};

}  // namespace engine
