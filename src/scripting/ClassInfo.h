#pragma once
// A class as one Lua state knows it: its metatables, member tables and the
// classes it derives from. The metatables of our object userdata carry their
// ClassInfo under ClassTag(), which is how a userdata is recognised as ours.
#include <string>
#include <vector>

#include "scripting/ClassTraits.h"
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

// Marks our metatables: metatable[ClassTag()] = lightuserdata(ClassInfo*).
inline constexpr char kClassTag = 0;
inline void* ClassTag() { return const_cast<char*>(&kClassTag); }

struct BaseLink {
    struct ClassInfo* base;
    void* (*upcast)(void*);
};

// A class as one state knows it: its metatables and member tables.
struct ClassInfo {
    const ClassTraits* traits = nullptr;
    std::string name;           // full Lua name ("Game.Camera.FollowCamera") or the C++ name
    bool registered = false;    // reachable from Lua by name
    std::vector<BaseLink> bases;
    int metatable = LUA_NOREF;       // for Pointer and Handle userdata
    int ownedMetatable = LUA_NOREF;  // for Owned userdata (has __gc)
    int methods = LUA_NOREF;         // name -> function
    int getters = LUA_NOREF;         // name -> function(self)
    int setters = LUA_NOREF;         // name -> function(self, value)
    int classTable = LUA_NOREF;      // the static table, once registered
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;
    // Instance lookup: __index is the methods table until the class (or the
    // base its lookup follows) has properties; then a function that also asks getters.
    bool indexFunction = false;
    std::vector<ClassInfo*> derived;  // classes whose lookup follows this one
};

}  // namespace Framework::Lua
