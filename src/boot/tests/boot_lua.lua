-- The boot module from Lua: build constants, the version record, the launcher's views
-- (pressing their buttons as a tap would), the scheduler's language rule and the entry.
local GameDefine = Game.GameDefine
local VersionInfo = Game.GameDefine.VersionInfo
local SceneHelper = Common.Utils.SceneHelper

-- GameDefine
assert(GameDefine.ASSETS_CDN_URL == "", "the content server address starts empty")
GameDefine.ASSETS_CDN_URL = "http://127.0.0.1:9/android"
assert(GameDefine.ASSETS_CDN_URL == "http://127.0.0.1:9/android")
assert(GameDefine.ASSET_CATALOG_INFO == "aa/catalog.json")
assert(GameDefine.ASSET_VERSION_INFO_LOCAL == "aa/version.txt")
assert(GameDefine.LANGUAGE_AERA_FULL_NAME.tc == "ChineseTraditional")
assert(#GameDefine.CDN == 1 and GameDefine.CDN[1]:find("/ServerLink/server/getUrl4codeAndType", 1, true))
assert(GameDefine.FullLanguage == "English" and GameDefine.SimpleLanguage == "en")
assert(not GameDefine.IsHaveUICanvas())
local canvas = GameDefine.UICanvas
assert(canvas and canvas.name == "UICanvas" and GameDefine.IsHaveUICanvas())
assert(GameDefine.UICanvas == canvas, "the canvas is built once")

-- VersionInfo without a build record, then with a server record
assert(VersionInfo.Data() == nil)
assert(VersionInfo.AppVer == "1.0.0" and VersionInfo.IsDebug and not VersionInfo.EnableUpdate)
assert(VersionInfo.VerInt("1.2.3") == 10203 and VersionInfo.VerInt("build3") == 30000)
VersionInfo.TarStr = 'version = { app_ver = "1.1.0", res_ver = "7", force_update = "2", }'
assert(VersionInfo.NewVer == "1.1.0" and VersionInfo.NewVerInt() == 10100)
assert(VersionInfo.ResVer == "7" and VersionInfo.ForceUpdate == 2)
assert(VersionInfo.ServerData():GetField("res_ver") == "7")

-- UpdateView
local view = Game.UpdateView.CreateView()
local root = view.UIObj
assert(root.name == "Launcher" and view:IsActive())
view:SetProgressText("Downloading 1.0/2.0MB[50.0%]")
view:SetProgress(37.5)
assert(view.ProgressText == "Downloading 1.0/2.0MB[50.0%]")
assert(math.abs(view.Progress - 0.375) < 1e-6)
assert(view:GetGo("Logs").activeSelf)
view:SetProgressText("")
assert(not view:GetGo("Logs").activeSelf)
view:Hide()
assert(not view:IsActive())
view:Show()

-- HintView: confirm only, then a second Show replacing text and actions
local calls = {}
local function press(path)
    local prompt = SceneHelper.FindTheChildByGo(canvas, "HintView", true)
    assert(prompt, "a prompt is open")
    SceneHelper.GetTheChildComponent(prompt, path, "Button"):Press()
end
Game.HintView.Show("first", function() calls[#calls + 1] = "first" end)
local prompt = SceneHelper.FindTheChildByGo(canvas, "HintView", true)
assert(not SceneHelper.FindTheChildByGo(prompt, "background/BottomPanel/CancelBtn", false).activeSelf)
Game.HintView.Show("second", function() calls[#calls + 1] = "second" end,
                   function() calls[#calls + 1] = "second cancel" end)
assert(SceneHelper.FindTheChildByGo(canvas, "HintView", true) == prompt, "the open prompt is reused")
assert(SceneHelper.GetTheChildComponent(prompt, "background/HeadPanel/desc", "Text").text == "second")
press("background/BottomPanel/CancelBtn")
assert(#calls == 1 and calls[1] == "second cancel")
Storey.Step(1)
assert(SceneHelper.FindTheChildByGo(canvas, "HintView", true) == nil, "a pressed prompt is gone")

-- A view of the script's own, kept alive by the script value
local own = Game.BaseView.New("Launcher", "Splash/SplashLoading")
assert(own.UIObj == root, "found by name under the canvas")
own:Close()
collectgarbage()
Storey.Step(1)
assert(Engine.GameObject.Find("UICanvas/NotchFit/Launcher") == nil)
assert(view.UIObj ~= nil and view.UIObj.name == "Launcher", "built again after the close")

-- GameScheduler and GameEntry
assert(Game.GameScheduler.ChooseLanguage("ChineseTraditional") == "English")
assert(Game.GameScheduler.ChooseLanguage("Klingon") == "English")
assert(Game.GameScheduler.ChooseLanguage("Japanese") == "Japanese")
Game.GameEntry.AdjustMatchWidthOrHeight(canvas)  -- 1080 x 1920: match the width
assert(canvas:GetComponent("CanvasScaler").matchWidthOrHeight == 0)
local fit = SceneHelper.FindTheChildByGo(canvas, "NotchFit", true)
Game.GameEntry.FixScreenMatching(fit)
assert(SceneHelper.FindTheChildByGo(canvas, "UIBannerUp", true).activeSelf)
-- The entry behaviour as a component type (inactive here, so its boot routine does not run)
local holder = Engine.GameObject.New("EntryHolder")
holder:SetActive(false)
local entry = holder:AddComponent("GameEntry")
assert(entry and type(entry.InitGame) == "function")
return true
