-- The text components from a script: created by name, refreshed by language
-- switches, registered by hand, InitValue, the right-to-left labels.
local M = LocalizationManager
local mgr = M.Instance
local Eq = Test.Eq

local done = false
mgr:SwitchLanguage("English", function() done = true end)
assert(Test.WaitUntil(function() return done end), "English loaded")

local go = Engine.GameObject("Title", nil, true)
go:SetActive(false)
local label = go:AddComponent("TextLocalization")
label.textID = "TXT_TITLE"
label.isLocalizationEnabled = true
label.preserveNumbers = true
go:SetActive(true)
Eq(label.text, "Storey", "shown when enabled")
Eq(label.maskable, true, "the toolkit's label members")
Eq(label.fontSize, 14, "the toolkit's label members")
Eq(Test.Listed(), 1, "registered")

local signObject = Engine.GameObject("Sign")
signObject:SetActive(false)
local sign = signObject:AddComponent("TextLocalization3D")
sign.textID = "TXT_FLOOR_COUNT"
sign.isLocalizationEnabled = true
sign.preserveNumbers = true
signObject:SetActive(true)
Eq(sign.text, "Floors: {0}", "3D label")
Eq(Test.Listed(), 2, "both registered")

done = false
mgr:SwitchLanguage("Arabic", function() done = true end)
assert(Test.WaitUntil(function() return done end), "Arabic loaded")
Eq(label.text, "ستوري", "refreshed")
Eq(label.fixedText, "يروتس", "shown right to left")
Eq(sign.text, "عدد الطوابق: {0}", "3D refreshed")
Eq(sign.fixedText, "{0} :قباوطلا ددع", "3D shown right to left")

-- Registered by hand a second time, then disabled: one entry stays until destroyed.
mgr:RegLocalization(label)
Eq(#M.LocalizitionList, 3, "two entries for the label")
label.enabled = false
Eq(#M.LocalizitionList, 2, "disabling removes one")
mgr:UnRegLocalization(label)
Eq(#M.LocalizitionList, 1, "the 3D label is left")
Eq(M.LocalizitionList[1], sign, "the list shows the component")
label:Localize()  -- by hand

-- The start-up check.
Test.Step(2)
Eq(Test.LogCount("Txt控件没勾选preserveNumbers"), 0, "both labels preserve numbers")
local plainObject = Engine.GameObject("PlainLabel", nil, true)
plainObject:AddComponent("TextLocalization")
Test.Step(2)
assert(Test.LogContains("Txt控件没勾选preserveNumbers，阿拉伯语显示会有问题:PlainLabel"), "start-up error")

-- InitValue.
M.InitValue(label)
local c = label.color
assert(math.abs(c.r - 50 / 255) < 1e-6 and math.abs(c.g - 50 / 255) < 1e-6 and math.abs(c.b - 50 / 255) < 1e-6, "grey")
Eq(c.a, 1, "opaque")
local rect = go.rectTransform.rect
Eq(rect.width, 160, "width")
Eq(rect.height, 30, "height")
Eq(go.layer, 5, "UI layer")

-- A plain right-to-left label.
local rtl = Engine.GameObject("Rtl", nil, true):AddComponent("RtlText")
rtl.text = "لديك 25 قطعة"
Eq(rtl.fixedText, "ةعطق 52 كيدل", "numbers reversed without the flag")
rtl.preserveNumbers = true
Eq(rtl.fixedText, "ةعطق 25 كيدل", "numbers kept with it")
Eq(rtl.text, "لديك 25 قطعة", "the text as written")

-- Destroyed objects leave the list.
Engine.Object.Destroy(signObject)
Engine.Object.Destroy(plainObject)
Test.Step(1)
Eq(#M.LocalizitionList, 0, "nothing left")
