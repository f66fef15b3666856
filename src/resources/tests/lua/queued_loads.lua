-- Queued shared loads from a script: owners, shared records, callbacks, copies.
local Status = Content.AsyncOperationStatus
local text = "Assets/Res/Text/English.txt"
local prefab = "Assets/Prefabs/Room.prefab"
local missing = "Assets/Nothing/Here.txt"

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

-- Two owners, one record, both served with the same result in order.
local view = {}
local served = {}
ResManager.LuaAPI_ALoadSync(text, view, function(h) served[#served + 1] = { "view", h } end)
ResManager.LuaAPI_ALoadSync(text, "Assets/Res/Text/English.txt", function(h) served[#served + 1] = { "text", h } end)
local record = ResManager.GetAddressedAssetInfo(text)
eq(record.RefCount, 2, "owners of the record")
assert(Test.WaitUntil(function() return #served == 2 end), "both callbacks")
eq(served[1][1], "view", "first served")
eq(served[2][1], "text", "second served")
local handle = served[1][2]
eq(handle.Status, Status.Succeeded, "status")
assert(handle.Result.text:len() > 0, "the text asset")
eq(served[2][2].Result, handle.Result, "the same asset for both")

-- A finished record serves a new request before the call returns.
local now = false
ResManager.LuaAPI_ALoadSync(text, view, function(h) now = h end)
assert(now, "served within the call")
eq(record.RefCount, 3, "owners after the third request")
local again
ResManager.LuaAPI_ALoadSync(text, view, function(h) again = h end)
eq(again, now, "repeat requests get the same handle value")
ResManager.LuaAPI_ALoadSync(text, view, function() error("late callback failed on purpose") end)
assert(Test.LogContains("late callback failed on purpose"), "a failing callback of a finished record is reported")
eq(record.RefCount, 5, "and its owner still registered")
local ok, err = pcall(ResManager.LuaAPI_ALoadSync, {}, view, nil)
assert(not ok and err:find("bad argument #1 to 'ResManager.LuaAPI_ALoadSync'", 1, true), tostring(err))

-- The table itself is the owner: another table with the same fields is not.
ResManager.AUnload({})
eq(record.RefCount, 5, "an unrelated table releases nothing")
ResManager.AUnload(view)
assert(handle:IsValid(), "still held by the text owner")
ResManager.AUnload("Assets/Res/Text/" .. "English.txt")  -- a string built elsewhere is the same owner
assert(not handle:IsValid(), "released with the last owner")
eq(ResManager.GetAddressedAssetInfo(text), nil, "the address left the table")

-- A native object is one owner whether it comes from a script or from native code.
local go = Engine.GameObject.Create("Holder")
Test.RegisterFromNative(text, go)
ResManager.LuaAPI_ALoadSync(text, go, nil)
eq(Test.HeldByNative(go), 2, "entries under the object")
ResManager.AUnload(go)
eq(Test.HeldByNative(go), 0, "released from the script")

-- A failing callback is logged and the others are still served.
local got = {}
ResManager.LuaAPI_ALoadSync(missing, view, function(h) got[#got + 1] = h.Status end)
ResManager.LuaAPI_ALoadSync(missing, view, function() error("callback failed on purpose") end)
ResManager.LuaAPI_ALoadSync(missing, view, function(h) got[#got + 1] = h.Status end)
assert(Test.WaitUntil(function() return #got == 2 end), "the other callbacks")
eq(got[1], Status.Failed, "a failed load still calls back")
assert(Test.LogContains("callback failed on purpose"), "the error is logged")
ResManager.AUnload(view)

-- Three copies for three waiters, in order.
local copies = {}
for i = 1, 3 do
    ResManager.LuaAPI_AInstantiateObjectASync(prefab, view, function(obj) copies[#copies + 1] = { i, obj } end)
end
assert(Test.WaitUntil(function() return #copies == 3 end), "three copies")
for i = 1, 3 do eq(copies[i][1], i, "order") end
assert(copies[1][2] ~= copies[2][2] and copies[2][2] ~= copies[3][2] and copies[1][2] ~= copies[3][2], "distinct")
eq(copies[1][2].name, "Room(Clone)", "a copy of the template")

-- Instantiate requests share one instance; releasing the owner destroys it.
local instance
ResManager.LuaAPI_AInstantiateSync(prefab, view, function(h) instance = h.Result end)
assert(Test.WaitUntil(function() return instance ~= nil end), "the instance")
ResManager.AUnload(view)
Test.Step(1)
assert(Framework.Lua.LuaBridge.IsNull(instance), "destroyed with its load")

-- The empty path: the direct forms do nothing.
assert(not ResManager.ALoadAsync("", view):IsValid(), "invalid handle")
ResManager.ALoadAsync("", view, function() error("never called") end)

-- Reset drops the queue; the next request queues the record again.
local afterReset = {}
ResManager.LuaAPI_ALoadSync(prefab, "later", function() afterReset[#afterReset + 1] = "early" end)
ResManager.Reset()
Test.Step(3)
eq(#afterReset, 0, "nothing started after Reset")
ResManager.LuaAPI_ALoadSync(prefab, "later", function() afterReset[#afterReset + 1] = "late" end)
assert(Test.WaitUntil(function() return #afterReset == 2 end), "both served")
eq(afterReset[1], "early", "the earlier callback first")
ResManager.AUnload("later")
ResManager.AUnload(ResManager.StrNoRefer)

-- A burst of 150 requests is started 100 on one pump and 50 on the next, in order.
-- (Missing addresses fail at once, so each started record is served inside its pump.)
local burst = {}
for i = 1, 150 do
    ResManager.LuaAPI_ALoadSync("Assets/Missing/" .. i .. ".txt", "burst", function(h)
        burst[#burst + 1] = { i, h.Status }
    end)
end
eq(Test.WaitPoolCount(), 150, "all queued")
ResManager.OnUpdate()
eq(#burst, 100, "served after the first pump")
eq(Test.WaitPoolCount(), 50, "left for the next pump")
ResManager.OnUpdate()
eq(#burst, 150, "served after the second pump")
for i = 1, 150 do eq(burst[i][1], i, "burst order") end
eq(burst[150][2], Status.Failed, "a missing address still calls back")
ResManager.AUnload("burst")

-- Requests that arrive while a record is queued or loading share one operation.
local base = Test.LiveOperations()
local shared = {}
ResManager.LuaAPI_ALoadSync(text, "one", function(h) shared[#shared + 1] = h end)
ResManager.LuaAPI_ALoadSync(text, "two", function(h) shared[#shared + 1] = h end)
eq(Test.WaitPoolCount(), 1, "queued once for two requests")
ResManager.OnUpdate()
local loading = ResManager.GetAddressedAssetInfo(text)
assert(loading.handler:IsValid() and not loading.IsDone, "the load runs on after the pump")
local started = Test.LiveOperations()
assert(started > base, "the pump began the load")
ResManager.LuaAPI_ALoadSync(text, "three", function(h) shared[#shared + 1] = h end)
eq(Test.WaitPoolCount(), 0, "a loading record is not queued again")
ResManager.OnUpdate()
eq(Test.LiveOperations(), started, "no second operation")
assert(Test.WaitUntil(function() return #shared == 3 end), "all three served")
eq(shared[1].Result, shared[3].Result, "one asset for every waiter")
eq(shared[2].Result, shared[3].Result, "one asset for every waiter")
eq(loading.RefCount, 3, "three owners")
ResManager.AUnload("one")
ResManager.AUnload("two")
ResManager.AUnload("three")
Test.Step(1)
eq(Test.LiveOperations(), base, "released with the last owner")

-- A record whose last owner leaves while its load runs still serves its waiter and
-- is released right after.
local late = {}
ResManager.LuaAPI_ALoadSync(text, "leaving", function(h) late[#late + 1] = { h.Status, h } end)
local leaving = ResManager.GetAddressedAssetInfo(text)
ResManager.OnUpdate()
assert(leaving.handler:IsValid() and not leaving.IsDone, "still loading")
ResManager.AUnload("leaving")
eq(leaving.RefCount, 0, "no owner left")
eq(ResManager.GetAddressedAssetInfo(text), nil, "the address left the table")
assert(Test.WaitUntil(function() return #late == 1 end), "the waiter is served")
eq(late[1][1], Status.Succeeded, "with the finished load")
assert(not late[1][2]:IsValid(), "which is released right after")
Test.Step(1)
eq(Test.LiveOperations(), base, "nothing of it stays behind")
