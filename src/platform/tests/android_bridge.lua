-- The Android and iOS bridges as a script sees them, run by `storey exec` with the
-- setting platform.device = AndroidDevice (see CMakeLists.txt): the device the
-- setting makes, the Java calls behind the operations, messages from the native
-- parts, notifications, raw calls and bridge errors.

local Java = Game.Plat.RecordingJavaBridge
local Notes = Game.Plat.RecordingNotifications
local Bus = Game.Plat.NativeMessageBus

local checks = require "checks"
local eq, texts = checks.eq, checks.texts

local events = {}
LuaManager.Instance:SetDispathcLuaEventFunc(function(...)
    events[#events + 1] = table.concat({...}, " ")
end)
local function takeEvents()
    local out = table.concat(events, "\n")
    events = {}
    return out
end

-- The first use of the device makes an AndroidDevice, as the setting says.
eq(#Java.Calls(), 0, "no Java call before the device is used")
local device = DeviceUtil.Device
eq(texts(Java.Calls()), "new com.harlowmint.stage.StageActivityDelegate()\ninstance init() -> void", "construction")
assert(Storey.LogContains("AndroidWapper InitWapper"), "the receiver was started")
assert(Game.Plat.AndroidWapper.Instance.gameObject.name == "UGlobalGameObject", "receiver on UGlobalGameObject")
eq(DeviceUtil.Device, device, "the device is made once")
Java.Clear()

-- Identity and other answers come from the delegate.
Java.SetResult("getSysUdid", "5f0c1d")
eq(DeviceUtil.GetDeviceUDID(), "5f0c1d", "UDID")
eq(DeviceUtil.GetDeviceIDFA(), "5f0c1d", "IDFA is the UDID")
eq(DeviceInfo.GetDeviceUDID(), "5f0c1d", "DeviceInfo")
Java.SetResult("WechatExist", false)
eq(DeviceUtil.WechatExist(), false, "WechatExist from Java")
DeviceSimulation.SetDisplaySystemHeight(2400)
Java.SetResult("getSoftKeyboardHeight", 1600)
eq(DeviceUtil.Device:GetSoftKeyboardHeight(), 800, "keyboard in display pixels")
Java.SetResult("getSoftKeyboardHeight", 3000)
eq(DeviceUtil.Device:GetSoftKeyboardHeight(), 0, "a negative keyboard height is 0")
eq(texts(Java.Calls()), table.concat({
    "static getSysUdid() -> String",
    "static getSysUdid() -> String",
    "static getSysUdid() -> String",
    "static WechatExist() -> boolean",
    "static getSoftKeyboardHeight() -> int",
    "static getSoftKeyboardHeight() -> int",
}, "\n"), "identity and answers")
Java.Clear()

-- Operations with arguments, and where the framework's tracking goes.
SDKManager.Instance:Track("wa,init", '{"init_id":1}')
DeviceUtil.RequestReview()
DeviceUtil.PlayRewardAd("shop")
eq(texts(Java.Calls()), table.concat({
    'static Track(wa,init, {"init_id":1}) -> void',
    "static StoreReview() -> void",
    "static PlayRewardAd(shop) -> void",
}, "\n"), "calls with arguments")
eq(takeEvents(), "", "with a bridge the ad's end comes from the native part")
Java.Clear()

-- Messages from the native parts.
assert(Bus.Send("UGlobalGameObject", "OnAndroidMessage", '{"ad_reward_end":1}'))
assert(Bus.Send("UGlobalGameObject", "OnAndroidMessage", "{}"))
assert(Bus.Send("UGlobalGameObject", "OnAndroidMessage", ""))
local _ = Game.Plat.IOSWapper.Instance
assert(Bus.Send("UGlobalGameObject", "OnIOSMessage", '{"login":1}'))
eq(takeEvents(), table.concat({
    'FS_ON_ANDROID_MSG {"ad_reward_end":1}',
    "FS_ON_ANDROID_MSG {}",
    "FS_ON_ANDROID_MSG ",
    'FS_ON_IOS_MSG {"login":1}',
}, "\n"), "native messages")

Storey.ClearLog()
eq(Bus.Send("Nowhere", "OnAndroidMessage", "{}"), false, "unknown target")
eq(Bus.Send("UGlobalGameObject", "OnWindowsMessage", "{}"), false, "unknown method")
assert(Storey.LogContains("Nowhere") and Storey.LogContains("OnWindowsMessage"), "both warned")
eq(takeEvents(), "", "nothing reached the scripts")

-- A broken dispatcher is the scripts' problem, not the native sender's.
LuaManager.Instance:SetDispathcLuaEventFunc(function() error("dispatcher broke") end)
assert(Bus.Send("UGlobalGameObject", "OnAndroidMessage", "{}"), "the receiver took it")
assert(Storey.LogContains("dispatcher broke"), "the error was logged")

-- Analytics events from the native part (the iOS receiver is gone, as on a phone
-- only one of them lives).
Engine.Object.Destroy(Game.Plat.IOSWapper.Instance)
Storey.Step()
local before = Game.SDK.ServiceJournal.Count("analytics", "LogEvent")
assert(Bus.Send("UGlobalGameObject", "OnFirebaseEvent", '{"name":"level_up","arameter":{"level":"3"}}'))
assert(Bus.Send("UGlobalGameObject", "OnFirebaseEvent", "{ not json"))
eq(Game.SDK.ServiceJournal.Count("analytics", "LogEvent"), before + 1, "one analytics event")

-- Notifications: nothing for time 0; a minute ahead on the channel.
DeviceUtil.RegisterNotification(nil)
DeviceUtil.AddNotification("Rent", "sub", 0, "now", "ding", 1, "cat", "th")
DeviceUtil.AddNotification("Rent", "sub", 60, "The rent is due", "ding", 1, "cat", "th")
local channel = Notes.Channels()[1]
eq(channel.id .. "|" .. channel.name .. "|" .. channel.description .. "|" .. channel.importance,
   "d_channel|d_channel|new notifications|4", "channel")
local pending = Notes.Scheduled()
eq(#pending, 1, "one notification")
eq(pending[1].title .. "|" .. pending[1].text .. "|" .. pending[1].channel .. "|" .. pending[1].delay,
   "Rent|The rent is due|d_channel|60", "the notification")
eq(#Notes.Shown(), 0, "not shown yet")
DeviceUtil.ClearNotifications()
eq(#Notes.Scheduled(), 0, "cleared")

-- A raw call records the static call with its typed values and answers nil.
Java.Clear()
eq(DeviceUtil.InvokeNativeMethod("ShowToast", {"hi", 3, 2.5, true}), nil, "raw call answers nil")
DeviceUtil.InvokeNativeMethod(nil, {"x"})
local raw = Java.Calls()
eq(#raw, 1, "one call, none without a name")
eq(raw[1].kind .. " " .. raw[1].class .. " " .. raw[1].method .. " " .. raw[1].returns,
   "static com.harlowmint.stage.StageActivityDelegate ShowToast void", "raw call")
local types = {}
for i, a in ipairs(raw[1].args) do types[i] = a.type .. "=" .. tostring(a.value) end
eq(table.concat(types, " "), "String=hi long=3 double=2.5 boolean=true", "typed values")

-- Bridge errors are Lua errors.
Java.SetFailure("IsEmulator", "java.lang.UnsatisfiedLinkError")
local ok, err = pcall(DeviceUtil.IsEmulator)
eq(ok, false, "a failing Java call raises")
assert(err:find("IsEmulator failed: java.lang.UnsatisfiedLinkError", 1, true), err)
Java.ClearFailure("IsEmulator")
eq(DeviceUtil.IsEmulator(), false, "and works again once the bridge does")
local okType = pcall(Java.SetResult, "getSysUdid", {})
eq(okType, false, "a table is no Java answer")
