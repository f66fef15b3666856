#pragma once
// The scripts' face of the game's sound: Common.Utils.AudioManager, and the
// engine's audio classes they handle (Engine.AudioSource, Engine.AudioListener,
// Engine.PlayableDirector, Engine.AudioTrack). Called by RegisterSceneLua.
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void RegisterAudioLua(Framework::Lua::LuaEnv& env);

}  // namespace Common::Utils
