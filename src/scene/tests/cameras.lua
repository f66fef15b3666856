-- The cameras from a script: the follow camera's zoom, focus mode and distance, the
-- free-moving camera's drag, keys and follower, the shake and the camera copy, run by
-- `storey exec` (frames of 1/60 s; the script resumes after each frame's Update, before
-- its late pass).
local V2, V3 = Engine.Vector2, Engine.Vector3
local GO = Engine.GameObject
local Phase = Engine.TouchPhase

local function near(a, b, eps) return math.abs(a - b) <= (eps or 1e-3) end
local function dist(a, b) return (a - b).magnitude end

DeviceSimulation.SetDpi(100)

-- ---- the follow camera -------------------------------------------------------------------
local entity = GO.Create("Player")
local camGo = GO.Create("Main Camera")
local cam = camGo:AddComponent("Camera")
camGo.transform.position = V3(0, 0, -20)
local follow = camGo:AddComponent("CameraFollow")
assert(follow.scaleMinLimit == 10 and follow.scaleMaxLimit == 40 and follow.OrthOffset == 20)
follow.Entity = entity.transform
assert(entity.tag == Game.Camera.CameraFollow.TAG_CAMERA_ENTITY)
assert(near(follow.Offset.magnitude, 20))

local heard = {}
follow:SetDistance(25, function(d) heard[#heard + 1] = d end)
assert(#heard == 0, "SetDistance does not call the callback")
assert(near(dist(camGo.transform.position, entity.transform.position), 25), "placed at once")
assert(Storey.LogContains("dis->25"))

-- Wheel steps: ten units per axis unit; the callback hears each new distance.
for _, case in ipairs({{axis = 1, want = 35}, {axis = -2, want = 15}, {axis = 0.5, want = 20}}) do
  Storey.Axis("Mouse ScrollWheel", case.axis)
  Storey.Step(2)
  assert(near(heard[#heard], case.want), "wheel " .. case.axis .. " heard " .. tostring(heard[#heard]))
  assert(near(follow.Offset.magnitude, case.want))
end

-- A pinch from 200 to 300 px of spread at 100 dpi: one inch, 30 units closer.
follow:SetDistance(40)
Storey.Touch(0, Phase.Began, V2(100, 500))
Storey.Touch(1, Phase.Began, V2(300, 500))
Storey.Step()
Storey.Touch(0, Phase.Moved, V2(100, 500))
Storey.Touch(1, Phase.Moved, V2(300, 500))
Storey.Step()
assert(near(follow.Offset.magnitude, 40), "the first pinch frame changes nothing")
Storey.Touch(0, Phase.Moved, V2(50, 500))
Storey.Touch(1, Phase.Moved, V2(350, 500))
Storey.Step()
assert(near(follow.Offset.magnitude, 10))
assert(follow.m_lastPosition1 == V2(50, 500) and follow.m_lastPosition2 == V2(350, 500))
Storey.Touch(0, Phase.Ended, V2(50, 500))
Storey.Touch(1, Phase.Ended, V2(350, 500))
Storey.Step(2)

-- Focus mode: its own limits and clip planes, the camera at the larger limit; leaving it
-- puts them back and sets OrthOffset to 50.
follow:SetDistance(20)
follow:EnterFC(12, 6, 300, 0.5)
assert(follow.scaleMinLimit == 6 and follow.scaleMaxLimit == 12 and follow.OrthOffset == 0)
assert(near(cam.nearClipPlane, 0.5) and cam.farClipPlane == 300)
assert(near(dist(camGo.transform.position, entity.transform.position), 12))
assert(Game.Camera.CameraFollow.bfMax == 40)
follow:ExitFC()
assert(follow.OrthOffset == 50 and follow.scaleMinLimit == 10 and follow.scaleMaxLimit == 40)
assert(near(cam.nearClipPlane, 0.3) and cam.farClipPlane == 1000)
follow:ExitFC()
assert(Storey.LogContains("ExitFC without EnterFC"), "a second exit only logs")

-- The late pass springs a distance below the lower limit back toward it.
follow:SetDistance(5)
local before = follow.Offset.magnitude
Storey.Step(3)
assert(follow.Offset.magnitude > before and follow.Offset.magnitude <= 10)

-- Orbit with the right button: pitch clamped to [-20, 80], yaw free.
follow.m_EnableRotate = true
Storey.MouseButton(1, true)
Storey.Axis("Mouse X", 2)
Storey.Axis("Mouse Y", 20)
Storey.Step()
assert(near(follow.m_Rotated.x, 20) and near(follow.m_Rotated.y, 80))
Storey.MouseButton(1, false)
follow.m_EnableRotate = false
Storey.Step()

-- ---- the free-moving camera ---------------------------------------------------------------
local rig = GO.Create("Rig")
local move = rig:AddComponent("CameraMove")
move.Entity = entity.transform
local ground = GO.Create("Ground")
local box = ground:AddComponent("BoxCollider")
box.size = V3(40, 1, 40)
Engine.Physics.SyncTransforms()
move:SetMoveBoxCollider(box)
assert(move.Speed == 10 and move.m_MobileSpeed == 5 and move.m_MouseSpeed == 100)
move.Speed = 4
assert(move.m_speed == 4 and move.m_MobileSpeed == 2 and move.m_MouseSpeed == 40)
move:ResetSpeed()
assert(move.m_speed == 10 and move.m_MobileSpeed == 5)
assert(not pcall(function() move.m_speed = 3 end), "m_speed is set through Speed")
assert(move.m_entity == entity.transform and move.m_follower == nil)
assert(follow.m_entity == entity.transform and #follow.m_currentPoints == 5)
assert(follow.m_canvas == nil and follow.m_mainCamera == cam)

-- The follow camera would turn the entity to its own heading: moves are in the entity's frame.
follow.m_KeepDir = false
entity.transform.position = V3(0, 0, 0)
entity.transform.eulerAngles = V3(0, 0, 0)
Storey.Touch(0, Phase.Began, V2(400, 400))
Storey.Step()
Storey.Touch(0, Phase.Moved, V2(450, 500))  -- half an inch across, one inch up
Storey.Step()
local p = entity.transform.position
assert(near(p.x, -2.5) and near(p.z, -5) and near(p.y, 0), tostring(p))
assert(move.m_Draging and move:IsCameraMoving(0.5))
Storey.Touch(0, Phase.Ended, V2(450, 500))
Storey.Step(3)
assert(entity.transform.position.z < p.z, "it glides on after the finger lifts")
assert(not move.m_Draging)

-- Dragging far: the entity stays inside the box's 40 x 40 ground rectangle.
move.m_Velocity = V3(0, 0, 0)
Storey.Touch(0, Phase.Began, V2(400, 400))
Storey.Step()
Storey.Touch(0, Phase.Moved, V2(400, 4400))
Storey.Step()
assert(near(entity.transform.position.z, -20))
Storey.Touch(0, Phase.Ended, V2(400, 4400))
Storey.Step(2)

-- Keys move while fingers rest, each key on its own: W forward, D right.
move.m_Velocity = V3(0, 0, 0)
entity.transform.position = V3(0, 0, 0)
Storey.Touch(0, Phase.Began, V2(100, 100))
Storey.Touch(1, Phase.Began, V2(700, 100))
Storey.Step()
Storey.Key(Engine.KeyCode.W, true)
Storey.Key(Engine.KeyCode.D, true)
Storey.Step()
p = entity.transform.position
assert(near(p.z, 10 / 60) and near(p.x, 10 / 60), tostring(p))
Storey.Key(Engine.KeyCode.W, false)
Storey.Key(Engine.KeyCode.D, false)
Storey.Touch(0, Phase.Ended, V2(100, 100))
Storey.Touch(1, Phase.Ended, V2(700, 100))
Storey.Step(2)

-- A follower: the entity sits on it every frame, even outside the bounds.
local leader = GO.Create("Leader")
leader.transform.position = V3(90, 2, 90)
move.Follower = leader.transform
Storey.Step(2)
assert(near(dist(entity.transform.position, V3(90, 2, 90)), 0))
move.Follower = nil
assert(move:IsMouseOrTouchOnUI(rig) == false and Storey.LogContains("IsMouseOrTouchOnUI:Use"))

-- ---- shake, copy, focus data ---------------------------------------------------------------
local shaken = GO.Create("Shaken")
shaken.transform.position = V3(0, 5, 0)
local shake = shaken:AddComponent("CameraShake")
shake:Shake(2, 1)
local frames = 0
while shake.m_BisOnShake do
  Storey.Step()
  frames = frames + 1
  local y = shaken.transform.position.y
  assert(y >= 5 - 0.1 - 1e-5 and y <= 5 + 0.15 + 1e-5, "within the bob: " .. y)
end
assert(frames == 20, "stops on the 20th frame, got " .. frames)
assert(shake.m_TCamera == shaken.transform)

local floatGo = GO.Create("FloatCamera")
local floatCam = floatGo:AddComponent("Camera")
local copier = floatGo:AddComponent("FloatCameraUpdate")
copier.m_AsyncCamera = cam
cam.fieldOfView = 42
Storey.Step(2)
assert(floatCam.fieldOfView == 42)
assert(copier._selfCamera == floatCam)
assert(near(dist(floatGo.transform.position, camGo.transform.position), 0))

-- Pictures of the frame go inside the persistent data folder.
local shot = assert(Storey.Snapshot("pictures/cameras.png"))
assert(shot:sub(-#"pictures/cameras.png") == "pictures/cameras.png")
assert(Storey.Map("pictures/map.png"))
local refused, why = Storey.Snapshot("../outside.png")
assert(refused == nil and why, "a path out of the folder is refused")

local focus = entity:AddComponent("CameraFocus")
assert(focus.m_cameraSize == 80 and near(focus.m_cameraMoveSpeed, 0.2))
return true
