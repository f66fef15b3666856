-- HTTPManager from the scripts' side, against a small HTTP server that this
-- script runs itself on 127.0.0.1 (LuaSocket, an ephemeral port). The server
-- is served from the wait loops: every Storey.WaitUntil check accepts and
-- answers what has arrived, while the engine's HTTP client works on its own
-- thread.
local socket = require("socket")

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

local listener = assert(socket.bind("127.0.0.1", 0))
listener:settimeout(0)
local _, port = listener:getsockname()
local BASE = "http://127.0.0.1:" .. port

local routes = {
    ["/lookup"] = { 200, '{"code":0}' },
    ["/file.txt"] = { 200, "file body" },
    ["/upload"] = { 200, "stored" },
    ["/text"] = { 200, "remote text" },
}
local seen = {}

local function serveOne(client)
    client:settimeout(2)
    local line = client:receive("*l")
    if not line then return end
    local method, target = line:match("^(%S+)%s+(%S+)")
    local headers, order = {}, {}
    while true do
        local h = client:receive("*l")
        if not h or h == "" then break end
        local k, v = h:match("^([^:]+):%s*(.-)%s*$")
        if k then
            headers[k:lower()] = v
            order[#order + 1] = k
        end
    end
    local length = tonumber(headers["content-length"] or "0") or 0
    local body = length > 0 and client:receive(length) or ""
    seen[#seen + 1] = { method = method, target = target, headers = headers, order = order, body = body }
    local route = routes[target:match("^[^?]*")] or { 404, "not found" }
    local reply = method == "HEAD" and "" or route[2]
    client:send(string.format("HTTP/1.1 %d Reply\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s",
        route[1], #route[2], reply))
end

local function serve()
    while true do
        local client = listener:accept()
        if not client then return end
        serveOne(client)
        client:close()
    end
end

local function waitFor(predicate, what)
    eq(Storey.WaitUntil(function() serve(); return predicate() end, 20), true, what)
end

local function lastTo(path)
    for i = #seen, 1, -1 do
        if seen[i].target:match("^[^?]*") == path then return seen[i] end
    end
end

-- Only DecodeResult stays native.
eq(HTTPManager.DecodeResult, nil, "DecodeResult is not bound")
eq(HTTPManager.HEADERS["User-Agent"], "Norvik client", "default header")
eq(HTTPManager.HEADERS.ENABLE_ENCRYPT, "1", "encryption header")

-- A request built from the shared headers and the parameter block.
HTTPManager.HEADERS.Udid = "lua-device"
local block = HTTPManager.EncodeParams({ locale = "en", appver = 17 })
eq(block:find("+", 1, true), nil, "no '+' in the block")
local reply
HTTPManager.SendHttpRequest(BASE .. "/lookup", "GET", { data = block }, nil, function(req) reply = req end, 5)
waitFor(function() return reply ~= nil end, "lookup answered")
eq(reply.responseCode, 200, "lookup code")
eq(reply.text, '{"code":0}', "lookup body")
local lookup = lastTo("/lookup")
eq(lookup.target, "/lookup?data=" .. block, "the block is the query")
eq(lookup.headers["udid"], "lua-device", "a changed header is sent")
eq(lookup.headers["time-zone"] ~= nil, true, "every default header is sent")
local position = {}
for i, name in ipairs(lookup.order) do position[name] = i end
local previous = 0
for name in pairs(HTTPManager.HEADERS) do
    eq(position[name] ~= nil and position[name] > previous, true, "header " .. name .. " in the table's order")
    previous = position[name]
end

-- Errors reach the callback.
local missing
HTTPManager.Instance:SendHttpRequest(BASE .. "/missing", "POST", { a = "1" }, nil, function(req) missing = req end)
waitFor(function() return missing ~= nil end, "404 answered")
eq(missing.isHttpError, true, "404 is an HTTP error")
eq(missing.responseCode, 404, "404 code")
eq(lastTo("/missing").method, "POST", "any method but GET posts")
eq(lastTo("/missing").body, "a=1", "form body")

-- A file download with progress, inside the persistent-data folder only.
local target = Engine.Application.persistentDataPath .. "/net/deep/file.txt"
local done, reports, lastTotal
HTTPManager.DownloadFile(BASE .. "/file.txt", target, function(req) done = req end,
    function(fraction, bytes, total) reports = (reports or 0) + 1; lastTotal = total end, 5)
waitFor(function() return done ~= nil end, "download finished")
eq(done.responseCode, 200, "download code")
eq(reports >= 1, true, "progress reported")
eq(lastTotal, 9, "expected length")
eq(Common.Utils.FileHelper.SafeReadAllText(target), "file body", "downloaded file")

local refused
HTTPManager.DownloadFile(BASE .. "/file.txt", Engine.Application.persistentDataPath .. "/../outside.txt",
    function(req) refused = req end)
waitFor(function() return refused ~= nil end, "refused download reported")
eq(refused.isNetworkError, true, "a target outside the data folder fails")
eq(refused.error:find("DownloadFile refused", 1, true) ~= nil, true, "refusal text")

-- A picture upload as a multipart form.
local uploaded
HTTPManager.UploadFile(BASE .. "/upload", "MDEyMzQ1Njc4OWFi", "ignored", "u1", "s1",
    function(req) uploaded = req end, function() end)
waitFor(function() return uploaded ~= nil end, "upload finished")
eq(uploaded.text, "stored", "upload reply")
local upload = lastTo("/upload")
eq(upload.headers["content-type"]:find("multipart/form-data", 1, true) ~= nil, true, "multipart upload")
eq(upload.body:find('name="picture"; filename="avatar.png"', 1, true) ~= nil, true, "picture section")
eq(upload.body:find("0123456789ab", 1, true) ~= nil, true, "decoded picture bytes")
eq(upload.headers["charset"], "utf-8", "upload headers")

-- A probe.
local probe
HTTPManager.TouchFile(BASE .. "/file.txt", function(req) probe = req end)
waitFor(function() return probe ~= nil end, "probe finished")
eq(probe.method, "HEAD", "probe method")
eq(probe:GetResponseHeader("Content-Length"), "9", "probe length")

-- Requests the script sends itself.
local get = HTTPManager.SendGet(BASE .. "/text", HTTPManager.HEADERS, nil)
eq(get.isSent, false, "SendGet does not send")
eq(get:Send(), true, "sent")
waitFor(function() return get.isDone end, "own request finished")
eq(get.text, "remote text", "own request body")

listener:close()
