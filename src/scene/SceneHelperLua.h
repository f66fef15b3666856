#pragma once
// The Lua face of SceneHelper's groups beyond hierarchy, UI handlers and cool-down
// (those are in SceneLua.cpp): one binder per group, each called by RegisterSceneLua.
// Out values come back as extra results after the return value:
//
//   local hit, point = Common.Utils.SceneHelper.GetPositionbyScreenPointPosition(cam, pos, 100)
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void BindSceneHelperCameras(Framework::Lua::LuaEnv& env);
void BindSceneHelperGeometry(Framework::Lua::LuaEnv& env);
void BindSceneHelperRendering(Framework::Lua::LuaEnv& env);
void BindSceneHelperTextures(Framework::Lua::LuaEnv& env);
void BindSceneHelperTimelines(Framework::Lua::LuaEnv& env);
void BindSceneHelperOther(Framework::Lua::LuaEnv& env);
// Common.Extend.ExtentionUtil, Common.Extend.SceneObjectExtend, and the forms of the
// hierarchy operations that take a class table (Engine.Camera) for a component type.
void BindSceneExtensions(Framework::Lua::LuaEnv& env);

}  // namespace Common::Utils
