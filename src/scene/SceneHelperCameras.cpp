// SceneHelper's cameras, screen and pointer operations (declared in SceneHelper.h).
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Sprite.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransformUtility.h"
#include "scene/SceneHelper.h"

namespace Common::Utils {

using engine::Camera;
using engine::Vector2;
using engine::Vector3;

namespace {

// The layer the map's ground colliders are on, for casts through the viewport.
constexpr int32_t kMapLayerMask = 1 << 10;

// Writes mapPosition on both outcomes: the hit point, or zero on a miss. Zero can also be a
// genuine hit at the origin, so callers must go by the return value and not by the position.
bool CastToMap(const engine::Ray& ray, float maxDistance, int32_t mask, Vector3& mapPosition) {
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(ray, hit, maxDistance, mask)) {
        // A hit may carry no collider; the log line then has an empty name and the hit still
        // counts.
        engine::Collider* collider = hit.collider();
        engine::Log::Info("Hit: " + (collider ? collider->gameObject()->name() : std::string()));
        mapPosition = hit.point;
        return true;
    }
    mapPosition = Vector3::Zero();
    return false;
}

}  // namespace

// The type arrives as a plain int, and casting it unchecked would store an enum value that is
// neither Base nor Overlay. A call with 2, for example, is logged and leaves the camera as it was.
void SceneHelper::SetCameraRenderType(Camera* camera, int renderType) {
    if (!camera) return;
    if (renderType != static_cast<int>(engine::CameraRenderType::Base) &&
        renderType != static_cast<int>(engine::CameraRenderType::Overlay)) {
        engine::Log::Format(engine::LogLevel::Error, "SetCameraRenderType: {0} is not a render type (0 base, 1 overlay)",
                            renderType);
        return;
    }
    camera->GetRenderData()->renderType = static_cast<engine::CameraRenderType>(renderType);
}

// The index goes straight to the stack, and a refusal there becomes std::out_of_range, while null
// cameras are ignored and a self-reference is just logged. The Lua binding passes -1 when the
// script gives no index.
void SceneHelper::AddCameraToCameraStack(Camera* baseCamera, Camera* overlayCamera, int index) {
    if (!baseCamera || !overlayCamera) return;
    // Game objects are compared, not camera pointers, so the test is on the owning object.
    if (overlayCamera->gameObject() == baseCamera->gameObject()) {
        engine::Log::Error("AddCameraToCameraStack: a camera cannot be in its own stack");
        return;
    }
    engine::CameraRenderData* data = baseCamera->GetRenderData();
    if (!data->AddToStack(overlayCamera, index))
        throw std::out_of_range("AddCameraToCameraStack: index " + std::to_string(index) +
                                " is past the end of the stack (" + std::to_string(data->stackSize()) + ")");
}

void SceneHelper::RemoveCameraFromCameraStack(Camera* baseCamera, Camera* overlayCamera) {
    if (!baseCamera || !overlayCamera) return;
    // Without a CameraRenderData component there is no stack to remove from, so the call does
    // nothing.
    if (auto* data = baseCamera->GetComponent<engine::CameraRenderData>()) data->RemoveFromStack(overlayCamera);
}

// Gives 0 for a null camera and for one without render data, so the result does not tell these
// apart from an empty stack.
int SceneHelper::GetCameraStackSize(Camera* baseCamera) {
    if (!baseCamera) return 0;
    auto* data = baseCamera->GetComponent<engine::CameraRenderData>();
    return data ? data->stackSize() : 0;
}

// Casts against kMapLayerMask alone, so colliders on other layers neither stop the ray nor count
// as hits. The z of viewportPosition is dropped.
bool SceneHelper::GetPositionbyViewportPosition(Camera* cam, Vector3 viewportPosition, float maxDistance,
                                                Vector3& mapPosition) {
    // Set before the null check, so that the out value is defined even when no cast is made.
    mapPosition = Vector3::Zero();
    if (!cam) return false;
    return CastToMap(cam->ViewportPointToRay(viewportPosition.xy()), maxDistance, kMapLayerMask, mapPosition);
}

// Differs from the viewport version in its mask: it takes the engine's default raycast layers, so
// the position returned need not lie on the map's ground layer.
bool SceneHelper::GetPositionbyScreenPointPosition(Camera* cam, Vector2 screnPoint, float maxDistance,
                                                   Vector3& mapPosition) {
    mapPosition = Vector3::Zero();
    if (!cam) return false;
    return CastToMap(cam->ScreenPointToRay(screnPoint), maxDistance, engine::Physics::kDefaultRaycastLayers,
                     mapPosition);
}

// Two cameras take part: the main camera turns the viewport point into screen pixels, and cam then
// serves the conversion from screen to rectangle. Without a main camera the call fails even if cam
// is given, and localPoint stays zero.
bool SceneHelper::View2Local(engine::RectTransform* rect, Vector2 viewportPoint, Camera* cam, Vector2& localPoint) {
    localPoint = Vector2::Zero();
    Camera* main = Camera::main();
    if (!main || !rect) return false;
    const Vector3 screen = main->ViewportToScreenPoint({viewportPoint.x, viewportPoint.y, 0});
    return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screen.xy(), cam, localPoint);
}

// Unprojects the mouse pixel at depth 0 and then flattens z, so the result lies in the world plane
// z = 0. A null camera also gives zero, which a caller cannot tell from a real position.
Vector3 SceneHelper::GetTouchPosition(Camera* camera) {
    if (!camera) return Vector3::Zero();
    const Vector2 mouse = engine::Input::mousePosition();
    Vector3 world = camera->ScreenToWorldPoint({mouse.x, mouse.y, 0});
    world.z = 0;
    return world;
}

// Switches the existing raycaster on or off and does nothing if the main camera or its raycaster
// is absent.
void SceneHelper::SetMainCameraPhysicRayCast(bool isOpen) {
    Camera* main = Camera::main();
    if (!main) return;
    if (auto* raycaster = main->GetComponent<engine::PhysicsRaycaster>()) raycaster->SetEnabled(isOpen);
}

std::shared_ptr<engine::Sprite> SceneHelper::ScreenShot(Camera* camera) {
    if (!camera) return nullptr;
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // The camera was checked above, so CaptureCamera either returns a texture or throws; shot is
    // not null when its size is read below.
    std::shared_ptr<engine::Texture2D> shot = CaptureCamera(camera, {0, 0, w, h});
    return engine::Sprite::Create(shot, {0, 0, static_cast<float>(shot->width()), static_cast<float>(shot->height())},
                                  {0.5f, 0.5f});
}

// Renders the camera once into a temporary target and copies the pixels into a new texture. A null
// camera gives null, whereas a bad size or a failed read throws.
std::shared_ptr<engine::Texture2D> SceneHelper::CaptureCamera(Camera* camera, engine::Rect rect) {
    if (!camera) return nullptr;
    // The fractions are cut off before the range check: a width of 100.9 captures 100 pixels, and
    // 0.5 becomes 0 and is refused.
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    if (w <= 0 || h <= 0 || w > engine::kMaxImageSide || h > engine::kMaxImageSide)
        throw std::invalid_argument("CaptureCamera: a capture of " + std::to_string(w) + " x " + std::to_string(h) +
                                    " pixels is not possible (1 to " + std::to_string(engine::kMaxImageSide) +
                                    " on a side)");
    auto target = engine::RenderTexture::Create(w, h, 0);
    // What the camera and the engine had before is given back afterwards, whatever happens.
    struct Restore {
        Camera* camera;
        // A shared owner, so the camera's former target stays alive while the camera points at the
        // temporary one.
        std::shared_ptr<engine::RenderTexture> cameraTarget;
        engine::Handle<engine::RenderTexture> active;
        ~Restore() {
            camera->targetTexture = std::move(cameraTarget);
            engine::RenderTexture::SetActive(active.get());
        }
    } restore{camera, camera->targetTexture, engine::RenderTexture::active()};
    // Must follow the construction of restore, which has to record the old target before it is
    // overwritten here.
    camera->targetTexture = target;
    camera->Render();
    // ReadPixels takes its pixels from the active render texture, so the target must be made
    // active before the read and hold the rendered image by then.
    engine::RenderTexture::SetActive(target.get());
    auto shot = engine::Texture2D::Create(w, h, engine::TextureFormat::RGB24, false);
    auto read = shot->ReadPixels(rect, 0, 0);
    // Throwing here still unwinds through restore, so the camera does not keep the temporary
    // target.
    if (!read) throw std::runtime_error("CaptureCamera: " + read.error());
    shot->Apply();
    return shot;
}

void SceneHelper::SetQualityLevel(int level) {
    engine::QualitySettings::SetQualityLevel(level, true);
}

int SceneHelper::GetCurrentQualityLevel() {
    return engine::QualitySettings::GetQualityLevel();
}

// Casts the current touches one by one through the canvas's own GraphicRaycaster, so other
// canvases have no influence. With no touches, or no raycaster on the canvas, the answer is false.
bool SceneHelper::IsMouseOrTouchOnUI(engine::GameObject* canvas) {
    if (!canvas) return false;
    auto* raycaster = canvas->GetComponent<engine::GraphicRaycaster>();
    if (!raycaster) return false;
    engine::PointerEventData eventData(engine::EventSystem::current());
    std::vector<engine::RaycastResult> results;
    for (const engine::Touch& touch : engine::Input::touches()) {
        results.clear();
        eventData.pressPosition = touch.position;
        eventData.position = touch.position;
        raycaster->Raycast(eventData, results);
        // Leaves the loop with results filled, which is what the return tests. If the first of two
        // touches hits nothing and the second hits a button, two casts are made and the answer is
        // true.
        if (!results.empty()) break;
    }
    return !results.empty();
}

}  // namespace Common::Utils
