/*
 * Makes ten UI components available in two independent ways: to scripts, as classes in the Lua
 * environment, and to object trees, as registered component types. The Bind helpers each cover one
 * area and are run together by RegisterUIComponentsLua(), while RegisterUIComponentsTypes() fills
 * the type registry. State whose change needs work by the component is bound as a property with a
 * setter, plain data as a field, and a property without a setter is read-only for scripts. A new
 * component needs an entry on both sides to be usable from both.
 */
#include "ui/UIComponentsLua.h"

#include "engine/core/ComponentTypes.h"
#include "lua/AssetStack.h"  // materials and textures as the scripts' shared assets
#include "scripting/LuaBridge.h"
#include "ui/controls/ButtonAnim.h"
#include "ui/controls/MapRect.h"
#include "ui/graphics/EmptyRaycast.h"
#include "ui/graphics/PolygonImage.h"
#include "ui/graphics/UI_outline.h"
#include "ui/masks/RectMask3D.h"
#include "ui/visibility/ObjectCrossCamera.h"
#include "ui/world/Canvas3D.h"

namespace Game {

namespace {

// Assigning OutlineColor or OutlineWidth runs the component's setter. RefreshOutline is bound as
// well, so a script can ask for a refresh without changing either value.
void BindGraphics(Framework::Lua::LuaEnv& env) {
    env.Class<UI_outline>("Game.UI_outline")
        .Base<engine::UIBehaviour>()
        .Property("OutlineColor", &UI_outline::OutlineColor, &UI_outline::SetOutlineColor)
        .Property("OutlineWidth", &UI_outline::OutlineWidth, &UI_outline::SetOutlineWidth)
        .Method("RefreshOutline", &UI_outline::RefreshOutline);
    // PolygonImage and EmptyRaycast add no members of their own here. Binding them still gives
    // scripts a distinct class, with what its base offers.
    env.Class<PolygonImage>("Game.PolygonImage").Base<engine::UIBehaviour>();
    env.Class<EmptyRaycast>("Game.EmptyRaycast").Base<engine::Graphic>();
}

void BindMasks(Framework::Lua::LuaEnv& env) {
    // id and EnableTexture go through setters, whereas m_Material and m_MaskTexture are bound as
    // bare members, so assigning those two runs no RectMask3D code. m_Mask3D yields the pointer
    // its holder has at that moment, which is null when the holder is empty.
    env.Class<RectMask3D>("Game.RectMask3D")
        .Base<engine::RectMask2D>()
        .Property("id", &RectMask3D::id, &RectMask3D::SetId)
        .Property("EnableTexture", &RectMask3D::EnableTexture, &RectMask3D::SetEnableTexture)
        .Field("m_Material", &RectMask3D::m_Material)
        .Field("m_MaskTexture", &RectMask3D::m_MaskTexture)
        .Property("m_Mask3D", [](const RectMask3D& m) { return m.m_Mask3D.get(); });
    // Assigning type runs SetType(), but m_ID is a bare member: writing it changes the number and
    // nothing else. Refresh is callable separately. The MaskType values are bound with the class,
    // so scripts can name Always and Equal instead of passing numbers.
    env.Class<RectMaskItem3D>("Game.RectMaskItem3D")
        .Base<engine::Behaviour>()
        .Field("m_ID", &RectMaskItem3D::m_ID)
        .Property(
            "type", [](const RectMaskItem3D& i) { return i.type(); },
            [](RectMaskItem3D& i, RectMaskItem3D::MaskType t) { i.SetType(t); })
        .Property("isAwake", [](const RectMaskItem3D& i) { return i.isAwake; })
        .Method("Refresh", &RectMaskItem3D::Refresh)
        .Enum<RectMaskItem3D::MaskType>(
            "MaskType", {{"Always", RectMaskItem3D::MaskType::Always}, {"Equal", RectMaskItem3D::MaskType::Equal}});
}

void BindWorld(Framework::Lua::LuaEnv& env) {
    // The scale lock can be set in two ways. Assigning LockScale calls SetLockScale() with the
    // flag alone, while the SetLockScale method takes the flag and a second number, dis. The
    // lambdas pick the form, since a bare member pointer could not leave an argument out.
    // Calibration, MaxScale, m_CurOffset and m_list are written directly.
    env.Class<Canvas3D>("Game.Canvas3D")
        .Base<engine::Behaviour>()
        .Property(
            "LockScale", [](const Canvas3D& c) { return c.LockScale(); },
            [](Canvas3D& c, bool v) { c.SetLockScale(v); })
        .Field("Calibration", &Canvas3D::Calibration)
        .Field("MaxScale", &Canvas3D::MaxScale)
        .Field("m_CurOffset", &Canvas3D::m_CurOffset)
        .Field("m_list", &Canvas3D::m_list)
        .Method("RefreshPosition", &Canvas3D::RefreshPosition)
        .Method("SetLockScale", [](Canvas3D& c, bool val, float dis) { c.SetLockScale(val, dis); })
        .Method("UpdateSibling", &Canvas3D::UpdateSibling)
        .Method("ChangeCanvas3DCamera", &Canvas3D::ChangeCanvas3DCamera)
        .Method("RestoreCanvas3DCamera", &Canvas3D::RestoreCanvas3DCamera)
        .Method("GetCurrentCanvas3DCa", &Canvas3D::GetCurrentCanvas3DCa);
    // Entity is assigned through SetEntity(), while m_isUI is a bare member.
    env.Class<UIFollow>("Game.UIFollow")
        .Base<engine::Behaviour>()
        .Property("Entity", &UIFollow::Entity, &UIFollow::SetEntity)
        .Field("m_isUI", &UIFollow::m_isUI)
        .Method("FollowEntity", &UIFollow::FollowEntity);
}

// isIgnore can be written, but visable can only be read. Scripts look members up by these exact
// strings, so the spelling of visable is part of the script interface.
void BindVisibility(Framework::Lua::LuaEnv& env) {
    env.Class<ObjectCrossCamera>("Game.ObjectCrossCamera")
        .Base<engine::Behaviour>()
        .Field("isIgnore", &ObjectCrossCamera::isIgnore)
        .Property("visable", &ObjectCrossCamera::visable)
        .Method("SetOnBecameFunc", &ObjectCrossCamera::SetOnBecameFunc)
        .Method("HostIgnoreRenderer", &ObjectCrossCamera::HostIgnoreRenderer)
        .Method("Refresh", &ObjectCrossCamera::Refresh)
        .Method("Clone", &ObjectCrossCamera::Clone);
}

void BindControls(Framework::Lua::LuaEnv& env) {
    // Several values appear under two names that share one accessor. EnableOffset and
    // m_enableOffset, for example, use the same getter and setter, so a write through either is
    // seen through both. The pointer handlers are bound too, which lets a script press and release
    // a button itself, given an event object.
    env.Class<ButtonAnim>("Game.ButtonAnim")
        .Base<engine::Behaviour>()
        .Property("EnableOffset", &ButtonAnim::EnableOffset, &ButtonAnim::SetEnableOffset)
        .Property("EnableScale", &ButtonAnim::EnableScale, &ButtonAnim::SetEnableScale)
        .Method("OnPointerDown", &ButtonAnim::OnPointerDown)
        .Method("OnPointerUp", &ButtonAnim::OnPointerUp)
        .Method("SetDefault", &ButtonAnim::SetDefault)
        .Method("SetEnable", &ButtonAnim::SetEnable)
        .Method("InitColors", &ButtonAnim::InitColors)
        .Property("colorEnable", &ButtonAnim::colorEnable)
        .Property("colorDisable", &ButtonAnim::colorDisable)
        .Property("pressing", &ButtonAnim::pressing)
        .Property("materialsReady", &ButtonAnim::materialsReady)
        // The members under their own names: the flags read/write as the properties
        // above, the state the behaviour keeps read-only.
        .Property("m_enableOffset", &ButtonAnim::EnableOffset, &ButtonAnim::SetEnableOffset)
        .Property("m_enableScale", &ButtonAnim::EnableScale, &ButtonAnim::SetEnableScale)
        .Property("m_origin", &ButtonAnim::origin)
        .Property("m_matNormal", &ButtonAnim::matNormal)
        .Property("m_matPress", &ButtonAnim::matPress)
        .Property("m_matDisable", &ButtonAnim::matDisable)
        .Property("m_colorEnable", &ButtonAnim::colorEnable)
        .Property("m_colorDisable", &ButtonAnim::colorDisable)
        .Property("m_button", &ButtonAnim::button)
        .Property("m_text", &ButtonAnim::label)
        .Property("m_rectTran", &ButtonAnim::rectTran)
        .Property("m_bPressing", &ButtonAnim::pressing)
        .Property("m_bGray", &ButtonAnim::gray);
    // These five are bare members: a script's write takes effect without any check, for instance
    // that minScale stays below maxScale.
    env.Class<MapRect>("Game.MapRect")
        .Base<engine::ScrollRect>()
        .Field("minScale", &MapRect::minScale)
        .Field("maxScale", &MapRect::maxScale)
        .Field("touchNum", &MapRect::touchNum)
        .Field("preX", &MapRect::preX)
        .Field("preY", &MapRect::preY);
}

}  // namespace

// Lists the same ten classes as the Lua bindings above, including RectMaskItem3D and UIFollow,
// which work beside RectMask3D and Canvas3D but are components in their own right.
void RegisterUIComponentsTypes() {
    engine::ComponentTypes::Register<UI_outline>();
    engine::ComponentTypes::Register<PolygonImage>();
    engine::ComponentTypes::Register<EmptyRaycast>();
    engine::ComponentTypes::Register<RectMask3D>();
    engine::ComponentTypes::Register<RectMaskItem3D>();
    engine::ComponentTypes::Register<Canvas3D>();
    engine::ComponentTypes::Register<UIFollow>();
    engine::ComponentTypes::Register<ObjectCrossCamera>();
    engine::ComponentTypes::Register<ButtonAnim>();
    engine::ComponentTypes::Register<MapRect>();
}

// The helpers share nothing but the environment passed in, and each binds its own set of class
// names.
void RegisterUIComponentsLua(Framework::Lua::LuaEnv& env) {
    BindGraphics(env);
    BindMasks(env);
    BindWorld(env);
    BindVisibility(env);
    BindControls(env);
}

}  // namespace Game
