#pragma once
// Posting the dialogue nodes' script events through the Lua host.
#include <vector>

#include "engine/core/Math.h"
#include "scripting/LuaValue.h"

namespace Game::DialogueScript {

inline constexpr const char* kCheckProbabilitySelector = "EVENT_CHECK_PROBABILITY_SELECTOR";
inline constexpr const char* kSaveProbabilitySelector = "EVENT_SAVE_PROBABILITY_SELECTOR";
inline constexpr const char* kCheckBossInScene = "EVENT_CHECK_BOSS_IN_SCENCE";
inline constexpr const char* kLocatePosition = "EVENT_S_BUILDING_LOCATE_POSITION";

// DispathcLuaEvent(args) on the Lua host when there is one; the scripts' handler has
// run when this returns.
void Post(const std::vector<Framework::Lua::LuaValue>& args);
// A vector as the scripts' own Engine.Vector3 value (nil without a Lua environment).
Framework::Lua::LuaValue Vector(engine::Vector3 v);

}  // namespace Game::DialogueScript
