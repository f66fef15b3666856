-- The UI components from a script: the map view's pinch, the press feedback's offset,
-- the relay's ignore mode and refresh, the masks, the outline's settings and the
-- follower without an entity.
local function near(a, b) return math.abs(a - b) < 1e-5 end

local canvasGo = Engine.GameObject.Create("Canvas", nil, true)
canvasGo:AddComponent("Canvas")
canvasGo:AddComponent("GraphicRaycaster")
local es = Engine.GameObject.Create("EventSystem")
es:AddComponent("EventSystem")
es:AddComponent("StandaloneInputModule")

-- A map of 1000 x 500 in a 400 x 300 view: a two-finger spread of +225 zooms to 1.25.
local view = Engine.GameObject.Create("Map", canvasGo.transform, true)
view.rectTransform.sizeDelta = Engine.Vector2(400, 300)
local map = view:AddComponent("MapRect")
map.maxScale = 1.5
map.movementType = 0                               -- unrestricted
local content = Engine.GameObject.Create("Content", view.transform, true).rectTransform
content.sizeDelta = Engine.Vector2(1000, 500)
map.content = content
Storey.Step(1)
local a, b = Engine.Vector2(100, 100), Engine.Vector2(200, 150)
Storey.Touch(0, Engine.TouchPhase.Began, a)
Storey.Touch(1, Engine.TouchPhase.Began, b)
Storey.Step(1)
Storey.Touch(0, Engine.TouchPhase.Moved, a)
Storey.Touch(1, Engine.TouchPhase.Moved, Engine.Vector2(350, 225))
Storey.Step(1)
assert(near(content.localScale.x, 1.25), "pinched to " .. content.localScale.x)
assert(map.preX == 250 and map.preY == 125)
Storey.Touch(0, Engine.TouchPhase.Ended, a)
Storey.Touch(1, Engine.TouchPhase.Ended, Engine.Vector2(350, 225))
Storey.Step(2)
Engine.Object.Destroy(view)
Storey.Step(1)

-- The press moves the button by (+2, -2) and the release puts it back.
local buy = Engine.GameObject.Create("Buy", canvasGo.transform, true)
buy.rectTransform.sizeDelta = Engine.Vector2(120, 40)
local button = buy:AddComponent("Button")
button.targetGraphic = buy:AddComponent("Image")
local anim = buy:AddComponent("ButtonAnim")
anim.EnableOffset = true
Storey.Step(1)
local middle = Engine.Vector2(Engine.Screen.width / 2, Engine.Screen.height / 2)
local origin = buy.rectTransform.anchoredPosition
Storey.Touch(0, Engine.TouchPhase.Began, middle)
Storey.Step(2)
assert(buy.rectTransform.anchoredPosition == origin + Engine.Vector2(2, -2))
Storey.Touch(0, Engine.TouchPhase.Ended, middle)
Storey.Step(2)
assert(buy.rectTransform.anchoredPosition == origin and not anim.pressing)
Storey.WaitUntil(function() return anim.materialsReady end)
assert(button.targetGraphic.material.shaderName == "UI/Default", "no content: the graphic's own look")
-- The members under their own names: the same values, the kept state read-only.
assert(anim.m_enableOffset and not anim.m_enableScale)
anim.m_enableScale = true
assert(anim.EnableScale)
anim.EnableScale = false
assert(not anim.m_enableScale)
assert(anim.m_colorEnable == anim.colorEnable and anim.m_colorDisable == anim.colorDisable)
assert(anim.m_bPressing == false and anim.m_bGray == true)
assert(anim.m_origin == origin and anim.m_button == button and anim.m_rectTran == buy.rectTransform)
assert(anim.m_text == nil, "no label below the button")
assert(anim.m_matNormal == nil and anim.m_matPress == nil and anim.m_matDisable == nil,
       "no content and no material of the graphic's own: no look to hold")
for _, name in ipairs({"m_origin", "m_bGray", "m_bPressing", "m_colorEnable", "m_button", "m_matPress"}) do
    assert(not pcall(function() anim[name] = anim[name] end), name .. " is read-only")
end

-- Ignore mode, refresh and a table of the relay alone.
Engine.GameObject.Create("Camera"):AddComponent("Camera")
local crate = Engine.GameObject.CreatePrimitive(Engine.PrimitiveType.Cube)
crate.transform.position = Engine.Vector3(0, 0, 10)
local relay = crate:AddComponent("ObjectCrossCamera")
local reports = {}
relay:SetOnBecameFunc(function(visible, focus) reports[#reports + 1] = {visible, focus} end, false)
assert(#reports == 1 and reports[1][1] == true, "a renderer on the object reports at once")
relay:HostIgnoreRenderer(true)
relay:Refresh(true)
assert(reports[2][1] == true and reports[2][2] == true, "the last visibility, with focus")
Common.Utils.SceneHelper.IgnoreRenderer(crate, false)
assert(not relay.isIgnore)
local alone = relay:Clone(0)
assert(#alone == 1 and alone[1] == relay)
Storey.Step(1)                                     -- the engine's first sighting
assert(#reports == 3 and reports[3][1] == true and reports[3][2] == false)
crate.transform.position = Engine.Vector3(0, 0, -10)
Storey.Step(2)
assert(reports[#reports][1] == false and not relay.visable)

-- A mask keeps its quad inside its own rectangle; an item applies its comparison.
local shelf = Engine.GameObject.Create("Shelf", canvasGo.transform, true)
shelf.rectTransform.sizeDelta = Engine.Vector2(300, 120)
local mask = shelf:AddComponent("RectMask3D")
mask.m_Material = Engine.Material("UI/Mask3D")
Storey.Step(1)
assert(mask.m_Mask3D.transform.localScale == Engine.Vector3(300, 120, 0))
assert(mask.m_Mask3D.transform.localPosition == Engine.Vector3(0, 0, 0), "pivot in the middle")
mask.EnableTexture = true
assert(mask.m_Material:IsKeywordEnabled("_TextureMask"))
local ball = Engine.GameObject.CreatePrimitive(Engine.PrimitiveType.Sphere)
local item = ball:AddComponent("RectMaskItem3D")
assert(item.isAwake and item.type == Game.RectMaskItem3D.MaskType.Always)
item.m_ID = 5
item:Refresh()
assert(ball:GetComponent("MeshRenderer").material:GetInt("_ID") == 5)

-- The outline's settings, and a polygon image on a plain image.
local title = Engine.GameObject.Create("Title", canvasGo.transform, true)
local image = title:AddComponent("Image")
local outline = title:AddComponent("UI_outline")
outline.OutlineColor = Engine.Color(0, 0, 1, 1)
outline.OutlineWidth = 3
assert(outline.OutlineWidth == 3 and outline.OutlineColor == Engine.Color(0, 0, 1, 1))
image.material = nil                               -- back to the default look ...
outline.enabled = false
outline.enabled = true                             -- ... the next enable gives it the outline shader again
assert(image.material.shaderName == "UI/Outline")
title:AddComponent("PolygonImage")

-- A follower without an entity stays where it is.
local platesGo = Engine.GameObject.Create("Plates", nil, true)
local plates = platesGo:AddComponent("Canvas")
plates.renderMode = Engine.RenderMode.WorldSpace
platesGo:AddComponent("Canvas3D").MaxScale = 2
local plate = Engine.GameObject.Create("Plate", platesGo.transform, true)
plate.transform.localPosition = Engine.Vector3(1, 2, 3)
local follower = plate:AddComponent("UIFollow")
Storey.Step(1)
assert(follower.Entity == nil and plate.transform.localPosition == Engine.Vector3(1, 2, 3))
assert(plate.transform.localScale == Engine.Vector3(2, 2, 2))
-- An empty-raycast area takes the click its button handles and draws nothing: its
-- spot in a picture of the frame is the same with the area hidden, and a red image in
-- its place shows.
local area = Engine.GameObject.Create("Area", canvasGo.transform, true)
area.rectTransform.sizeDelta = Engine.Vector2(200, 100)
area.rectTransform.anchoredPosition = Engine.Vector2(0, 60 - Engine.Screen.height / 2)
local empty = area:AddComponent("EmptyRaycast")
empty.color = Engine.Color(1, 0, 0, 1)
local clicks = 0
Common.Utils.SceneHelper.SetButtonClickHandler(area:AddComponent("Button"), function() clicks = clicks + 1 end)
local spot = Engine.Vector2(Engine.Screen.width / 2, 60)
Storey.Step(1)
Storey.Touch(0, Engine.TouchPhase.Began, spot)
Storey.Step(2)
Storey.Touch(0, Engine.TouchPhase.Ended, spot)
Storey.Step(2)
assert(clicks == 1, "the click reached the handler: " .. clicks)
local function pixelAtSpot(name)
    Storey.Step(1)
    local file = assert(Storey.Snapshot("pictures/" .. name .. ".png"))
    local picture = Engine.Texture2D(2, 2)
    assert(picture:LoadImage(assert(Common.Utils.FileHelper.SafeReadAllBytes(file))))
    return picture:GetPixel(math.floor(spot.x), math.floor(spot.y))
end
local withArea = pixelAtSpot("empty_area")
area:SetActive(false)
local without = pixelAtSpot("no_area")
assert(withArea == without, "the empty graphic drew nothing: " .. tostring(withArea) .. " / " .. tostring(without))
local painted = Engine.GameObject.Create("Painted", canvasGo.transform, true)
painted.rectTransform.sizeDelta = area.rectTransform.sizeDelta
painted.rectTransform.anchoredPosition = area.rectTransform.anchoredPosition
painted:AddComponent("Image").color = Engine.Color(1, 0, 0, 1)
local red = pixelAtSpot("image_area")
assert(red.r > 0.9 and red.g < 0.1 and red ~= without, "an image in its place shows: " .. tostring(red))
return true
