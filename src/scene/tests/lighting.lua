-- The lighting, material and line helpers from a script.
local C = Engine.Color

-- The day-night cycle: the light from the gradients, the materials from the progress.
local sunGo = Engine.GameObject.Create("Sun")
local sun = sunGo:AddComponent("Light")
local volumeGo = Engine.GameObject.Create("Global Volume")
local volume = volumeGo:AddComponent("Volume")
local profile = Engine.VolumeProfile.New("Day")
profile:AddColorAdjustments().active = false
volume.sharedProfile = profile
local sky = Engine.Material("Sky")
sky:SetFloat("Time", 0)
sky:SetFloat("Time1", 0)
local cycle = Engine.GameObject.Create("DayNight"):AddComponent("LightColorControl")
local colours = Engine.Gradient()
colours:ClearKeys()
colours:AddColorKey(C(0, 0, 0.5), 0)
colours:AddColorKey(C(1, 1, 0.5), 1)
colours:AddAlphaKey(1, 0)
cycle.mainLightChange = colours
local strong = Engine.Gradient()
strong:ClearKeys()
strong:AddColorKey(C.white, 0)
strong:AddAlphaKey(0.5, 0)
cycle.strong = strong
cycle.min_intensity, cycle.max_intenxity = 0.2, 1.2
cycle.mainLight = sun
cycle.m_ChangeMats = {sky}
cycle.IsUseLightControl = true
Storey.Step(1)
local grading = volume.profile:TryGetColorAdjustments()
assert(grading.active and grading.colorFilter.b == 0.5, "the start-up step switched the grading on")
cycle:setMainLight(0.25)
assert(sky:GetFloat("Time") == 0.75 and sky:GetFloat("Time1") == 0.75)
assert(math.abs(sun.intensity - 0.7) < 1e-6 and sun.color.r == 0.25)
cycle:UseHardShadow()
assert(sun.shadows == Engine.LightShadows.Hard)
cycle:UseDefaultShadow()
assert(sun.shadows == Engine.LightShadows.Soft)
cycle.IsUseLightControl = false
cycle:setMainLight(0.5)
assert(grading.colorFilter.r == 0.5 and sun.color.r == 0.25, "the volume took the colour")

-- Per-renderer overrides: each one replaces the others.
local cube = Engine.GameObject.CreatePrimitive(Engine.PrimitiveType.Cube)
local renderer = cube:GetComponent("MeshRenderer")
local MU = Common.Utils.MaterialUtil
MU.SetRendererPropertyColor(renderer, "_BaseColor", C.red)
MU.SetRendererPropertyTexture(renderer, "_MainTex", Engine.Texture2D(2, 2))
local block = MU.GetRendererPropertyBlock(renderer)
assert(block:HasTexture("_MainTex") and not block:HasColor("_BaseColor"))
local atlas = Engine.Texture2D(8, 8)
atlas:SetPixel(3, 3, C.blue)
MU.SetRendererPropertySprite(renderer, "_MainTex", Engine.Sprite.Create(atlas, Engine.Rect(3, 3, 2, 2)))
local made = MU.GetRendererPropertyBlock(renderer):GetTexture("_MainTex")
assert(made.width == 2 and made:GetPixel(0, 0).b == 1)

-- A progress circle.
local timer = Engine.GameObject.Create("Timer", nil, true)
timer.transform.sizeDelta = Engine.Vector2(100, 100)
local circle = timer:AddComponent("LineRendererCircle")
for _, c in ipairs({{1, 360}, {0.5, 179}, {0, 0}}) do
    circle.FillAmount = c[1]
    assert(circle.triangleCount == c[2], "fill " .. c[1])
end
circle.fill = false
circle.FillAmount = 1
assert(circle.triangleCount == 720, "a ring: two triangles a slice")
circle.segments = 0
circle.FillAmount = 1
assert(circle.vertexCount == 0)
assert(circle.mainTexture == Engine.Texture2D.whiteTexture)

-- A glint, a spinning fan and an animated brightness.
local gem = Engine.GameObject.CreatePrimitive(Engine.PrimitiveType.Sphere)
local glint = gem:AddComponent("GlintEffect")
glint.minBrightness = 0.3
glint.maxBrightness = 0.6
glint.rate = 50
assert(glint.rate == 1 and Storey.LogContains("闪烁频率超出取值范围[0.2, 30.0]，已重置为1.0。"))
glint:StartGlinting()
Storey.Step(10)
assert(glint.isGlinting and glint._v > 0.3 and glint._v <= 0.6)
local material = gem:GetComponent("MeshRenderer").material
assert(material:IsKeywordEnabled("_EMISSION"))
glint:StopGlinting()
assert(not material:IsKeywordEnabled("_EMISSION") and material:GetColor("_EmissionColor").r == 0)
local h, s, v = C.RGBToHSV(C(0.5, 0.25, 0.25))
assert(h == 0 and s == 0.5 and v == 0.5)

local fan = Engine.GameObject.Create("Fan")
fan:AddComponent("Rotate")
Storey.Wait(0.5)
assert(math.abs(fan.transform.eulerAngles.y - 50) < 1.0, "about 50 degrees in half a second")

local badge = Engine.GameObject.Create("Badge", nil, true)
badge:AddComponent("Image")
local brightness = badge:AddComponent("AnimatableBrightness")
brightness.intensity = 0.4
Storey.Step(1)
assert(math.abs(badge:GetComponent("Image").material:GetFloat("_Value") - 0.4) < 1e-6)
