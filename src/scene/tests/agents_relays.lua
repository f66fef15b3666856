-- Physics, a navigation mesh, a walking agent and the relays, built from a script.
local SH = Common.Utils.SceneHelper
local V3 = Engine.Vector3

-- A floor with a wall; the navigation mesh is built from their colliders.
local level = Engine.GameObject.Create("Level")
level:SetActive(false)
local function box(name, parent, position, size)
    local go = Engine.GameObject.Create(name, parent.transform)
    go.transform.position = position
    go:AddComponent("BoxCollider").size = size
    return go
end
box("Floor", level, V3(0, -0.1, 0), V3(20, 0.2, 20))
box("Wall", level, V3(2, 1, 0), V3(16, 2, 0.4))
local surface = level:AddComponent("NavMeshSurface")
surface.voxelSize = 0.2
level:SetActive(true)
assert(surface.hasNavMesh and Engine.NavMesh.loadedCount == 1)

-- Casts.
Engine.Physics.SyncTransforms()
local hit, info = Engine.Physics.Raycast(V3(3, 5, 3), V3.down, 10)
assert(hit and math.abs(info.distance - 5) < 0.01, "ray down onto the floor")
assert(info.collider.gameObject.name == "Floor" and info.transform.name == "Floor")
assert(not Engine.Physics.Raycast(V3(3, 5, 3), V3.down, 10, 1 << 9), "nothing on layer 9")
local all = Engine.Physics.RaycastAll(V3(2, 1, -5), V3.forward, 20)
assert(#all == 1 and all[1].collider.gameObject.name == "Wall")
local swept, ball = Engine.Physics.SphereCast(V3(3, 5, 3), 0.5, V3.down, 10)
assert(swept and math.abs(ball.distance - 4.5) < 0.05)

-- The navigation service and the scene helper's queries.
local sampled, onMesh = Engine.NavMesh.SamplePosition(V3(3, 1, 3), 2, 1)
assert(sampled and onMesh.mask == 1)
local path = Engine.NavMeshPath()
assert(Engine.NavMesh.CalculatePath(V3(5, 0, -5), V3(5, 0, 5), Engine.NavMesh.AllAreas, path))
assert(path.status == Engine.NavMeshPathStatus.PathComplete and #path.corners >= 3)
local corners = SH.SearchPathByNavMesh(V3(5, 0, -5), V3(5, 0, 5))
assert(#corners == #path.corners)
local straight = SH.SearchPathByNavMesh(V3(5, 30, -5), V3(5, 0, 5))
assert(#straight == 2 and straight[1].y == 30 and straight[2].z == 5, "off the mesh: the straight line")
local p, found = SH.SamplePositionByNavMesh(V3(3, 1, 3), 2, 1)
assert(found and math.abs(p.y) < 0.2)
local q, foundFar = SH.SamplePositionByNavMesh(V3(3, 10, 3), 2, 1)
assert(not foundFar and q.y == 10 and Storey.LogContains("目标点离NavMesh太远"))
SH.RefreshAStarMapAll()
SH.RefreshAStarMap(Engine.Bounds(V3.zero, V3.one))

-- An agent walks round the wall and calls back once it has arrived.
local npc = Engine.GameObject.Create("Npc")
npc.transform.position = V3(5, 0, -5)
local nav = SH.AddAStartComp(npc)
nav.maxSpeed = 8
local arrivals = 0
nav.m_targetReachedAction = function() arrivals = arrivals + 1 end
nav.destination = V3(5, 0, 5)
nav:SearchPath()
assert(nav._PathCornerCount >= 3 and nav.remainingDistance > 9.9)
assert(Storey.WaitUntil(function() return arrivals == 1 end), "the agent arrives")
assert(not nav.enabled and nav.reachedEndOfPath and nav.remainingDistance < 0.05)
Storey.Step(5)
assert(arrivals == 1, "one arrival")

-- An error in the callback is logged; the frames go on.
nav.m_targetReachedAction = function() error("arrival handler broke") end
nav.destination = npc.transform.position + V3(0.01, 0, 0)
nav:SearchPath()
Storey.Step(2)
assert(Storey.LogContains("arrival handler broke"))

-- A door relay tells the scripts' dispatcher who came in, from which side.
local events = {}
LuaManager.Instance:SetDispathcLuaEventFunc(function(name, ...) events[#events + 1] = table.pack(name, ...) end)
local door = Engine.GameObject.Create("Door")
door:SetActive(false)
local volume = door:AddComponent("BoxCollider")
volume.isTrigger = true
volume.size = V3(4, 2, 4)
local relay = door:AddComponent("ColliderResponse")
relay.eventType = EventType.OPEN_DOOR
door:SetActive(true)
assert(events[1][1] == "EVENT_COLLISION_INIT" and events[1][2] == relay and events[1][3] == EventType.OPEN_DOOR)
door.transform.position = npc.transform.position + V3(0, 0, -1)   -- the npc stands on the side the door faces
npc:AddComponent("CapsuleCollider")
npc:AddComponent("Rigidbody").isKinematic = true
Storey.Wait(0.1)
local enter = events[2]
assert(enter and enter.n == 5, "five values: the name and four")
assert(enter[1] == "EVENT_TRIGGER_ENTER" and enter[2] == door and enter[3] == npc)
assert(enter[4] == EventType.OPEN_DOOR and enter[5] == true)
assert(relay:GetTriggerCount() == 1 and relay:GetCollisionCount() == 0 and relay:GetDoorAnim() == nil)

-- A building site reports objects whose tag contains TAG_INOUT_BUILDING.
npc.tag = "NPC_TAG_INOUT_BUILDING"
local site = Engine.GameObject.Create("Site")
local siteVolume = site:AddComponent("BoxCollider")
siteVolume.isTrigger = true
siteVolume.size = V3(3, 2, 3)
site:AddComponent("ConstructTrigger")
site.transform.position = npc.transform.position
events = {}
Storey.Wait(0.1)
local construct = events[1]
assert(construct and construct[1] == "CONSTRUCT_ON_TRIGGER" and construct[2] == true and construct[3] == npc)
assert(construct[4] == npc:GetHashCode() and math.type(construct[4]) == "integer")

-- The room's work positions, collected into script tables.
local slot = Engine.GameObject.Create("Slot", door.transform)
local desk = Engine.GameObject.Create("Desk", slot.transform)
local seat = Engine.GameObject.Create("Seat", desk.transform)
seat.tag = "TAG_WORK_POSITON"
local model = Engine.GameObject.Create("Model", desk.transform)
local work = Anim()
work.id = AnimationsActionId.WORK
work.needSitting = true
local entry = Furniture()
entry.furniture = desk
entry.animaiton = {work}
relay.m_furnitures = {entry}
local positions, animations = {}, {}
relay:GetFurnitureGoData(positions, animations)
local record = positions[tostring(slot:GetInstanceID()) .. "Seat"]
assert(record and record.furnGo == desk and record.posGo == seat and record.anim[1] == AnimationsActionId.WORK)
assert(record.setting[1] == true and animations[model].anim[1] == AnimationsActionId.WORK)
return true
