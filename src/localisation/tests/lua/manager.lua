-- LocalizationManager from a script: switching, lookups (both call forms), the
-- script-side copies following table changes, the class-wide values and the
-- launcher texts.
local M = LocalizationManager
local mgr = M.Instance
local Eq = Test.Eq

Eq(M.curLanguage, "ChineseSimplified", "start language")
Eq(M.Initialize, false, "nothing loaded yet")
Eq(M.CURRENT_FULL_lANGUAGE, "currentFullLanguage", "stored-setting key")
Eq(M.GetValue(nil), "[Text ID IS NULL]", "nil id")
Eq(mgr:GetValue(nil, true), "[Text ID IS NULL]", "nil id, method form")
Eq(mgr:GetValue("TXT_TIP_CHECK_SERVER", true), "", "first run: no stored launcher text")

-- An unknown or missing language: the callback runs, nothing changes.
local calls = 0
mgr:SwitchLanguage("Klingon", function() calls = calls + 1 end)
mgr:SwitchLanguage(nil, function() calls = calls + 1 end)
mgr:SwitchLanguage("")
Eq(calls, 2, "callbacks of unknown languages")
Eq(mgr:IsLoading(), false, "no load for unknown languages")

-- English, then a lookup served from the copy, then Arabic replaces it.
local done = false
mgr:SwitchLanguage("English", function() done = true end)
assert(Test.WaitUntil(function() return done end), "English loaded")
Eq(M.Initialize, true, "Initialize after the first load")
Eq(M.curLanguage, "English", "current language")
Eq(M.GetValue("TXT_TITLE"), "Storey", "static form")
Eq(mgr:GetValue("TXT_TITLE", false), "Storey", "method form, served again")
Eq(mgr:GetValue("TXT_MISSING"), "", "missing id")
Eq(Engine.Prefs.GetString("currentFullLanguage"), "English", "stored language")
Eq(Engine.Prefs.GetString("TXT_TIP_CHECK_SERVER"), "Connecting to the server...", "stored launcher text")

done = false
mgr:SwitchLanguage("Arabic", function() done = true end)
Eq(M.GetValue("TXT_TITLE"), "Storey", "the old table until the new one is in")
assert(Test.WaitUntil(function() return done end), "Arabic loaded")
Eq(M.GetValue("TXT_TITLE"), "ستوري", "the copy follows the new table")
Eq(mgr:GetValue("TXT_TITLE"), "ستوري", "method form follows too")

-- A table fed by the script itself.
local fed = nil
ResManager.LuaAPI_ALoadSync("Assets/Res/Text/Chinese.txt", "feeder", function(h) fed = h end)
assert(Test.WaitUntil(function() return fed ~= nil end), "Chinese text asset")
local refreshed = false
mgr:LoadLocalizedTextCompleted(fed.Result, function() refreshed = true end)
ResManager.AUnload("feeder")
Eq(refreshed, true, "callback of a fed table")
Eq(M.GetValue("TXT_TITLE"), "楼层", "fed table")
Eq(M.dic.TXT_COINS, "{0} 金币", "the table as a script table")
mgr:LoadLocalizedTextCompleted(nil)
Eq(M.GetValue("TXT_TITLE"), "楼层", "nothing fed keeps the table")

-- Re-switching the current language with its table only calls back.
done = false
M.curLanguage = "Arabic"
mgr:SwitchLanguage("Arabic", function() done = true end)
Eq(done, true, "answered at once")
Eq(M.GetValue("TXT_TITLE"), "楼层", "no reload")

-- Launcher texts.
local ids = M.APP_LAUNCHER_TEXT
Eq(#ids, 1, "one launcher text")
Eq(ids[1], "TXT_TIP_CHECK_SERVER", "the launcher text")
M.APP_LAUNCHER_TEXT = { "TXT_TIP_CHECK_SERVER", "TXT_TIP_DOWNLOAD_FAIL" }
mgr:InitAppLauncherText()
Eq(Engine.Prefs.GetString("TXT_TIP_DOWNLOAD_FAIL"), "下载失败，是否重试？", "second launcher text stored")
Eq(Engine.Prefs.GetString("currentFullLanguage"), "Arabic", "stored language follows curLanguage")
mgr:ClearAppLauncherText()
Eq(Engine.Prefs.HasKey("TXT_TIP_DOWNLOAD_FAIL"), false, "cleared")
Eq(Engine.Prefs.HasKey("currentFullLanguage"), false, "cleared language")

-- The scripts' own slot.
Eq(M.Localizers, nil, "empty slot")
local mine = { "x" }
M.Localizers = mine
Eq(M.Localizers, mine, "the slot keeps a script value")
Eq(M.IsKnownLanguage("Chinese"), true, "part of a full name")
Eq(M.IsKnownLanguage(""), false, "empty name")
