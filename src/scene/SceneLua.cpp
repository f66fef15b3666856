/*
 * Makes the scene module reachable in two separate ways: by component name for object trees, and
 * by class name for Lua scripts. RegisterSceneComponentTypes fills the engine's type registry and
 * needs no Lua environment, while RegisterSceneLua passes one LuaEnv through a row of binders that
 * add their classes to it. Neither function calls the other, so a component that both scenes and
 * scripts use has to be covered on both paths. The core SceneHelper operations are bound here, and
 * the binders of the other areas are only called from here.
 */
#include "scene/SceneLua.h"

#include <tuple>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Timeline.h"
#include "engine/core/ComponentTypes.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "lua/UIToolkitBindings.h"
#include "scripting/LuaBridge.h"
#include "scene/SceneHelper.h"
#include "scene/SceneHelperLuaBehavior.h"
#include "scene/SceneHelperLua.h"
#include "scene/audio/AudioLua.h"
#include "scene/PhysicsNavLua.h"
#include "scene/dialogue/DialogueLua.h"
#include "scene/camera/CameraLua.h"
#include "scene/effects/EffectsLua.h"
#include "scene/eraser/EraserLua.h"
#include "scene/lighting/LightingLua.h"

namespace Common::Utils {

// The engine's own audio and timeline types are registered directly, while the other areas bring
// their lists through a function of their own. A new component type belongs in its area's
// function, or here if it has none. Registering a type here gives scripts no Lua class for it;
// that is the work of the binders in RegisterSceneLua.
void RegisterSceneComponentTypes() {
    // The type is given as a template argument and no object is made, so this can run before there
    // is a scene.
    engine::ComponentTypes::Register<engine::AudioSource>();  // scenes and templates name these
    engine::ComponentTypes::Register<engine::AudioListener>();
    engine::ComponentTypes::Register<engine::PlayableDirector>();
    RegisterPhysicsNavComponentTypes();  // colliders, bodies, navmesh surfaces, agents, relays
    RegisterDialogueTypes();  // dialogue: DialogueTreeController, DialogueActor, phone-chat graph types
    Game::Camera::RegisterCameraComponentTypes();  // cameras: CameraFollow, CameraMove, CameraShake, ...
    RegisterEffectsTypes();   // Animation, Animator, ParticleSystem, FeedbackPlayer, key-frame receiver, ParticleController
    RegisterColorEraserTypes();  // ColorEraser
    RegisterLightingTypes();     // LightColorControl, AnimatableBrightness, Rotate, GlintEffect, LineRendererCircle
}

namespace {

using Framework::Lua::LuaEnv;

// Binds the part of SceneHelper that deals with children, components, UI handlers and button
// cool-downs. RegisterSceneLua calls further binders that add navigation, camera, rendering,
// texture and other operations to SceneHelper, so this list is not the whole of what scripts see.
void BindSceneHelper(LuaEnv& env) {
    using SH = SceneHelper;
    using engine::GameObject;
    using engine::Transform;
    // The casts pick one C++ overload, because the address of an overloaded function is ambiguous
    // without a target type. FindTheChild, for example, is registered twice under one name, once
    // for a GameObject and once for a Transform. A function pointer carries no default arguments,
    // so a default in the C++ declaration does not reach the bridge this way. Where a cast names
    // only the GameObject form, as for GetTheChildComponent, that form alone is bound here. The
    // quoted names are what scripts call, so renaming a C++ method must leave its string as it is.
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("FindTheChild",
                static_cast<Transform* (*)(GameObject*, std::string_view, bool)>(&SH::FindTheChild))
        .Static("FindTheChild",
                static_cast<Transform* (*)(Transform*, std::string_view, bool)>(&SH::FindTheChild))
        .Static("FindTheChildByGo",
                static_cast<GameObject* (*)(GameObject*, std::string_view, bool)>(&SH::FindTheChildByGo))
        .Static("FindTheChildByGo",
                static_cast<GameObject* (*)(Transform*, std::string_view, bool)>(&SH::FindTheChildByGo))
        .Static("GetFirstChild", static_cast<Transform* (*)(GameObject*)>(&SH::GetFirstChild))
        .Static("GetFirstChild", static_cast<Transform* (*)(Transform*)>(&SH::GetFirstChild))
        .Static("GetTheChildComponent",
                static_cast<engine::Component* (*)(GameObject*, std::string_view, std::string_view)>(
                    &SH::GetTheChildComponent))
        .Static("GetObjComponent", &SH::GetObjComponent)
        .Static("AddTheChildComponent",
                static_cast<engine::Component* (*)(GameObject*, std::string_view, std::string_view)>(
                    &SH::AddTheChildComponent))
        .Static("AddChildToParent", &SH::AddChildToParent)
        .Static("SetSiblingIndex", &SH::SetSiblingIndex)
        .Static("CopyGameByGo", &SH::CopyGameByGo)
        .Static("DestroySceneObject", &SH::DestroySceneObject)
        .Static("DeleteAllChildrenGo", static_cast<void (*)(GameObject*)>(&SH::DeleteAllChildrenGo))
        .Static("DeleteAllChildrenGo", static_cast<void (*)(Transform*)>(&SH::DeleteAllChildrenGo))
        .Static("DeleteChildGoByIndex", static_cast<void (*)(GameObject*, int)>(&SH::DeleteChildGoByIndex))
        .Static("DeleteChildGoByIndex", static_cast<void (*)(Transform*, int)>(&SH::DeleteChildGoByIndex))
        .Static("SetSceneObjectsActiveByTag", &SH::SetSceneObjectsActiveByTag)
        .Static("GetSceneObjectsByTagToLuaTable", &SH::GetSceneObjectsByTagToLuaTable)
        .Static("ShowFps", &SH::ShowFps)
        .Static("SetButtonClickHandler", &SH::SetButtonClickHandler)
        .Static("SetSliderValueChangeHandler", &SH::SetSliderValueChangeHandler)
        .Static("SetToggleValueChangeHandler", &SH::SetToggleValueChangeHandler)
        .Static("SetTextInputValueChangeHandler", &SH::SetTextInputValueChangeHandler)
        .Static("SetTextInputEndEditHandler", &SH::SetTextInputEndEditHandler)
        .Static("SetDropdownValueChangeHandler", &SH::SetDropdownValueChangeHandler)
        .Static("SetScrollRectValueChangeHandler", &SH::SetScrollRectValueChangeHandler)
        .Static("ClearDropDownList", &SH::ClearDropDownList)
        .Static("AddOptionDataToDropDownList", &SH::AddOptionDataToDropDownList)
        .Static("ProccessButtonCoolDown", &SH::ProccessButtonCoolDown)
        .Static("CheckIsButtonCoolDown", &SH::CheckIsButtonCoolDown)
        .Static("AddButtonCoolDown", &SH::AddButtonCoolDown)
        .Static("OnUpdate", &SH::OnUpdate);
    // Scripts can build an item from a button and ask it the two questions bound here; its other
    // members, if they are to be used from Lua, need a line of their own.
    env.Class<CoolDownBtnItem>("Common.Utils.CoolDownBtnItem")
        .Constructor<engine::Button*>()
        .Method("CheckIsCoolDown", &CoolDownBtnItem::CheckIsCoolDown)
        .Method("IsSelfBtn", &CoolDownBtnItem::IsSelfBtn);
}

}  // namespace

// The host's options hold this function by address in their list of binders, so it must keep
// taking just a LuaEnv reference and returning nothing. Each binder gets the same environment, and
// what it adds stays there for those after it. A new area of the scene module becomes visible to
// scripts once its binder is called here.
void RegisterSceneLua(LuaEnv& env) {
    Framework::Lua::BindUIToolkit(env);
    BindSceneHelper(env);
    // Brings in two groups with one call: the engine's audio and timeline classes, then the
    // AudioManager class built on them.
    RegisterAudioLua(env);  // AudioManager and the engine's audio classes
    BindPhysicsAndNav(env);    // Engine.Collider ..., Engine.Physics, Engine.NavMesh ...
    BindAgentsAndRelays(env);  // AIPathNav, ColliderResponse, ConstructTrigger
    // From here on several binders extend SceneHelper itself instead of adding a class of their
    // own, so an operation missing in Lua should be looked for in the binder of its area.
    BindSceneHelperNav(env);   // SceneHelper: navigation
    BindDialogue(env);  // dialogue: Engine.Dialogue.*, the phone-chat classes, SceneHelper's dialogue ops
    BindSceneHelperLuaBehavior(env);  // SceneHelper: GetOrAddLuaBehavior
    BindSceneHelperCameras(env);    // SceneHelper: cameras, screen and pointer
    BindSceneHelperGeometry(env);   // SceneHelper: geometry
    BindSceneHelperRendering(env);  // SceneHelper: rendering, materials and layers
    BindSceneHelperTextures(env);   // SceneHelper: textures and sprites
    BindSceneHelperTimelines(env);  // SceneHelper: timelines
    BindSceneHelperOther(env);      // SceneHelper: text, flags, platform calls
    BindSceneExtensions(env);       // Common.Extend.ExtentionUtil, SceneObjectExtend; class-table forms
    Game::Camera::BindCameras(env);  // cameras: Game.Camera.CameraFollow, CameraMove, CameraShake, ...
    BindEffects(env);  // AnimationUtil, AnimaitonKeyFrameEvents, ParticleController, FeedbackUtil, Engine.Animation ...
    BindColorEraser(env);  // ColorEraser
    BindLighting(env);     // LightColorControl, MaterialUtil, GlintEffect, LineRendererCircle, ..., Engine.Light, Engine.Volume
}

}  // namespace Common::Utils
