// The engine types scripts handle (see EngineBindings.h and docs/lua-api.md):
// values, engine objects and services, bound in that order.
#include "lua/EngineBindings.h"

#include "lua/EngineBindingParts.h"

namespace Framework::Lua {

void BindEngine(LuaEnv& env) {
    BindEngineValues(env);
    BindEngineObjects(env);
    BindEngineServices(env);
}

}  // namespace Framework::Lua
