-- The legacy bundle manager from a script, over the sample packed in the legacy layout.
local B = AssetsBundleManager

-- Records: one per bundle, found by name or by any path of its folder.
local ui = B.GetAssetBundleInfoByPath("Assets/Res/UI/Coin.png")
Test.Eq(ui.Name, "res_ui.pkg", "bundle of a folder")
Test.Eq(B.GetAssetBundleInfoByPath("Assets\\Res\\UI\\Heart.png").Name, "res_ui.pkg", "backslashes: the same bundle")
Test.Eq(B.GetAssetBundleInfo("RES_UI.pkg").RefCount, 3, "names are looked up in lower case: the same record")
Test.Eq(ui.Path, Test.StreamingAssets() .. "/res_ui.pkg", "the application's copy")
Test.Eq(B.GetAssetBundleInfoByPath("Assets/Res/Scenes/Lobby.scene").Name, "res_scenes.u3d", "a scene's bundle")
Test.Eq(#ui.Dependencies, 0, "no dependencies")
Test.Eq(B.GetAllDependencies("res_materials.pkg")[1], "res_ui.pkg", "from the manifest")
for _, name in ipairs({ "../x.pkg", "a/b.pkg", "a\\b.pkg", "x..pkg" }) do
    Test.Eq(B.GetAssetBundleInfo(name), nil, "refused: " .. name)
end
assert(Test.LogContains("refused bundle name ../x.pkg"), "the refusal is logged")

-- Within the call.
local bundle = B.Load("Assets/Res/UI/Coin.png")
Test.Eq(bundle.name, "res_ui.pkg", "the bundle")
assert(bundle.loaded and bundle:Contains("Coin.png"), "its assets by name")
local names = bundle:GetAllAssetNames()
Test.Eq(#names, 3, "one folder's assets")
Test.Eq(bundle:LoadAsset("Nope.png"), nil, "a missing asset")
local coin = B.LoadAssetSync("Assets/Res/UI/Coin.png")
assert(coin.width > 0, "a texture")
assert(ui.IsDone and ui.IsValid and not ui.IsLoading, "the record is done")
Test.Eq(B.LoadAssetSync("Assets/Nowhere/Thing.png"), nil, "no such bundle")

-- Over frames, with dependencies and progress.
local loaded
local seen = {}
local result = B.LoadAsyncEx("Assets/Res/Materials/Outline.mat", function(b) loaded = b end,
    function(r) seen[#seen + 1] = r.Progress end)
Test.Eq(result.TotalCount, 1, "one dependency")
assert(Test.WaitUntil(function() return result.IsDone end), "the load ends")
Test.Eq(loaded.name, "res_materials.pkg", "the bundle")
Test.Eq(result.AssetBundle, loaded, "also in the record")
Test.Eq(result.Progress, 1, "progress at the end")
Test.Eq(result.LoadedCount, 1, "every dependency counted")
for i = 2, #seen do assert(seen[i] >= seen[i - 1], "progress never goes back") end

local atlas
local fractions = {}
B.LoadAssetAsync("Assets/Res/SpriteAltas/Common.spriteatlas", function(a) atlas = a end,
    function(f) fractions[#fractions + 1] = f end)
assert(Test.WaitUntil(function() return atlas ~= nil end), "the atlas")
assert(atlas:GetSprite("Coin") ~= nil, "carries its sprites")
Test.Eq(fractions[#fractions], 1, "asset progress ends at 1")

local viaAsync, lastFraction
B.LoadAsync("Assets/Res/Text/English.txt", function(b) viaAsync = b end, function(f) lastFraction = f end)
assert(Test.WaitUntil(function() return viaAsync ~= nil end), "the file over frames")
Test.Eq(viaAsync.name, "res_text.pkg", "LoadAsync")
Test.Eq(lastFraction, 1, "the request's progress")

local viaCoroutine, assetViaCoroutine
B.LoadCoroutine("Assets/Prefabs/Room.prefab", function(b) viaCoroutine = b end)
B.LoadAssetCoroutine("Assets/Prefabs/Room.prefab", function(o) assetViaCoroutine = o end)
assert(Test.WaitUntil(function() return viaCoroutine and assetViaCoroutine end), "routine forms")
Test.Eq(viaCoroutine.name, "prefabs.pkg", "LoadCoroutine")

-- A missing bundle answers once, with nothing.
local answers, answer = 0, "unset"
B.LoadAssetAsync("Assets/Nowhere/Thing.png", function(o) answers = answers + 1; answer = o end)
assert(Test.WaitUntil(function() return answers > 0 end), "answered")
Test.Step(3)
Test.Eq(answers, 1, "once")
Test.Eq(answer, nil, "with nothing")

-- The per-path loads read the bundles first.
local text, info = ResManager.Load("Assets/Res/Text/English.txt")
assert(text.text:find("TXT_", 1, true), "the text table from its bundle")
Test.Eq(info.Path, "Assets/Res/Text/English.txt", "the record's path")
local heart, progress
ResManager.LoadAsync("Assets/Res/UI/Heart.png", function(o) heart = o end, function(f) progress = f end)
assert(Test.WaitUntil(function() return heart ~= nil end), "over frames")
assert(heart.width > 0, "a texture")
Test.Eq(progress, 1, "progress to 1")
