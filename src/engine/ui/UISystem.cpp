/*
 * Keeps the registries of live UI objects and does the UI's work once a frame. RunFrame, hooked
 * into the engine's UI phase, places the canvases, lets the current event system handle input,
 * refreshes selectables when canvas groups may affect them, and rebuilds layout last, so changes
 * made by input handlers are laid out in the same frame. The lists hold handles that are tested
 * before use, because an object can go away while still listed.
 */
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
#include "engine/ui/RawImage.h"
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

// Returns null when no engine is current, so callers have to check.
UISystem* UISystem::Get() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    auto& slot = Slot();
    // Serials are compared rather than addresses, since a new engine can be allocated where the
    // old one stood.
    if (!slot || slot->serial_ != e->serial()) slot.reset(new UISystem(*e));
    return slot.get();
}

UISystem::UISystem(Engine& engine) : engine_(&engine), serial_(engine.serial()) {
    // The callback captures this, so it must not run once the system has been destroyed.
    hook_ = engine.AddFrameHook(FramePhase::UI, [this] { RunFrame(); });
}

// Drops the item together with handles whose object is gone, so the lists tidy themselves whenever
// something is added or removed.
template <typename T>
void UISystem::Remove(std::vector<Handle<T>>& list, T* item) {
    const Handle<T> h(item);
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Handle<T>& x) { return x == h || !x.get(); }),
        list.end());
}

void UISystem::AddCanvas(Canvas* c) {
    // Removing first prevents duplicates and moves a canvas added again to the end, which matters
    // because RootCanvases breaks ties by this order.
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
    // Canvases drawn through a camera come first, by camera depth and then sorting order, and
    // overlays come last. Depth 0 with order 5 precedes depth 1 with order 0. A camera-space
    // canvas without a camera counts as an overlay.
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
// Skips raycasters that are gone but does not test whether the others are enabled.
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
// The earliest added event system that is enabled wins; later ones take over only when it is
// disabled or gone.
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

void UISystem::AddCanvasGroup(CanvasGroup* g) {
    RemoveCanvasGroup(g);
    // The two copied settings are the baseline that CanvasGroupsChanged compares against.
    canvasGroups_.push_back({Handle<CanvasGroup>(g), g->interactable, g->ignoreParentGroups});
    groupsComeOrGone_ = true;
}

void UISystem::RemoveCanvasGroup(CanvasGroup* g) {
    const Handle<CanvasGroup> h(g);
    const auto gone = std::remove_if(canvasGroups_.begin(), canvasGroups_.end(),
                                     [&](const WatchedGroup& w) { return w.group == h || !w.group.get(); });
    // Has to be tested before the erase, which invalidates the iterator. Removing a group that was
    // not listed raises no flag unless dead entries were found.
    if (gone != canvasGroups_.end()) groupsComeOrGone_ = true;
    canvasGroups_.erase(gone, canvasGroups_.end());
}

// Reports changes since the last call and resets them, so a second call in the same frame would
// find nothing. It does not stop at the first difference, because a copy left stale would be
// reported again next time.
bool UISystem::CanvasGroupsChanged() {
    bool changed = groupsComeOrGone_;
    groupsComeOrGone_ = false;
    for (size_t i = 0; i < canvasGroups_.size();) {
        WatchedGroup& w = canvasGroups_[i];
        const CanvasGroup* g = w.group.get();
        if (!g) {
            canvasGroups_.erase(canvasGroups_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        if (g->interactable != w.interactable || g->ignoreParentGroups != w.ignoreParentGroups) {
            w.interactable = g->interactable;
            w.ignoreParentGroups = g->ignoreParentGroups;
            changed = true;
        }
        ++i;
    }
    return changed;
}

void UISystem::WatchLayoutFields(Component* component, LayoutFieldWatch* watch) {
    watch->LayoutFieldsChanged();  // what the layout is being built from now
    // Entries are appended without a search, so this flag is what prevents duplicates.
    if (watch->watched_) return;
    watch->watched_ = true;
    // The watch is a plain pointer and must live as long as its component; CheckLayoutFields tests
    // the component's handle before touching it.
    layoutFields_.push_back({Handle<Component>(component), watch});
}

void UISystem::CheckLayoutFields() {
    for (size_t i = 0; i < layoutFields_.size();) {
        WatchedFields& w = layoutFields_[i];
        Component* c = w.component.get();
        const bool live = c && !c->IsDestroyPending() &&
                          (!c->IsBehaviour() || static_cast<Behaviour*>(c)->isActiveAndEnabled());
        if (!live) {
            // Gone, or out of layout until it comes back (which marks its layout again).
            if (c) w.watch->watched_ = false;
            // The order of entries does not matter, so the last one fills the gap, and i stays put
            // to check it next. A live component's flag has been cleared so that WatchLayoutFields
            // can list it again.
            w = layoutFields_.back();
            layoutFields_.pop_back();
            continue;
        }
        // Catches fields written directly, without a setter that marks the layout.
        if (w.watch->LayoutFieldsChanged()) c->transform()->MarkLayoutChanged();
        ++i;
    }
}

// Only enabled root canvases are placed, but afterwards each live canvas, nested or disabled ones
// included, is checked for changed units.
void UISystem::UpdateCanvases() {
    for (Canvas* c : RootCanvases()) c->UpdateRootPlacement();
    for (const auto& h : canvases_)
        if (Canvas* c = h.get()) c->MarkLayoutIfUnitsChanged();
}

void UISystem::RefreshSelectables() {
    // Copied so the loop stays valid if a RefreshState call adds or removes a selectable.
    const std::vector<Handle<Selectable>> selectables = selectables_;
    for (const auto& h : selectables)
        if (Selectable* s = h.get()) s->RefreshState();
}

void UISystem::RunLayout() {
    // Comes before the early return, because it may mark the very changes that HasLayoutChanges
    // looks for.
    CheckLayoutFields();
    if (!engine_->HasLayoutChanges()) return;
    const std::vector<Transform*> changed = engine_->TakeLayoutChanges();
    std::vector<RectTransform*> roots;
    roots.reserve(changed.size());
    for (Transform* t : changed) roots.push_back(LayoutRebuilder::LayoutRoot(static_cast<RectTransform*>(t)));
    // Sorted by address purely for the binary search; roots keeps the order of marking, so the
    // rebuild order does not vary with memory addresses.
    std::vector<RectTransform*> sorted = roots;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    auto isRoot = [&](const Transform* t) { return std::binary_search(sorted.begin(), sorted.end(), t); };

    std::vector<const Transform*> canvasRoots;
    for (Canvas* c : RootCanvases())
        if (const RectTransform* rt = c->rectTransform()) canvasRoots.push_back(rt);
    // Each root once, in the order its first change was marked; not the roots inside
    // another root (rebuilt with it), nor those outside every enabled root canvas.
    std::vector<RectTransform*> rebuild;
    for (RectTransform* root : roots) {
        if (std::find(rebuild.begin(), rebuild.end(), root) != rebuild.end()) continue;
        bool nested = false, inCanvas = false;
        // Walks from the root to the top of the hierarchy. If a list and the panel around it are
        // both layout roots, the list meets the panel on the way up and is left out, as the
        // panel's rebuild covers it.
        for (const Transform* t = root; t && !nested; t = t->parent()) {
            nested = t != root && isRoot(t);
            inCanvas = inCanvas || std::find(canvasRoots.begin(), canvasRoots.end(), t) != canvasRoots.end();
        }
        if (!nested && inCanvas) rebuild.push_back(root);
    }
    for (RectTransform* root : rebuild) LayoutRebuilder::ForceRebuildLayoutImmediate(root);
}

void UISystem::RunFrame() {
    // Placed before input is processed, so pointer hits are tested against this frame's canvas
    // placement.
    UpdateCanvases();
    if (EventSystem* es = CurrentEventSystem()) es->Process();
    // A selectable shows its own changes (pointer, selection, interactable, enabling); what
    // it cannot see is a canvas group above it changing, coming or going, or the hierarchy
    // changing while canvas groups are about.
    const bool groupsChanged = CanvasGroupsChanged();
    // HasLayoutChanges must be asked before RunLayout, which takes the pending changes; afterwards
    // a selectable moved under another canvas group would go unnoticed.
    if (groupsChanged || (AnyCanvasGroup() && engine_->HasLayoutChanges())) RefreshSelectables();
    RunLayout();
}

}  // namespace engine
