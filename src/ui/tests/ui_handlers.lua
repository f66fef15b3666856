-- UI built from a script: a row of three buttons laid out by a horizontal group,
-- click handlers set through the scene helper library, the click cool-down.
local SH = Common.Utils.SceneHelper

local canvasGo = Engine.GameObject.Create("Canvas", nil, true)
canvasGo:AddComponent("Canvas")
canvasGo:AddComponent("GraphicRaycaster")
local row = Engine.GameObject.Create("Row", canvasGo.transform, true)
row.rectTransform.sizeDelta = Engine.Vector2(400, 100)
local group = row:AddComponent("HorizontalLayoutGroup")
group.spacing = 10
group.childForceExpandWidth = false

local buttons = {}
for i = 1, 3 do
    local go = Engine.GameObject.Create("Btn" .. i, row.transform, true)
    go:AddComponent("Image")
    go:AddComponent("LayoutElement").preferredWidth = 100
    buttons[i] = go:AddComponent("Button")
end

local clicked = {}
for _, b in ipairs(buttons) do
    SH.SetButtonClickHandler(b, function(name) clicked[#clicked + 1] = name end)
end

Storey.Step(1)  -- the UI phase lays the row out
local x = buttons[2].transform.anchoredPosition.x
assert(math.abs(x - 160) < 0.01, "second button at " .. tostring(x))

buttons[3]:Press()
assert(clicked[1] == "Btn3", tostring(clicked[1]))
buttons[3].interactable = false
buttons[3]:Press()
assert(#clicked == 1, "a button that is not interactable does not click")

assert(SH.ProccessButtonCoolDown(buttons[1]) == false)
assert(SH.ProccessButtonCoolDown(buttons[1]) == true, "a second press within 0.3 s is ignored")
Storey.Wait(0.35)
SH.OnUpdate()
assert(SH.ProccessButtonCoolDown(buttons[1]) == false, "the record expired")

local label = Engine.GameObject.Create("Label", canvasGo.transform, true):AddComponent("Text")
label.text = "Hello"
label.fontSize = 20
assert(label.preferredWidth == 50, tostring(label.preferredWidth))
return true
