-- Through `storey exec`: the application binds the localisation classes next to
-- the UI toolkit's (no content here, so no table loads).
local M = LocalizationManager
assert(M.GetValue(nil) == "[Text ID IS NULL]", "nil id")
assert(M.Instance:GetValue("TXT_TITLE") == "", "no table yet")

local called = false
M.Instance:SwitchLanguage("Klingon", function() called = true end)
assert(called and M.curLanguage == "ChineseSimplified", "unknown language")

local go = Engine.GameObject("Label", nil, true)
local label = go:AddComponent("TextLocalization")
assert(label.isLocalizationEnabled == false, "off unless set")
label.preserveNumbers = true
label.text = "الطابق 12"
assert(label.fixedText == "12 قباطلا", label.fixedText)
assert(label.maskable == true, "a toolkit label")
assert(#M.LocalizitionList == 1, "registered")
M.InitValue(label)
assert(go.layer == 5, "UI layer")
Engine.Object.Destroy(go)
Storey.Step(1)
assert(#M.LocalizitionList == 0, "gone with its object")
return true
