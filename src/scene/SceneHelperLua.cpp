/*
 * Registers SceneHelper's operations and two extension classes with the script environment.
 * Functions whose signatures suit scripts are bound directly; the others go through small adapters
 * that return out values as tuples, fill in omitted arguments or choose between argument types.
 * Where a script passes a class table for a component type, the table is first traced back to its
 * global name, and the native call then receives the registered type's name. The binders keep no
 * state of their own, and several of them add to the same script class.
 */
#include "scene/SceneHelperLua.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "engine/audio/Timeline.h"
#include "engine/core/ComponentTypes.h"
#include "engine/physics/PhysicsRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "lua/AssetStack.h"
#include "scene/ExtentionUtil.h"
#include "scene/SceneHelper.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils {

using engine::Camera;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using Framework::Lua::LuaEnv;
using Framework::Lua::LuaTable;
using Framework::Lua::LuaValue;
using SH = SceneHelper;

namespace {

// The component type a class table stands for: the table is found among the classes
// reachable from the globals by name ("Engine.Camera"), and the last part of that name
// must be a registered component type ("Camera"). Tables only, read raw; no script code runs.
const engine::ComponentType* ComponentTypeOfClass(const LuaTable& cls) {
    // A table without a state cannot be pushed or compared, so it stands for no type.
    lua_State* L = cls.state();
    if (!L) return nullptr;
    // The height on entry is kept so that one lua_settop at the end removes the target, the
    // globals table and anything else pushed here.
    const int top = lua_gettop(L);
    cls.Push(L);
    // Taken as an absolute index, because the walk keeps pushing keys and values and a relative
    // index would soon point elsewhere.
    const int target = lua_gettop(L);
    // Tables already visited, by address. The globals table normally contains itself as _G, so
    // without this the walk would go over the same tables again.
    std::unordered_set<const void*> seen;
    std::string found;
    std::function<bool(int, int)> walk = [&](int table, int depth) -> bool {
        // The globals are depth 1, so names of up to four parts can be found: for "Engine.Camera",
        // Engine is a key at depth 1 and Camera one at depth 2. The depth test comes first, so a
        // table reached too deep is not marked as seen and can still be walked by a shorter path.
        if (depth > 4 || !seen.insert(lua_topointer(L, table)).second) return false;
        // A nil key tells lua_next to begin with the first entry.
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            // Stack: key, value.
            if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TTABLE) {
                // Raw equality compares table identity and runs no __eq metamethod.
                if (lua_rawequal(L, -1, target)) {
                    // Reading the key with lua_tostring is allowed because its type was checked:
                    // on a number key it would convert the key in place and upset lua_next. Just
                    // this last part of the name is kept, "Camera" for "Engine.Camera".
                    found = lua_tostring(L, -2);
                    // Removes both key and value, so that the walk ends with the stack as it found
                    // it.
                    lua_pop(L, 2);
                    return true;
                }
                // The value is on top, so lua_gettop gives its absolute index for the nested walk.
                // That walk has removed its own pair when it returns, and this level then removes
                // its own.
                if (walk(lua_gettop(L), depth + 1)) {
                    lua_pop(L, 2);
                    return true;
                }
            }
            // Removes the value and leaves the key, which lua_next needs to find the next entry.
            // At the end of the table lua_next removes the key itself.
            lua_pop(L, 1);
        }
        return false;
    };
    lua_pushglobaltable(L);
    walk(lua_gettop(L), 1);
    lua_settop(L, top);
    // Null covers two cases: the table was not reached from the globals, or its name is not a
    // registered component type.
    return found.empty() ? nullptr : engine::ComponentTypes::Find(found);
}

// Turns the null answer into an exception, so the binders below can use the type's name without a
// check of their own.
const engine::ComponentType& RequireComponentClass(const LuaTable& cls) {
    const engine::ComponentType* type = ComponentTypeOfClass(cls);
    if (!type) throw std::invalid_argument("the table is not the class of a registered component type");
    return *type;
}

// The added z has no effect on the cast, since the viewport operation uses just x and y.
Vector3 ToVector3(Vector2 v) {
    return {v.x, v.y, 0};
}

// The camera casts and the viewport conversion with their out values as extra results.
std::tuple<bool, Vector3> ViewportCast(Camera* cam, Vector3 viewport, float maxDistance) {
    // Filled on a miss as well, so the script gets two results in either case and should test the
    // first.
    Vector3 map;
    const bool hit = SH::GetPositionbyViewportPosition(cam, viewport, maxDistance, map);
    return {hit, map};
}
std::tuple<bool, Vector3> ScreenCast(Camera* cam, Vector2 screen, float maxDistance) {
    Vector3 map;
    const bool hit = SH::GetPositionbyScreenPointPosition(cam, screen, maxDistance, map);
    return {hit, map};
}
// The order of the tuple is the order of the script's results: success first, then the local
// point.
std::tuple<bool, Vector2> ViewToLocal(engine::RectTransform* rect, Vector2 viewport, Camera* cam) {
    Vector2 local;
    const bool ok = SH::View2Local(rect, viewport, cam, local);
    return {ok, local};
}

// Script values as the composite format takes them.
SH::FormatArg ToFormatArg(const LuaValue& v) {
    // Integers and floating numbers stay separate kinds, so the formatter can treat them
    // differently. Types without a case here leave the switch and are turned into text below.
    switch (v.type()) {
        case LuaValue::Type::Nil: return std::monostate{};
        case LuaValue::Type::Boolean: return v.AsBool();
        case LuaValue::Type::Integer: return v.AsInteger();
        case LuaValue::Type::Number: return v.AsNumber();
        case LuaValue::Type::String: return v.AsString();
        default: break;
    }
    // Engine objects are described by name and kind: a game object called Door becomes "Door
    // (GameObject)", and a component on it is shown with its type name in the brackets. Other
    // values fall through to their general text form.
    if (auto* go = v.AsObject<GameObject>()) return go->name() + " (GameObject)";
    if (auto* c = v.AsObject<engine::Component>()) return c->name() + " (" + c->TypeName() + ")";
    return v.ToString();
}

}  // namespace

// Some names are registered twice, once for each argument form: the casts and View2Local take a
// Vector2 or a Vector3, and IsMouseOrTouchOnUI a game object or a component. Both forms end in the
// same native operation, so a change of behaviour belongs there and not in the adapters.
void BindSceneHelperCameras(LuaEnv& env) {
    env.Class<engine::PhysicsRaycaster>("Engine.PhysicsRaycaster")
        .Base<engine::Behaviour>()
        .Field("eventMask", &engine::PhysicsRaycaster::eventMask)
        .Property("finalEventMask", &engine::PhysicsRaycaster::finalEventMask);
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("SetCameraRenderType", &SH::SetCameraRenderType)
        .Static("AddCameraToCameraStack",
                [](Camera* base, Camera* overlay, std::optional<int> index) {
                    // An omitted index is handed on as -1.
                    SH::AddCameraToCameraStack(base, overlay, index.value_or(-1));
                })
        .Static("RemoveCameraFromCameraStack", &SH::RemoveCameraFromCameraStack)
        .Static("GetCameraStackSize", &SH::GetCameraStackSize)
        .Static("GetPositionbyViewportPosition", &ViewportCast)
        .Static("GetPositionbyViewportPosition",
                [](Camera* cam, Vector2 viewport, float maxDistance) {
                    return ViewportCast(cam, ToVector3(viewport), maxDistance);
                })
        .Static("GetPositionbyScreenPointPosition", &ScreenCast)
        .Static("GetPositionbyScreenPointPosition",
                [](Camera* cam, Vector3 screen, float maxDistance) { return ScreenCast(cam, screen.xy(), maxDistance); })
        .Static("View2Local", &ViewToLocal)
        .Static("View2Local", [](engine::RectTransform* rect, Vector3 viewport, Camera* cam) {
            return ViewToLocal(rect, viewport.xy(), cam);
        })
        .Static("GetTouchPosition", &SH::GetTouchPosition)
        .Static("SetMainCameraPhysicRayCast", &SH::SetMainCameraPhysicRayCast)
        .Static("ScreenShot", &SH::ScreenShot)
        .Static("CaptureCamera", &SH::CaptureCamera)
        .Static("SetQualityLevel", &SH::SetQualityLevel)
        .Static("GetCurrentQualityLevel", &SH::GetCurrentQualityLevel)
        .Static("IsMouseOrTouchOnUI", [](GameObject* canvas) { return SH::IsMouseOrTouchOnUI(canvas); })
        .Static("IsMouseOrTouchOnUI", [](engine::Component* canvas) {
            // A null component becomes a null game object, which the native operation answers with
            // false.
            return SH::IsMouseOrTouchOnUI(canvas ? canvas->gameObject() : nullptr);
        });
}

void BindSceneHelperGeometry(LuaEnv& env) {
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("MoveTowards", &SH::MoveTowards)
        .Static("SetLocalRotation", &SH::SetLocalRotation)
        .Static("RotateTowards", &SH::RotateTowards)
        .Static("RotateTowardsLocal", &SH::RotateTowardsLocal)
        .Static("GetLength", &SH::GetLength)
        .Static("GetAngle", &SH::GetAngle)
        .Static("CalculateDistanceY", &SH::CalculateDistanceY);
}

// TurnEmission is overloaded in C++, so its address alone would be ambiguous; the casts pick the
// game object form and the transform form, and both are registered under one name.
void BindSceneHelperRendering(LuaEnv& env) {
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("SetMeshRendererMaterial", &SH::SetMeshRendererMaterial)
        .Static("TurnEmission", static_cast<void (*)(GameObject*, bool)>(&SH::TurnEmission))
        .Static("TurnEmission", static_cast<void (*)(Transform*, bool)>(&SH::TurnEmission))
        .Static("IgnoreRenderer", &SH::IgnoreRenderer)
        .Static("IgnoreRendererByObject", &SH::IgnoreRendererByObject)
        .Static("ChangeLayer", &SH::ChangeLayer)
        .Static("SetSceneObjectLayerRecursively", &SH::SetSceneObjectLayerRecursively)
        .Static("ChangeSkinnedMeshAndBones", &SH::ChangeSkinnedMeshAndBones)
        .Static("ChangeActorDayOrNightMatColor", &SH::ChangeActorDayOrNightMatColor)
        .Static("SetBlockToMaterial", &SH::SetBlockToMaterial)
        .Static("GetColor", &SH::GetColor);
}

void BindSceneHelperTextures(LuaEnv& env) {
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("LoadSpriteByExternFile", &SH::LoadSpriteByExternFile)
        .Static("CreateSprite", &SH::CreateSprite)
        .Static("EncodeToPNG", &SH::EncodeToPNG)
        .Static("TexLoadImage", &SH::TexLoadImage);
}

void BindSceneHelperTimelines(LuaEnv& env) {
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("PauseTimeLine", &SH::PauseTimeLine)
        .Static("PlayTimeLine", &SH::PlayTimeLine)
        .Static("ChangeTimelineSourceObject", &SH::ChangeTimelineSourceObject);
}

void BindSceneHelperOther(LuaEnv& env) {
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("StrToArray", &SH::StrToArray)
        .Static("StringFormat",
                [](std::string_view str, std::optional<std::vector<LuaValue>> args) {
                    // Stays empty when the script passes no argument list, so the format call is
                    // made either way. Otherwise the values are converted in list order, which
                    // keeps their positions matched to the format's indexes.
                    std::vector<SH::FormatArg> converted;
                    if (args)
                        for (const LuaValue& v : *args) converted.push_back(ToFormatArg(v));
                    return SH::StringFormat(str, converted);
                })
        .Static("GetMD5", [](std::optional<std::string_view> content) { return SH::GetMD5(content.value_or("")); })
        .Static("DefineFlag", &SH::DefineFlag)
        .Static("HasFlag", &SH::HasFlag)
        .Static("AddFlag", &SH::AddFlag)
        .Static("RemoveFlag", &SH::RemoveFlag)
        .Static("IsRuassionVersion", &SH::IsRuassionVersion)
        .Static("ShowOfflineInfo", &SH::ShowOfflineInfo)
        .Static("ApplicationQuit", &SH::ApplicationQuit)
        .Static("AndroidBackExitGame", &SH::AndroidBackExitGame);
}

void BindSceneExtensions(LuaEnv& env) {
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("GetTheChildComponent",
                [](GameObject* goParent, std::string_view childName, const LuaTable& type) -> engine::Component* {
                    // Tested before the class lookup, which would throw: an empty type gives null,
                    // while a table that is not a component class raises an error.
                    if (type.empty()) return nullptr;
                    const engine::ComponentType& t = RequireComponentClass(type);
                    return SH::GetTheChildComponent(goParent, childName, t.name);
                });
    using Common::Extend::ExtentionUtil;
    env.Class<ExtentionUtil>("Common.Extend.ExtentionUtil")
        .Static("DistanceXZ", &ExtentionUtil::DistanceXZ)
        .Static("MagnitudeXZ", &ExtentionUtil::MagnitudeXZ)
        .Static("NormalizedXZ", &ExtentionUtil::NormalizedXZ)
        .Static("DirectionXZ", &ExtentionUtil::DirectionXZ)
        .Static("GetOrAddComponent",
                [](GameObject* go, std::string_view type) { return ExtentionUtil::GetOrAddComponent(go, type); })
        .Static("GetOrAddComponent", [](GameObject* go, const LuaTable& type) -> engine::Component* {
            // A null object or an empty type returns null before the lookup. The resolved name
            // then takes the same path as the form that accepts a type name directly.
            if (!go || type.empty()) return nullptr;
            return ExtentionUtil::GetOrAddComponent(go, RequireComponentClass(type).name);
        });
    using Common::Extend::SceneObjectExtend;
    env.Class<SceneObjectExtend>("Common.Extend.SceneObjectExtend").Static("IsNull", [](const LuaValue& v) {
        // The order of these tests matters: nil counts as null, a plain value such as the number 5
        // has no object reference and does not, and a reference whose object is no longer live
        // does.
        if (v.IsNil()) return true;
        const Framework::Lua::ObjectRef* ref = v.AsObjectRef();
        if (!ref) return false;  // not an engine object at all: nothing to be null
        void* live = ref->Live();
        if (!live) return true;
        // A live object that is not an engine object cannot be put to the engine's own null test,
        // so being live settles it.
        if (!ref->engineObject) return false;
        // The reference holds an untyped pointer; its traits turn it into the engine object type
        // that IsNull expects.
        return SceneObjectExtend::IsNull(ref->traits->asObject(live));
    });
}

}  // namespace Common::Utils
