/*
 * Makes the camera behaviours reachable by name in two places, the engine's component registry and
 * a Lua environment. RegisterCameraComponentTypes fills the first and BindCameras the second;
 * neither calls the other, so a new behaviour needs an entry in both. Each Lua class is one chain
 * of calls that pairs a script name with a member pointer or a small lambda. Plain fields give no
 * hook for a write, while properties go through accessors that can update related state.
 */
#include "scene/camera/CameraLua.h"

#include <string>
#include <vector>

#include "engine/core/ComponentTypes.h"
#include "engine/physics/Collider.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/render/Camera.h"
#include "scene/camera/CameraFocus.h"
#include "scene/camera/CameraFollow.h"
#include "scene/camera/CameraMove.h"
#include "scene/camera/CameraShake.h"
#include "scene/camera/FloatCameraUpdate.h"
#include "scripting/LuaBridge.h"

namespace Game::Camera {

// The same five types are bound for Lua in BindCameras, so keep the two lists in step.
void RegisterCameraComponentTypes() {
    engine::ComponentTypes::Register<CameraFollow>();
    engine::ComponentTypes::Register<CameraFocus>();
    engine::ComponentTypes::Register<CameraMove>();
    engine::ComponentTypes::Register<CameraShake>();
    engine::ComponentTypes::Register<FloatCameraUpdate>();
}

// Only the environment passed in is filled; another one needs its own call. Removing or renaming a
// bound C++ member breaks the build here, but the script names are plain strings, so the compiler
// does not notice when one changes and a script still uses the old one.
void BindCameras(Framework::Lua::LuaEnv& env) {
    using F = CameraFollow;
    // m_entity is read-only because a change has to go through Entity, whose setter also moves the
    // tag and restarts following. m_currentPoints is copied into a new vector, so changing the
    // result does not move the camera's own points. The limit fields hold the raw values: with the
    // defaults an orthographic camera reads 10 from scaleMinLimit but 30 from
    // GetScaleMinLimitOnOffset. The default callback of SetDistance belongs to its C++ declaration
    // and is not part of the member pointer, so the binding always sees two parameters.
    env.Class<F>("Game.Camera.CameraFollow")
        .Base<engine::Behaviour>()
        .StaticProperty("TAG_CAMERA_ENTITY", [] { return std::string(F::TAG_CAMERA_ENTITY); })
        .StaticProperty("bfMin", &F::bfMin)
        .StaticProperty("bfMax", &F::bfMax)
        .StaticProperty("bfNear", &F::bfNear)
        .StaticProperty("bfFar", &F::bfFar)
        .Field("m_EditMode", &F::m_EditMode)
        .Field("m_moveSpeed", &F::m_moveSpeed)
        .Field("m_KeepDir", &F::m_KeepDir)
        .Field("m_KeepFocus", &F::m_KeepFocus)
        .Field("m_EnableRotate", &F::m_EnableRotate)
        .Field("m_EnableLerp", &F::m_EnableLerp)
        .Field("m_AutoRotate", &F::m_AutoRotate)
        .Field("m_RotateSpeed", &F::m_RotateSpeed)
        .Field("m_ScalePCSpeed", &F::m_ScalePCSpeed)
        .Field("m_ScaleMSpeed", &F::m_ScaleMSpeed)
        .Field("m_scaleEnabled", &F::m_scaleEnabled)
        .Field("scaleMinLimit", &F::scaleMinLimit)
        .Field("scaleMaxLimit", &F::scaleMaxLimit)
        .Field("m_fadeLimit", &F::m_fadeLimit)
        .Field("OrthOffset", &F::OrthOffset)
        .Field("scaleVelocity", &F::scaleVelocity)
        .Field("scaleSmoothTime", &F::scaleSmoothTime)
        .Field("yMinLimit", &F::yMinLimit)
        .Field("yMaxLimit", &F::yMaxLimit)
        .Field("m_OriginOffset", &F::m_OriginOffset)
        .Field("m_CurOffset", &F::m_CurOffset)
        .Field("m_distance", &F::m_distance)
        .Field("m_Rotated", &F::m_Rotated)
        .Field("m_disCallback", &F::m_disCallback)
        // state kept between frames: readable, changed only by the behaviour
        .ReadOnlyField("m_entity", &F::m_entity)
        .ReadOnlyField("m_lastPosition1", &F::m_lastPosition1)
        .ReadOnlyField("m_lastPosition2", &F::m_lastPosition2)
        .ReadOnlyField("m_hit", &F::m_hit)
        .Property("m_currentPoints",
                  [](F& f) { return std::vector<engine::Vector3>(f.m_currentPoints.begin(), f.m_currentPoints.end()); })
        .Property("EditMode", &F::EditMode, &F::SetEditMode)
        .Property("Entity", &F::Entity, &F::SetEntity)
        .Property("ScaleEnabled", &F::ScaleEnabled, &F::SetScaleEnabled)
        .Property("Offset", &F::Offset, &F::SetOffset)
        .Property("m_cameraMove", &F::cameraMove)
        .Property("m_mainCamera", &F::mainCamera)
        .Property("m_canvas", &F::canvasComponent)
        .Method("StartFollow", &F::StartFollow)
        .Method("SetDistance", &F::SetDistance)
        .Method("EnterFC", &F::EnterFC)
        .Method("ExitFC", &F::ExitFC)
        .Method("GetScaleMinLimitOnOffset", &F::GetScaleMinLimitOnOffset)
        .Method("GetScaleMaxLimitOnOffset", &F::GetScaleMaxLimitOnOffset)
        .Method("CalcScaleOffset", &F::CalcScaleOffset);

    // Both values are plain writable fields, so no setter sees a script's change.
    env.Class<CameraFocus>("Game.Camera.CameraFocus")
        .Base<engine::Behaviour>()
        .Field("m_cameraSize", &CameraFocus::m_cameraSize)
        .Field("m_cameraMoveSpeed", &CameraFocus::m_cameraMoveSpeed);

    using M = CameraMove;
    // Writing 4 to Speed also sets m_MobileSpeed to 2 and m_MouseSpeed to 40. m_Bounds is only the
    // collider handle, while the clamp reads the copy in m_MoveBounds; to change the area while
    // the game runs, call SetMoveBoxCollider, which updates both.
    env.Class<M>("Game.Camera.CameraMove")
        .Base<engine::Behaviour>()
        .StaticProperty("TAG_CANVAS_UI", [] { return std::string(M::TAG_CANVAS_UI); })
        .Field("defualtSpeed", &M::defualtSpeed)
        .Field("m_inertia", &M::m_inertia)
        .Field("m_Bounds", &M::m_Bounds)
        .Field("m_Velocity", &M::m_Velocity)
        .Field("m_MoveBounds", &M::m_MoveBounds)
        .ReadOnlyField("m_speed", &M::m_speed)  // set through Speed, which derives the drag speeds
        .ReadOnlyField("m_entity", &M::m_entity)
        .ReadOnlyField("m_follower", &M::m_follower)
        .ReadOnlyField("m_CameraFollow", &M::m_CameraFollow)
        .ReadOnlyField("m_Raycaster", &M::m_Raycaster)
        .ReadOnlyField("m_Draging", &M::m_Draging)
        .ReadOnlyField("m_pressTime", &M::m_pressTime)
        .ReadOnlyField("m_MobileSpeed", &M::m_MobileSpeed)
        .ReadOnlyField("m_MouseSpeed", &M::m_MouseSpeed)
        .Property("Speed", &M::Speed, &M::SetSpeed)
        .Property("Entity", &M::Entity, &M::SetEntity)
        .Property("Follower", &M::Follower, &M::SetFollower)
        .Method("ResetSpeed", &M::ResetSpeed)
        .Method("SetMoveBoxCollider", &M::SetMoveBoxCollider)
        .Method("IsCameraMoving", &M::IsCameraMoving)
        .Method("LateUpdateMove", &M::LateUpdateMove)
        .Method("IsMouseOrTouchOnUI", &M::IsMouseOrTouchOnUI);

    // Scripts may write m_duration, m_Magnitude and m_OldPos; the other four values can only be
    // read.
    env.Class<CameraShake>("Game.Camera.CameraShake")
        .Base<engine::Behaviour>()
        .Field("m_duration", &CameraShake::m_duration)
        .Field("m_Magnitude", &CameraShake::m_Magnitude)
        .ReadOnlyField("m_BisOnShake", &CameraShake::m_BisOnShake)
        .ReadOnlyField("mtime", &CameraShake::mtime)
        .ReadOnlyField("m_IyshakeLength", &CameraShake::m_IyshakeLength)
        .ReadOnlyField("m_TCamera", &CameraShake::m_TCamera)
        .Field("m_OldPos", &CameraShake::m_OldPos)
        .Method("Shake", &CameraShake::Shake);

    // The script name has no Game.Camera prefix although the C++ type lives in that namespace, so
    // scripts must use the short name.
    env.Class<FloatCameraUpdate>("FloatCameraUpdate")
        .Base<engine::Behaviour>()
        .Field("m_AsyncCamera", &FloatCameraUpdate::m_AsyncCamera)
        .ReadOnlyField("_selfCamera", &FloatCameraUpdate::_selfCamera);
}

}  // namespace Game::Camera
