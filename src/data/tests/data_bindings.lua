-- The data classes from the scripts' side: LuaTableText (and its asynchronous
-- forms), FileHelper, GZipHelper and TimeHelper.
local U = Common.Utils
local T, F, Z, TH = U.LuaTableText, U.FileHelper, U.GZipHelper, U.TimeHelper

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

local dir = Engine.Application.temporaryCachePath .. "/data_bindings"
F.SafeClearDir(dir)

-- LuaTableText: parse, read, change, write, read back.
local record = [[
-- version record
ver = {
  app_ver = "1.0.3", res_ver = 17,
  platform_list = { dev = { locale = "cn_dev", }, },
}
]]
local root, err = T.ParseFromStringEx(record)
eq(err, nil, "parse error")
eq(root:GetField("app_ver"), "1.0.3", "GetField")
eq(root:GetField("res_ver"), "17", "numbers keep their text")
eq(root:GetField("missing"), nil, "missing field")
local list = root:GetTable("platform_list")
eq(list:GetTable("dev"):GetField("locale"), "cn_dev", "nested table")
eq(list:Updater(), root, "a child's updater is its parent")
eq(root:GetTable("platform_list"), list, "the same node is the same value")
eq(table.concat(root:ValueKeys(), ","), "app_ver,res_ver", "ValueKeys in order")
eq(root:Value().res_ver, "17", "Value()")
eq(root:Table().platform_list, list, "Table()")
eq(root:SetField("res_ver", "18"), true, "SetField")
eq(root:SetField("app_ver", nil), true, "SetField nil removes")
eq(root:GetField("app_ver"), nil, "removed")
local extra = T()
extra:SetField("k", "v")
eq(root:SetTable("extra", extra), true, "SetTable")
eq(extra:SetTable("loop", root), false, "a cycle is refused")

local path = dir .. "/version.txt"
local ok, werr = root:WriteToFileEx(path, "ver")
eq(ok, true, "WriteToFileEx " .. tostring(werr))
local back = T.ParseFromFileEx(path)
eq(back:GetField("res_ver"), "18", "written and read back")
eq(back:GetTable("extra"):GetField("k"), "v", "new table written")
local none, noErr = T.ParseFromFile(dir .. "/absent.txt")
eq(none == nil and noErr == nil, true, "a missing file is no error")
local bad, badErr = T.ParseFromStringEx("cfg = { a = 1, ")
eq(bad, nil, "an unclosed record")
eq(type(badErr), "string", "its error text")

-- The asynchronous forms are objects to poll.
local pending = T.ParseFormFileExAsync(path)
eq(Storey.WaitUntil(function() return pending:IsDone() end, 30), true, "async parse finished")
eq(pending:Succeeded(), true, "async parse succeeded")
eq(pending:Progress(), 1, "async parse progress")
eq(pending:Obj():GetField("res_ver"), "18", "async parse result")
local write = back:WriteToFileAsync(dir .. "/async.txt")
local changed = pcall(function() back:SetField("res_ver", "19") end)
if not write:IsDone() then eq(changed, false, "no changes while the tree is being written") end
eq(Storey.WaitUntil(function() return write:IsDone() end, 30), true, "async write finished")
eq(write:Succeeded(), true, "async write succeeded")
eq(T.ParseFromFile(dir .. "/async.txt") ~= nil, true, "async write produced a file")
eq(T.ParseFormFileAsync(dir .. "/absent.txt"), nil, "async parse of a missing file")

-- Once a record is done the tree may be changed at once, every time.
for i = 1, 300 do
    local w = back:WriteToFileAsync(dir .. "/loop.txt")
    w:Wait()
    local fine, why = pcall(back.SetField, back, "round", tostring(i))
    eq(fine, true, "change right after a finished write (round " .. i .. "): " .. tostring(why))
    local p = T.ParseFromStringAsync("a=1,")
    p:Wait()
    fine, why = pcall(p:Obj().SetField, p:Obj(), "b", "2")
    eq(fine, true, "change right after a finished parse (round " .. i .. "): " .. tostring(why))
end

-- Thread and the counter setters.
local fresh = T()
eq(fresh:Thread(), "none", "no worker yet")
fresh:SetField("a", "1")
local fw = fresh:WriteToFileAsync(dir .. "/fresh.txt")
fw:Wait()
eq(fresh:Thread(), "finished", "a worker that has ended")
fresh:WaitForWorker()
eq(fresh:Thread(), "none", "joined")
fresh:SetTotalWrite(4)
eq(fresh:TotalWrite(), 4, "SetTotalWrite")
fresh:SetTotalParse(3)
fresh:SetCurrentPares(2)
fresh:SetCurrentWrite(1)
eq(fresh:TotalParse() + fresh:CurrentPares() + fresh:CurrentWrite(), 6, "the other counters")
local refused, msg = pcall(fresh.SetTotalWrite, fresh, 0.5)
eq(refused, false, "a fractional count is refused")
eq(tostring(msg):find("whole number") ~= nil, true, "with a reason")
eq(fresh:TotalWrite(), 4, "and changes nothing")

-- FileHelper.
local file = dir .. "/sub/a.txt"
eq(F.CheckFileDir(file), true, "CheckFileDir")
eq(F.SafeWriteAllText(file, "héllo"), true, "SafeWriteAllText")
eq(F.SafeReadAllText(file), "héllo", "SafeReadAllText")
eq(F.SafeWriteAllLines(file, {"one", "two"}), true, "SafeWriteAllLines")
eq(table.concat(F.SafeReadAllLines(file), "|"), "one|two", "SafeReadAllLines")
eq(F.SafeWriteAllBytes(file, "\0\1\2"), true, "SafeWriteAllBytes")
eq(F.SafeReadAllBytes(file), "\0\1\2", "bytes survive")
eq(F.SafeReadAllBase64(file), "AAEC", "SafeReadAllBase64")
eq(F.SafeReadAllText(dir .. "/nothing.txt"), nil, "reading a missing file")
eq(F.FileExists(file), true, "FileExists")
eq(F.DirExists(dir .. "/sub"), true, "DirExists")
eq(F.SafeCopyFile(file, dir .. "/copy/b.txt"), true, "SafeCopyFile")
eq(F.SafeRenameFile(dir .. "/copy/b.txt", dir .. "/copy/c.txt"), true, "SafeRenameFile")
eq(F.FileExists(dir .. "/copy/c.txt"), true, "renamed")
eq(F.SafeCopyDir(dir .. "/sub", dir .. "/sub2"), true, "SafeCopyDir")
eq(F.GetFilesCount(dir .. "/sub2"), 1, "GetFilesCount")
eq(F.SafeDeleteFiles(dir .. "/copy", "*.txt"), true, "SafeDeleteFiles")
eq(F.GetFilesCount(dir .. "/copy"), 0, "deleted by pattern")
eq(F.MatchesPattern("a.txt", "*.*"), true, "MatchesPattern")
eq(F.GetFileNameFromUrl("http://x/a/b/name.png"), "/name", "GetFileNameFromUrl")
eq(F.GetFileNameFromUrl("noslash"), nil, "GetFileNameFromUrl without a name")
eq(F.SafeDeleteFile(file), true, "SafeDeleteFile")
eq(F.SafeDeleteDir(dir .. "/sub2"), true, "SafeDeleteDir")
eq(F.DirExists(dir .. "/sub2"), false, "folder gone")

-- GZipHelper.
local packed = Z.CompressString(string.rep("storey ", 100))
eq(#packed < 100, true, "compressed")
eq(Z.DecompressString(packed), string.rep("storey ", 100), "round trip")
local text, zerr = Z.DecompressString("not gzip")
eq(text, nil, "junk does not inflate")
eq(type(zerr), "string", "its error text")
eq(Z.DecompressString(packed, 10), nil, "the size limit holds")

-- TimeHelper.
local seconds = TH.GetCurrentTimeStampSecond()
eq(math.abs(TH.GetCurrentTimeStampMillisecond() / 1000 - seconds) < 2, true, "ms and s agree")
eq(TH.GetCurrentTimeStamp(U.TimeType.Minute) > 0, true, "GetCurrentTimeStamp(Minute)")
local date = TH.GetTimeWithTimeSpan(0, U.TimeType.Second)
eq(date.year >= 1969 and date.year <= 1970, true, "the epoch's year")
eq(#TH.GetCurrentDateWithYMD(), 8, "yyyyMMdd")
eq(#TH.GetCurrentDateWithYMDHMS(), 14, "yyyyMMddHHmmss")
eq(TH.GetSysTimeZone():sub(1, 3), "GMT", "GetSysTimeZone")
local ran = false
eq(TH.FuncCostTime(function() ran = true end) >= 0, true, "FuncCostTime")
eq(ran, true, "FuncCostTime ran the function")

F.SafeDeleteDir(dir)
return true
