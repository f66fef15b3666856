-- The device facade and the outside services as a script sees them, run by
-- `storey exec`: tracking routes, ads, the keyboard offset, the low-memory
-- handler, analytics typing once the service is ready, the offer wall, and the
-- journal of what reached each service.

local Journal = Game.SDK.ServiceJournal
local Analytics = Game.SDK.RecordingAnalytics
local Wall = Game.SDK.RecordingOfferWall

local checks = require "checks"
local eq = checks.eq

local function texts(service) return checks.texts(Journal.Entries(service)) end

local events = {}
LuaManager.Instance:SetDispathcLuaEventFunc(function(...)
    local t = table.pack(...)
    local parts = {}
    for i = 1, t.n do parts[i] = (math.type(t[i]) or type(t[i])) .. ":" .. tostring(t[i]) end
    events[#events + 1] = table.concat(parts, " ")
end)
local function takeEvents()
    local out = table.concat(events, "\n")
    events = {}
    return out
end

RecordingDevice.Install()

-- Tracking in the first frames, before the services start.
SDKManager.Instance:Init()  -- nothing to set up; callable from scripts
SDKManager.Instance:Track("wa,init", '{"init_id":1,"init_desc":"boot"}')
DeviceUtil.Track("firebase_boot", '{"name":"boot","arameter":{"step":"1"}}')
eq(texts("device"), 'device.Track(wa,init, {"init_id":1,"init_desc":"boot"})', "device journal")
eq(texts("analytics"), "analytics.LogEvent(boot)", "analytics before start: by name alone")

-- Ads without a platform bridge.
SDKManager.Instance:PlayAd(1, "shop")
SDKManager.Instance:PlayAd(4, "shop")
DeviceUtil.PlayBannerAd()
eq(takeEvents(), table.concat({
    "string:EVENT_AD_END integer:1 integer:40000",
    'string:FS_ON_ANDROID_MSG string:{"ad_reward_start_success":1}',
    "string:EVENT_AD_END integer:3",
}, "\n"), "ad events")

-- Keyboard offset: no canvas measured yet, so no keyboard in UI units.
DeviceSimulation.SetKeyboardHeight(600)
DeviceUtil.OffsetHeight = 120
eq(DeviceUtil.OffsetHeight, 0.0, "offset before Init")

-- Low-memory handler: the first stays until cleared.
local low = {}
DeviceUtil.RegisterLowMemHandler(function() low[#low + 1] = "a" end)
DeviceUtil.RegisterLowMemHandler(function() low[#low + 1] = "b" end)
DeviceSimulation.RaiseLowMemory()
DeviceUtil.RegisterLowMemHandler(nil)
DeviceUtil.RegisterLowMemHandler(function() low[#low + 1] = "b" end)
DeviceSimulation.RaiseLowMemory()
eq(table.concat(low, ","), "a,b", "low-memory handlers")

-- Neutral answers and identity.
eq(DeviceUtil.WechatExist(), true, "WechatExist")
eq(DeviceUtil.IsEmulator(), false, "IsEmulator")
eq(DeviceUtil.InvokeNativeMethod("getSysUdid", {1, "x", true}), nil, "InvokeNativeMethod")
eq(DeviceInfo.GetDeviceUDID(), DeviceUtil.GetDeviceIDFA(), "UDID and IDFA")
eq(#DeviceInfo.GetDeviceUDID(), 32, "identifier length")
local ok = pcall(DeviceUtil.InvokeNativeMethod, "m", {{}})
eq(ok, false, "a table argument is refused")

-- Start the services; the dependency check answers on its worker, the frame hands it over.
SDKManager.Instance:InitAll()
Storey.WaitUntil(function() return Game.SDK.Firebase.firebaseInitialized end, 10)
eq(Analytics.CollectionEnabled(), true, "collection enabled")
eq(Analytics.SessionTimeout(), 1800, "session timeout")

-- Parameter typing.
local okLog = Game.SDK.Firebase.AnalyticsLogEvent(
    '{"name":"shop","arameter":{"a":"12345678","b":"123456789","c":"1.5","d":"-3","e":"","af_revenue":"0.99"}}')
eq(okLog, true, "AnalyticsLogEvent")
local logged = Analytics.Events()
local shop = logged[#logged]
eq(shop.name, "shop", "event name")
eq(math.type(shop.values.a), "integer", "8 digits")
eq(shop.values.b, "123456789", "9 digits stay text")
eq(math.type(shop.values.c), "float", "decimal")
eq(shop.values.d, "-3", "negative stays text")
eq(shop.values.e, nil, "empty value dropped")
eq(shop.values.value, 0.99, "af_revenue renamed")
eq(#shop.parameters, 5, "parameter count")
local bad, why = Game.SDK.Firebase.AnalyticsLogEvent("{broken")
eq(bad, false, "broken text refused")
assert(why and why:find("AnalyticsLogEvent"), "with a reason")
local before = #Analytics.Events()
Game.SDK.Firebase.AnalyticsLogEvent('{"name":"af_purchase","arameter":{"x":"1"}}')
eq(#Analytics.Events(), before, "af_purchase dropped")
eq(Game.SDK.Firebase.AnalyticsGetEventParam("k", "007"), 7, "007")

-- The offer wall: not connected, then a full visit.
SDKManager.Instance:ShowTapjoyOfferWall("offerwall")
eq(takeEvents(), "string:FS_ON_TAPJOY_CONTENT_DISMISS", "not connected")
Wall.NotifyConnectSuccess()
Wall.SetContentAvailable("offerwall", true)
Journal.Clear()
SDKManager.Instance:ShowTapjoyOfferWall("offerwall")
eq(Game.SDK.Tapjoy.p, "offerwall", "placement kept")
Wall.NotifyRequestSuccess("offerwall")
Wall.NotifyContentShow("offerwall")
Wall.NotifyEarnedCurrency("Coins", 25)
Wall.NotifyContentDismiss("offerwall")
Wall.NotifyCurrencyBalance("Coins", 25)
Wall.NotifyRequestFailure("offerwall", "no fill")
eq(takeEvents(), table.concat({
    "string:FS_ON_TAPJOY_CONTENT_SHOW",
    "string:FS_ON_TAPJOY_REWARD_REQUEST string:Coins integer:25",
    "string:FS_ON_TAPJOY_CONTENT_DISMISS",
    "string:FS_ON_TAPJOY_CONTENT_DISMISS string:offerwall string:no fill",
}, "\n"), "offer-wall events")
eq(Journal.Count("offerwall", "SpendCurrency"), 1, "balance spent")
eq(Journal.Entries("offerwall")[#Journal.Entries("offerwall")].text, "offerwall.SpendCurrency(25)", "whole balance")

-- The QQ group link, encoded.
SDKManager.Instance:JumpQQGroup("a b&c")
local urls = DeviceSimulation.OpenedUrls()
eq(urls[#urls], "https://qm.qq.com/cgi-bin/qm/qr?k=a%20b%26c&jump_from=webapi", "QQ link")

return true
