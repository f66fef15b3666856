#pragma once
// The scene module's binders for physics, navigation, agents and relays (called by
// RegisterSceneLua):
//   BindPhysicsAndNav    Engine.Bounds, Engine.Collider and its kinds, Engine.Rigidbody,
//                        Engine.Physics, Engine.RaycastHit, Engine.NavMesh, Engine.NavMeshPath,
//                        Engine.NavMeshHit, Engine.NavMeshQueryFilter, Engine.NavMeshSurface,
//                        Engine.NavMeshModifier
//   BindAgentsAndRelays  AIPathNav, ColliderResponse, ConstructTrigger, Furniture, Anim and
//                        the enums EventType, AnimationsActionId
//   BindSceneHelperNav   the navigation operations of Common.Utils.SceneHelper
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void BindPhysicsAndNav(Framework::Lua::LuaEnv& env);
void BindAgentsAndRelays(Framework::Lua::LuaEnv& env);
void BindSceneHelperNav(Framework::Lua::LuaEnv& env);
// The component types of physics, navigation, agents and relays, by name for object trees.
void RegisterPhysicsNavComponentTypes();

}  // namespace Common::Utils
