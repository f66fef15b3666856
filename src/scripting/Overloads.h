#pragma once
// Overloaded functions: the candidates bound under one name, and the dispatch
// that picks the first whose parameters match the arguments.
#include <string>
#include <vector>

#include "scripting/LuaInclude.h"

namespace Framework::Lua {

// One candidate of an overloaded function.
struct Candidate {
    int (*run)(lua_State*, void*) = nullptr;            // converts, calls, pushes; -1 on error
    bool (*match)(lua_State*, int, bool) = nullptr;     // (L, nargs, strict)
    void* data = nullptr;                               // the bound callable
    std::string signature;                              // "(number, string)"
};

struct OverloadSet {
    std::vector<Candidate> candidates;
    int Dispatch(lua_State* L) const noexcept;
};

}  // namespace Framework::Lua
