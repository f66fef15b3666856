#pragma once
// The script modules every environment offers through require:
//   "socket", "socket.core", "socket.url", "socket.http", "socket.tp",
//   "socket.ftp", "socket.smtp", "socket.headers", "mime", "mime.core",
//   "ltn12" (the system's LuaSocket for Lua 5.3; its Lua files are embedded
//   at build time), "lpeg" and "re" (LPeg), "rapidjson" (ours, RapidJSON.h),
//   "sproto.core", "sprotoparser" and "sproto" (ours, sproto/SprotoLua.h).
// Plus the bridge's own helpers in Framework.Lua.LuaBridge.
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

class LuaEnv;

void RegisterScriptModules(LuaEnv& env);
void RegisterBridgeHelpers(LuaEnv& env);

// The embedded Lua modules: the socket and LPeg packages' and our own (generated at build time).
struct EmbeddedScript {
    const char* module;  // "socket.url"
    const char* file;    // "socket/url.lua", for messages
    const unsigned char* text;
    size_t size;
};
extern const EmbeddedScript kEmbeddedScripts[];
extern const size_t kEmbeddedScriptCount;

}  // namespace Framework::Lua
