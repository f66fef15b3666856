-- Clip callbacks, key-frame events, particle controllers and feedbacks from a script.
local AU = Common.Utils.AnimationUtil
local events = {}
LuaManager.Instance:SetDispathcLuaEventFunc(function(name, ...)
    events[#events + 1] = {name = name, args = table.pack(...)}
end)

local function clip(name, length)
    local c = Engine.AnimationClip.New(name, length)
    local mark = Engine.AnimationEvent()
    mark.time, mark.functionName, mark.stringParameter = length / 2, "AddKeyFrameName", "half"
    c:AddEvent(mark)
    return c
end

-- GotoAndPlay from the key frame; the callback comes once, a frame after the end event,
-- even when the script keeps no reference to it.
local door = Engine.GameObject.Create("Door")
local anim = door:AddComponent("Animation")
local open = clip("Open", 0.5)
anim:AddClip(open, "Open")
local calls = 0
do
    local function done() calls = calls + 1 end
    AU.GotoAndPlay(anim, "Open", "half", done)
end
collectgarbage()
collectgarbage()
assert(anim:GetState("Open").time == 0.25, "starts at the key frame")
assert(#open.events == 2 and open.events[2].stringParameter == "Open_anim_end_callback")
local receiver = door:GetComponent("AnimaitonKeyFrameEvents")
assert(receiver and receiver:HasEvent("Open_anim_end_callback"))
assert(Storey.WaitUntil(function() return calls == 1 end), "the end callback")
assert(not receiver.hasEventMap, "the one-shot is gone")
AU.GotoAndPlay(anim, "Open", "half", function() calls = calls + 1 end)
assert(#open.events == 2, "the end event is added once")
assert(Storey.WaitUntil(function() return calls == 2 end))

-- GotoAndStop: the start key, at time 0.
local stopped = false
AU.GotoAndStop(anim, "Open", "", function() stopped = true end)
assert(open.events[1].stringParameter == "Open_anim_start_callback" and open.events[1].time == 0)
assert(Storey.WaitUntil(function() return stopped end))
local ok, first = AU.GetFirstClipName(anim)
assert(ok and first == "Open")
AU.Reset(anim, "Open")
assert(not anim:IsPlaying("Open"))
AU.GotoAndPlay(anim, "Missing", "", nil)
assert(Storey.LogContains("Animation Missing not exist!"))

-- An unclaimed key: the event named by its first part, with the object and all parts.
local wave = Engine.AnimationClip.New("Wave", 0.1)
local e = Engine.AnimationEvent()
e.time, e.functionName, e.stringParameter = 0.05, "Event2Lua", "NPC_WAVED,3,left"
wave:AddEvent(e)
local set = Engine.AnimationEvent()
set.time, set.functionName, set.intParameter = 0.05, "SetAnimatorAction", 7
wave:AddEvent(set)
local npc = Engine.GameObject.Create("Npc")
local animator = npc:AddComponent("Animator")
animator:AddInteger("Action")
local waving = npc:AddComponent("Animation")
waving:AddClip(wave, "Wave")
npc:AddComponent("AnimaitonKeyFrameEvents")
waving:Play("Wave")
assert(Storey.WaitUntil(function() return #events == 1 end), "posted")
local posted = events[1]
assert(posted.name == "NPC_WAVED" and posted.args[1] == npc, "name and object")
local parts = posted.args[2]
assert(#parts == 3 and parts[1] == "NPC_WAVED" and parts[2] == "3" and parts[3] == "left", "all parts")
assert(animator:GetInteger("Action") == 7)

-- Particles: the length of an effect, a callback at its end, one at its first particle.
local fx = Engine.GameObject.Create("Fx")
fx:SetActive(false)
local ps = fx:AddComponent("ParticleSystem")
ps.playOnAwake = false
ps.duration, ps.startLifetime, ps.rateOverTime = 0.2, 0.1, 50
local controller = fx:AddComponent("ParticleController")
fx:SetActive(true)
assert(controller:GetLength() == -1, "a looping system")
local ended, spawned = 0, 0
controller:AddStartCallback(function() spawned = spawned + 1 end)
controller:PlayWithAction(function() ended = ended + 1 end)
assert(not ps.loop and ps.stopAction == Engine.ParticleSystemStopAction.Callback)
assert(math.abs(controller:GetLength() - 0.2) < 1e-6)
assert(Storey.WaitUntil(function() return ended == 1 end), "the end callback")
assert(spawned == 1 and ps.isStopped)
controller:PlayOnce()
assert(Storey.WaitUntil(function() return not fx.activeSelf end), "PlayOnce deactivates at the end")

-- Feedbacks: the completion posts the named event.
local coin = Engine.GameObject.Create("Coin")
local player = coin:AddComponent("FeedbackPlayer")
player:AddWaitStep(0, 0.1)
events = {}
Common.Utils.FeedbackUtil.PlayFeedback(coin, "EVENT_COIN_SHOWN", true)
assert(player.isInitialized and player.isPlaying)
assert(Storey.WaitUntil(function() return #events == 1 end))
assert(events[1].name == "EVENT_COIN_SHOWN" and events[1].args.n == 0)
Common.Utils.FeedbackUtil.PlayFeedback(coin, "", false)
assert(Storey.WaitUntil(function() return not player.isPlaying end))
Storey.Step(2)
assert(#events == 1, "an empty name posts nothing")
