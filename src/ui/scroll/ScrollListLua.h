#pragma once
// The recycling list's Lua face and component types (called from the UI module's).
namespace Framework::Lua {
class LuaEnv;
}

namespace Game {

// Game.ScrollRectEx (with its enums ItemLayoutType and CriticalItemType) and Game.ScrollRectDotsEx.
void RegisterScrollListLua(Framework::Lua::LuaEnv& env);
// "ScrollRectEx" and "ScrollRectDotsEx" for object trees.
void RegisterScrollListComponentTypes();

}  // namespace Game
