-- The scene helper library from a script, group by group: tables of cases from the
-- library's edge cases, run by `storey exec`.
local SH = Common.Utils.SceneHelper
local X = Common.Extend.ExtentionUtil
local V2, V3 = Engine.Vector2, Engine.Vector3
local GO = Engine.GameObject

local function near(a, b, eps) return math.abs(a - b) <= (eps or 1e-4) end
local function nearV3(v, x, y, z) return near(v.x, x) and near(v.y, y) and near(v.z, z) end
local function fails(fn, ...)
  local ok, err = pcall(fn, ...)
  return not ok, err
end

-- ---- hierarchy ---------------------------------------------------------------------------
local root = GO.Create("Root")
local a = GO.Create("A", root.transform)
local b = GO.Create("B", a.transform)
local deep = GO.Create("Deep", b.transform)
deep:AddComponent("Camera")
for _, case in ipairs({
  {name = "Deep", recursive = true, want = deep},
  {name = "Deep", recursive = false, want = nil},
  {name = "A/B/Deep", recursive = false, want = deep},
  {name = "B/Deep", recursive = true, want = deep},
  {name = "Nowhere", recursive = true, want = nil},
}) do
  local found = SH.FindTheChildByGo(root, case.name, case.recursive)
  assert(found == case.want, "FindTheChild " .. case.name .. " " .. tostring(case.recursive))
end
assert(SH.GetTheChildComponent(root, "Deep", "Camera") == deep:GetComponent("Camera"))
assert(SH.GetTheChildComponent(root, "Deep", Engine.Camera) == deep:GetComponent("Camera"), "by class table")
assert(SH.GetTheChildComponent(root, "Deep", nil) == nil)
assert(fails(SH.GetTheChildComponent, root, "Deep", {}), "a table that is no component class")

-- ---- click cool-down on the frame clock --------------------------------------------------
local btnGo = GO.Create("Ok", nil, true)
local btn = btnGo:AddComponent("Button")
assert(SH.ProccessButtonCoolDown(btn) == false, "first press goes through")
assert(SH.ProccessButtonCoolDown(btn) == true, "second press within 0.3 s is ignored")
Storey.Wait(0.31)
SH.OnUpdate()
assert(SH.CheckIsButtonCoolDown(btn) == false)
assert(SH.ProccessButtonCoolDown(btn) == false, "after expiry and the step, presses go through again")

-- ---- flags, MD5, text ---------------------------------------------------------------------
for _, case in ipairs({{3, 8}, {0, 1}, {31, -2147483648}, {32, 1}, {35, 8}, {-1, -2147483648}}) do
  assert(SH.DefineFlag(case[1]) == case[2], "DefineFlag(" .. case[1] .. ")")
  assert(math.type(SH.DefineFlag(case[1])) == "integer")
end
assert(SH.HasFlag(12, 8) and not SH.HasFlag(12, 1))
assert(SH.RemoveFlag(12, 8) == 4 and SH.AddFlag(4, 8) == 12)
assert(SH.HasFlag(SH.DefineFlag(31), SH.DefineFlag(31)))
assert(SH.GetMD5("hello") == "5d41402abc4b2a76b9719d911017c592")
assert(SH.GetMD5("") == nil and SH.GetMD5(nil) == nil)
assert(SH.GetMD5("大楼"):match("^[0-9a-f]+$") and #SH.GetMD5("大楼") == 32)
assert(SH.IsRuassionVersion() == true)
local units = SH.StrToArray("a中b")
assert(#units == 3 and units[1] == "a" and units[2] == "中" and units[3] == "b")
local pair = SH.StrToArray("x😀")
assert(#pair == 3 and pair[2] == "\u{FFFD}" and pair[3] == "\u{FFFD}", "an emoji is two UTF-16 units")

for _, case in ipairs({
  {"{0} and {1}", {"tea", 2}, "tea and 2"},
  {"{1}{0}{1}", {"a", "b"}, "bab"},
  {"[{0,5}]", {"ab"}, "[   ab]"},
  {"[{0,-5}]", {"ab"}, "[ab   ]"},
  {"[{0,3}]", {"abcdef"}, "[abcdef]"},
  {"{0:F2}", {3.14159}, "3.14"},
  {"{0:F0}", {2.5}, "3"},
  {"{0:F2}", {0.125}, "0.13"},
  {"{0:F2}", {1.005}, "1.00"},
  {"{0:F1}", {-0.04}, "0.0"},
  {"{0:G3}", {1234.5}, "1.23E+03"},
  {"{0:G3}", {0.5}, "0.5"},
  {"{0:F1}", {7}, "7.0"},
  {"{0:D4}", {42}, "0042"},
  {"{0:D3}", {-7}, "-007"},
  {"{0:X}", {255}, "FF"},
  {"{0:x4}", {255}, "00ff"},
  {"{0:N0}", {1234567}, "1,234,567"},
  {"{0:N2}", {-1234.5}, "-1,234.50"},
  {"{0:P1}", {0.123}, "12.3 %"},
  {"{0:E2}", {12345.678}, "1.23E+004"},
  {"{0:0.00}", {1.5}, "1.50"},
  {"{0:#,##0}", {9876543}, "9,876,543"},
  {"{0:00}", {7}, "07"},
  {"{0:0.#}", {2.0}, "2"},
  {"{0:0.0%}", {0.25}, "25.0%"},
  {"{0}", {0.1}, "0.1"},
  {"{0}", {1e20}, "1E+20"},
  {"{0}", {true}, "True"},
  {"{{{0}}}", {1}, "{1}"},
  {"100%s %d", {}, "100%s %d"},
  {"{0 , 4:D2}|", {5}, "  05|"},
}) do
  local got = SH.StringFormat(case[1], case[2])
  assert(got == case[3], "StringFormat " .. case[1] .. " gave '" .. got .. "'")
end
for _, bad in ipairs({"{1}", "{", "}", "{x}", "{0,}", "{0:Q}", "{0:D}", "{99999999}", "{0,9999999}", "{0:F100}",
                      "{0:0.0.0}"}) do
  local args = {bad == "{0:D}" and 1.5 or 1}
  assert(fails(SH.StringFormat, bad, args), "StringFormat " .. bad .. " must fail")
end

-- ---- geometry and the ground plane --------------------------------------------------------
assert(nearV3(SH.MoveTowards(V3(0, 0, 0), V3(10, 0, 0), 3), 3, 0, 0))
assert(nearV3(SH.MoveTowards(V3(0, 0, 0), V3(1, 0, 0), 3), 1, 0, 0), "never past the goal")
assert(near(SH.GetLength(V3(1, 1, 1), V3(4, 5, 1)), 5))
assert(near(SH.GetAngle(V2(1, 0), V2(0, 1)), 90) and near(SH.GetAngle(V2(0, 1), V2(1, 0)), -90))
assert(SH.GetAngle(V2(0, 0), V2(1, 0)) == 0, "a zero vector gives 0, not NaN")
local turner = GO.Create("Turner")
SH.SetLocalRotation(turner.transform, 0, 90, 0)
assert(nearV3(turner.transform.forward, 1, 0, 0))
turner.transform.position = V3(0, 0, 0)
SH.RotateTowards(turner.transform, V3(0, 0, -5))
assert(nearV3(turner.transform.forward, 0, 0, -1))
SH.RotateTowards(turner.transform, V3(0, 0, 0))
assert(nearV3(turner.transform.forward, 0, 0, -1), "toward itself: the rotation stays")
local high = GO.Create("High")
high.transform.position = V3(0, 7, 0)
assert(near(SH.CalculateDistanceY(turner, high), 7) and SH.CalculateDistanceY(nil, high) == 0)
for _, case in ipairs({
  {V3(0, 5, 0), 0, 0, 0},
  {V3(3, 9, 4), 0.6, 0, 0.8},
  {V3(-5, 0, 0), -1, 0, 0},
}) do
  local n = X.NormalizedXZ(case[1])
  assert(nearV3(n, case[2], case[3], case[4]) and n.x == n.x, "NormalizedXZ " .. tostring(case[1]))
end
assert(near(X.DistanceXZ(V3(1, 100, 1), V3(4, -3, 5)), 5) and near(X.MagnitudeXZ(V3(3, 99, 4)), 5))
assert(nearV3(X.DirectionXZ(V3(1, 2, 3), V3(4, 8, 1)), 3, 0, -2))
local body = GO.Create("Body")
local box = X.GetOrAddComponent(body, "BoxCollider")
assert(box and X.GetOrAddComponent(body, "BoxCollider") == box and X.GetOrAddComponent(body, Engine.BoxCollider) == box)
assert(X.GetOrAddComponent(body, "NoSuchComponent") == nil and X.GetOrAddComponent(nil, "BoxCollider") == nil)
assert(X.GetOrAddComponent(body, nil) == nil)

-- ---- layers ------------------------------------------------------------------------------
Engine.LayerMask.SetLayerName(8, "block")
Engine.LayerMask.SetLayerName(9, "Actor")
local actor = GO.Create("Actor")
local arm = GO.Create("Arm", actor.transform)
local blocker = GO.Create("Blocker", arm.transform)
blocker.layer = 8
local hidden = GO.Create("Hidden", actor.transform)
hidden:SetActive(false)
SH.ChangeLayer(actor, "Actor")
assert(actor.layer == 9 and arm.layer == 9, "the object and its active children move")
assert(blocker.layer == 8, "objects on 'block' keep their layer")
assert(hidden.layer == 0, "inactive objects are not changed")
SH.ChangeLayer(actor, "NoSuchLayer")
assert(actor.layer == 9)
SH.SetSceneObjectLayerRecursively(actor, 4)
assert(actor.layer == 9, "the object itself keeps its layer")
assert(arm.layer == 4 and blocker.layer == 4 and hidden.layer == 4, "every descendant, inactive ones too")
assert(fails(SH.SetSceneObjectLayerRecursively, actor, 32))

-- ---- colours -----------------------------------------------------------------------------
for _, case in ipairs({
  {"#FF0000", 0.5, {1, 0, 0, 0.5}},
  {"#0f0", 1, {0, 1, 0, 1}},
  {"#0000FF80", 0.25, {0, 0, 1, 0.25}},
  {"red", 0.1, {1, 0, 0, 0.1}},
  {"not a colour", 0.7, {0, 0, 0, 0.7}},
  {"#12345", 1, {0, 0, 0, 1}},
  {"", 0, {0, 0, 0, 0}},
}) do
  local c = SH.GetColor(case[1], case[2])
  local w = case[3]
  assert(near(c.r, w[1], 1e-3) and near(c.g, w[2], 1e-3) and near(c.b, w[3], 1e-3) and near(c.a, w[4]), "GetColor " .. case[1])
end

-- ---- cameras -----------------------------------------------------------------------------
local camGo = GO.Create("Main Camera")
camGo.tag = "MainCamera"
camGo.transform.position = V3(0, 10, 0)
camGo.transform.rotation = Engine.Quaternion.Euler(90, 0, 0)  -- looking down
local cam = camGo:AddComponent("Camera")
local ui = GO.Create("UICam"):AddComponent("Camera")
local fx = GO.Create("FxCam"):AddComponent("Camera")
SH.SetCameraRenderType(ui, 1)
SH.SetCameraRenderType(fx, 1)
assert(ui.renderType == Engine.CameraRenderType.Overlay)
SH.AddCameraToCameraStack(cam, ui, -1)
SH.AddCameraToCameraStack(cam, fx, 0)
assert(SH.GetCameraStackSize(cam) == 2 and cam:GetRenderData().cameraStack[1] == fx)
assert(fails(SH.AddCameraToCameraStack, cam, GO.Create("Late"):AddComponent("Camera"), 5), "an index past the end")
SH.RemoveCameraFromCameraStack(cam, fx)
assert(SH.GetCameraStackSize(cam) == 1 and SH.GetCameraStackSize(nil) == 0)

Engine.LayerMask.SetLayerName(10, "Map")
local ground = GO.Create("Ground")
ground.layer = 10
ground:AddComponent("BoxCollider").size = V3(20, 1, 20)
local wall = GO.Create("Roof")  -- on the default layer, above the ground
wall.transform.position = V3(5, 4, 5)
wall:AddComponent("BoxCollider").size = V3(2, 1, 2)
Engine.Physics.SyncTransforms()
local hit, point = SH.GetPositionbyViewportPosition(cam, V2(0.5, 0.5), 100)
assert(hit and nearV3(point, 0, 0.5, 0) and Storey.LogContains("Hit: Ground"))
local hit2, point2 = SH.GetPositionbyViewportPosition(cam, V3(0.5, 0.5, 0), 5)
assert(not hit2 and nearV3(point2, 0, 0, 0), "beyond maxDistance")
local roofScreen = cam:WorldToScreenPoint(V3(5, 4, 5))
local over, p = SH.GetPositionbyScreenPointPosition(cam, V2(roofScreen.x, roofScreen.y), 100)
assert(over and near(p.y, 4.5, 1e-3), "the screen cast sees the default layers")
local mapOnly, q = SH.GetPositionbyViewportPosition(cam, cam:WorldToViewportPoint(V3(5, 4, 5)), 100)
assert(mapOnly and near(q.y, 0.5, 1e-3), "the viewport cast sees layer 10 only")
assert(not SH.GetPositionbyScreenPointPosition(nil, V2(0, 0), 10))
local rect = GO.Create("Panel", nil, true).rectTransform
local inside, lp = SH.View2Local(rect, V2(0.5, 0.5), nil)
assert(inside and near(lp.x, Engine.Screen.width / 2) and near(lp.y, Engine.Screen.height / 2))
camGo.tag = "Untagged"
local noMain, zero = SH.View2Local(rect, V3(0.5, 0.5, 0), nil)
assert(not noMain and zero.x == 0 and zero.y == 0, "no main camera: false and zero")
camGo.tag = "MainCamera"
local touch = SH.GetTouchPosition(cam)
assert(touch.z == 0)

SH.SetQualityLevel(4)
assert(SH.GetCurrentQualityLevel() == 4 and Engine.QualitySettings.GetQualityLevel() == 4)
SH.SetQualityLevel(100)
assert(SH.GetCurrentQualityLevel() == #Engine.QualitySettings.names - 1)

cam.backgroundColor = Engine.Color(1, 0, 0, 1)
cam.clearFlags = Engine.CameraClearFlags.SolidColor
local shot = SH.ScreenShot(cam)
assert(shot.texture.width == Engine.Screen.width and shot.texture.height == Engine.Screen.height)
assert(near(shot.pivot.x, Engine.Screen.width / 2) and shot.texture.format == Engine.TextureFormat.RGB24)
local red = shot.texture:GetPixel(3, 3)
assert(near(red.r, 1) and near(red.g, 0) and near(red.a, 1))
assert(cam.targetTexture == nil and Engine.RenderTexture.active == nil, "the camera and the active target are given back")
local part = SH.CaptureCamera(cam, Engine.Rect(0, 0, 16, 8))
assert(part.width == 16 and part.height == 8 and part.mipmapCount == 1)
assert(fails(SH.CaptureCamera, cam, Engine.Rect(0, 0, 0, 8)) and fails(SH.CaptureCamera, cam, Engine.Rect(0, 0, 9000, 2)))
assert(SH.CaptureCamera(nil, Engine.Rect(0, 0, 4, 4)) == nil and SH.ScreenShot(nil) == nil)

local raycaster = camGo:AddComponent("PhysicsRaycaster")
SH.SetMainCameraPhysicRayCast(false)
assert(not raycaster.enabled)
SH.SetMainCameraPhysicRayCast(true)
assert(raycaster.enabled)

-- ---- rendering and materials --------------------------------------------------------------
local lit = Engine.Material("Lit")
lit:SetColor("_BaseColor", Engine.Color.white)
local cube = GO.CreatePrimitive(Engine.PrimitiveType.Cube)
local mr = cube:GetComponent("MeshRenderer")
mr.sharedMaterials = {lit, lit}
local glass = Engine.Material("Glass")
for _, index in ipairs({-1, 2}) do
  SH.SetMeshRendererMaterial(mr, glass, index)
  assert(mr.sharedMaterials[1] == lit, "index " .. index .. " is outside: nothing changes")
end
SH.SetMeshRendererMaterial(mr, glass, 1)
local mats = mr.sharedMaterials
assert(mats[2] == glass and mats[1] ~= lit and mats[1].name == "Lit (Instance)", "the others are the renderer's own copies")

local other = GO.CreatePrimitive(Engine.PrimitiveType.Sphere)
other:GetComponent("MeshRenderer").sharedMaterial = lit
local sharer = GO.CreatePrimitive(Engine.PrimitiveType.Quad)
sharer:GetComponent("MeshRenderer").sharedMaterial = lit
sharer:SetActive(false)
SH.TurnEmission(other, true)
assert(lit:IsKeywordEnabled("_EMISSION"), "the shared material changes for everyone")
SH.TurnEmission(sharer.transform, false)
assert(not lit:IsKeywordEnabled("_EMISSION"), "inactive objects too")

local block = SH.SetBlockToMaterial(mr, true)
block:SetColor("_BaseColor", Engine.Color.blue)
mr:SetPropertyBlock(block)
assert(mr:HasPropertyBlock())
local again = SH.SetBlockToMaterial(other:GetComponent("MeshRenderer"), true)
assert(again:HasColor("_BaseColor"), "the one shared block")
assert(SH.SetBlockToMaterial(mr, false) == nil and not mr:HasPropertyBlock())
assert(SH.SetBlockToMaterial(nil, true) == nil)

local person = GO.Create("Person")
local face = GO.CreatePrimitive(Engine.PrimitiveType.Sphere)
face.transform.parent = person.transform
local shadow = GO.CreatePrimitive(Engine.PrimitiveType.Quad)
shadow.name = "shadow_plane"
shadow.transform.parent = person.transform
local skinGo = GO.Create("Skin", person.transform)
local skin = skinGo:AddComponent("SkinnedMeshRenderer")
local skinMat = Engine.Material("Toon")
skinMat:SetColor("_BaseColor", Engine.Color.white)
skinMat:SetFloat("Time", 0)
skin.sharedMaterial = skinMat
face:GetComponent("MeshRenderer").sharedMaterial = lit
shadow:GetComponent("MeshRenderer").sharedMaterial = lit
SH.ChangeActorDayOrNightMatColor(person, false)
local night = face:GetComponent("MeshRenderer").sharedMaterial:GetColor("_BaseColor")
assert(near(night.r, 90 / 255) and near(night.g, 128 / 255) and near(night.b, 166 / 255) and night.a == 1)
assert(lit:GetColor("_BaseColor") == Engine.Color.white, "the renderers' own copies change, not the shared material")
assert(shadow:GetComponent("MeshRenderer").sharedMaterial == lit, "objects named shadow are left out")
assert(skin.sharedMaterial:GetFloat("Time") == 1 and skinMat:GetFloat("Time") == 0)
SH.ChangeActorDayOrNightMatColor(person, true)
assert(skin.sharedMaterial:GetFloat("Time") == 0 and face:GetComponent("MeshRenderer").sharedMaterial:GetColor("_BaseColor") == Engine.Color.white)

local shown = GO.CreatePrimitive(Engine.PrimitiveType.Cube)
local picker = GO.Create("Picker", shown.transform)
picker.layer = 2  -- "Ignore Raycast"
local sparks = GO.Create("Sparks", shown.transform):AddComponent("ParticleSystemRenderer")
SH.IgnoreRenderer(shown, true)
assert(shown:GetComponent("MeshRenderer").renderingLayerMask == 0 and sparks.renderingLayerMask == 0)
assert(not picker.activeSelf and shown.activeSelf, "only the raycast helper goes inactive")
local follower = GO.CreatePrimitive(Engine.PrimitiveType.Cube)
SH.IgnoreRendererByObject(shown, follower)
assert(follower:GetComponent("MeshRenderer").renderingLayerMask == 0, "follows the hidden object")
SH.IgnoreRenderer(shown, false)
SH.IgnoreRendererByObject(shown, follower)
assert(picker.activeSelf and follower:GetComponent("MeshRenderer").renderingLayerMask == 1)

-- ---- textures and sprites ------------------------------------------------------------------
local tex = Engine.Texture2D(4, 2)
tex:SetPixel(1, 0, Engine.Color(0, 1, 0, 1))
local sprite = SH.CreateSprite(tex)
assert(sprite.texture == tex and sprite.pivot.x == 0 and sprite.pivot.y == 0 and sprite.rect.width == 4)
assert(SH.CreateSprite(nil) == nil and SH.EncodeToPNG(nil) == nil)
local png = SH.EncodeToPNG(tex)
assert(png:sub(2, 4) == "PNG")
local back = Engine.Texture2D(1, 1)
assert(SH.TexLoadImage(back, png) and back.width == 4 and back.height == 2)
local g = back:GetPixel(1, 0)
assert(near(g.g, 1) and near(g.r, 0))
assert(not SH.TexLoadImage(back, "not a picture") and back.width == 4, "a failed decode leaves the texture")
assert(not SH.TexLoadImage(nil, png) and not SH.TexLoadImage(back, nil))
back:Apply(false, true)
assert(fails(SH.EncodeToPNG, back), "an unreadable texture is an error")
assert(SH.LoadSpriteByExternFile("no/such/picture.png", 4, 4) == nil)
assert(SH.LoadSpriteByExternFile("../outside.png", 4, 4) == nil and Storey.LogContains("LoadSpriteByExternFile refused!"))

-- ---- timelines -----------------------------------------------------------------------------
local director = GO.Create("Cutscene"):AddComponent("PlayableDirector")
local track = director:CreateAudioTrack("Voice")
assert(fails(SH.PauseTimeLine, director), "a player that has not played has no graph")
director.extrapolationMode = Engine.DirectorWrapMode.Hold
director:Play()
Storey.Step(3)
SH.PauseTimeLine(director)
local frozenAt = director.time
Storey.Step(5)
assert(director.time == frozenAt and director.state == Engine.PlayState.Playing, "frozen, still playing")
SH.PlayTimeLine(director)
Storey.Step(2)
assert(director.state == Engine.PlayState.Playing)
local speaker = GO.Create("Speaker"):AddComponent("AudioSource")
assert(SH.ChangeTimelineSourceObject(director, "Voice", speaker) == true)
assert(SH.ChangeTimelineSourceObject(director, "Music", speaker) == false)
assert(SH.ChangeTimelineSourceObject(nil, "Voice", speaker) == false)

-- ---- other -------------------------------------------------------------------------------
SH.ShowOfflineInfo(120, 45)
assert(RunTimeDebug.Instance.exitTime == 120 and RunTimeDebug.Instance.enterTime == 45)
local E = Common.Extend.SceneObjectExtend
local doomed = GO.Create("Doomed")
assert(E.IsNull(nil) and not E.IsNull(doomed) and not E.IsNull(doomed.transform))
Engine.Object.Destroy(doomed)
assert(E.IsNull(doomed), "marked for destruction")
Storey.Step()
assert(E.IsNull(doomed), "gone")
assert(not E.IsNull(5))

Game.Plat.RecordingJavaBridge.Clear()
SH.AndroidBackExitGame("Quit?", "Leave the building", "Yes", "No")
local calls = Game.Plat.RecordingJavaBridge.Calls("AndroidExitGame")
assert(#calls == 1 and calls[1].kind == "static" and #calls[1].args == 4 and calls[1].args[2].value == "Leave the building")
assert(Storey.LogCount("AndroidBackExitGame title:Quit? content:Leave the building") == 2)
return true
