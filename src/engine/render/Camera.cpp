/*
 * Keeps track of the enabled cameras, converts points between world, viewport and screen, and
 * draws a camera with its overlays into a texture. OnEnable and OnDisable maintain a list per
 * engine, from which main() and allCameras() pick the cameras that count and sort them by their
 * place in the scenes. The conversions build on pixelRect() and go through viewport coordinates,
 * where 0 to 1 spans the camera's rectangle. Render() clears and draws the base camera, then draws
 * the overlays of its CameraRenderData in stack order through the shared draw function.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/EngineLocal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// The cameras between OnEnable and OnDisable, in the order they were enabled, and
// main()'s last answer with the counts it was found under.
struct CameraList {
    // Handles rather than pointers: an entry whose camera is gone reads as null and is skipped.
    std::vector<Handle<Camera>> enabled;
    uint64_t changes = 0;  // cameras enabled or disabled
    // The stored answer is used only while this is set and both counts below still match the
    // current ones.
    bool mainKnown = false;
    Handle<Camera> main;
    uint64_t mainChanges = 0;
    uint64_t mainTags = 0;
};

// The list belongs to the current engine, so cameras of different engines do not mix.
CameraList& Cameras() {
    static EngineLocal<CameraList> list;
    return list.get();
}

// What a walk of the scenes would find: enabled, on an active object, nothing on the
// way destroyed, its root in a scene.
bool Counts(const Camera* c) {
    if (!c || !c->enabled() || c->IsDestroyPending() || !c->gameObject()->activeInHierarchy()) return false;
    const Transform* root = c->transform();
    while (root->parent()) root = root->parent();
    return root->gameObject()->scene() != nullptr;
}

// Where an object stands in the scene walk (loaded scenes in order, then the
// DontDestroyOnLoad scene; depth first, siblings in order), as indices to compare.
std::vector<int> WalkPosition(const Transform* t) {
    // Built from the object up to its root, with the scene's rank last, then reversed so that
    // comparison starts at the scene. The third child of the first root in scene 0 becomes {0, 0,
    // 2}. A parent's path is the start of its child's path and shorter, so the parent sorts first.
    std::vector<int> path;
    for (; t->parent(); t = t->parent()) path.push_back(t->GetSiblingIndex());
    path.push_back(t->GetSiblingIndex());
    const Scene* scene = t->gameObject()->scene();
    // A scene that is not among the loaded ones keeps this rank and sorts after them all.
    int rank = SceneManager::sceneCount();
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
        if (SceneManager::GetSceneAt(i) == scene) rank = i;
    path.push_back(rank);
    std::reverse(path.begin(), path.end());
    return path;
}

void SortByWalk(std::vector<Camera*>& cameras) {
    if (cameras.size() < 2) return;
    // The paths are worked out once for each camera, not again at each comparison of the sort.
    std::vector<std::pair<std::vector<int>, Camera*>> keyed;
    keyed.reserve(cameras.size());
    for (Camera* c : cameras) keyed.emplace_back(WalkPosition(c->transform()), c);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) cameras[i] = keyed[i].second;
}

}  // namespace

void Camera::OnEnable() {
    CameraList& list = Cameras();
    // Removes this camera's earlier entry as well as dead ones, so enabling twice leaves a single
    // entry, at the end.
    std::erase_if(list.enabled, [this](const Handle<Camera>& h) { return h.empty() || !h.get() || h.get() == this; });
    list.enabled.emplace_back(this);
    ++list.changes;
}

void Camera::OnDisable() {
    CameraList& list = Cameras();
    std::erase_if(list.enabled, [this](const Handle<Camera>& h) { return !h.get() || h.get() == this; });
    // Raising the count makes main() drop its stored answer at the next call.
    ++list.changes;
}

// Finds the first camera in scene order whose object is tagged "MainCamera", or null. The answer
// is kept with the list's change count and the tag count, so repeated calls skip the search until
// one of them moves.
Camera* Camera::main() {
    CameraList& list = Cameras();
    const uint64_t tags = detail::TagChanges();
    if (list.mainKnown && list.mainChanges == list.changes && list.mainTags == tags) {
        // Destroying marks a camera at once and disables it at the end of the frame:
        // a marked answer is looked for again.
        Camera* known = list.main.get();
        // Null is a stored answer too: when no camera was found, that stays the result until a
        // count changes.
        if (!known || Counts(known)) return known;
    }
    std::vector<Camera*> tagged;
    for (const Handle<Camera>& h : list.enabled)
        if (Camera* c = h.get(); Counts(c) && c->gameObject()->CompareTag("MainCamera")) tagged.push_back(c);
    SortByWalk(tagged);
    Camera* found = tagged.empty() ? nullptr : tagged.front();
    // With two tagged cameras the answer follows the hierarchy, which has no count.
    list.mainKnown = tagged.size() < 2;
    list.main = Handle<Camera>(found);
    list.mainChanges = list.changes;
    list.mainTags = tags;
    return found;
}

// Returns the counting cameras in scene order, not in the order they were enabled, and searches
// anew at each call.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (const Handle<Camera>& h : Cameras().enabled)
        if (Camera* c = h.get(); Counts(c)) out.push_back(c);
    SortByWalk(out);
    return out;
}

// Scales the normalized rect by the size of the target texture, or of the screen when there is
// none. On 800 x 600 a rect of {0.5, 0, 0.5, 1} gives {400, 0, 400, 600}.
Rect Camera::pixelRect() const {
    const float w = static_cast<float>(targetTexture ? targetTexture->width() : Screen::width());
    const float h = static_cast<float>(targetTexture ? targetTexture->height() : Screen::height());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    // A viewport without height gives 1 instead of a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// Divides the visible height at a distance by the viewport's pixel height. An orthographic size of
// 5 on 600 pixels gives 10 / 600, about 0.017, at any distance; in perspective the height grows
// with the distance.
float Camera::WorldUnitsPerPixel(float distance) const {
    const float h = pixelRect().height;
    if (h <= 0) return 0.0f;
    const float viewHeight = orthographic ? 2.0f * orthographicSize
                                          : 2.0f * distance * std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    return viewHeight / h;
}

// Moves the point into camera space and divides by half the view's width and height, which gives
// -1 to 1 across the view, then maps that to 0 to 1. With orthographicSize 5, a local y of 5 gives
// 1, the top edge. The returned z is the depth in camera space.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 local = transform()->InverseTransformPoint(world);
    const float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    const float halfW = halfH * aspect();
    float nx, ny;
    if (orthographic) {
        nx = halfW != 0 ? local.x / halfW : 0;
        ny = halfH != 0 ? local.y / halfH : 0;
    } else {
        // Keeps the division finite for a point in the camera's plane. A point behind the camera
        // keeps its negative z, which mirrors x and y, so callers have to look at the returned z.
        const float z = std::fabs(local.z) > 1e-12f ? local.z : 1e-12f;
        nx = halfW != 0 ? local.x / (z * halfW) : 0;
        ny = halfH != 0 ? local.y / (z * halfH) : 0;
    }
    return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = pixelRect();
    // A viewport of zero width or height gives 0 on that axis.
    return {r.width != 0 ? (s.x - r.x) / r.width : 0, r.height != 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

// The reverse of WorldToViewportPoint, with v.z as the depth. In perspective x and y are scaled by
// the depth, so a depth of 0 gives the camera's own position whatever x and y are.
Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    const float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    const float halfW = halfH * aspect();
    const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    Vector3 local = orthographic ? Vector3{nx * halfW, ny * halfH, v.z}
                                 : Vector3{nx * halfW * v.z, ny * halfH * v.z, v.z};
    return transform()->TransformPoint(local);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
    // A depth other than zero is needed here, because in perspective the direction is the
    // difference between this point and the camera's position.
    const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    // Orthographic rays are parallel and start on the near plane; perspective rays start at the
    // camera itself, not on that plane.
    if (orthographic) return Ray(nearPoint, transform()->forward());
    return Ray(transform()->position(), nearPoint - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    const Vector3 v = ScreenToViewportPoint({screen.x, screen.y, 0});
    return ViewportPointToRay({v.x, v.y});
}

// Adds the component when it is missing, while renderType() only reads it and takes a camera
// without one as Base.
CameraRenderData* Camera::GetRenderData() {
    if (auto* data = GetComponent<CameraRenderData>()) return data;
    return gameObject()->AddComponent<CameraRenderData>();
}

CameraRenderType Camera::renderType() const {
    const auto* data = GetComponent<CameraRenderData>();
    return data ? data->renderType : CameraRenderType::Base;
}

namespace {
// One slot for the whole process, shared by all engines, unlike the camera list.
Camera::DrawFunction& DrawSlot() {
    static Camera::DrawFunction draw;
    return draw;
}
}  // namespace

void Camera::SetDrawFunction(DrawFunction draw) {
    DrawSlot() = std::move(draw);
}

void Camera::DrawInto(RenderTexture& target, bool clear) {
    ++renderCount_;
    // Skybox is cleared with the plain background colour as well. Other flags leave the pixels
    // already in the target.
    if (clear && (clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor)) {
        // Only the viewport is cleared, as a camera drawing into part of a target does.
        const Rect r = Rect::Intersection(pixelRect(), {0, 0, static_cast<float>(target.width()),
                                                        static_cast<float>(target.height())});
        const Color32 c = Color32::FromColor(backgroundColor);
        // Edges are cut to whole pixels and the upper ones are exclusive: a range of 10.7 to 20.2
        // clears rows 10 to 19.
        for (int y = static_cast<int>(r.yMin()); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); ++x) target.SetPixel(x, y, c);
    }
    // Without a draw function the render still counts and clears, but draws nothing.
    if (const DrawFunction& draw = DrawSlot()) draw(*this, target);
}

void Camera::Render() {
    const std::shared_ptr<RenderTexture> target = targetTexture;  // kept for the whole render
    if (!target) return;
    // An overlay rendered on its own keeps what is in its target and ignores any stack it has.
    if (renderType() == CameraRenderType::Overlay) {
        DrawInto(*target, false);
        return;
    }
    DrawInto(*target, true);
    auto* data = GetComponent<CameraRenderData>();
    if (!data) return;
    const std::vector<Handle<Camera>> stack = data->cameraStack;  // an overlay may change the stack
    for (const Handle<Camera>& h : stack) {
        Camera* overlay = h.get();
        if (!overlay || overlay == this || !overlay->isActiveAndEnabled()) continue;
        if (overlay->renderType() != CameraRenderType::Overlay) continue;
        // The overlay draws into the base camera's target, over its viewport.
        std::shared_ptr<RenderTexture> own = std::exchange(overlay->targetTexture, target);
        // While the overlay draws, its targetTexture is the base's target, so its pixelRect() and
        // aspect() are measured against that size. Its own texture is put back right after.
        overlay->DrawInto(*target, false);
        overlay->targetTexture = std::move(own);
    }
}

// Puts the overlay at the index, or at the end when the index is negative. A camera already in the
// stack is moved, not added twice, and the index counts the stack without it: of three entries,
// one can move to index 2, but 3 is refused and nothing changes.
bool CameraRenderData::AddToStack(Camera* overlay, int index) {
    if (!overlay || overlay->gameObject() == gameObject()) return false;
    const Handle<Camera> entry(overlay);
    const bool present = std::find(cameraStack.begin(), cameraStack.end(), entry) != cameraStack.end();
    const int sizeWithout = static_cast<int>(cameraStack.size()) - (present ? 1 : 0);
    if (index > sizeWithout) return false;  // checked before the stack changes
    RemoveFromStack(overlay);
    if (index < 0) {
        cameraStack.push_back(entry);
        return true;
    }
    cameraStack.insert(cameraStack.begin() + index, Handle<Camera>(overlay));
    return true;
}

bool CameraRenderData::RemoveFromStack(Camera* overlay) {
    if (!overlay) return false;
    auto it = std::find(cameraStack.begin(), cameraStack.end(), Handle<Camera>(overlay));
    if (it == cameraStack.end()) return false;
    cameraStack.erase(it);
    return true;
}

// Drops the entries of destroyed cameras before counting, so the call can shorten the stack and
// shift later indices.
int CameraRenderData::stackSize() {
    std::erase_if(cameraStack, [](const Handle<Camera>& h) { return h.get() == nullptr; });
    return static_cast<int>(cameraStack.size());
}

void CameraRenderData::DeclareFields(FieldList& f) {
    Component::DeclareFields(f);
    f.Add("renderType", &CameraRenderData::renderType);
    f.Add("cameraStack", &CameraRenderData::cameraStack);
}

// targetTexture is not among the declared fields, so it has to be set in code.
void Camera::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("orthographic", &Camera::orthographic);
    f.Add("orthographicSize", &Camera::orthographicSize);
    f.Add("fieldOfView", &Camera::fieldOfView);
    f.Add("nearClipPlane", &Camera::nearClipPlane);
    f.Add("farClipPlane", &Camera::farClipPlane);
    f.Add("depth", &Camera::depth);
    f.Add("rect", &Camera::rect);
    f.Add("cullingMask", &Camera::cullingMask);
    f.Add("backgroundColor", &Camera::backgroundColor);
    f.Add("clearFlags", &Camera::clearFlags);
}

}  // namespace engine
