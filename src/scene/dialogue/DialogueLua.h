#pragma once
// The dialogue classes' Lua face: the dialogue runtime (Engine.Dialogue.*), the phone-chat
// statements, nodes and tasks, DialogueTreeUtil and SceneHelper's dialogue operations.
// RegisterSceneLua calls BindDialogue; RegisterSceneComponentTypes calls
// RegisterDialogueTypes.
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void BindDialogue(Framework::Lua::LuaEnv& env);
// Makes the phone-chat node and task types known to dialogue graph files, and the
// dialogue components known to object trees. Idempotent.
void RegisterDialogueTypes();

}  // namespace Common::Utils
