/*
 * Makes the boot module reachable from Lua by registering its native classes on a LuaEnv. BindBoot
 * is the way in: it registers component types and templates, then runs one binder for the game
 * definitions, one for the views and one for the behaviours. Properties are handed over as
 * functions, so a read runs native code, while constants are copied into strings at binding. The
 * quoted names are what scripts rely on: changing one breaks those scripts although the C++ still
 * compiles.
 */
#include "boot/BootLua.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boot/BuiltinTemplates.h"
#include "boot/GameEntry.h"
#include "boot/GameScheduler.h"
#include "boot/HintView.h"
#include "boot/Reporter.h"
#include "boot/UpdateView.h"
#include "define/GameDefine.h"
#include "ui/GameCanvas.h"
#include "define/StreamingAssets.h"
#include "data/LuaBindings.h"
#include "scripting/LuaBridge.h"
#include "ui/BaseView.h"

namespace Game {

namespace {

using Framework::Lua::LuaEnv;
using VersionInfo = GameDefine::VersionInfo;

// The records as scripts see them: the very nodes VersionInfo reads (the local
// record's lazy search runs on access; the server record, once parsed, stays),
// so a script and the native properties never disagree about a record.
std::optional<Common::Utils::LuaTableTextRef> ToScript(VersionInfo::Record record) {
    // An empty record becomes nullopt, so a table reference is not built around nothing. Callers
    // in scripts have to allow for the missing value, for instance when there is no server record.
    if (!record) return std::nullopt;
    return Common::Utils::LuaTableTextRef(std::move(record));
}

// Binds the static game settings, the version record and the streaming assets. A property without
// a second function has no setter here; ASSETS_CDN_URL has one, which assigns through the
// reference that the native getter returns, so native code calling that getter sees the script's
// value.
void BindDefine(LuaEnv& env) {
    env.Class<GameDefine>("Game.GameDefine")
        .StaticProperty("arrDevCDN", [] { return GameDefine::arrDevCDN(); })
        .StaticProperty("arrPubCDN", [] { return GameDefine::arrPubCDN(); })
        .StaticProperty("CDN", [] { return GameDefine::CDN(); })
        .Constant("ASSETS_BUNDLE_MANAGER_ROOT_NAME", std::string(GameDefine::ASSETS_BUNDLE_MANAGER_ROOT_NAME))
        .StaticProperty(
            "ASSETS_CDN_URL", [] { return GameDefine::ASSETS_CDN_URL(); },
            [](std::string url) { GameDefine::ASSETS_CDN_URL() = std::move(url); })
        .StaticProperty("ASSET_CACHED_PATH", [] { return GameDefine::ASSET_CACHED_PATH(); })
        .Constant("ASSET_CATALOG_INFO", std::string(GameDefine::ASSET_CATALOG_INFO))
        .Constant("ASSET_CATALOG_HASH", std::string(GameDefine::ASSET_CATALOG_HASH))
        .Constant("ASSET_VERSION_INFO_LOCAL", std::string(GameDefine::ASSET_VERSION_INFO_LOCAL))
        .StaticProperty("ASSET_VERSION_INFO", [] { return GameDefine::ASSET_VERSION_INFO(); })
        .Constant("ASSET_LUA_MAP_FILES_BUILD", std::string(GameDefine::ASSET_LUA_MAP_FILES_BUILD))
        .StaticProperty("ASSET_LUA_MAP_FILES", [] { return GameDefine::ASSET_LUA_MAP_FILES(); })
        .StaticProperty("LANGUAGE_AERA_FULL_NAME",
                        [] {
                            // Builds a fresh map of strings on each call. A script that alters the
                            // result changes its own copy and leaves the native language table as
                            // it was.
                            std::map<std::string, std::string> table;
                            for (const auto& [code, name] : GameDefine::LANGUAGE_AERA_FULL_NAME())
                                table[code] = name;
                            return table;
                        })
        .StaticProperty("UICanvas", [] { return GameCanvas::UICanvas(); })
        .StaticProperty("m_UICanvas", [] { return GameCanvas::m_UICanvas().get(); })
        .Static("IsHaveUICanvas", &GameCanvas::IsHaveUICanvas)
        .StaticProperty("SimpleLanguage", [] { return GameDefine::SimpleLanguage(); })
        .StaticProperty("FullLanguage", [] { return GameDefine::FullLanguage(); });

    // TarStr is the one writable property of this class. Its setter takes an optional, so a script
    // can store a text or clear it again. Data, ServerData, PlatformList and CurGateServer are
    // bound as functions to call, not as properties, and pass through ToScript because they return
    // records that may be empty.
    env.Class<VersionInfo>("Game.GameDefine.VersionInfo")
        .StaticProperty("SrcStr", [] { return VersionInfo::SrcStr(); })
        .StaticProperty(
            "TarStr", [] { return VersionInfo::TarStr(); },
            [](std::optional<std::string> text) { VersionInfo::TarStr() = std::move(text); })
        .StaticProperty("AppVer", [] { return VersionInfo::AppVer(); })
        .StaticProperty("NewVer", [] { return VersionInfo::NewVer(); })
        .StaticProperty("ForceUpdate", [] { return VersionInfo::ForceUpdate(); })
        .StaticProperty("ResVer", [] { return VersionInfo::ResVer(); })
        .StaticProperty("ClearCache", [] { return VersionInfo::ClearCache(); })
        .StaticProperty("CustomDownloader", [] { return VersionInfo::CustomDownloader(); })
        .StaticProperty("CurPlatform", [] { return VersionInfo::CurPlatform(); })
        .StaticProperty("Date", [] { return VersionInfo::Date(); })
        .StaticProperty("Channel", [] { return VersionInfo::Channel(); })
        .StaticProperty("EnableUpdate", [] { return VersionInfo::EnableUpdate(); })
        .StaticProperty("IOSAppID", [] { return VersionInfo::IOSAppID(); })
        .StaticProperty("ShowFps", [] { return VersionInfo::ShowFps(); })
        .StaticProperty("FrameRate", [] { return VersionInfo::FrameRate(); })
        .StaticProperty("Locale", [] { return VersionInfo::Locale(); })
        .StaticProperty("Device", [] { return VersionInfo::Device(); })
        .StaticProperty("Platform", [] { return VersionInfo::Platform(); })
        .StaticProperty("IsDebug", [] { return VersionInfo::IsDebug(); })
        .StaticProperty("WhitePackage", [] { return VersionInfo::WhitePackage(); })
        .Static("VerInt", [](const std::string& ver) { return VersionInfo::VerInt(ver); })
        .Static("AppVerInt", &VersionInfo::AppVerInt)
        .Static("NewVerInt", &VersionInfo::NewVerInt)
        .Static("IsGoogPlayVersion", &VersionInfo::IsGoogPlayVersion)
        .Static("Data", [] { return ToScript(VersionInfo::Data()); })
        .Static("ServerData", [] { return ToScript(VersionInfo::ServerData()); })
        .Static("PlatformList", [] { return ToScript(VersionInfo::PlatformList()); })
        .Static("CurGateServer", [] { return ToScript(VersionInfo::CurGateServer()); });

    // GameEntry::Boot calls Init in its first frame. Code that may run earlier can ask
    // IsInitialized before it relies on the files.
    env.Class<StreamingAssets>("Game.StreamingAssets")
        .Static("Init", &StreamingAssets::Init)
        .Static("IsInitialized", &StreamingAssets::IsInitialized)
        .StaticProperty("Root", [] { return StreamingAssets::Root(); })
        .Static("Exists", [](const std::string& path) { return StreamingAssets::Exists(path); })
        .Static("ReadAllText", [](const std::string& path) { return StreamingAssets::ReadAllText(path); });
}


// Adds the factory shared by the concrete views. T is deduced from the builder passed in, so the
// update builder gets a CreateView that makes an UpdateView, and the hint builder one that makes a
// HintView. BaseView does not go through here; it offers New, which needs a name and a path.
template <typename T>
void BindViewMembers(Framework::Lua::ClassBuilder<T>& c) {
    c.Static("CreateView", [] { return BaseView::CreateView<T>(); });
}

// Binds BaseView before the two views that name it as their base. Keep that order when adding a
// view.
void BindViews(LuaEnv& env) {
    env.Class<BaseView>("Game.BaseView")
        .Static("New",
                [](const std::string& name, const std::string& path) -> std::shared_ptr<BaseView> {
                    // Init runs before the view is handed over, so a script calling New receives a
                    // view that has already been through it. The return type is the base pointer,
                    // which makes the script see the BaseView members bound below.
                    auto view = std::make_shared<NamedView>(name, path);
                    view->Init();
                    return view;
                })
        .Property("Path", [](const BaseView& v) { return v.Path(); })
        .Property("Name", [](const BaseView& v) { return v.Name(); })
        .Property("UIObj", [](BaseView& v) { return v.UIObj(); })
        .Method("Init", &BaseView::Init)
        .Method("Show", &BaseView::Show)
        .Method("Hide", &BaseView::Hide)
        .Method("Close", &BaseView::Close)
        .Method("IsActive", &BaseView::IsActive);

    // The builder is kept in a variable because BindViewMembers needs it again after the chain.
    auto update = env.Class<UpdateView>("Game.UpdateView");
    update.Base<BaseView>()
        .Method("Reset", &UpdateView::Reset)
        .Method("SetAnnouncementText", [](UpdateView& v, const std::string& t) { v.SetAnnouncementText(t); })
        .Method("SetStatusText", [](UpdateView& v, const std::string& t) { v.SetStatusText(t); })
        .Method("SetProgressText", [](UpdateView& v, const std::string& t) { v.SetProgressText(t); })
        .Method("SetProgress", &UpdateView::SetProgress)
        .Method("GetGo", [](UpdateView& v, const std::string& name) { return v.GetGo(name); })
        .Property("StatusText", &UpdateView::StatusText)
        .Property("ProgressText", &UpdateView::ProgressText)
        .Property("Progress", &UpdateView::Progress);
    BindViewMembers(update);

    // Show is registered twice under one name, once with a confirm action and once with a cancel
    // action as well. The callbacks are moved into HintView::Show, so the lambdas keep no copy of
    // them.
    auto hint = env.Class<HintView>("Game.HintView");
    hint.Base<BaseView>()
        .Static("Show", [](const std::string& content,
                           std::function<void()> action) { HintView::Show(content, std::move(action)); })
        .Static("Show",
                [](const std::string& content, std::function<void()> action, std::function<void()> cancel) {
                    HintView::Show(content, std::move(action), std::move(cancel));
                });
    BindViewMembers(hint);
}

// Binds the behaviours with engine::Behaviour as their base. Initialize and maxLines are bound as
// fields through member pointers, so they refer to the object's own data and not to a getter.
void BindBehaviours(LuaEnv& env) {
    env.Class<GameScheduler>("Game.GameScheduler")
        .Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return GameScheduler::Instance(); })
        .Field("Initialize", &GameScheduler::Initialize)
        .Method("Reset", &GameScheduler::Reset)
        .Static("ChooseLanguage",
                [](const std::string& stored) { return GameScheduler::ChooseLanguage(stored); });

    // A script may leave out the message: the optional turns a missing one into an empty string.
    // The two static functions are the ones GameEntry::Boot uses, so a script can run the same
    // fitting again, for instance after the screen changes.
    env.Class<GameEntry>("Game.GameEntry")
        .Base<engine::Behaviour>()
        .Method("InitGame",
                [](GameEntry& e, std::optional<std::string> msg) { e.InitGame(msg.value_or("")); })
        .Static("FixScreenMatching", &GameEntry::FixScreenMatching)
        .Static("AdjustMatchWidthOrHeight", &GameEntry::AdjustMatchWidthOrHeight);

    // The count is passed as a double, Lua's classic number type, which holds whole numbers
    // exactly up to 2^53.
    env.Class<Reporter>("Game.Reporter")
        .Base<engine::Behaviour>()
        .Field("maxLines", &Reporter::maxLines)
        .Method("Lines", &Reporter::Lines)
        .Property("Received", [](const Reporter& r) { return static_cast<double>(r.Received()); })
        .Method("Clear", &Reporter::Clear);
}

}  // namespace

// Registration comes first because BindViews hands scripts the means to create views, and those
// need their templates and component types in place.
void BindBoot(LuaEnv& env) {
    RegisterBootTypes();
    BindDefine(env);
    BindViews(env);
    BindBehaviours(env);
}

}  // namespace Game
