-- Same-frame loads, records handled by scripts, handles, and the legacy per-path loads.
local text = "Assets/Res/Text/English.txt"
local prefab = "Assets/Prefabs/Room.prefab"

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

local before = Test.LiveOperations()

-- Blocking loads finish within the call; the key owns the load.
local asset = ResManager.ALoadSyncEx(text)
assert(asset.text:len() > 0, "text within the call")
local room = ResManager.AInstantiateSyncEx(prefab)
eq(room.name, "Room(Clone)", "instance within the call")
local handle = ResManager.ALoadSyncEx(text, "owner")
assert(handle.IsDone and handle.Result.text == asset.text, "handle form")
local atlas = ResManager.LuaAPI_LoadSpriteAltasSync("Assets/Res/SpriteAltas/Common.spriteatlas", "owner").Result
assert(atlas:GetSprite("Coin") ~= nil, "a sprite of the atlas")
ResManager.AUnload(text)
ResManager.AUnload(prefab)
ResManager.AUnload("owner")
Test.Step(1)
assert(Framework.Lua.LuaBridge.IsNull(room), "released with its key")
eq(Test.LiveOperations(), before, "every blocking load released")

-- A failed blocking load is a Lua error with the load's text, and leaves nothing behind.
local ok, err = pcall(ResManager.ALoadSyncEx, "Assets/Nope.txt")
assert(not ok and err:find("Sync LoadAsset has null result Assets/Nope.txt", 1, true), tostring(err))
eq(Test.LiveOperations(), before, "the failed load is released")
eq(Common.Extend.ContentLoadEx.Instantiate("No/Such.prefab"), nil, "unknown key: nothing")

-- Direct loads and the routine forms.
local direct = ResManager.ALoadAsync(text, "direct")
assert(Test.WaitUntil(function() return direct.IsDone end), "direct load")
local copied
ResManager.AInstantiateObjectSync(prefab, function(obj) copied = obj end)
assert(Test.WaitUntil(function() return copied ~= nil end), "routine copy")
ResManager.AUnload("direct")
assert(not direct:IsValid(), "released by owner")

-- Records from scripts: a record is itself an owner.
local record
ResManager.LuaAPI_ALoadSync(text, "rec", nil)
record = ResManager.GetAddressedAssetInfo(text)
eq(record.LoadType, AddressedAssetLoadType.LoadAsset, "load type")
assert(Test.WaitUntil(function() return record.IsDone end), "record done")
local extra = ResManager.ALoadAsync(prefab, record)   -- registered under the record
record:DecrRefCount()                                 -- last owner: the record releases its handles
assert(not record.IsDone, "its own handle released")
assert(not extra:IsValid(), "and what was registered under it")

-- Legacy per-path records over the built-in resources.
local info = ResManager.GetAssetInfo("Resources/NoSuchTemplate")
eq(info.Path, "Resources/NoSuchTemplate", "path before loading")
eq(info.AssetObject, nil, "nothing there")
eq(info.Path, "NoSuchTemplate", "the built-in folder removed by the load")
local nothing = "unset"
eq(ResManager.GetAssetInfo("", function(o) nothing = o end), nil, "empty path")
eq(nothing, nil, "callback with nothing")
assert(Test.LogContains("[GetAssetInfo Error]null _path name!!!"), "logged")

-- Sync is a script setting.
eq(ResManager.Sync, true, "Sync default")
ResManager.Instance.Sync = false
eq(ResManager.Sync, false, "Sync through the instance")
ResManager.Sync = true

-- The legacy loads that also hand back the path's record give it as an extra value.
assert(Test.AddBuiltin("UI/LegacyPanel", '{"name": "LegacyPanel"}'), "built-in template")
local panelPath = "Resources/UI/LegacyPanel"
local panel, panelInfo = ResManager.Load(panelPath)
assert(panel ~= nil, "the built-in object")
eq(panelInfo.Path, "UI/LegacyPanel", "Load: the record of the path")
eq(panelInfo.AssetObject, panel, "Load: the record holds the object")
eq(panelInfo.RefCount, 1, "Load: one request")
local none, noneInfo = ResManager.Load("")
eq(none, nil, "Load of the empty path: no object")
eq(noneInfo, nil, "Load of the empty path: no record")

local viaCoroutine
local coInfo = ResManager.LoadCoroutine(panelPath, function(o) viaCoroutine = o end)
eq(coInfo.RefCount, 2, "LoadCoroutine: the same record")
eq(panelInfo.RefCount, 2, "LoadCoroutine: counted on the shared record")
assert(Test.WaitUntil(function() return viaCoroutine ~= nil end), "LoadCoroutine calls back")
eq(viaCoroutine, panel, "LoadCoroutine: the loaded object")

local viaAsync
local asyncInfo = ResManager.LoadAsync(panelPath, function(o) viaAsync = o end)
eq(asyncInfo.RefCount, 3, "LoadAsync: the same record")
assert(Test.WaitUntil(function() return viaAsync ~= nil end), "LoadAsync calls back")
eq(viaAsync, panel, "LoadAsync: the loaded object")
viaAsync = nil
asyncInfo = ResManager.LoadAsync(panelPath, function(o) viaAsync = o end, function() end)
eq(asyncInfo.RefCount, 4, "LoadAsync with progress: the same record")
assert(Test.WaitUntil(function() return viaAsync ~= nil end), "LoadAsync with progress calls back")
local emptyCalled = "unset"
eq(ResManager.LoadAsync("", function(o) emptyCalled = o end), nil, "LoadAsync of the empty path: no record")
eq(emptyCalled, nil, "and the callback receives nothing")

-- The instantiating forms hand over a copy of the loaded object.
local coCopy, asyncCopy
ResManager.LoadCoroutineInstantiate(panelPath, function(o) coCopy = o end)
ResManager.LoadAsyncInstantiate(panelPath, function(o) asyncCopy = o end)
assert(Test.WaitUntil(function() return coCopy ~= nil and asyncCopy ~= nil end), "both copies")
assert(coCopy ~= panel and asyncCopy ~= panel and coCopy ~= asyncCopy, "new copies")
assert(coCopy.name:find("LegacyPanel", 1, true), "a copy of the template: " .. tostring(coCopy.name))
local progressCopy
ResManager.LoadAsyncInstantiate(panelPath, function(o) progressCopy = o end, function() end)
assert(Test.WaitUntil(function() return progressCopy ~= nil end), "with a progress callback")
local noCopy = false
ResManager.LoadCoroutineInstantiate("Resources/NoSuchTemplate", function() noCopy = true end)
Test.Step(3)
eq(noCopy, false, "nothing loaded: nothing to copy, no call")
