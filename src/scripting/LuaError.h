#pragma once
// Lua errors on the native side: the error record and its reporter, raising a
// message as a Lua error, the protected calls' message handler, and turning
// what that handler produced back into a record.
#include <functional>
#include <string>

#include "scripting/LuaInclude.h"

namespace Framework::Lua {

struct LuaError {
    std::string message;
    std::string traceback;
    // Message and traceback in one text, as callers receive it.
    std::string Full() const { return traceback.empty() ? message : message + "\n" + traceback; }
};
using ErrorReporter = std::function<void(const LuaError&)>;

// Raises the message on top of the stack as a Lua error, prefixed with the
// caller's position. Must be called from a frame with no live C++ objects.
int RaiseError(lua_State* L);

// The message handler for protected calls: message + traceback.
int TracebackHandler(lua_State* L);

// Splits what TracebackHandler produced and reports it; returns the full text.
std::string ReportCallError(lua_State* L, int status);

}  // namespace Framework::Lua
