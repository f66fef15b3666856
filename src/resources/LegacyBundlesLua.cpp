// The Lua face of the legacy bundle manager: AssetsBundleManager (static functions
// acting on the one manager), its records AssetBundleInfo and
// AssetBundleInfoLoadResult, and Content.AssetBundle, the bundles it hands out.
//
// Names and asset paths from scripts never become file paths of their own: a path
// is turned into a bundle name by the naming rule, and the manager refuses any
// name that is not a plain file name (no separator, no ".."), so every file it
// opens is "<persistent data>/<name>" or "<streaming assets>/<name>".
#include <optional>
#include <string>
#include <vector>

#include "resources/AssetsBundleManager.h"
#include "resources/ResourcesLua.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

using ResultPtr = std::shared_ptr<AssetBundleInfoLoadResult>;
using BundleCb = std::function<void(content::AssetBundle*)>;
using ObjectCb = std::function<void(engine::Object*)>;
using FractionCb = std::function<void(float)>;
using ResultCb = std::function<void(const ResultPtr&)>;

AssetsBundleManager* M() { return AssetsBundleManager::Instance(); }

std::optional<AssetBundleInfoPtr> InfoOrNil(AssetBundleInfoPtr info) {
    if (!info) return std::nullopt;
    return info;
}

void BindBundleValues(LuaEnv& env) {
    env.Class<content::AssetBundle>("Content.AssetBundle")
        .Base<engine::Object>()
        .Property("name", &content::AssetBundle::name)
        .Property("loaded", &content::AssetBundle::loaded)
        .Method("Contains", [](const content::AssetBundle& b, std::string name) { return b.Contains(name); })
        .Method("GetAllAssetNames", [](const content::AssetBundle& b) { return b.GetAllAssetNames(); })
        // The asset by its name in the bundle ("Bg.png"), decoded by its extension; nil when missing.
        .Method("LoadAsset", [](content::AssetBundle& b, std::string name) -> engine::Object* {
            auto asset = b.LoadAsset(name, content::types::Object);
            return asset ? asset.value().get() : nullptr;
        });

    env.Class<AssetBundleInfoPtr>("AssetBundleInfo")
        .Property("Name", [](const AssetBundleInfoPtr& i) { return i->Name(); })
        .Property("Path", [](const AssetBundleInfoPtr& i) { return i->Path(); })
        .Property("RefCount", [](const AssetBundleInfoPtr& i) { return i->RefCount(); })
        .Property("IsValid", [](const AssetBundleInfoPtr& i) { return i->IsValid(); })
        .Property("IsLoading", [](const AssetBundleInfoPtr& i) { return i->IsLoading(); })
        .Property("IsDone", [](const AssetBundleInfoPtr& i) { return i->IsDone(); })
        .Property("Dependencies", [](const AssetBundleInfoPtr& i) { return i->Dependencies(); })
        .Property("AssetBundle", [](AssetBundleInfoPtr& i) { return i->AssetBundle(); });

    env.Class<ResultPtr>("AssetBundleInfoLoadResult")
        .Property("Progress", [](const ResultPtr& r) { return r->Progress(); })
        .Property("IsDone", [](const ResultPtr& r) { return r->IsDone(); })
        .Property("TotalCount", [](const ResultPtr& r) { return r->TotalCount(); })
        .Property("LoadedCount", [](const ResultPtr& r) { return r->LoadedCount(); })
        .Property("AssetBundle", [](const ResultPtr& r) { return r->AssetBundle(); });
}

void BindManager(LuaEnv& env) {
    env.Class<AssetsBundleManager>("AssetsBundleManager")
        .StaticProperty("Instance", [] { return M(); })
        .Static("GetAssetBundleInfo", [](std::string name) { return InfoOrNil(M()->GetAssetBundleInfo(name)); })
        .Static("GetAssetBundleInfoByPath",
                [](std::string path) { return InfoOrNil(M()->GetAssetBundleInfoByPath(path)); })
        .Static("GetAllDependencies", [](std::string name) { return M()->GetAllDependencies(name); })
        .Static("Load", [](std::string path) { return M()->Load(path); })
        .Static("LoadCoroutine", [](std::string path, BundleCb loaded) { M()->LoadCoroutine(path, std::move(loaded)); })
        .Static("LoadAsync",
                [](std::string path, BundleCb loaded, std::optional<FractionCb> progress) {
                    AssetBundleInfo::RequestProgress forward;
                    if (progress && *progress)
                        forward = [cb = std::move(*progress)](const content::AssetBundleCreateRequest& request) {
                            cb(request.progress());
                        };
                    M()->LoadAsync(path, std::move(loaded), std::move(forward));
                })
        .Static("LoadAsyncEx",
                [](std::string path, BundleCb loaded, std::optional<ResultCb> progress) {
                    return M()->LoadAsyncEx(path, std::move(loaded), progress.value_or(ResultCb{}));
                })
        .Static("LoadAssetSync", [](std::string path) { return M()->LoadAssetSync(path); })
        .Static("LoadAssetCoroutine",
                [](std::string path, ObjectCb loaded) { M()->LoadAssetCoroutine(path, std::move(loaded)); })
        .Static("LoadAssetAsync", [](std::string path, ObjectCb loaded, std::optional<FractionCb> progress) {
            return M()->LoadAssetAsync(path, std::move(loaded), progress.value_or(FractionCb{}));
        });
}

}  // namespace

void BindLegacyBundles(LuaEnv& env) {
    BindBundleValues(env);
    BindManager(env);
}

}  // namespace Framework::Lua
