#include "Framework.h"

#include <system_error>

#include "boot/BootLua.h"
#include "data/BinarySerialize.h"
#include "boot/launcher/CustomDownloaderInstall.h"
#include "boot/launcher/GameLauncher.h"
#include "boot/launcher/LauncherLua.h"
#include "data/LuaBindings.h"
#include "engine/core/Log.h"
#include "engine/render/raster/SceneRaster.h"
#include "engine/tween/TweenComponents.h"
#include "engine/ui/UISystem.h"
#include "engine/web/WebClient.h"
#include "localisation/LocalisationLua.h"
#include "lua/EngineBindings.h"
#include "lua/LuaComponents.h"
#include "lua/LuaManager.h"
#include "lua/tween/TweenLua.h"
#include "net/AES.h"
#include "net/NetLua.h"
#include "platform/BridgeBindings.h"
#include "platform/PlatformBindings.h"
#include "resources/ResManager.h"
#include "resources/ResourcesLua.h"
#include "scene/SceneLua.h"
#include "platform/SdkBindings.h"
#include "ui/UILua.h"

namespace storey_app {

namespace fs = std::filesystem;

std::vector<::Framework::Lua::Binder> ModuleBinders() {
    return {
        &::Framework::Lua::BindEngine,      // lua: GameObject, Transform, values, Time, Screen, Input, Prefs ...
        &Common::Utils::BindDataClasses,    // data: LuaTableText, FileHelper, GZipHelper, TimeHelper
        &::Framework::Lua::BindPlatform,    // platform: DeviceUtil, DeviceBase, DeviceInfo, ClipboardManager
        &::Framework::Lua::BindSDK,         // sdk: SDKManager, Game.SDK.Firebase, Tapjoy, Bugly, journal
        &::Framework::Lua::BindPlatformBridges,  // platform: AndroidDevice, Game.Plat.AndroidWapper/IOSWapper, NativeMessageBus, recorders
        &::Framework::Lua::BindLocalization,  // localisation: LocalizationManager, Game.TextLocalization(3D), Engine.RtlText(3D)
        &Common::Utils::RegisterSceneLua,   // scene: SceneHelper, CameraFollow, Engine.Canvas/Button/... (UI toolkit)
        &Game::RegisterUILua,               // ui: GridLayoutGroupEx, FloatUIRange, FpsUI, TipsHelper
        &::Framework::Lua::BindNet,         // net: HTTPManager, HTTPManager.Request, HTTPManager.AssetBundle
        &::Framework::Lua::BindResources,   // resources: ResManager, AddressedAssetInfo, AssetInfo, ContentLoadEx, Content.*
        &Game::BindBoot,                    // boot: GameDefine, VersionInfo, views, GameScheduler, GameEntry
        &Game::BindLauncher,                // boot/launcher: Game.GameLauncher
        &::Framework::Lua::BindTweens,      // lua: Common.Utils.TweenUtil, Engine.Tween(s), Engine.Ease, tween components
        &::Framework::Lua::BindLuaBehaviours,      // lua: Framework.Lua.LuaBehavior, LuaBridge, LuaKeyValue
        &::Framework::Lua::BindPointerEventRelay,  // lua: Common.Utils.EventTriggerListener, PassEventHander
    };
}

namespace {

// The Lua host's services that the modules above it provide.
void InstallServices(::Framework::Lua::LuaHostServices& services) {
    services.binders = ModuleBinders();
    Game::SDK::InstallHostServices(services);  // Track -> SDKManager::Track
    ::Framework::Lua::InstallResourceServicesForLuaHost(services);  // script texts and the script map through ResManager
    Game::GameLauncher::InstallHostServices(services);              // the launcher bar follows the script start-up
}

}  // namespace

base::Result<std::unique_ptr<AppFramework>> AppFramework::Create(const FrameworkOptions& options) {
    engine::EngineOptions eo;
    if (!options.dataDir.empty()) {
        eo.dataPath = options.dataDir;
        eo.persistentDataPath = options.dataDir / "PersistentData";
        eo.streamingAssetsPath = options.dataDir / "StreamingAssets";
        eo.temporaryCachePath = options.dataDir / "Cache";
        for (const fs::path& dir : {eo.persistentDataPath, eo.streamingAssetsPath}) {
            std::error_code ec;
            fs::create_directories(dir, ec);
            if (ec) return base::Fail("cannot create " + dir.string() + ": " + ec.message());
        }
    }
    if (!options.sampleDir.empty()) {
        eo.scenesPath = options.sampleDir / "Scenes";
        eo.resourcesPath = options.sampleDir / "Resources";
    }

    // Component types that templates and scenes name.
    engine::RegisterUIComponentTypes();
    Common::Utils::RegisterSceneComponentTypes();
    Game::RegisterUIComponentTypes();
    engine::tween::RegisterTweenComponentTypes();  // TweenAnimation, TweenPathAnimation
    ::Framework::Lua::RegisterLuaComponentTypes();  // LuaBridge, LuaBehavior, EventTriggerListener, PassEventHander

    auto framework = std::make_unique<AppFramework>(Key{});
    framework->engine_ = std::make_unique<engine::Engine>(eo);
    engine::Engine& engine = *framework->engine_;

    engine::WebClient::Default().SetOptions(engine::WebClientOptions::FromSettings(engine.settings()));
    framework->webPoll_ =
        engine.AddFrameHook(engine::FramePhase::EarlyUpdate, [] { engine::WebClient::PollDefault(); });
    Common::Template::BinarySerialize::SetPersistentDataPath(engine::Application::persistentDataPath());
    if (base::Status cipher = Common::Utils::AES::Configure(engine.settings()); !cipher)
        engine::Log::Format(engine::LogLevel::Error, "storey: the payload cipher is not configured: {0}",
                            cipher.error());

    engine::raster::InstallSceneRasteriser();  // camera renders, screenshots and snapshots draw the 3D scene
    InstallServices(LuaManager::Services());
    Game::GameLauncher::InstallHook();  // the entry scene's CheckUpdate and InitGame reach the launcher
    Game::InstallCustomDownloader();    // the custom bundle downloader, for version records that ask for it
    return framework;
}

AppFramework::~AppFramework() {
    webPoll_.Reset();
    engine_.reset();
    // The resource manager unsubscribes from the sprite-atlas requests when it goes:
    // it must go before the process's static objects do.
    ResManager::DestroyInstance();
}

}  // namespace storey_app
