// The Lua face of the catalog, runtime-data and download operations.
#include "resources/CatalogsLua.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "content/ContentCatalog.h"
#include "content/ResourceLocator.h"
#include "base/Strings.h"
#include "content/Package.h"
#include "resources/ResManager.h"
#include "scripting/LuaBridge.h"
#include "scripting/ScriptPaths.h"

namespace Framework::Lua {

// Tests the possible result types one after another and pushes one value for the first that
// matches, so the order of the branches decides what a script sees. A locator counts only when the
// pointer held in the result is set; an empty one falls through to nil, like a result of no listed
// type.
void Stack<HandleResult>::Push(lua_State* L, const HandleResult& result) {
    const content::AsyncOperationHandle& h = result.handle;
    if (engine::Object* object = h.ResultObject()) {
        LuaValue(object).Push(L);
    } else if (const auto* text = h.ResultAs<std::string>()) {
        // The length is passed along, so a text with zero bytes inside reaches Lua whole.
        lua_pushlstring(L, text->data(), text->size());
    } else if (const auto* number = h.ResultAs<int64_t>()) {
        lua_pushinteger(L, static_cast<lua_Integer>(*number));
    } else if (const auto* flag = h.ResultAs<bool>()) {
        lua_pushboolean(L, *flag ? 1 : 0);
    } else if (const auto* data = h.ResultAs<content::RuntimeData>()) {
        PushValue(L, *data);
    } else if (const auto* locator = h.ResultAs<content::LocatorPtr>(); locator && *locator) {
        PushValue(L, *locator);
    } else {
        lua_pushnil(L);
    }
}

namespace {

using content::AsyncOperationHandle;
using content::LocationPtr;
using content::LocatorPtr;
using HandleCb = ResManager::HandleCallback;
using OptionalCb = std::optional<HandleCb>;
using Locations = std::vector<LocationPtr>;

ResManager* M() {
    return ResManager::Instance();
}

// Turns an absent callback into an empty function, so the bindings below can pass a HandleCallback
// on without testing whether the script gave one.
HandleCb Callback(OptionalCb cb) {
    return cb ? std::move(*cb) : HandleCb{};
}

// A script's key list: addresses (strings) and resource locations, in order.
ResManager::KeyList ToKeys(const std::vector<LuaValue>& values) {
    ResManager::KeyList keys;
    keys.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // A text is taken as an address without looking it up here; whether it exists is left to
        // the operation that receives the list.
        if (values[i].IsString()) {
            keys.emplace_back(values[i].AsString());
        } else if (const LocationPtr* location = values[i].AsObject<LocationPtr>(); location && *location) {
            keys.emplace_back(*location);
        } else {
            // Lua counts from 1, hence i + 1: a bad third element, at i = 2, is reported as "key
            // 3". A location whose pointer is null lands here too. One bad element rejects the
            // whole list.
            throw std::invalid_argument("key " + std::to_string(i + 1) +
                                        " is neither an address nor a resource location");
        }
    }
    return keys;
}

// The strict counterpart of ToKeys: an address string is refused here, because the result has to
// hold locations alone. Order and duplicates are kept, and an empty list gives an empty list.
Locations ToLocations(const std::vector<LuaValue>& values) {
    Locations out;
    out.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const LocationPtr* location = values[i].AsObject<LocationPtr>();
        if (!location || !*location)
            throw std::invalid_argument("element " + std::to_string(i + 1) + " is not a resource location");
        out.push_back(*location);
    }
    return out;
}

// Keeps the keys that are locations, in their order, and drops address strings, so the result can
// be shorter than the input.
Locations FromKeys(const ResManager::KeyList& keys) {
    Locations out;
    for (const auto& key : keys)
        if (const auto* location = std::get_if<LocationPtr>(&key)) out.push_back(*location);
    return out;
}

// The cast yields null both for a null locator and for a locator of another class, so both end in
// the same error. The reference points into the object the locator owns and must not outlive it.
const content::ResourceLocationMap& AsLocationMap(const LocatorPtr& locator) {
    const auto* map = dynamic_cast<const content::ResourceLocationMap*>(locator.get());
    if (!map) throw std::invalid_argument("the locator is not a location map");
    return *map;
}

void BindValues(LuaEnv& env) {
    using S = content::DownloadStatus;
    env.Class<S>("Content.DownloadStatus")
        .Property("TotalBytes", [](const S& d) { return d.TotalBytes; })
        .Property("DownloadedBytes", [](const S& d) { return d.DownloadedBytes; })
        .Property("IsDone", [](const S& d) { return d.IsDone; })
        .Property("Percent", [](const S& d) { return d.Percent(); });
    // The bytes of a download, next to the handle's other members.
    env.Class<AsyncOperationHandle>("Content.AsyncOperationHandle")
        .Method("GetDownloadStatus", [](const AsyncOperationHandle& h) { return h.GetDownloadStatus(); });

    using O = content::AssetBundleRequestOptions;
    env.Class<O>("Content.AssetBundleRequestOptions")
        .Property("Hash", [](const O& o) { return o.Hash; })
        .Property("Crc", [](const O& o) { return o.Crc; })
        .Property("BundleName", [](const O& o) { return o.BundleName; })
        .Property("BundleSize", [](const O& o) { return o.BundleSize; })
        .Property("UseCrcForCachedBundle", [](const O& o) { return o.UseCrcForCachedBundle; })
        .Property("Timeout", [](const O& o) { return o.Timeout; })
        .Property("RetryCount", [](const O& o) { return o.RetryCount; });

    using L = LocationPtr;
    // The class is registered for the shared pointer, not for the location itself, so a script
    // value shares ownership and keeps its location alive.
    env.Class<L>("Content.ResourceLocation")
        .Property("PrimaryKey", [](const L& l) { return l->PrimaryKey(); })
        .Property("InternalId", [](const L& l) { return l->InternalId(); })
        .Property("ProviderId", [](const L& l) { return l->ProviderId(); })
        .Property("ResourceType", [](const L& l) { return l->ResourceType().name(); })
        .Property("Dependencies", [](const L& l) { return l->Dependencies(); })
        .Property("HasDependencies", [](const L& l) { return l->HasDependencies(); })
        // Bundle request options, or nil for a location of another kind.
        .Property("Data",
                  [](const L& l) -> std::optional<O> {
                      // The options belong to the location, so they are copied into the returned
                      // optional; the script's value then does not depend on the location staying
                      // alive.
                      const O* options = content::BundleOptions(*l);
                      if (!options) return std::nullopt;
                      return *options;
                  })
        .Method("ToString", [](const L& l) { return l->ToString(); });

    using R = LocatorPtr;
    // LocatorId and Keys work through the general locator interface, while Find needs a location
    // map and raises an error for a locator of another kind.
    env.Class<R>("Content.ResourceLocator")
        .Property("LocatorId", [](const R& r) { return r->LocatorId(); })
        .Property("Keys", [](const R& r) { return r->Keys(); })
        // The locations listed under `key` (nil when the map has no such key).
        .Method("Find", [](const R& r, std::string key) -> std::optional<Locations> {
            const content::ResourceLocationMap::Span* found = AsLocationMap(r).Find(key);
            if (!found) return std::nullopt;
            // Copies the span into a list of its own, so the script does not hold a view into the
            // map. A key that is present with no locations gives an empty list, which differs from
            // the nil of an unknown key.
            return Locations(found->begin(), found->end());
        });

    using D = content::RuntimeData;
    env.Class<D>("Content.RuntimeData")
        .Property("buildTarget", [](const D& d) { return d.buildTarget; })
        .Property("contentVersion", [](const D& d) { return d.contentVersion; })
        .Property("CatalogLocations", [](const D& d) { return d.CatalogLocations; })
        .Method("ToString", [](const D& d) { return d.ToString(); });
}

// A catalog address a script gives: an http(s) address, or a file (tokens resolved
// as the package resolves them) that scripts may read.
bool ReadableCatalog(const std::string& path) {
    // Without a current package there is nothing to resolve tokens with, and the path is judged
    // exactly as given.
    const content::Package* package = content::Package::Current();
    const std::string resolved = package ? package->ResolveInternalId(path) : path;
    // The test runs on the resolved text, so a token that expands to a web address is accepted as
    // one. It has to come before the file check, which would otherwise judge a web address as a
    // file path.
    if (base::StartsWith(resolved, "http://") || base::StartsWith(resolved, "https://")) return true;
    return Framework::Lua::ScriptPath("ResManager.UpdateCatalogs", resolved, Framework::Lua::PathAccess::Read).ok();
}

void BindOperations(LuaEnv& env) {
    env.Class<ResManager>("ResManager")
        .Constant("kCdnUrlProperty", std::string(ResManager::kCdnUrlProperty))
        .Static("PublishContentServerAddress",
                [](std::optional<std::string> url) {
                    // Nil selects the overload without an argument. An empty string is still a
                    // given value and goes to the overload that takes a url.
                    return url ? ResManager::PublishContentServerAddress(*url)
                               : ResManager::PublishContentServerAddress();
                })
        .Static("ALoadRuntimeData",
                [](LuaValue refer, OptionalCb cb) {
                    return M()->ALoadRuntimeData(std::move(refer), Callback(std::move(cb)));
                })
        .Static("AGetRemoteCatalogUrl",
                [](const content::RuntimeData& data) { return M()->AGetRemoteCatalogUrl(data); })
        // The path, or nil and the reason.
        .Static("AGetCachedCatalogUrl",
                [](std::string url) -> std::tuple<std::optional<std::string>, std::optional<std::string>> {
                    auto path = M()->AGetCachedCatalogUrl(url);
                    // Scripts receive two values with one of them nil: the path and nil on
                    // success, or nil and the error text on failure.
                    if (!path) return {std::nullopt, path.error()};
                    return {path.value(), std::nullopt};
                })
        .Static("CheckCatalog",
                [](std::string url, LuaValue refer, OptionalCb cb) {
                    return M()->CheckCatalog(url, std::move(refer), Callback(std::move(cb)));
                })
        // A catalog file follows the path rule (scripting/ScriptPaths.h); a refused one
        // gives an invalid handle, as when there is no package.
        .Static("UpdateCatalogs",
                [](std::string cachePath, LuaValue refer, OptionalCb cb) -> content::AsyncOperationHandle {
                    // A refused path returns before ResManager is called, so the script's callback
                    // is dropped without being run; the script has to look at the returned handle.
                    if (!ReadableCatalog(cachePath)) return {};
                    // The manager gets the path as the script wrote it; the resolved form serves
                    // the check above alone.
                    return M()->UpdateCatalogs(cachePath, std::move(refer), Callback(std::move(cb)));
                })
        // keys (the carrier) and keyList (the bundles to fetch).
        .Static("CullAndConvertValidKeyList",
                [](const LocatorPtr& locations) -> std::tuple<Locations, Locations> {
                    content::LocationList keyList;
                    // One call produces both results: the keys come back as the return value, and
                    // keyList is filled through the reference.
                    ResManager::KeyList keys =
                        M()->CullAndConvertValidKeyList(AsLocationMap(locations), keyList);
                    // FromKeys narrows the keys to locations so that both lists have the same
                    // element type for Lua. keyList is moved because it is not used again.
                    return {FromKeys(keys), std::move(keyList)};
                })
        .Static("GetDownloadSizeAsync",
                [](std::vector<LuaValue> keys, LuaValue refer, OptionalCb cb) {
                    // ToKeys runs while the arguments are evaluated, so a bad key raises its error
                    // before the size query is started.
                    return M()->GetDownloadSizeAsync(ToKeys(keys), std::move(refer), Callback(std::move(cb)));
                })
        .Static("DownloadDependenciesAsync",
                [](std::vector<LuaValue> keys, LuaValue refer, OptionalCb cb) {
                    return M()->DownloadDependenciesAsync(ToKeys(keys), std::move(refer),
                                                          Callback(std::move(cb)));
                })
        .Static("ClearDependencyCacheAsync",
                [](std::vector<LuaValue> keyList) {
                    // The name is registered twice with different parameters. This form takes a
                    // list of locations alone, so an address string in it is an error.
                    return M()->ClearDependencyCacheAsync(ToLocations(keyList));
                })
        .Static("ClearDependencyCacheAsync",
                [](std::vector<LuaValue> keys, LuaValue refer, OptionalCb cb) {
                    // The longer form accepts addresses as well as locations, and passes refer and
                    // the optional callback on.
                    return M()->ClearDependencyCacheAsync(ToKeys(keys), std::move(refer),
                                                          Callback(std::move(cb)));
                })
        .Static("AutoUpdateInitializeAsync",
                [](LuaValue refer, OptionalCb cb) {
                    return M()->AutoUpdateInitializeAsync(std::move(refer), Callback(std::move(cb)));
                })
        .Static("GetAssetBundleMap",
                [](std::optional<std::string> catalogText) {
                    // Nil asks for the map without a catalog text. A given text, even an empty
                    // one, goes to the overload that reads it.
                    if (!catalogText) return M()->GetAssetBundleMap();
                    // The view points into catalogText, which lives until this lambda returns, so
                    // it is valid for the duration of the call and must not be kept.
                    return M()->GetAssetBundleMap(std::string_view(*catalogText));
                })
        .StaticProperty("AssetBundleMap", [] { return M()->AssetBundleMap(); });
}

}  // namespace

// Registers the value classes first, then the operations that take and return them. Both steps
// write into the same env.
void BindCatalogs(LuaEnv& env) {
    BindValues(env);
    BindOperations(env);
}

}  // namespace Framework::Lua
