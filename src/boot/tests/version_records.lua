-- The version records as scripts get them: the same records the native properties
-- read. The local one is searched for on access (nothing has read it before this
-- script writes it); the server one, once parsed, stays even when TarStr changes.
local VersionInfo = Game.GameDefine.VersionInfo

-- The build's record, as the application package ships it.
assert(Storey.WriteStreamingAsset("aa/version.txt", [[
Version = {
    app_ver = "1.2.3", channel = "Default", enable_update = "true", platform = "android_release",
    platform_list = { android_release = { locale = "en_us", platform = "android", isDebug = "false", }, },
}
]]))

-- No native property is read first: Data() does the search itself.
local data = VersionInfo.Data()
assert(data, "the local record is read on access")
assert(data:GetField("app_ver") == "1.2.3")
assert(VersionInfo.SrcStr ~= nil)
assert(VersionInfo.Data() == data, "one record for the whole run")
local list = VersionInfo.PlatformList()
assert(list and list:GetTable("android_release"), "platform_list of the local record")
local gate = VersionInfo.CurGateServer()
assert(gate and gate:GetField("platform") == "android", "the entry named by CurPlatform")
assert(VersionInfo.Platform == "android" and VersionInfo.IsDebug == false)
-- The very node the native properties read.
data:SetField("channel", "Beta")
assert(VersionInfo.Channel == "Beta")

-- The server record: the first text parsed stays in use.
assert(VersionInfo.ServerData() == nil, "no server record before TarStr is set")
VersionInfo.TarStr = 'version = { app_ver = "1.3.0", res_ver = "7", }'
assert(VersionInfo.NewVer == "1.3.0")
VersionInfo.TarStr = 'version = { app_ver = "9.9.9", res_ver = "8", }'
local server = VersionInfo.ServerData()
assert(server and server:GetField("app_ver") == "1.3.0", "the record native code uses")
assert(VersionInfo.NewVer == "1.3.0" and VersionInfo.ResVer == "7")
assert(VersionInfo.ServerData() == server)
return true
