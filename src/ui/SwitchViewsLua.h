#pragma once
// The frame group, tab view and page view for scripts and object trees; called by
// RegisterUILua and RegisterUIComponentTypes (ui/UILua.h).
namespace Framework::Lua {
class LuaEnv;
}

namespace Game {

// Game.FrameGroup, Game.Frame, Content.AssetReference, Game.TabView, Game.TabViewEntry, Game.PageView.
void RegisterSwitchViewsLua(Framework::Lua::LuaEnv& env);
// "FrameGroup", "TabView", "PageView".
void RegisterSwitchViewComponentTypes();

}  // namespace Game
