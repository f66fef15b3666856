/*
 * Gathers the UI module's registrations behind two entry points, one for component types and one
 * for Lua classes. Each handles four small components itself and then hands over to the switch
 * views, the scroll lists and the remaining UI components. The type side also gives the camera
 * code a way to ask for the current UI canvas.
 */
#include "ui/UILua.h"

#include "engine/core/ComponentTypes.h"
#include "scene/camera/CameraInput.h"
#include "scripting/LuaBridge.h"
#include "ui/GameCanvas.h"
#include "ui/FloatUIRange.h"
#include "ui/FpsUI.h"
#include "ui/GridLayoutGroupEx.h"
#include "ui/SwitchViewsLua.h"
#include "ui/TipsHelper.h"
#include "ui/scroll/ScrollListLua.h"
#include "ui/UIComponentsLua.h"

namespace Game {

// The canvas source given to the cameras is a callback, so it is evaluated when they ask and not
// now. It reads the cache alone: until something has called UICanvas() it returns null, and asking
// never builds a canvas.
void RegisterUIComponentTypes() {
    engine::ComponentTypes::Register<GridLayoutGroupEx>();
    engine::ComponentTypes::Register<FloatUIRange>();
    engine::ComponentTypes::Register<FpsUI>();
    engine::ComponentTypes::Register<TipsHelper>();
    RegisterSwitchViewComponentTypes();  // FrameGroup, TabView, PageView
    RegisterScrollListComponentTypes();  // ScrollRectEx, ScrollRectDotsEx
    RegisterUIComponentsTypes();         // UI_outline, RectMask3D, Canvas3D, ObjectCrossCamera, ButtonAnim, ...
    // The cameras leave input to the UI while a touch lies on the located UI canvas.
    Game::Camera::SetLocatedUICanvasSource(
        [] { return GameCanvas::IsHaveUICanvas() ? GameCanvas::m_UICanvas().get() : nullptr; });
}

void RegisterUILua(Framework::Lua::LuaEnv& env) {
    // Writing m_subCellSize only stores it; a script calls ResetSize afterwards to have the cell
    // size worked out again.
    env.Class<GridLayoutGroupEx>("Game.GridLayoutGroupEx")
        .Base<engine::GridLayoutGroup>()
        .Field("m_subCellSize", &GridLayoutGroupEx::m_subCellSize)
        .Field("m_selfAdaption", &GridLayoutGroupEx::m_selfAdaption)
        .Field("aspectRatio", &GridLayoutGroupEx::aspectRatio)
        .Method("ResetSize", &GridLayoutGroupEx::ResetSize)
        .Method("GetConstraint", &GridLayoutGroupEx::GetConstraint)
        .Method("GetConstraintCount", &GridLayoutGroupEx::GetConstraintCount)
        .Method("GetSize", &GridLayoutGroupEx::GetSize);
    // The camera and canvas group handles are not bound; scripts control just the mode and the two
    // ranges.
    env.Class<FloatUIRange>("Game.FloatUIRange")
        .Base<engine::Behaviour>()
        .Field("RangeType", &FloatUIRange::RangeType)
        .Field("ShowRangeSize", &FloatUIRange::ShowRangeSize)
        .Field("ShowRangeRatio", &FloatUIRange::ShowRangeRatio)
        .Enum<FloatUIRange::FloatUIRangeType>("FloatUIRangeType",
                                              {{"Size", FloatUIRange::FloatUIRangeType::Size},
                                               {"SizeRatio", FloatUIRange::FloatUIRangeType::SizeRatio}});
    // The running totals are writable, so a script can set time and frameCount to 0 to start a
    // fresh measurement.
    env.Class<FpsUI>("Game.FpsUI")
        .Base<engine::Behaviour>()
        .Field("FpsText", &FpsUI::FpsText)
        .Field("time", &FpsUI::time)
        .Field("frameCount", &FpsUI::frameCount);
    // With the handlers bound, a script can show or hide the tip without real pointer movement.
    env.Class<TipsHelper>("Game.TipsHelper")
        .Base<engine::Behaviour>()
        .Field("tip", &TipsHelper::tip)
        .Method("OnPointerEnter", &TipsHelper::OnPointerEnter)
        .Method("OnPointerExit", &TipsHelper::OnPointerExit);
    RegisterSwitchViewsLua(env);  // FrameGroup, TabView, PageView
    RegisterScrollListLua(env);   // ScrollRectEx, ScrollRectDotsEx
    RegisterUIComponentsLua(env);  // UI_outline, RectMask3D, Canvas3D, ObjectCrossCamera, ButtonAnim, ...
}

}  // namespace Game
