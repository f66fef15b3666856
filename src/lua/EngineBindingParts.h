#pragma once
// The parts of BindEngine (internal to it), one per kind of engine type: the
// value types, the engine objects and the services. The value types come
// first: the members of the others take and return them.
namespace Framework::Lua {

class LuaEnv;

void BindEngineValues(LuaEnv& env);
void BindEngineObjects(LuaEnv& env);
void BindEngineServices(LuaEnv& env);

}  // namespace Framework::Lua
