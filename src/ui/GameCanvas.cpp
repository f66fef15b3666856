/*
 * Finds, builds and caches the scene object that views are put under. UICanvas() goes from
 * cheapest to dearest: the cached handle, a lookup by name, then a new object made from the JSON
 * template below. The last two routes meet at the end, where the object is kept across scene loads
 * and its handle stored. IsHaveUICanvas() and m_UICanvas() read that same handle and leave the
 * scene as it is.
 */
#include "ui/GameCanvas.h"

#include <string>

#include "common/SceneTree.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/UISystem.h"

namespace Game {

namespace {

// A screen-space canvas scaled from a 1080 x 1920 design (GameEntry picks the match
// per screen), "NotchFit" stretched over it (GameEntry fits it to the safe area), and
// the two banner strips, hidden until the screen fitting places and shows them: the
// upper one covers the notch above the safe area.
constexpr std::string_view kUICanvasJson = R"json({
  "name": "UICanvas", "layer": "UI", "rectTransform": {},
  "components": [
    { "type": "Canvas", "fields": { "sortingOrder": 0 } },
    { "type": "CanvasScaler",
      "fields": { "uiScaleMode": 1, "referenceResolution": [1080, 1920], "screenMatchMode": 0, "matchWidthOrHeight": 0 } },
    { "type": "GraphicRaycaster" }
  ],
  "children": [
    { "name": "NotchFit", "layer": "UI",
      "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } },
    { "name": "UIBannerUp", "layer": "UI", "active": false,
      "rectTransform": { "anchorMin": [0, 1], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
      "components": [ { "type": "Image", "fields": { "color": "#000000", "raycastTarget": false } } ] },
    { "name": "UIBannerBotton", "layer": "UI", "active": false,
      "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 0], "sizeDelta": [0, 0] },
      "components": [ { "type": "Image", "fields": { "color": "#000000", "raycastTarget": false } } ] }
  ]
})json";

// Returned by reference because UICanvas() assigns through it and m_UICanvas() passes the same
// writable slot on to callers.
engine::Handle<engine::GameObject>& CachedCanvas() {
    static engine::EngineLocal<engine::Handle<engine::GameObject>> canvas;
    return canvas.get();
}

bool IsRegistered(std::string_view path) {
    for (const std::string& p : engine::Resources::BuiltinPaths())
        if (p == path) return true;
    return false;
}

}  // namespace

void GameCanvas::RegisterUICanvasTemplate() {
    // The JSON names component types such as Canvas and Image, so they are registered before it is
    // handed over, and also when the template itself is already there.
    engine::RegisterUIComponentTypes();
    if (IsRegistered(kUICanvasTemplate)) return;
    if (base::Status added = engine::Resources::AddBuiltin(kUICanvasTemplate, kUICanvasJson); !added)
        engine::Log::Error("UICanvas template refused: " + added.error());
}

engine::Handle<engine::GameObject>& GameCanvas::m_UICanvas() {
    return CachedCanvas();
}

bool GameCanvas::IsHaveUICanvas() {
    engine::GameObject* cached = CachedCanvas().get();
    // A handle can still yield an object whose destruction is pending, so a non-null pointer alone
    // does not count as having a canvas.
    return cached && !cached->IsDestroyPending();
}

engine::GameObject* GameCanvas::UICanvas() {
    if (engine::GameObject* cached = CachedCanvas().get(); cached && !cached->IsDestroyPending()) return cached;
    if (!engine::Engine::Current()) return nullptr;
    engine::GameObject* canvas = engine::GameObject::Find(kUICanvasName);
    if (!canvas) {
        RegisterUICanvasTemplate();
        engine::Prefab* prefab = engine::Resources::Load(kUICanvasTemplate);
        if (!prefab) {
            engine::Log::Error("UICanvas: no built-in template " + std::string(kUICanvasTemplate));
            return nullptr;
        }
        canvas = engine::Instantiate(*prefab);
        if (!canvas) return nullptr;
        // Whatever the registered template calls its root, the copy takes the name that Find()
        // above searches for.
        canvas->SetName(kUICanvasName);
        Common::Utils::AddChildToParent(nullptr, canvas->transform(), false);
    }
    // Reached by a canvas found in the scene as well as by a built one, so both outlive the scene
    // they came from.
    engine::DontDestroyOnLoad(canvas);
    CachedCanvas() = engine::Handle<engine::GameObject>(canvas);
    return canvas;
}

}  // namespace Game
