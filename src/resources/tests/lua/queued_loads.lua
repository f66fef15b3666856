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
