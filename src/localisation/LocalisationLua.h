#pragma once
// The localisation module's Lua binder: LocalizationManager, ILocalization, the
// text components (Game.TextLocalization, Game.TextLocalization3D) and the
// right-to-left labels they are built on (Engine.RtlText, Engine.RtlText3D).
//
//     Framework::Lua::LuaEnvOptions o;
//     o.binders.push_back(&Framework::Lua::BindLocalization);
namespace Framework::Lua {
class LuaEnv;

void BindLocalization(LuaEnv& env);

}  // namespace Framework::Lua

namespace Game {
// Makes the text components known by name (object trees, AddComponent("TextLocalization")).
void RegisterLocalisationComponentTypes();
}  // namespace Game
