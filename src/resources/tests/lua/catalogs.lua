-- The hot update's resource side from a script, the way the launcher walks it:
-- runtime data, remote catalog, remote hash, cached path, catalog load,
-- download list, size, download, and the cache cleared again.
local Status = Content.AsyncOperationStatus
local owner = {}

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end
local function settle(handle, what)
    assert(Test.WaitUntil(function() return handle.IsDone end), what .. " did not finish")
    eq(handle.Status, Status.Succeeded, what .. " status (" .. handle.OperationException .. ")")
    return handle.Result
end

-- The bundles shipped inside the application.
local shipped = ResManager.GetAssetBundleMap(Test.BuiltInCatalogText())
assert(shipped["scripts.bundle"], "a shipped bundle is in the map")
eq(shipped["audio.bundle"], nil, "a server-only bundle")
eq(shipped["scripts.bundle"].Data.Hash, Test.BundleHash("scripts"), "hash of the shipped bundle")
-- Built once: another text changes nothing.
eq(ResManager.GetAssetBundleMap("{ not a catalog")["scripts.bundle"].Data.Hash, Test.BundleHash("scripts"), "kept map")
assert(ResManager.AssetBundleMap["scripts.bundle"], "the property reads the same map")

-- Runtime data, and the remote catalog it names once the server address is published.
local data = settle(ResManager.ALoadRuntimeData(owner), "runtime data")
eq(data.CatalogLocations[1].InternalId, "{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash", "first catalog location")
assert(ResManager.PublishContentServerAddress(Test.Cdn()), "address published")
local url = ResManager.AGetRemoteCatalogUrl(data)
eq(url, Test.Cdn() .. "/catalog.json", "remote catalog")

-- The remote hash, through a callback as well.
local called
local hash = ResManager.CheckCatalog(url, owner, function(h) called = h end)
eq(settle(hash, "remote hash"), Test.CatalogHash(), "remote hash text")
assert(Test.WaitUntil(function() return called ~= nil end), "callback")
eq(called.Result, hash.Result, "the callback's handle")

-- Where the cached copy goes; names that would leave the folder are refused.
eq(ResManager.AGetCachedCatalogUrl(url .. "?v=2"), Test.CacheFolder() .. "/catalog.json", "cached path")
local none, why = ResManager.AGetCachedCatalogUrl(Test.Cdn() .. "/..")
eq(none, nil, "a climbing name")
assert(why:find("no usable file name", 1, true), why)

-- A catalog file outside the application's folders is refused: no operation.
eq(ResManager.UpdateCatalogs("../../../elsewhere/catalog.json", owner):IsValid(), false, "a refused catalog path")

-- The server's catalog becomes the one catalog.
local map = settle(ResManager.UpdateCatalogs(url, owner), "catalog load")
assert(map:Find("Assets/Res/Audio/Click.wav"), "the loaded catalog knows the clip")

-- Both lists: the carrier and the bundles to fetch.
local keys, keyList = ResManager.CullAndConvertValidKeyList(map)
eq(#keys, 1, "one carrier")
eq(keys[1].PrimaryKey, "Update Res", "carrier name")
eq(#keyList, 1, "bundles to fetch")
eq(keyList[1].Data.BundleName, "audio", "the server-only bundle")
eq(keys[1].Dependencies[1].PrimaryKey, keyList[1].PrimaryKey, "the carrier's dependency")

eq(settle(ResManager.GetDownloadSizeAsync(keys, owner), "size"), Test.BundleSize("audio"), "bytes to fetch")
local download = ResManager.DownloadDependenciesAsync(keys, owner)
eq(download:GetDownloadStatus().TotalBytes, Test.BundleSize("audio"), "total known before the first byte")
eq(settle(download, "download"), true, "download result")
assert(Test.IsCached("audio"), "the bundle is in the cache")
eq(download:GetDownloadStatus().DownloadedBytes, Test.BundleSize("audio"), "bytes received")

-- Nothing left to fetch.
local again, nothing = ResManager.CullAndConvertValidKeyList(map)
eq(#nothing, 0, "nothing to fetch")
eq(#again[1].Dependencies, 0, "an empty carrier")
eq(settle(ResManager.GetDownloadSizeAsync(again, owner), "second size"), 0, "bytes left")
-- Addresses work as keys too.
eq(settle(ResManager.GetDownloadSizeAsync({ "Assets/Res/Audio/Click.wav" }, owner), "size by address"), 0, "cached")

-- Clearing: with an owner, and for a bundle list on its own.
eq(settle(ResManager.ClearDependencyCacheAsync(keys, owner, nil), "clear"), true, "cleared")
assert(not Test.IsCached("audio"), "the bundle left the cache")
eq(settle(ResManager.GetDownloadSizeAsync({ "Assets/Res/Audio/Click.wav" }, owner), "size again"),
   Test.BundleSize("audio"), "to fetch again")
local selfReleasing = ResManager.ClearDependencyCacheAsync(keyList)
Test.Step(2)
assert(not selfReleasing:IsValid(), "released by itself")

local ok, err = pcall(ResManager.GetDownloadSizeAsync, { 42 }, owner)
assert(not ok and tostring(err):find("neither an address nor a resource location", 1, true), tostring(err))

-- One owner held all of it.
settle(ResManager.AutoUpdateInitializeAsync(owner), "initialisation")
ResManager.AUnload(owner)
assert(not download:IsValid(), "released with its owner")
