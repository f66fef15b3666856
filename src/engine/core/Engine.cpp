// Construction and teardown of the engine: its folders, settings, application facts,
// layer names and first scene; on destruction everything it holds goes, in order.
#include "engine/core/Engine.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Brings one engine up and takes it down. The constructor claims the process-wide pointer, settles
// the folders, reads settings from files beside the executable and in the data folder, then fills
// the application facts and layer names from them and creates two scenes. The order matters, since
// later steps read what earlier ones settled. The destructor destroys the objects while routines,
// preferences and scenes still exist, and clears the pointer only after those are gone, so
// callbacks can still reach the engine.
Engine* g_current = nullptr;
// Taken before the check for a living engine, so a construction that throws uses up a number too.
std::atomic<uint64_t> g_nextSerial{1};

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

// Runs for each engine constructed; from the second on, Register finds the existing entries and
// returns them.
void RegisterCoreTypes() {
    ComponentTypes::Register<Transform>();
    ComponentTypes::Register<RectTransform>();
}
}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)), serial_(g_nextSerial++) {
    if (g_current) {
        throw std::logic_error("engine::Engine: another engine is alive; destroy it before creating a new one");
    }
    g_current = this;
    Log::SetMainThread();
    RegisterCoreTypes();

    std::error_code ec;
    if (options_.persistentDataPath.empty()) {
        // Process id and serial keep engines apart: process 4321 with serial 2 gets
        // storey-engine-4321-2. Process ids are reused, so leftovers under that name are removed
        // first.
        ownedTempRoot_ = std::filesystem::temp_directory_path(ec) /
                         ("storey-engine-" + std::to_string(::getpid()) + "-" + std::to_string(serial_));
        std::filesystem::remove_all(ownedTempRoot_, ec);
        options_.persistentDataPath = ownedTempRoot_ / "PersistentData";
        if (options_.temporaryCachePath.empty()) options_.temporaryCachePath = ownedTempRoot_ / "Cache";
    }
    // Still empty only when the caller chose the persistent folder: /data/game/save gives
    // /data/game/Cache.
    if (options_.temporaryCachePath.empty())
        options_.temporaryCachePath = options_.persistentDataPath.parent_path() / "Cache";
    // Never empty: readers join file names to it, and an empty folder would put them at
    // the file system's root.
    if (options_.streamingAssetsPath.empty()) {
        options_.streamingAssetsPath = (ownedTempRoot_.empty() ? options_.persistentDataPath.parent_path()
                                                               : ownedTempRoot_) /
                                       "StreamingAssets";
        // Created only inside the engine's own temporary root; next to a caller's folder the path
        // is set but nothing is made.
        if (!ownedTempRoot_.empty()) std::filesystem::create_directories(options_.streamingAssetsPath, ec);
    }
    std::filesystem::create_directories(options_.persistentDataPath, ec);
    if (ec)
        Log::Format(LogLevel::Error, "Engine: cannot create the persistent-data folder {0}: {1}",
                    options_.persistentDataPath.string(), ec.message());
    std::filesystem::create_directories(options_.temporaryCachePath, ec);
    // Must be settled before the settings are read, because one storey.toml is looked for here.
    if (options_.dataPath.empty()) options_.dataPath = options_.persistentDataPath;

    if (options_.loadSettingsFiles) {
        std::filesystem::path exeDir = ExecutableDir();
        for (const auto& file : {exeDir / "storey.toml", options_.dataPath / "storey.toml"}) {
            // When the executable's folder is unknown the path is a bare storey.toml, which would
            // be read from the working directory.
            if (file.parent_path().empty()) continue;
            if (auto status = settings_.LoadFile(file); !status) Log::Error(status.error());
        }
    }

    app_.persistentDataPath = options_.persistentDataPath;
    app_.streamingAssetsPath = options_.streamingAssetsPath;
    app_.temporaryCachePath = options_.temporaryCachePath;
    app_.identifier = settings_.GetString("app.identifier", "com.storey.game");
    app_.version = settings_.GetString("app.version", "1.0.0");
    app_.productName = settings_.GetString("app.product_name", "Storey");
    app_.region = settings_.GetString("app.region", "US");
    {
        SystemLanguage lang = SystemLanguageFromName(settings_.GetString("app.language", "English"));
        app_.language = lang == SystemLanguage::Unknown ? SystemLanguage::English : lang;
    }

    layerNames_[0] = "Default";
    layerNames_[1] = "TransparentFX";
    layerNames_[2] = "Ignore Raycast";
    layerNames_[4] = "Water";
    layerNames_[5] = "UI";
    for (int i = 0; i < 32; ++i) {
        // Settings override the built-in names too: layers.0 replaces Default. Layers without
        // either stay empty.
        if (auto name = settings_.Find("layers." + std::to_string(i))) layerNames_[i] = *name;
    }

    auto untitled = std::make_unique<Scene>("Untitled");
    // The raw pointer is taken before the move; scenes_ owns the scene.
    activeScene_ = untitled.get();
    scenes_.push_back(std::move(untitled));
    dontDestroyScene_ = std::make_unique<Scene>("DontDestroyOnLoad");
    dontDestroyScene_->dontDestroyOnLoad_ = true;
    // Gives the routines a clock before the first Step.
    UpdateClock();
}

Engine::~Engine() {
    DestroyEverything();
    routines_.Clear();
    for (auto& list : hooks_) list.clear();
    addedHooks_.clear();
    if (prefs_) {
        // Saved after the objects are gone, so values written in OnDestroy are kept. Without any
        // use of prefs() there is nothing to save.
        if (auto status = prefs_->Save(); !status) Log::Error(status.error());
        prefs_.reset();
    }
    prefabs_.clear();
    scenes_.clear();
    unloadedScenes_.clear();
    dontDestroyScene_.reset();
    g_current = nullptr;
    if (!ownedTempRoot_.empty()) {
        std::error_code ec;
        // Comes after the save, since prefs.db lies below this folder when the engine made it.
        std::filesystem::remove_all(ownedTempRoot_, ec);
    }
}

Engine* Engine::Current() { return g_current; }

PrefsStore& Engine::prefs() {
    if (!prefs_) prefs_ = std::make_unique<PrefsStore>(options_.persistentDataPath / "prefs.db");
    return *prefs_;
}

RoutineHandle Engine::StartRoutine(Routine routine) { return routines_.Start(nullptr, std::move(routine)); }

}  // namespace engine
