-- The Lua host seen from the scripts: registration over frames, the loader,
-- script events, restarts, lifecycle calls and errors.
local host = LuaManager.Instance
local rapidjson = require "rapidjson"

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

-- 45 entries: 44 modules, then Main.
local texts, map = {}, {}
for i = 1, 44 do
    local address = "Assets/Scripts/mods/m" .. i .. ".txt"
    map[#map + 1] = address
    texts[address] = "return " .. i
end
map[#map + 1] = "Assets/Scripts/Main.txt"
texts["Assets/Scripts/Main.txt"] = [[
    mainLoads = (mainLoads or 0) + 1
    mainCurrent = LuaManager.Instance.m_current
    awakes, inits, updates = awakes or 0, inits or 0, updates or 0
    function Awake() awakes = awakes + 1 end
    function Init() inits = inits + 1 end
    function Update(dt) updates = updates + 1 end
]]
texts["Assets/Scripts/ui/login/view.txt"] = "return { name = 'login view' }"
texts["Assets/Configs/LuaMapFile.txt"] = rapidjson.encode({ target = map })
Storey.UseScripts(texts)
Storey.RecordStartup()

-- Each registered entry forgets its module: note the frame it happens in.
local unloadFrame = {}
setmetatable(package.loaded, { __newindex = function(t, k, v)
    if unloadFrame[k] == nil then unloadFrame[k] = Storey.Frame() end
    rawset(t, k, v)
end })

local start = Storey.Frame()
host:RestartLua()
Storey.Step(6)  -- four registration frames, then Init runs (its routine checks once a frame)
setmetatable(package.loaded, nil)

for i = 1, 44 do
    local expected = start + (i <= 19 and 1 or i <= 39 and 2 or 3)
    eq(unloadFrame["mods.m" .. i], expected, "frame of entry " .. i)
end
eq(unloadFrame["Main"], start + 4, "frame of entry 45")
eq(mainLoads, 1, "Main loads")
eq(mainCurrent, 45, "entries counted when Main loaded")
eq(host.m_total, 45, "m_total")
eq(host.bInitCompleted, true, "bInitCompleted")
eq(awakes, 1, "Awake calls")
eq(inits, 1, "Init calls")
local requests = Storey.ScriptRequests()
eq(#requests, 1, "script texts asked for during registration")
eq(requests[1], "Assets/Scripts/Main.txt", "the one text asked for")
eq(Storey.HeldScripts(), 0, "loads still held")
local tracked = Storey.Tracked()
eq(tracked[1], 'wa,init {"init_id":3,"init_desc":"加载lua文件"}', "first report")
eq(tracked[2], 'wa,init {"init_id":4,"init_desc":"获取lua方法"}', "second report")
local bar = Storey.Progress()
eq(bar[1], 30.0, "bar at the first entry")
eq(math.abs(bar[#bar] - (30 + 60 * 44 / 45)) < 1e-4, true, "bar at the last entry")

-- Module names map to script addresses; emmy_core is left to other loaders.
eq(require("ui.login.view").name, "login view", "required module")
eq(Storey.ScriptRequests()[2], "Assets/Scripts/ui/login/view.txt", "address of ui.login.view")
eq(pcall(require, "emmy_core"), false, "require 'emmy_core'")
eq(#Storey.ScriptRequests(), 2, "emmy_core asks the content for nothing")

-- Script events: the arguments arrive separately, the name first.
local got
host:SetDispathcLuaEventFunc(function(...) got = table.pack(...) end)
eq(host:DispathcLuaEvent("EVENT_AD_END", 1, 40000), true, "dispatch result")
eq(got.n, 3, "argument count")
eq(got[1], "EVENT_AD_END", "event name")
eq(math.type(got[2]) .. math.type(got[3]), "integerinteger", "payload types")

-- A restart keeps the environment (globals survive), the dispatcher, and calls Awake but not Init.
sentinel = "kept"
host:RestartLua()
Storey.Step(5)
eq(sentinel, "kept", "global after restart")
eq(awakes, 2, "Awake calls after restart")
eq(inits, 1, "Init calls after restart")
got = nil
host:DispathcLuaEvent("AFTER_RESTART")
eq(got and got[1], "AFTER_RESTART", "dispatcher after restart")

-- Update runs every frame; an error in it is logged with its traceback and the next frame runs.
texts["Assets/Scripts/Main.txt"] = [[
    ticks = 0
    function Update() ticks = ticks + 1; if ticks == 2 then error("update failed on purpose") end end
    function Pause(p) paused = p end
]]
Storey.UseScripts(texts)
ticks = nil
Storey.ClearLog()
host:RestartLua()
eq(Storey.WaitUntil(function() return (ticks or 0) >= 2 end), true, "Update runs")
eq(Storey.LogCount("update failed on purpose"), 1, "the failing Update is logged")
local before = ticks
Storey.Step(4)
eq(ticks, before + 4, "Update runs on in the frames after the failure")
eq(Storey.LogCount("update failed on purpose"), 1, "each failure is logged once")
Storey.SimulatePause(true)
eq(paused, true, "Pause(true)")
Storey.SimulatePause(false)
eq(paused, false, "Pause(false)")

-- A main script without Update: nothing is called per frame. (Globals outlive a
-- restart, so this Main clears the Update the previous one defined.)
texts["Assets/Scripts/Main.txt"] = "Update = nil awoke = true"
Storey.UseScripts(texts)
host:RestartLua()
Storey.Step(5)
local ticksThen = ticks
Storey.Step(3)
eq(ticks, ticksThen, "Update after a Main without one")

-- SafeDoString logs instead of raising; UnloadModule takes the name as data.
Storey.ClearLog()
host:SafeDoString("error('chunk failed')")
eq(Storey.LogContains("chunk failed"), true, "SafeDoString logs the failure")
host:UnloadModule("x'] = nil injected = true --")
eq(injected, nil, "UnloadModule runs no code")
-- print() lands in the engine log, tab separated.
Storey.ClearLog()
print("printed", 42, nil)
eq(Storey.LogContains("printed\t42\tnil"), true, "print goes to the engine log")
return true
