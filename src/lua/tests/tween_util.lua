-- TweenUtil and the engine's tweens from a script: the operations, the events
-- they post, the tween values, and callbacks released when their tween goes.
local E = Engine
local V3 = E.Vector3
local U = Common.Utils.TweenUtil

local checks = require "checks"
local eq = checks.eq
local near = checks.within(1e-3)

local events = {}
LuaManager.Instance:SetDispathcLuaEventFunc(function(...)
    events[#events + 1] = table.concat({...}, " ")
end)
local function take()
    local got = table.concat(events, ", ")
    events = {}
    return got
end

-- Moves and rotations post their commands when they complete.
local a = E.GameObject("A")
a.transform.position = V3(0, 5, 0)
local up = U.TweenMoveY(a, "UP")
assert(up:IsPlaying(), "a new tween plays")
Storey.Wait(1.05)
near(a.transform.position.y, 65, "TweenMoveY rises by 60")
eq(take(), "UP", "TweenMoveY event")

local b = E.GameObject("B")
U.TweenMove(b, V3(0, 0, 10), 0.5, "MOVED", true)
near(b.transform.forward.z, 1, "TweenMove turned first")
U.TweenLocalMoveX(a, 3, 0.5, nil)           -- no command: no event
U.TweenRotate(E.GameObject("C"), V3(1, 0, 0), 0.5, "TURNED")
local calls = 0
local quiet = U.TweenRotateCallback(E.GameObject("D"), V3(-1, 0, 0), 0.5, function() calls = calls + 1 end)
U.TweenRotateLocal(E.GameObject("E"), V3(0, 720, 0), 0.5, "SPUN")
Storey.Wait(0.6)
near(a.transform.localPosition.x, 3, "TweenLocalMoveX")
eq(take(), "MOVED, TURNED, SPUN", "events in completion order; the callback form posts none")
eq(calls, 1, "TweenRotateCallback called back")
eq(quiet:IsActive(), false, "done")

-- Sizes snap to whole numbers, from the default size.
local guide = E.GameObject("Guide", nil, true).rectTransform
U.TweenGuideChange(guide, E.Vector2(250.5, 60), 10, 20)
eq(guide.sizeDelta, E.Vector2(10, 20), "the default size at once")
for _ = 1, 10 do
    Storey.Step()
    local s = guide.sizeDelta
    eq(s.x, math.floor(s.x + 0.5), "whole-number width")
end
Storey.Wait(0.5)
eq(take(), "", "TweenGuideChange posts nothing")

-- Paths, notes, flying icons.
local walker = E.GameObject("Walker")
walker:AddComponent("Rigidbody").isKinematic = true
U.TweenPath(walker, {V3(2, 0, 0), V3(2, 0, 2)}, 0.5, "WALKED")
Storey.Wait(0.6)
near(walker.transform.position.z, 2, "along the path")
eq(take(), "WALKED", "TweenPath event")

local note = E.GameObject("Note", nil, true)
local label = note:AddComponent("Text")
U.DoTipsNote(note, label, "NOTE")
Storey.Wait(1.05)
near(note.transform.localPosition.y, 100, "the note rose")
eq(label.color.a, 0, "the text faded")
eq(take(), "NOTE", "DoTipsNote event")

local icon, bag = E.GameObject("Icon"), E.GameObject("Bag")
bag.transform.position = V3(5, 5, 0)
U.DoFlyIconsMove(icon, V3(0, 0, 0), bag, "ICON")
Storey.Wait(0.6)
eq(icon.activeSelf, false, "the icon hides on arrival")
eq(take(), "ICON", "DoFlyIconsMove event")
icon:SetActive(true)
U.DoFlyIconsMove(icon, V3(0, 0, 0), bag, nil)
Storey.Wait(0.6)
eq(icon.activeSelf, false, "hidden without a command too")
eq(take(), "", "no command, no event")

-- Missing pieces are logged and post nothing.
eq(U.TweenMoveY(nil, "NEVER"), nil, "no object, no tween")
U.PlayTween(E.GameObject("Bare"), "NEVER")
eq(U.IsTweenPlaying(E.GameObject("Bare2")), false, "no tween is not playing")
U.DoFlyIconsMove(icon, V3(0, 0, 0), nil, "NEVER")
U.TweenPath(E.GameObject("NoBody"), {V3(1, 0, 0)}, 0.1, "NEVER")
Storey.Wait(0.3)
eq(take(), "", "nothing posted")
assert(Storey.LogContains("TweenUtil.PlayTween: 'Bare' has no tween"))
assert(Storey.LogContains("TweenUtil.DoFlyIconsMove: no goal"))
assert(Storey.LogContains("TweenUtil.TweenPath: 'NoBody' has no physics body"))

-- The editor components from a script.
local star = E.GameObject("Star")
local path = star:AddComponent("TweenPathAnimation")
path.waypoints = {V3(1, 0, 0)}
path.duration = 0.2
path.hasOnPlay = true
path.hasOnComplete = true
U.PlayDoPath(star, "GO", "STOP", "p", "c")
U.PlayDoPath(star, "GO", "STOP", "p", "c")
Storey.Wait(0.3)
eq(take(), "GO p, STOP c", "each path event posts once")
local heard = 0
local id = path:AddOnCompleteListener(function() heard = heard + 1 end)
path:Restart()
Storey.Wait(0.3)
eq(heard, 1, "own listener")
eq(path:RemoveListener(id), true, "listener removed")
eq(take(), "GO p, STOP c", "the PlayDoPath listeners stay until the next call")

-- Tween values: chaining, control, kill by target, sequences.
local t = E.GameObject("T").transform
local tween = E.Tweens.MoveX(t, 10, 1):SetEase(E.Ease.Linear):SetLoops(2, E.LoopType.Yoyo)
Storey.Wait(1.5)
near(t.position.x, 5, "yoyo on the way back")
eq(tween:CompletedLoops(), 1, "one pass done")
eq(E.Tweens.KillTweensOf(t), 1, "killed by target")
eq(tween:IsActive(), false, "gone")
tween:Play()  -- harmless on a killed tween
eq(tween:IsPlaying(), false, "still gone")
local live = E.Tweens.Scale(t, 2, 1)
local ok, err = pcall(function() return live:Append(E.Tweens.Scale(t, 3, 1)) end)
eq(ok, false, "Append on a tween that is not a sequence")
assert(tostring(err):find("not a sequence"), err)
E.Tweens.KillAll()

-- A script function held by a tween is released when the tween is killed.
local holder = setmetatable({}, {__mode = "v"})
do
    local fn = function() error("never called") end
    holder[1] = fn
    local spin = U.TweenRotateCallback(E.GameObject("Spinner"), V3(0, 0, -1), 5, fn)
    spin:Kill()
end
collectgarbage()
collectgarbage()
eq(holder[1], nil, "the callback went with the killed tween")

-- A destroyed target kills its tween without completing it.
local doomed = E.GameObject("Doomed")
U.TweenMoveY(doomed, "NEVER")
Storey.Step()
E.Object.Destroy(doomed)
Storey.Wait(1.2)
eq(take(), "", "no completion for a destroyed target")
eq(E.Tweens.ActiveCount(), 0, "nothing left running")
return true
