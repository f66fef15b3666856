-- The pointer-event relay from a script: EventTriggerListener's slots (with the
-- click that ends a drag left out) and PassEventHander handing touches to what
-- lies below an overlay. Touches are injected frame by frame with Storey.Touch.
local E = Engine
local V2 = E.Vector2
local Phase = E.TouchPhase
local Kind = E.EventTriggerType
local Listener = Common.Utils.EventTriggerListener

local checks = require "checks"
local eq = checks.eq

local calls = {}
local function take()
    local got = table.concat(calls, ", ")
    calls = {}
    return got
end

-- An overlay canvas, an event system, and images placed from the lower-left corner.
local canvas = E.GameObject("Canvas", nil, true)
canvas:AddComponent("Canvas")
canvas:AddComponent("GraphicRaycaster")
local es = E.GameObject("EventSystem")
es:AddComponent("EventSystem")
es:AddComponent("StandaloneInputModule")
local function Box(name, x, y, w, h)
    local go = E.GameObject(name, canvas.transform, true)
    local rt = go.rectTransform
    rt.anchorMin, rt.anchorMax, rt.pivot = V2(0, 0), V2(0, 0), V2(0.5, 0.5)
    rt.sizeDelta = V2(w, h)
    rt.anchoredPosition = V2(x + w / 2, y + h / 2)
    go:AddComponent("Image")
    return go
end

local names = {}
for name, number in pairs(Kind) do names[number] = name end
-- Records "<object>:<kind>" for every slot but the given ones.
local function Record(go, skip)
    local listener = Listener.Get(go)
    for number = 0, 15 do
        if not (skip and skip[number]) then
            listener:SetEventHandle(number, function(target, eventData)
                calls[#calls + 1] = target.name .. ":" .. names[number]
            end)
        end
    end
    return listener
end

-- The event system handles a touch in the UI phase of the next frame, which comes
-- after the script resumes: two frames see it handled.
local function Touch(phase, x, y)
    Storey.Touch(0, phase, V2(x, y))
    Storey.Step(2)
end
local function Tap(x, y)
    Touch(Phase.Began, x, y)
    Touch(Phase.Ended, x, y)
end

-- A tap: enter, down, potential drag, up, click, exit; the handler gets the object
-- and a copy of the event data that the script may keep.
local button = Box("Button", 100, 100, 200, 200)
local listener = Record(button, {[Kind.PointerClick] = true})
eq(Listener.Get(button), listener, "Get adds the listener only once")
local kept
listener:SetEventHandle(Kind.PointerClick, function(target, eventData)
    calls[#calls + 1] = target.name .. ":PointerClick"
    kept = eventData
end)
Tap(150, 150)
eq(take(), "Button:PointerEnter, Button:PointerDown, Button:InitializePotentialDrag, Button:PointerUp, "
    .. "Button:PointerClick, Button:PointerExit", "a tap")
Storey.Step()
eq(kept.pointerId, 0, "the kept event data still reads")
eq(kept.position, V2(150, 150), "at the release point")
eq(kept.pointerCurrentRaycastObject, button, "over the button")
eq(kept.selectedObject, nil, "nothing selected")

-- A drag that ends over the same object: begin, drag and end, but no click.
Touch(Phase.Began, 150, 150)
Touch(Phase.Moved, 180, 150)
Touch(Phase.Moved, 160, 150)
Touch(Phase.Ended, 150, 150)
eq(take(), "Button:PointerEnter, Button:PointerDown, Button:InitializePotentialDrag, Button:BeginDrag, Button:Drag, "
    .. "Button:Drag, Button:PointerUp, Button:EndDrag, Button:PointerExit", "a drag back to the start")

-- Dropped on another listener: up on the pressed object, drop where the pointer is, then the drag end.
local target = Box("Target", 400, 100, 200, 200)
Record(target, {[Kind.PointerEnter] = true, [Kind.PointerExit] = true})
Touch(Phase.Began, 150, 150)
Touch(Phase.Moved, 450, 150)
take()
Touch(Phase.Ended, 450, 150)
eq(take(), "Button:PointerUp, Target:Drop, Button:EndDrag", "the release order")

-- A listener disabled in the middle of a drag gets no drag end; its clicks still come after.
Touch(Phase.Began, 150, 150)
Touch(Phase.Moved, 190, 150)
listener.enabled = false
Touch(Phase.Ended, 190, 150)
listener.enabled = true
take()
Tap(150, 150)
assert(take():find("Button:PointerClick", 1, true), "clicks after a drag cut short")

-- Event numbers outside 0..15, or not integers, change nothing; nil clears a slot.
local function hit() calls[#calls + 1] = "replaced" end
listener:SetEventHandle(16, hit)
listener:SetEventHandle(-1, hit)
listener:SetEventHandle(4.5, hit)
listener:SetEventHandle("4", hit)
Tap(150, 150)
eq(take(), "Button:PointerEnter, Button:PointerDown, Button:InitializePotentialDrag, Button:PointerUp, "
    .. "Button:PointerClick, Button:PointerExit", "no slot changed")
listener:SetEventHandle(4.0, nil)
Tap(150, 150)
eq(take(), "Button:PointerEnter, Button:PointerDown, Button:InitializePotentialDrag, Button:PointerUp, "
    .. "Button:PointerExit", "4.0 is 4: the click slot is cleared")
assert(Storey.LogContains("event type 4 (string) is not an integer"), "a string event type is reported")
local ok, err = pcall(listener.SetEventHandle, listener, 4, "click")
assert(not ok and err:find("must be a function or nil", 1, true), "a handle that is not a function is an error")

-- The listener lets go of its functions when it is destroyed.
local held = setmetatable({}, {__mode = "k"})
do
    local token = {}
    local fn = function() return token end
    held[fn] = true
    listener:SetEventHandle(Kind.PointerDown, fn)
end
E.Object.Destroy(button)
E.Object.Destroy(target)
Storey.Step()
collectgarbage()
eq(next(held), nil, "slots are released on destroy")

-- An overlay with a PassEventHander hands the press, release and click (as a
-- submit and a click) to `depth` objects below it, in raycast order, skipping
-- filtered ones (which do not count).
local below = {}
for i, name in ipairs({"Bottom", "Middle", "Top"}) do  -- later siblings lie above
    below[name] = Box(name, 100, 100, 200, 200)
    Record(below[name], {[Kind.PointerEnter] = true, [Kind.PointerExit] = true})
end
local overlay = Box("Overlay", 0, 0, 600, 600)
local pass = overlay:AddComponent("PassEventHander")
eq(pass.depth, 1, "default depth")
Tap(150, 150)
eq(take(), "Top:PointerDown, Top:PointerUp, Top:Submit, Top:PointerClick", "depth 1: the first object below")
pass.depth = 2
Tap(150, 150)
eq(take(), "Top:PointerDown, Middle:PointerDown, Top:PointerUp, Middle:PointerUp, Top:Submit, Middle:Submit, "
    .. "Top:PointerClick, Middle:PointerClick", "depth 2: the first two")
pass.filter = {below.Top}
Tap(150, 150)
eq(take(), "Middle:PointerDown, Bottom:PointerDown, Middle:PointerUp, Bottom:PointerUp, Middle:Submit, "
    .. "Bottom:Submit, Middle:PointerClick, Bottom:PointerClick", "a filtered object is skipped and not counted")
Tap(50, 50)
eq(take(), "", "nothing below that point")

-- Stacked overlays handing events to each other stop instead of going round for ever.
pass.filter = {}
pass.depth = 1
local upper = Box("Upper", 0, 0, 600, 600)
upper:AddComponent("PassEventHander")
local second = Box("Second", 0, 0, 600, 600)
second:AddComponent("PassEventHander")
Storey.ClearLog()
Tap(150, 150)
eq(take(), "", "the overlays' passes went round them once and stopped")
