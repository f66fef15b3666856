// Dispatch of overloaded functions: the first candidate that matches, strictly
// first and then with conversions; otherwise a message naming the candidates.
#include "scripting/Overloads.h"

#include <string>

#include "scripting/TypeNames.h"

namespace Framework::Lua {

int OverloadSet::Dispatch(lua_State* L) const noexcept {
    int nargs = lua_gettop(L);
    for (bool strict : {true, false}) {
        for (const Candidate& c : candidates) {
            if (c.match(L, nargs, strict)) return c.run(L, c.data);
        }
    }
    try {
        std::string got = "(";
        for (int i = 1; i <= nargs; ++i) {
            if (i > 1) got += ", ";
            got += TypeNameAt(L, i);
        }
        got += ")";
        std::string expected;
        for (const Candidate& c : candidates) {
            if (!expected.empty()) expected += ", ";
            expected += c.signature;
        }
        const char* name = lua_tostring(L, lua_upvalueindex(2));
        std::string msg = "no overload of '" + std::string(name ? name : "?") + "' takes " + got +
                          "; candidates: " + expected;
        lua_pushlstring(L, msg.data(), msg.size());
    } catch (...) {
        lua_pushliteral(L, "no overload matches the arguments");
    }
    return -1;
}

}  // namespace Framework::Lua
