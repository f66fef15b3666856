-- The scripts' sproto wrapper: schema objects over "sproto.core", and the RPC
-- host that frames requests and responses behind a package header.
--
--   local sproto = require "sproto"
--   local sp = sproto.parse [[ .Person { name 0 : string  age 1 : integer } ]]
--   local bin = sp:encode("Person", { name = "Alice", age = 13 })
--   local person = sp:decode("Person", bin)
--
-- Bytes from a server are never trusted: decode, pdecode, request_decode,
-- response_decode and host:dispatch return nil and a message for malformed
-- input. Mistakes in a script's own arguments (an unknown type or protocol,
-- a value of the wrong type) raise errors.
local core = require "sproto.core"

local sproto = {}
local schema_mt = { __index = {} }
local methods = schema_mt.__index
local host_mt = { __index = {} }
local host = host_mt.__index

local function wrap(cobj)
    return setmetatable({ __cobj = cobj, __tcache = {}, __pcache = {} }, schema_mt)
end

-- A schema object from the binary schema form.
function sproto.new(bin)
    local cobj, err = core.newproto(bin)
    if not cobj then error(err, 2) end
    return wrap(cobj)
end

-- A schema object over a core schema obtained elsewhere (core.loadproto).
function sproto.sharenew(cobj)
    return wrap(cobj)
end

-- A schema object from schema text.
function sproto.parse(text, name)
    local parser = require "sprotoparser"
    return sproto.new(parser.parse(text, name))
end

sproto.pack = core.pack
sproto.unpack = core.unpack

local function querytype(self, typename)
    local st = self.__tcache[typename]
    if st == nil then
        st = core.querytype(self.__cobj, typename)
        if st == nil then error("unknown sproto type " .. tostring(typename), 3) end
        self.__tcache[typename] = st
    end
    return st
end

-- A type handle, as opposed to nil or the empty reply of "response nil".
local function istype(st)
    return st ~= nil and getmetatable(st) == "sproto type"
end

-- { name, tag, request = type | nil, response = type | nil | the empty reply,
--   confirm = true for "response nil" }
local function queryproto(self, key)
    local p = self.__pcache[key]
    if p == nil then
        local other, request, response = core.protocol(self.__cobj, key)
        if other == nil then return nil end
        if type(key) == "string" then
            p = { name = key, tag = other, request = request, response = response }
        else
            p = { name = other, tag = key, request = request, response = response }
        end
        p.confirm = response ~= nil and not istype(response)
        self.__pcache[p.name] = p
        self.__pcache[p.tag] = p
    end
    return p
end

local function needproto(self, key)
    local p = queryproto(self, key)
    if not p then error("unknown sproto protocol " .. tostring(key), 3) end
    return p
end

function methods:exist_type(typename)
    return self.__tcache[typename] ~= nil or core.querytype(self.__cobj, typename) ~= nil
end

function methods:exist_proto(key)
    return queryproto(self, key) ~= nil
end

function methods:queryproto(key)
    return queryproto(self, key)
end

function methods:encode(typename, tbl)
    return core.encode(querytype(self, typename), tbl)
end

-- decode(typename, blob [, size] [, out]) -> table, bytes used | nil, message
function methods:decode(typename, ...)
    return core.decode(querytype(self, typename), ...)
end

function methods:pencode(typename, tbl)
    return core.pack(core.encode(querytype(self, typename), tbl))
end

function methods:pdecode(typename, ...)
    local st = querytype(self, typename)
    local bin, err = core.unpack(...)
    if not bin then return nil, err end
    return core.decode(st, bin)
end

-- default(typename) or default(protocol, "REQUEST" | "RESPONSE"): a table of
-- defaults (see core.default); nil when the protocol has no such part.
function methods:default(name, part)
    if part == nil then return core.default(querytype(self, name)) end
    local p = needproto(self, name)
    local st
    if part == "REQUEST" then
        st = p.request
    elseif part == "RESPONSE" then
        st = p.response
    else
        error("part must be \"REQUEST\" or \"RESPONSE\", got " .. tostring(part), 2)
    end
    if not istype(st) then return nil end
    return core.default(st)
end

-- The content of a request: bytes (unpacked), and the protocol's tag.
function methods:request_encode(protoname, tbl)
    local p = needproto(self, protoname)
    if p.request then return core.encode(p.request, tbl), p.tag end
    return "", p.tag
end

function methods:response_encode(protoname, tbl)
    local p = needproto(self, protoname)
    if istype(p.response) then return core.encode(p.response, tbl) end
    return ""
end

-- -> table | nil, protocol name; nil, protocol name, message for malformed bytes.
function methods:request_decode(protoname, ...)
    local p = needproto(self, protoname)
    if not p.request then return nil, p.name end
    local result, err = core.decode(p.request, ...)
    if result == nil then return nil, p.name, err end
    return result, p.name
end

-- -> table | nil; nil, message for malformed bytes.
function methods:response_decode(protoname, ...)
    local p = needproto(self, protoname)
    if not istype(p.response) then return nil end
    local result, err = core.decode(p.response, ...)
    if result == nil then return nil, err end
    return result
end

-- ---- RPC ---------------------------------------------------------------------
--
-- A message is pack(header .. content): the header is a struct of the package
-- type (default "package") with `type` (the protocol tag; absent in a
-- response), `session` (present when a reply is expected) and `ud`.

function methods:host(packagename)
    packagename = packagename or "package"
    return setmetatable({
        __proto = self,
        __package = querytype(self, packagename),
        __session = {},
    }, host_mt)
end

local function makeresponder(self, p, session)
    return function(args, ud)
        local header = core.encode(self.__package, { session = session, ud = ud })
        if istype(p.response) then
            return core.pack(header .. core.encode(p.response, args))
        end
        return core.pack(header)
    end
end

-- dispatch(blob [, size]) ->
--   "REQUEST", name, request, responder (when a reply is expected), ud
--   "RESPONSE", session, response, ud
--   nil, message for bytes that cannot be read, an unknown protocol or session
function host:dispatch(...)
    local bin, err = core.unpack(...)
    if not bin then return nil, err end
    local header, used = core.decode(self.__package, bin)
    if not header then return nil, used end
    local content = bin:sub(used + 1)
    if header.type ~= nil then
        local p = queryproto(self.__proto, header.type)
        if not p then return nil, "unknown protocol tag " .. tostring(header.type) end
        local request
        if p.request then
            request, err = core.decode(p.request, content)
            if request == nil then return nil, err end
        end
        local responder
        if header.session ~= nil then responder = makeresponder(self, p, header.session) end
        return "REQUEST", p.name, request, responder, header.ud
    end
    local session = header.session
    if session == nil then return nil, "a response without a session" end
    local expected = self.__session[session]
    if expected == nil then return nil, "unknown session " .. tostring(session) end
    self.__session[session] = nil
    if expected == true then return "RESPONSE", session, nil, header.ud end
    local response
    response, err = core.decode(expected, content)
    if response == nil then return nil, err end
    return "RESPONSE", session, response, header.ud
end

-- attach(sp) -> function(name, args, session, ud) returning a packed request.
-- With a session, the reply's type is remembered for dispatch.
function host:attach(sp)
    return function(name, args, session, ud)
        local p = needproto(sp, name)
        local header = core.encode(self.__package, { type = p.tag, session = session, ud = ud })
        if session ~= nil then
            -- A reply without content (none declared, or "response nil") is recorded as true.
            self.__session[session] = istype(p.response) and p.response or true
        end
        if p.request then
            return core.pack(header .. core.encode(p.request, args))
        end
        return core.pack(header)
    end
end

return sproto
