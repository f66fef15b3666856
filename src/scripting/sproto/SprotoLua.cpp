/*
 * Provides two Lua modules: one works with binary sproto schemas, the other compiles schema text
 * into that binary form. A loaded schema lives in a userdata handle; querytype and protocol derive
 * type handles from it, which share ownership of the schema and are what default and encode take.
 * saveproto and loadproto pass a loaded schema between Lua states through an array of slots,
 * sharing the object instead of loading it again. Work that can throw C++ exceptions sits in
 * noexcept helpers, which report failure by their return value so that the calling Lua function
 * decides whether to raise or to return nil and a message.
 */
#include "scripting/sproto/SprotoLua.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/EngineLocal.h"
#include "scripting/sproto/Compiler.h"
#include "scripting/sproto/Pack.h"
#include "scripting/sproto/Schema.h"
#include "scripting/sproto/SprotoLuaParts.h"

// Lua errors unwind with longjmp (LuaInclude.h): code that needs std::string runs
// in helpers that finish before anything can raise.

namespace Framework::Lua {

namespace {

using namespace SprotoLua;

// The error text in CheckSlot spells out the range 0..15 and must change along with this.
constexpr int kSaveSlots = 16;

// ---- defaults ------------------------------------------------------------------------

void PushScalarDefault(lua_State* L, const Field& f) {
    // Pushes one value, except for Struct, which pushes nothing. Callers must deal with structs
    // first, or the following lua_setfield or lua_rawset would find the stack one short.
    switch (f.kind) {
        case FieldKind::Integer:
            // A decimal field reads as a float in Lua, so its default is 0.0 and not the integer
            // 0.
            if (f.IsDecimal())
                lua_pushnumber(L, 0.0);
            else
                lua_pushinteger(L, 0);
            return;
        case FieldKind::Boolean: lua_pushboolean(L, 0); return;
        case FieldKind::String: lua_pushliteral(L, ""); return;
        case FieldKind::Double: lua_pushnumber(L, 0.0); return;
        case FieldKind::Struct: return;  // handled by the caller
    }
}

// default(type) -> {field = default}: 0, 0.0, false, "", {__type = "T"} for a
// struct, {__array = <element default>} for an array (a struct element is its type name).
int Default(lua_State* L) {
    const TypeBox* t = CheckTypeOrNull(L, 1);
    if (!t) return luaL_argerror(L, 1, "sproto type expected, got the empty reply of a protocol");
    // Fixes the layout used below: 1 the type, 2 the field names, 3 the result.
    lua_settop(L, 1);
    lua_getuservalue(L, 1);
    const Schema& schema = *t->schema;
    lua_createtable(L, 0, static_cast<int>(t->type->fields.size()));
    for (const Field& f : t->type->fields) {
        // The name goes first as the key; the branches below add one value on top, and lua_rawset
        // takes both. An array of strings `tags` gives tags = {__array = ""}, a struct field `pos`
        // of type Vec gives pos = {__type = "Vec"}.
        lua_rawgeti(L, 2, f.nameSlot);
        // A pointer into the schema and not a copy: a std::string held here would be leaked by a
        // Lua error.
        const std::string* structName =
            f.kind == FieldKind::Struct ? &schema.types()[static_cast<size_t>(f.structType)].name : nullptr;
        if (f.array) {
            lua_createtable(L, 0, 1);
            if (structName)
                lua_pushlstring(L, structName->data(), structName->size());
            else
                PushScalarDefault(L, f);
            lua_setfield(L, -2, "__array");
        } else if (structName) {
            lua_createtable(L, 0, 1);
            lua_pushlstring(L, structName->data(), structName->size());
            lua_setfield(L, -2, "__type");
        } else {
            PushScalarDefault(L, f);
        }
        lua_rawset(L, 3);
    }
    return 1;
}

// ---- schemas -------------------------------------------------------------------------

// Loads into an empty handle; on failure writes the reason into err.
bool LoadSchema(SchemaBox* box, const char* bin, size_t size, char* err, size_t errSize) noexcept {
    // Exceptions must not cross into Lua's C code, so both failures become text in err, cut to
    // errSize. The local objects are gone by the time the caller touches Lua again.
    try {
        auto loaded = Schema::Load(std::string_view(bin, size));
        if (!loaded) {
            std::snprintf(err, errSize, "%s", loaded.error().c_str());
            return false;
        }
        box->schema = std::move(loaded.value());
        return true;
    } catch (...) {
        std::snprintf(err, errSize, "invalid sproto schema: out of memory");
        return false;
    }
}

// newproto(binary) -> schema | nil, message.
int NewProto(lua_State* L) {
    size_t size = 0;
    const char* bin = luaL_checklstring(L, 1, &size);
    lua_settop(L, 1);
    // The handle is made before loading, so the schema has an owner with a finalizer from the
    // moment it exists. On failure the empty handle is simply left to the collector.
    SchemaBox* box = PushSchemaBox(L);
    char err[512];
    if (!LoadSchema(box, bin, size, err, sizeof err)) {
        lua_pushnil(L);
        lua_pushstring(L, err);
        return 2;
    }
    SetUpSchemaValue(L, 2, *box->schema);
    return 1;
}

int DeleteProto(lua_State* L) {
    // Drops this handle's reference alone: type handles hold their own and go on working. The
    // plain userdata check, in place of CheckSchema, lets a second delete pass without an error.
    static_cast<SchemaBox*>(luaL_checkudata(L, 1, kSchemaMeta))->schema.reset();
    return 0;
}

// querytype(schema, name) -> type | nothing.
int QueryType(lua_State* L) {
    const SchemaBox* box = CheckSchema(L, 1);
    size_t len = 0;
    const char* name = luaL_checklstring(L, 2, &len);
    const Type* type = box->schema->FindType(std::string_view(name, len));
    if (!type) return 0;
    // The user value holds the type cache, so asking twice for a type gives the same handle.
    lua_getuservalue(L, 1);
    PushType(L, -1, box->schema, box->schema->TypeIndex(type));
    return 1;
}

// protocol(schema, name | tag) -> tag | name, request type | nil, response type | nil | NULL.
int ProtocolQuery(lua_State* L) {
    const SchemaBox* box = CheckSchema(L, 1);
    const Schema& schema = *box->schema;
    const Sproto::Protocol* p = nullptr;
    bool byName = false;
    // Tested by actual type, so the string "5" is looked up as a name and not as tag 5. A number
    // without an integer value, such as 1.5, finds nothing.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        int isnum = 0;
        lua_Integer tag = lua_tointegerx(L, 2, &isnum);
        if (isnum) p = schema.FindProtocol(static_cast<int64_t>(tag));
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        size_t len = 0;
        const char* name = lua_tolstring(L, 2, &len);
        p = schema.FindProtocol(std::string_view(name, len));
        byName = true;
    } else {
        return ArgTypeError(L, 2, "protocol name or tag");
    }
    if (!p) return 0;
    lua_settop(L, 2);
    lua_getuservalue(L, 1);  // 3
    if (byName)
        lua_pushinteger(L, p->tag);
    else
        lua_pushlstring(L, p->name.data(), p->name.size());
    // A negative index means that the protocol has no such type.
    if (p->request >= 0)
        PushType(L, 3, box->schema, p->request);
    else
        lua_pushnil(L);
    // Three cases for the caller: a type, a NULL light userdata for a reply without content, which
    // encode accepts in place of a type, or nil for no reply.
    if (p->response >= 0)
        PushType(L, 3, box->schema, p->response);
    else if (p->confirm)
        lua_pushlightuserdata(L, nullptr);
    else
        lua_pushnil(L);
    return 3;
}

// dumpproto(schema): prints the schema listing and returns it.
bool DumpText(const Schema& schema, lua_State* L) noexcept {
    try {
        std::string text = schema.Dump();
        lua_pushlstring(L, text.data(), text.size());
        return true;
    } catch (...) {
        return false;
    }
}

int DumpProto(lua_State* L) {
    const SchemaBox* box = CheckSchema(L, 1);
    lua_settop(L, 1);
    // On success the text is at index 2, which the call to print below relies on.
    if (!DumpText(*box->schema, L)) return luaL_error(L, "dumpproto: out of memory");
    // Scripts may have replaced or removed the global, so it is called if it is a function and
    // popped otherwise. print gets a copy, and the text itself stays as the result.
    if (lua_getglobal(L, "print") == LUA_TFUNCTION) {
        lua_pushvalue(L, 2);
        lua_call(L, 1, 0);
    } else {
        lua_pop(L, 1);
    }
    return 1;
}

// Schemas saved for other Lua states of the same engine (saveproto/loadproto).
using SaveSlots = std::array<std::shared_ptr<const Schema>, kSaveSlots>;
// The array is built on first use. A filled slot holds a reference, so its schema outlives the Lua
// state that saved it.
SaveSlots& Slots() {
    static engine::EngineLocal<SaveSlots> slots;
    return slots.get();
}

int CheckSlot(lua_State* L, int idx) {
    // A missing or nil slot means slot 0.
    lua_Integer slot = luaL_optinteger(L, idx, 0);
    luaL_argcheck(L, slot >= 0 && slot < kSaveSlots, idx, "slot must be 0..15");
    return static_cast<int>(slot);
}

int SaveProto(lua_State* L) {
    const SchemaBox* box = CheckSchema(L, 1);
    int slot = CheckSlot(L, 2);
    // Saving to a used slot replaces its schema; handles made from the earlier one keep their own
    // reference.
    Slots()[static_cast<size_t>(slot)] = box->schema;
    return 0;
}

int LoadProto(lua_State* L) {
    int slot = CheckSlot(L, 1);
    const std::shared_ptr<const Schema>& saved = Slots()[static_cast<size_t>(slot)];
    if (!saved) return luaL_error(L, "no sproto schema saved in slot %d", slot);
    lua_settop(L, 1);
    // Just the Schema object is shared. The handle, the name strings and the type cache are made
    // anew, since Lua values belong to one state.
    SchemaBox* box = PushSchemaBox(L);
    box->schema = saved;
    SetUpSchemaValue(L, 2, *box->schema);
    return 1;
}

// ---- packing -------------------------------------------------------------------------

int PackLua(lua_State* L) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    CheckBuffer(L, 1, &data, &size);
    luaL_Buffer b;
    // The packed size is not known beforehand, so the buffer takes the upper bound and is trimmed
    // to n at the end. The input stays at index 1, which keeps `data` valid while the buffer is
    // allocated.
    char* out = luaL_buffinitsize(L, &b, Sproto::PackBound(size));
    size_t n = Sproto::Pack(data, size, reinterpret_cast<uint8_t*>(out));
    luaL_pushresultsize(&b, n);
    return 1;
}

// unpack(blob [, size]) -> string | nil, "Invalid unpack stream".
int UnpackLua(lua_State* L) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    CheckBuffer(L, 1, &data, &size);
    // A first pass finds the output size and rejects a bad stream, so the buffer is allocated
    // once. Unpack must write exactly this many bytes, because *total is also the length of the
    // result.
    std::optional<size_t> total = Sproto::UnpackedSize(data, size);
    if (!total) {
        lua_pushnil(L);
        lua_pushliteral(L, "Invalid unpack stream");
        return 2;
    }
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, *total);
    Sproto::Unpack(data, size, reinterpret_cast<uint8_t*>(out));
    luaL_pushresultsize(&b, *total);
    return 1;
}

// ---- schema text ---------------------------------------------------------------------

// Pushes the binary schema or the error message; true on success.
bool CompileText(lua_State* L, const char* text, size_t len, const char* name) noexcept {
    try {
        auto bin = Sproto::CompileSchema(std::string_view(text, len), name);
        if (!bin) {
            lua_pushlstring(L, bin.error().data(), bin.error().size());
            return false;
        }
        lua_pushlstring(L, bin->data(), bin->size());
        return true;
    } catch (...) {
        lua_pushliteral(L, "sprotoparser: out of memory");
        return false;
    }
}

// parse(text [, name]) -> binary schema; raises "<name>:<line>: <what>" on a bad schema.
int ParseSchema(lua_State* L) {
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, "schema");
    // Raised here because lua_error does not return: the compiler's C++ objects were destroyed
    // when CompileText ended. The message it pushed is on top of the stack, where lua_error
    // expects it.
    if (!CompileText(L, text, len, name)) return lua_error(L);
    return 1;
}

}  // namespace

int luaopen_sproto_core(lua_State* L) {
    // Must come before a handle is made, because luaL_setmetatable looks the metatables up by name
    // in this state's registry.
    RegisterMetatables(L);
    const luaL_Reg functions[] = {
        {"newproto", &NewProto},   {"deleteproto", &DeleteProto}, {"dumpproto", &DumpProto},
        {"querytype", &QueryType}, {"encode", &Encode},           {"decode", &Decode},
        {"pack", &PackLua},        {"unpack", &UnpackLua},        {"protocol", &ProtocolQuery},
        {"default", &Default},     {"saveproto", &SaveProto},     {"loadproto", &LoadProto},
        {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    return 1;
}

// Needs no metatables: parse takes and returns plain strings, and its result can go straight to
// newproto.
int luaopen_sprotoparser(lua_State* L) {
    const luaL_Reg functions[] = {{"parse", &ParseSchema}, {nullptr, nullptr}};
    luaL_newlib(L, functions);
    return 1;
}

}  // namespace Framework::Lua
