#include "engine/ui/UISystem.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Masks.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterUIComponentTypes() {
    RegisterRenderComponentTypes();  // cameras and renderers
    ComponentTypes::Register<Canvas>();
    ComponentTypes::Register<CanvasScaler>();
    ComponentTypes::Register<CanvasGroup>();
    ComponentTypes::Register<RawImage>();
    ComponentTypes::Register<Image>();
    ComponentTypes::Register<Text>();
    ComponentTypes::Register<RectMask2D>();
    ComponentTypes::Register<Mask>();
    ComponentTypes::Register<Button>();
    ComponentTypes::Register<Toggle>();
    ComponentTypes::Register<ToggleGroup>();
    ComponentTypes::Register<Slider>();
    ComponentTypes::Register<InputField>();
    ComponentTypes::Register<Dropdown>();
    ComponentTypes::Register<LayoutElement>();
    ComponentTypes::Register<HorizontalLayoutGroup>();
    ComponentTypes::Register<VerticalLayoutGroup>();
    ComponentTypes::Register<GridLayoutGroup>();
    ComponentTypes::Register<ContentSizeFitter>();
    ComponentTypes::Register<ScrollRect>();
    ComponentTypes::Register<EventSystem>();
    ComponentTypes::Register<StandaloneInputModule>();
    ComponentTypes::Register<GraphicRaycaster>();
    ComponentTypes::Register<EventTrigger>();
}

namespace {
// One UI system per engine; a new engine replaces the one of the engine before it.
std::unique_ptr<UISystem>& Slot() {
    static std::unique_ptr<UISystem> system;
    return system;
}
}  // namespace

UISystem* UISystem::Get() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    auto& slot = Slot();
    if (!slot || slot->serial_ != e->serial()) slot.reset(new UISystem(*e));
    return slot.get();
}

UISystem::UISystem(Engine& engine) : serial_(engine.serial()) {
    hook_ = engine.AddFrameHook(FramePhase::UI, [this] { RunFrame(); });
}

template <typename T>
void UISystem::Remove(std::vector<Handle<T>>& list, T* item) {
    const Handle<T> h(item);
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Handle<T>& x) { return x == h || !x.get(); }),
        list.end());
}

void UISystem::AddCanvas(Canvas* c) {
    Remove(canvases_, c);
    canvases_.emplace_back(c);
}
void UISystem::RemoveCanvas(Canvas* c) {
    Remove(canvases_, c);
}

std::vector<Canvas*> UISystem::RootCanvases() const {
    std::vector<Canvas*> roots;
    for (const auto& h : canvases_)
        if (Canvas* c = h.get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    auto key = [](const Canvas* c) {
        const bool overlay = c->renderMode == RenderMode::ScreenSpaceOverlay ||
                             (c->renderMode == RenderMode::ScreenSpaceCamera && !c->worldCamera.get());
        const Camera* cam = overlay ? nullptr : c->eventCamera();
        return std::tuple<int, float, int>(overlay ? 1 : 0, cam ? cam->depth : 0.0f, c->sortingOrder);
    };
    std::stable_sort(roots.begin(), roots.end(),
                     [&](const Canvas* a, const Canvas* b) { return key(a) < key(b); });
    return roots;
}

void UISystem::AddRaycaster(BaseRaycaster* r) {
    Remove(raycasters_, r);
    raycasters_.emplace_back(r);
}
void UISystem::RemoveRaycaster(BaseRaycaster* r) {
    Remove(raycasters_, r);
}
std::vector<BaseRaycaster*> UISystem::Raycasters() const {
    std::vector<BaseRaycaster*> out;
    for (const auto& h : raycasters_)
        if (BaseRaycaster* r = h.get()) out.push_back(r);
    return out;
}

void UISystem::AddEventSystem(EventSystem* e) {
    Remove(eventSystems_, e);
    eventSystems_.emplace_back(e);
}
void UISystem::RemoveEventSystem(EventSystem* e) {
    Remove(eventSystems_, e);
}
EventSystem* UISystem::CurrentEventSystem() const {
    for (const auto& h : eventSystems_)
        if (EventSystem* e = h.get(); e && e->isActiveAndEnabled()) return e;
    return nullptr;
}

void UISystem::AddSelectable(Selectable* s) {
    Remove(selectables_, s);
    selectables_.emplace_back(s);
}
void UISystem::RemoveSelectable(Selectable* s) {
    Remove(selectables_, s);
}

void UISystem::UpdateCanvases() {
    for (Canvas* c : RootCanvases()) c->UpdateRootPlacement();
}

void UISystem::RunLayout() {
    for (Canvas* c : RootCanvases())
        if (RectTransform* rt = c->rectTransform()) LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}

void UISystem::RunFrame() {
    UpdateCanvases();
    if (EventSystem* es = CurrentEventSystem()) es->Process();
    const std::vector<Handle<Selectable>> selectables = selectables_;
    for (const auto& h : selectables)
        if (Selectable* s = h.get()) s->RefreshState();
    RunLayout();
}

}  // namespace engine
