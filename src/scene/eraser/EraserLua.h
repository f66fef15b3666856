#pragma once
// The Lua face of the colour eraser (ColorEraser). RegisterSceneLua runs it.
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void BindColorEraser(Framework::Lua::LuaEnv& env);
// Makes "ColorEraser" known to object trees.
void RegisterColorEraserTypes();

}  // namespace Common::Utils
