-- The script-bound behaviours from a script: a LuaBridge's instance (made by its
-- class, given its owner and values before Awake, released on destroy) and the
-- destroyed event of a LuaBehavior.
local E = Engine
local KV = Framework.Lua.LuaKeyValue
local Bridge = Framework.Lua.LuaBridge
local SH = Common.Utils.SceneHelper

local checks = require "checks"
local eq = checks.eq

local calls = {}
local function note(text) calls[#calls + 1] = text end
local function take()
    local got = table.concat(calls, ", ")
    calls = {}
    return got
end

-- A script class in the usual form: instances live in luaMonoMap[class][name].
luaMonoMap = {}
local function DefineClass(name)
    local class = {}
    class.__index = class
    local made = 0
    function class:CreateInst(className)
        made = made + 1
        local instName = className .. made
        luaMonoMap[className] = luaMonoMap[className] or {}
        luaMonoMap[className][instName] = setmetatable({}, class)
        note("CreateInst " .. className)
        return instName
    end
    function class:DestroyInst(instName)
        note("DestroyInst " .. instName)
        luaMonoMap[name][instName] = nil
    end
    function class:LinkValue(key, value)
        note(string.format("LinkValue %s %s %s", key, math.type(value), tostring(value)))
        self[key] = value
    end
    function class:Awake()
        note(string.format("Awake speed=%s owner=%s", tostring(self.speed), self.owner.gameObject.name))
    end
    function class:OnDistroy() note("OnDistroy") end
    _G[name] = class
    return class
end

-- A bridge set up on an inactive object wakes with it: the instance gets its owner
-- and every value, in order and as numbers, before its Awake.
DefineClass("Enemy")
local goblin = E.GameObject("Goblin")
goblin:SetActive(false)
local bridge = goblin:AddComponent("LuaBridge")
eq(bridge.ScriptName, "DefaultName", "the default class name")
bridge.ScriptName = "Enemy"
bridge.LuaKV = {KV("speed", 2.5), KV("range", 10)}
eq(take(), "", "nothing before the object wakes")
goblin:SetActive(true)
eq(take(), "CreateInst Enemy, LinkValue speed float 2.5, LinkValue range float 10.0, Awake speed=2.5 owner=Goblin",
   "the creation order")
local inst = Bridge.GetInst("Enemy", "Enemy1")
eq(inst, luaMonoMap.Enemy.Enemy1, "GetInst finds the instance")
eq(bridge:GetInst("Enemy", "Enemy1"), inst, "GetInst on the component too")
eq(Bridge.GetInst("Enemy", "Enemy9"), nil, "no such instance")
eq(inst.owner, bridge, "the owner is the component")
eq(bridge.LuaKV[2].Key, "range", "LuaKV reads back")
E.Object.Destroy(goblin)
Storey.Step()
eq(take(), "OnDistroy, DestroyInst Enemy1", "destroy: OnDistroy, then DestroyInst")
eq(luaMonoMap.Enemy.Enemy1, nil, "released by its class")

-- A missing function stops the creation with "no such function <name>"; the
-- instance the class had made is handed back, and the destroy does nothing.
local Mute = DefineClass("Mute")
Mute.LinkValue = nil
local mute = E.GameObject("Mute")
mute:SetActive(false)
local muteBridge = mute:AddComponent("LuaBridge")
muteBridge.ScriptName = "Mute"
muteBridge.LuaKV = {KV("speed", 1)}
mute:SetActive(true)
assert(Storey.LogContains("no such function LinkValue"), "the missing function is named")
eq(take(), "CreateInst Mute, DestroyInst Mute1", "the half-made instance is handed back; no Awake")
E.Object.Destroy(mute)
Storey.Step()
eq(take(), "", "a destroy after a failed creation calls nothing")

-- Without Awake the instance stays (and is released on destroy); a failing
-- OnDistroy does not keep DestroyInst from running.
local Sleepy = DefineClass("Sleepy")
Sleepy.Awake = nil
function Sleepy:OnDistroy() error("cannot rest") end
local sleepy = E.GameObject("Sleepy")
sleepy:SetActive(false)
sleepy:AddComponent("LuaBridge").ScriptName = "Sleepy"
sleepy:SetActive(true)
assert(Storey.LogContains("no such function Awake"), "a missing Awake is reported")
eq(take(), "CreateInst Sleepy", "created all the same")
E.Object.Destroy(sleepy)
Storey.Step()
assert(Storey.LogContains("cannot rest"), "the OnDistroy error is logged")
eq(take(), "DestroyInst Sleepy1", "DestroyInst still runs")

-- Without a class of that name there is no instance, and the error says why.
Storey.ClearLog()
local stray = E.GameObject("Stray"):AddComponent("LuaBridge")  -- wakes at once as "DefaultName"
assert(Storey.LogContains("the global 'DefaultName' is nil, not a table"), "a missing class is reported")
eq(Bridge.IsNull(stray), false, "the component stays")
E.Object.Destroy(stray.gameObject)
Storey.Step()

-- LuaBehavior: one per object; each callable runs as often as it was added, in
-- order, and one that fails does not keep the rest from running.
local box = E.GameObject("Box")
local behavior = SH.GetOrAddLuaBehavior(box)
eq(SH.GetOrAddLuaBehavior(box), behavior, "GetOrAddLuaBehavior adds only once")
eq(SH.GetOrAddLuaBehavior(nil), nil, "no object, no behaviour")
local function twice() note("twice") end
behavior:SetDestroyedEvent(twice)
behavior:SetDestroyedEvent(twice)
behavior:SetDestroyedEvent(function() error("broken callback") end)
behavior:SetDestroyedEvent(function() note("last") end)
E.Object.Destroy(box)
eq(take(), "", "nothing before the end of the frame")
Storey.Step()
eq(take(), "twice, twice, last", "added twice runs twice; a failure skips nothing")
assert(Storey.LogContains("broken callback"), "the failure is logged")

-- Cleared before the destroy: nothing runs. Removed: only that one goes.
local cleared = E.GameObject("Cleared")
local c = SH.GetOrAddLuaBehavior(cleared)
c:SetDestroyedEvent(twice)
c:ClearDestroyedEvent()
local function other() note("other") end
local picked = E.GameObject("Picked")
local p = SH.GetOrAddLuaBehavior(picked)
p:AddDestroyedEvent(twice)
p:AddDestroyedEvent(other)
p:RemoveDestroyedEvent(twice)
E.Object.Destroy(cleared)
E.Object.Destroy(picked)
Storey.Step()
eq(take(), "other", "cleared and removed callables do not run")

-- The behaviour lets go of the script functions once they ran.
local held = setmetatable({}, {__mode = "k"})
local keep = E.GameObject("Keep")
do
    local token = {}
    local fn = function() return token end
    held[fn] = true
    SH.GetOrAddLuaBehavior(keep):SetDestroyedEvent(fn)
end
collectgarbage()
assert(next(held) ~= nil, "held while the object lives")
E.Object.Destroy(keep)
Storey.Step()
collectgarbage()
eq(next(held), nil, "released after the destroy")
