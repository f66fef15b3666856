-- The colour eraser from a script: a 100 x 100 picture on a canvas tagged
-- "TAG_CANVAS_UI", wiped with the mouse.
local V2 = Engine.Vector2
local canvasGo = Engine.GameObject.Create("UICanvas", nil, true)
canvasGo.tag = ColorEraser.TAG_CANVAS_UI
canvasGo:AddComponent("Canvas")
local card = Engine.GameObject.Create("Card", canvasGo.transform, true)
card:SetActive(false)
card.transform.anchorMin, card.transform.anchorMax = V2(0.5, 0.5), V2(0.5, 0.5)
card.transform.sizeDelta = V2(100, 100)
local image = card:AddComponent("Image")
local picture = Engine.Texture2D(100, 100)
image.sprite = Engine.Sprite.Create(picture, Engine.Rect(0, 0, 100, 100))
local eraser = card:AddComponent("ColorEraser")
eraser.image = image
card:SetActive(true)
Storey.Step(1)

local mask = eraser:GetEraseTexture()
assert(mask.width == 100 and eraser.textureLength == 10000 and eraser.eraseLength == 0)
assert(image.material:GetTexture("_RendTex") == mask, "the mask is on the image's material")
assert(mask:GetPixel(50, 50).a == 1)

-- The curve of a stroke.
local points = eraser:Beizier(V2(0, 10), V2(0, 0), V2(10, 0), 2)
assert(#points == 3 and points[2].x == 2.5 and points[2].y == 5 and points[3].x == 10)

-- A press held still stamps one 40 x 40 square where it is.
local finished = 0
eraser:SetFinishEvent(function() finished = finished + 1 end)
local centre = V2(card.transform.position.x, card.transform.position.y)
Storey.Touch(0, Engine.TouchPhase.Began, centre)
Storey.Step(1)
Storey.Touch(0, Engine.TouchPhase.Stationary, centre)
Storey.Step(1)
assert(eraser.eraseLength == 1600, "one square: " .. eraser.eraseLength)
assert(mask:GetPixel(50, 50).a == 0 and mask:GetPixel(10, 10).a == 1)
Storey.Touch(0, Engine.TouchPhase.Ended, centre)
Storey.Step(2)

-- Switched off, strokes erase nothing.
eraser:SetInteractable(false)
assert(not eraser:GetInteractable())
Storey.Touch(0, Engine.TouchPhase.Began, V2(centre.x - 40, centre.y))
Storey.Step(1)
Storey.Touch(0, Engine.TouchPhase.Moved, V2(centre.x - 40, centre.y + 30))
Storey.Step(1)
assert(eraser.eraseLength == 1600)
Storey.Touch(0, Engine.TouchPhase.Ended, centre)
Storey.Step(2)
eraser:SetInteractable(true)

-- A replacement mask (of the first one's size: the share counts against it) that is
-- already 80 % clear finishes at once, once.
local replacement = Engine.Texture2D(100, 100)  -- clear black: every pixel transparent
for x = 0, 99 do
    for y = 80, 99 do replacement:SetPixel(x, y, Engine.Color(1, 1, 1, 1)) end
end
eraser:SetEraseTexture(replacement)
assert(eraser.isFinish and finished == 1 and eraser.eraseLength == 8000)
assert(replacement:GetPixel(5, 90).a == 0, "the whole cover went")
assert(image.material:GetTexture("_RendTex") == replacement)
local locked = Engine.Texture2D(2, 2)
locked:Apply(false, true)
assert(not pcall(eraser.SetEraseTexture, eraser, locked), "an unreadable texture is refused")
