-- The sproto modules from the scripts' side: round trips of every field type,
-- encode errors, the core surface and the RPC host.
local sproto = require "sproto"
local core = require "sproto.core"
local parser = require "sprotoparser"

local function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end

local function same(a, b, path)
    path = path or "value"
    if type(a) == "number" and type(b) == "number" then
        if a ~= a and b ~= b then return end  -- NaN
        if math.type(a) ~= math.type(b) or a ~= b or 1 / a ~= 1 / b and a == 0 then
            error(string.format("%s: %s (%s) ~= %s (%s)", path, a, math.type(a), b, math.type(b)), 2)
        end
        return
    end
    if type(a) ~= "table" or type(b) ~= "table" then
        if a ~= b then error(string.format("%s: %s ~= %s", path, tostring(a), tostring(b)), 2) end
        return
    end
    for k, v in pairs(a) do same(v, b[k], path .. "." .. tostring(k)) end
    for k in pairs(b) do
        if a[k] == nil then error(path .. "." .. tostring(k) .. ": unexpected", 2) end
    end
end

local function raises(pattern, f, ...)
    local ok, err = pcall(f, ...)
    if ok then error("expected an error matching '" .. pattern .. "'", 2) end
    if not tostring(err):find(pattern, 1, true) then
        error("expected an error matching '" .. pattern .. "', got: " .. tostring(err), 2)
    end
end

local sp = sproto.parse([[
# every field type, alone and as arrays
.Point { x 0 : integer  y 1 : integer }
.Entry { key 0 : string  value 1 : Point }
.Score { who 0 : string  points 1 : integer }
.All {
    i 0 : integer
    b 1 : boolean
    s 2 : string
    bin 3 : binary
    d 4 : double
    fp 5 : integer(2)
    p 6 : Point
    ai 7 : *integer
    ab 8 : *boolean
    as 9 : *string
    abin 10 : *binary
    ad 11 : *double
    afp 12 : *integer(3)
    ap 13 : *Point
    byx 14 : *Point(x)
    entries 15 : *Entry()
    scores 16 : *Score()
    far 1000 : integer
}
.Half { v 0 : integer(1) }
]], "all.sproto")

-- ---- round trips ----------------------------------------------------------------

local allBytes = {}
for c = 0, 255 do allBytes[#allBytes + 1] = string.char(c) end
allBytes = table.concat(allBytes)

local values = {
    { i = 0 }, { i = -1 }, { i = 32766 }, { i = 32767 }, { i = 2147483647 }, { i = -2147483648 },
    { i = 2147483648 }, { i = math.maxinteger }, { i = math.mininteger },
    { b = true }, { b = false },
    { s = "" }, { s = "caf\u{e9} \0 end" }, { s = string.rep("x", 100000) }, { bin = allBytes },
    { d = 0.5 }, { d = -0.0 }, { d = 1 / 0 }, { d = -1 / 0 }, { d = 0 / 0 }, { d = 5e-324 }, { d = 1.7976931348623157e308 },
    { fp = 12.34 }, { fp = -0.01 }, { fp = 0.0 }, { fp = 1e15 },
    { p = { x = 1, y = -2 } }, { p = {} },
    { ai = {} }, { ai = { 1, -1, 32767 } }, { ai = { 1, 1 << 40, math.mininteger } },
    { ab = {} }, { ab = { true, false, true, true } },
    { as = {} }, { as = { "", "a", string.rep("z", 300) } }, { abin = { allBytes, "\0" } },
    { ad = {} }, { ad = { 0.25, -1e300, 1 / 0 } }, { afp = { 1.5, -0.001, 0.0 } },
    { ap = {} }, { ap = { { x = 1 }, {}, { y = 3 } } },
    { byx = {} }, { byx = { [1] = { x = 1, y = 10 }, [-5] = { x = -5 } } },
    { entries = { a = { x = 1 }, b = { y = 2 } } }, { scores = { ana = 3, bo = -4 } },
    { far = 77 },
    {
        i = 5, b = false, s = "s", bin = "\0\255", d = 3.25, fp = 9.99, p = { x = 7 }, ai = { 4 }, ab = { false },
        as = { "q" }, abin = { "" }, ad = { 2.0 }, afp = { 0.125 }, ap = { { y = 1 } }, byx = { [2] = { x = 2 } },
        entries = { k = {} }, scores = { z = 0 }, far = -77,
    },
}
for n, v in ipairs(values) do
    local bin = sp:encode("All", v)
    local back, used = sp:decode("All", bin)
    assert(back, used)
    assert(used == #bin, "case " .. n .. ": used " .. tostring(used) .. " of " .. #bin)
    same(v, back, "case " .. n)
    same(v, (sp:pdecode("All", sp:pencode("All", v))), "packed case " .. n)
end

-- integer(N) rounds half away from zero.
assert(sp:decode("Half", sp:encode("Half", { v = 1.25 })).v == 1.3)
assert(sp:decode("Half", sp:encode("Half", { v = -1.25 })).v == -1.3)
assert(hex(sp:encode("Half", { v = 1.25 })) == "01001c00")

-- Integral floats and numeric strings pass as integers; fields are read through __index.
assert(sp:decode("All", sp:encode("All", { i = 3.0, ai = { "7" } })).ai[1] == 7)
local proxy = setmetatable({}, { __index = function(_, k) if k == "s" then return "via index" end end })
assert(sp:decode("All", sp:encode("All", proxy)).s == "via index")
local pairsOnly = setmetatable({}, { __pairs = function() return next, { q = 9 }, nil end })
assert(sp:decode("All", sp:encode("All", { scores = pairsOnly })).scores.q == 9)

-- decode fills a table it is given, keeping what is there.
local out = { keep = true }
local filled = sp:decode("All", sp:encode("All", { i = 1 }), out)
assert(filled == out and out.keep and out.i == 1)

-- ---- encode errors ---------------------------------------------------------------

raises("All.i is not an integer (Is a string)", sp.encode, sp, "All", { i = "x" })
raises("All.i is not an integer (Is a number)", sp.encode, sp, "All", { i = 1.5 })
raises("All.ai[2] is not an integer (Is a boolean)", sp.encode, sp, "All", { ai = { 1, true } })
raises("All.b is not a boolean (Is a number)", sp.encode, sp, "All", { b = 1 })
raises("All.ab[1] is not a boolean (Is a string)", sp.encode, sp, "All", { ab = { "yes" } })
raises("All.s is not a string (Is a number)", sp.encode, sp, "All", { s = 5 })
raises("All.d is not a number (Is a table)", sp.encode, sp, "All", { d = {} })
raises("All.p is not a table (Is a string)", sp.encode, sp, "All", { p = "x" })
raises("All.ap[1] is not a table (Is a number)", sp.encode, sp, "All", { ap = { 5 } })
raises("All.ai should be a table or an userdata with metamethods (Is a number)", sp.encode, sp, "All", { ai = 5 })
raises("All.fp: 1e+300 is out of range for integer(2)", sp.encode, sp, "All", { fp = 1e300 })
raises("is out of range for integer(2)", sp.encode, sp, "All", { fp = 0 / 0 })
raises("Point.x is not an integer (Is a string)", sp.encode, sp, "All", { entries = { a = { x = "no" } } })
raises("object is too large (>16777216)", sp.encode, sp, "All", { s = string.rep("x", 17 * 1024 * 1024) })
raises("unknown sproto type Nope", sp.encode, sp, "Nope", {})
raises("all.sproto:1: A.x: unknown type Nope", sproto.parse, ".A { x 0 : Nope }", "all.sproto")

-- ---- the core surface ------------------------------------------------------------

local rpc = [[
.package { type 0 : integer  session 1 : integer  ud 2 : string }
foo 1 { request { i 2 : *integer } }
bar 2 { request { n 0 : integer } response { ok 0 : boolean } }
bye 3 { response nil }
ping 4 {}
]]
local S = assert(core.newproto(parser.parse(rpc)))

local bad, why = core.newproto("\1\0")
assert(bad == nil and why:find("^invalid sproto schema: "), why)
assert(select("#", core.querytype(S, "nope")) == 0)
assert(core.querytype(S, "package") == core.querytype(S, "package"))
assert(tostring(core.querytype(S, "package")) == "sproto type: package")

local name, req, resp = core.protocol(S, 2)
assert(name == "bar" and req == core.querytype(S, "bar.request") and resp == core.querytype(S, "bar.response"))
local tag, req3, resp3 = core.protocol(S, "bye")
assert(tag == 3 and req3 == nil and type(resp3) == "userdata")  -- the empty reply
assert(core.encode(resp3, nil) == "")
assert(select("#", core.decode(resp3, "anything")) == 0)
raises("nil expected", core.encode, resp3, {})
raises("bad argument #1", core.default, resp3)
assert(select("#", core.protocol(S, 99)) == 0 and select("#", core.protocol(S, "nope")) == 0)
raises("protocol name or tag expected", core.protocol, S, {})

-- Handles are checked: no other value passes for a schema or a type.
raises("sproto type expected", core.encode, S, {})
raises("sproto type expected", core.encode, require("rapidjson").null, {})
raises("bad argument #1", core.querytype, core.querytype(S, "package"), "package")
assert(getmetatable(S) == "sproto schema")

-- The empty reply of a protocol, and its defaults.
local D = core.default(core.querytype(S, "foo.request"))
same({ i = { __array = 0 } }, D)
assert(core.dumpproto(S):find(".package {", 1, true))

-- A deleted schema is refused; types taken from it keep working.
local Tmp = assert(core.newproto(parser.parse(".T { v 0 : integer }")))
local T = core.querytype(Tmp, "T")
core.deleteproto(Tmp)
raises("deleted", core.querytype, Tmp, "T")
assert(core.decode(T, core.encode(T, { v = 5 })).v == 5)

-- Saved schemas come back as new handles over the same schema.
core.saveproto(S, 3)
local S2 = core.loadproto(3)
assert(S2 ~= S and core.protocol(S2, "bar") == 2)
raises("no sproto schema saved in slot 4", core.loadproto, 4)
raises("slot must be 0..15", core.saveproto, S, 16)
local shared = sproto.sharenew(S2)
assert(shared:exist_proto("bar"))

-- ---- the wrapper and the RPC host -------------------------------------------------

local w = sproto.new(parser.parse(rpc))
assert(w:exist_type("package") and not w:exist_type("nope"))
assert(w:exist_proto("foo") and w:exist_proto(2) and not w:exist_proto("nope"))
local q = w:queryproto("bye")
assert(q.name == "bye" and q.tag == 3 and q.confirm and not w:queryproto("bar").confirm)
same({ ok = false }, w:default("bar", "RESPONSE"))
same({ n = 0 }, w:default("bar", "REQUEST"))
assert(w:default("bye", "RESPONSE") == nil and w:default("ping", "REQUEST") == nil)

local content, ctag = w:request_encode("bar", { n = 3 })
assert(ctag == 2 and w:request_decode("bar", content).n == 3)
assert(select(2, w:request_decode("bar", content)) == "bar")
local rn, rname, rerr = w:request_decode("bar", "\1")
assert(rn == nil and rname == "bar" and rerr:find("^decode error"))
assert(w:response_decode("bar", w:response_encode("bar", { ok = true })).ok == true)
assert(w:response_encode("bye", nil) == "" and w:response_decode("bye", "") == nil)
raises("unknown sproto protocol nope", w.request_encode, w, "nope", {})

-- The bytes of a request: header {type=1, session=7, ud="hi"}, then foo's {i={1}}.
local client, server = w:host(), w:host("package")
local send = client:attach(w)
assert(hex(send("foo", { i = { 1 } }, 7, "hi")) == "15030410710268690211030503" .. "0401")

local kind, pname, args, respond, ud = server:dispatch(send("bar", { n = 41 }, 1, "tag"))
assert(kind == "REQUEST" and pname == "bar" and args.n == 41 and ud == "tag" and respond)
local rkind, session, result, rud = client:dispatch(respond({ ok = true }, "back"))
assert(rkind == "RESPONSE" and session == 1 and result.ok and rud == "back")

-- Without a session there is no responder; without a request type no body.
local _, _, noargs, norespond = server:dispatch(send("ping"))
assert(noargs == nil and norespond == nil)
local _, _, _, confirm = server:dispatch(send("bye", nil, 2))
local ck, cs, cr = client:dispatch(confirm())
assert(ck == "RESPONSE" and cs == 2 and cr == nil)

-- A session answers once; unknown sessions, protocols and broken bytes give nil and a message.
local reply = respond({ ok = false })
assert(select(2, client:dispatch(reply)) == "unknown session 1")
local nk, nerr = client:dispatch("\255")
assert(nk == nil and nerr == "Invalid unpack stream")
local header = core.querytype(S, "package")
assert(select(2, server:dispatch(core.pack(core.encode(header, { type = 99 })))) == "unknown protocol tag 99")
assert(select(2, client:dispatch(core.pack(core.encode(header, {})))) == "a response without a session")
local broken = core.pack(core.encode(header, { type = 2 }) .. "\1\0")
local bk, berr = server:dispatch(broken)
assert(bk == nil and berr:find("^decode error: bar.request"), berr)

return true
