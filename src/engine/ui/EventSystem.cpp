/*
 * Turns mouse, touch and key input into events on UI objects. EventSystem::Process picks one input
 * module per frame, and StandaloneInputModule then updates one PointerEventData per finger or
 * mouse button. For each pointer, RaycastAll gathers and sorts hits from the active raycasters,
 * and the first live hit drives press, hover, drag and scroll. The results reach the handlers
 * through ExecuteEvents, whose function constants are defined here. The pointer records persist
 * between frames, so clicks, double clicks and drags depend on what earlier calls left in them.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UISystem.h"

namespace engine {

// ---- event data ------------------------------------------------------------------------------

GameObject* BaseEventData::selectedObject() const {
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}

Camera* PointerEventData::enterEventCamera() const {
    return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    return pointerPressRaycast.module ? pointerPressRaycast.module->eventCamera() : nullptr;
}

// A release calls this with null, which moves the handler into lastPress, where the next press
// looks for a double click. For press A, release, press A, lastPress goes from empty to A and then
// back to empty, so the click count must be worked out before this call. Setting the same object
// again leaves lastPress alone.
void PointerEventData::SetPointerPress(GameObject* go) {
    if (pointerPress.get() == go) return;
    lastPress = pointerPress;
    pointerPress = Handle<GameObject>(go);
}

// ---- ExecuteEvents ------------------------------------------------------------------------------

namespace {
template <typename D>
D* As(BaseEventData& e) {
    // The cast yields null when the event is of another type, which the callers below test before
    // they use it.
    return dynamic_cast<D*>(&e);
}
}  // namespace

// A lambda without captures converts to the plain function pointer that EventFunction requires. If
// the event is not a PointerEventData the method is skipped, yet Execute still returns true
// because a handler was found.
#define STOREY_POINTER_EVENT(Name, Interface, Method)                                                        \
    const ExecuteEvents::EventFunction<Interface> ExecuteEvents::Name = [](Interface* h, BaseEventData& e) { \
        if (auto* p = As<PointerEventData>(e)) h->Method(*p);                                                \
    };
// These handlers take the base event type, so no cast is needed and any event data will do,
// including the PointerEventData that a press passes on when it drops the selection.
#define STOREY_BASE_EVENT(Name, Interface, Method)                                                           \
    const ExecuteEvents::EventFunction<Interface> ExecuteEvents::Name = [](Interface* h, BaseEventData& e) { \
        h->Method(e);                                                                                        \
    };

STOREY_POINTER_EVENT(pointerEnterHandler, IPointerEnterHandler, OnPointerEnter)
STOREY_POINTER_EVENT(pointerExitHandler, IPointerExitHandler, OnPointerExit)
STOREY_POINTER_EVENT(pointerDownHandler, IPointerDownHandler, OnPointerDown)
STOREY_POINTER_EVENT(pointerUpHandler, IPointerUpHandler, OnPointerUp)
STOREY_POINTER_EVENT(pointerClickHandler, IPointerClickHandler, OnPointerClick)
STOREY_POINTER_EVENT(initializePotentialDrag, IInitializePotentialDragHandler, OnInitializePotentialDrag)
STOREY_POINTER_EVENT(beginDragHandler, IBeginDragHandler, OnBeginDrag)
STOREY_POINTER_EVENT(dragHandler, IDragHandler, OnDrag)
STOREY_POINTER_EVENT(endDragHandler, IEndDragHandler, OnEndDrag)
STOREY_POINTER_EVENT(dropHandler, IDropHandler, OnDrop)
STOREY_POINTER_EVENT(scrollHandler, IScrollHandler, OnScroll)
STOREY_BASE_EVENT(updateSelectedHandler, IUpdateSelectedHandler, OnUpdateSelected)
STOREY_BASE_EVENT(selectHandler, ISelectHandler, OnSelect)
STOREY_BASE_EVENT(deselectHandler, IDeselectHandler, OnDeselect)
STOREY_BASE_EVENT(submitHandler, ISubmitHandler, OnSubmit)
STOREY_BASE_EVENT(cancelHandler, ICancelHandler, OnCancel)
const ExecuteEvents::EventFunction<IMoveHandler> ExecuteEvents::moveHandler = [](IMoveHandler* h,
                                                                                 BaseEventData& e) {
    if (auto* a = As<AxisEventData>(e)) h->OnMove(*a);
};
#undef STOREY_POINTER_EVENT
#undef STOREY_BASE_EVENT

bool ExecuteEvents::ShouldSendToComponent(const Component* c) {
    // A Behaviour has its own enabled flag, while any other component follows the active state of
    // its object alone.
    if (const auto* b = dynamic_cast<const Behaviour*>(c)) return b->isActiveAndEnabled();
    return c->gameObject()->activeInHierarchy();
}

void ExecuteEvents::ReportHandlerException(const GameObject* target, const char* what) {
    Log::Format(LogLevel::Exception, "UI event handler on '{0}' failed: {1}", target ? target->name() : "",
                what);
}

// ---- EventSystem ----------------------------------------------------------------------------------

EventSystem* EventSystem::current() {
    UISystem* ui = UISystem::Get();
    return ui ? ui->CurrentEventSystem() : nullptr;
}

void EventSystem::OnEnable() {
    if (UISystem* ui = UISystem::Get()) ui->AddEventSystem(this);
}

void EventSystem::OnDisable() {
    // The module is told to deactivate before its handle is dropped. With module_ empty, the first
    // Process after enabling again sees a change and activates the chosen module afresh.
    if (BaseInputModule* m = module_.get()) m->DeactivateModule();
    module_.reset();
    if (UISystem* ui = UISystem::Get()) ui->RemoveEventSystem(this);
}

void EventSystem::Start() {
    // A selection made before Start wins over the configured first object.
    if (GameObject* first = firstSelectedGameObject.get(); first && !selected_.get())
        SetSelectedGameObject(first);
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer) {
    // Select and deselect handlers run inside this method, so a handler that changes the selection
    // comes back here while selecting_ is set. That nested call is logged and ignored, even if it
    // asks for the object already selected.
    if (selecting_) {
        Log::Error("Attempting to select while already selecting an object.");
        return;
    }
    if (selected == selected_.get()) return;
    selecting_ = true;
    BaseEventData fallback(this);
    // The caller's event is passed on when there is one, so handlers can see the pointer that
    // caused the change. The fallback lives on the stack, so handlers must not keep its address.
    BaseEventData& data = pointer ? *pointer : fallback;
    // During OnDeselect the system still reports the old object as selected, and during OnSelect
    // it reports the new one. A null on either side is fine, as Execute returns false for it.
    ExecuteEvents::Execute(selected_.get(), data, ExecuteEvents::deselectHandler);
    selected_ = Handle<GameObject>(selected);
    ExecuteEvents::Execute(selected, data, ExecuteEvents::selectHandler);
    selecting_ = false;
}

// Returns true when a belongs in front of b. Hits from different raycasters are first compared by
// camera depth, if both have a camera, then by sort order and render order priority. Ties fall
// through to sorting layer, sorting order, depth, distance and finally the order of creation.
bool EventSystem::RaycastComparer(const RaycastResult& a, const RaycastResult& b) {
    if (a.module != b.module) {
        const Camera* ca = a.module ? a.module->eventCamera() : nullptr;
        const Camera* cb = b.module ? b.module->eventCamera() : nullptr;
        if (ca && cb && ca->depth != cb->depth) return ca->depth > cb->depth;
        const int sa = a.module ? a.module->sortOrderPriority() : 0,
                  sb = b.module ? b.module->sortOrderPriority() : 0;
        if (sa != sb) return sa > sb;
        const int ra = a.module ? a.module->renderOrderPriority() : 0,
                  rb = b.module ? b.module->renderOrderPriority() : 0;
        if (ra != rb) return ra > rb;
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    const BaseRaycaster* rootA = a.module ? a.module->rootRaycaster() : nullptr;
    const BaseRaycaster* rootB = b.module ? b.module->rootRaycaster() : nullptr;
    // Depth is a position in the draw list of one root canvas, so it means something only between
    // hits under the same root. For other pairs, distance decides next.
    if (a.depth != b.depth && rootA == rootB) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

// Replaces the contents of results, leaving it empty if there is no UISystem. All raycasters
// append to the same vector, so GraphicRaycaster can take the current size as an index that keeps
// rising from one raycaster to the next.
void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const {
    results.clear();
    UISystem* ui = UISystem::Get();
    if (!ui) return;
    for (BaseRaycaster* r : ui->Raycasters())
        if (r->IsActive()) r->Raycast(eventData, results);
    std::stable_sort(results.begin(), results.end(), RaycastComparer);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const BaseInputModule* m = module_.get();
    return m && m->IsPointerOverGameObject(pointerId);
}

void EventSystem::Process() {
    if (!IsActive()) return;
    // The first active module on this object handles the frame.
    BaseInputModule* chosen = nullptr;
    // Component order decides between several willing modules. The choice is made again every
    // frame, so a module that stops being willing is replaced on the next call.
    for (BaseInputModule* m : GetComponents<BaseInputModule>())
        if (m->IsActive() && m->IsModuleSupported() && m->ShouldActivateModule()) {
            chosen = m;
            break;
        }
    BaseInputModule* previous = module_.get();
    if (chosen != previous) {
        // The old module is shut down before the new one starts, and the new one processes input
        // in the same frame. If no module is willing, the old one is still deactivated and module_
        // becomes empty.
        if (previous) previous->DeactivateModule();
        module_ = Handle<BaseInputModule>(chosen);
        if (chosen) chosen->ActivateModule();
    }
    if (chosen) chosen->Process();
}

void EventSystem::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("pixelDragThreshold", &EventSystem::pixelDragThreshold);
    f.Add("sendNavigationEvents", &EventSystem::sendNavigationEvents);
    f.Add("firstSelectedGameObject", &EventSystem::firstSelectedGameObject);
}

// ---- raycasters ------------------------------------------------------------------------------

int BaseRaycaster::sortOrderPriority() const {
    // The lowest int places a raycaster without a priority of its own behind one that has a higher
    // value. Two such raycasters tie here, and the comparison moves on to its next criterion.
    return std::numeric_limits<int>::min();
}
int BaseRaycaster::renderOrderPriority() const {
    return std::numeric_limits<int>::min();
}

void BaseRaycaster::OnEnable() {
    if (UISystem* ui = UISystem::Get()) ui->AddRaycaster(this);
}

void BaseRaycaster::OnDisable() {
    if (UISystem* ui = UISystem::Get()) ui->RemoveRaycaster(this);
}

Canvas* GraphicRaycaster::canvas() const {
    return GetComponent<Canvas>();
}

Camera* GraphicRaycaster::eventCamera() const {
    const Canvas* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    const Canvas* c = canvas();
    // The render mode is read from the root canvas, but the order comes from this raycaster's own
    // canvas. In the other modes the base value makes the priorities tie, so the sorting fields of
    // the hits decide.
    if (c && c->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay) return c->sortingOrder;
    return BaseRaycaster::sortOrderPriority();
}

int GraphicRaycaster::renderOrderPriority() const {
    const Canvas* c = canvas();
    if (c && c->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay) return c->renderOrder();
    return BaseRaycaster::renderOrderPriority();
}

// Nested canvases report the raycaster on their root canvas, which lets RaycastComparer see that
// their depths come from the same draw list. Without one there, each raycaster counts as its own
// root.
const BaseRaycaster* GraphicRaycaster::rootRaycaster() const {
    const Canvas* c = canvas();
    if (!c) return this;
    const Canvas* root = c->rootCanvas();
    if (const GraphicRaycaster* r = root->GetComponent<GraphicRaycaster>()) return r;
    return this;
}

// Works in two passes: the first collects the graphics of this canvas under the pointer, the
// second sorts them topmost first, drops those facing away or behind the camera, and appends the
// rest to results.
void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled()) return;
    Camera* cam = eventCamera();
    const Vector2 pos = eventData.position;
    if (cam) {
        // Only points inside the camera's viewport hit its canvas.
        const Rect pr = cam->pixelRect();
        if (pos.x < pr.xMin() || pos.y < pr.yMin() || pos.x > pr.xMax() || pos.y > pr.yMax()) return;
    }
    // The list covers the whole root canvas, and a graphic's position in it becomes its depth.
    // Indexing the full list, not just this canvas's part, keeps depths comparable between nested
    // canvases.
    const std::vector<Canvas::DrawItem> order = c->rootCanvas()->DrawItems();
    struct Hit {
        Graphic* g;
        int depth;
    };
    std::vector<Hit> hits;
    for (size_t i = 0; i < order.size(); ++i) {
        Graphic* g = order[i].graphic;
        if (order[i].canvas != c) continue;  // graphics of nested canvases belong to their own raycaster
        if (!g->raycastTarget) continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(g->rectTransform(), pos, cam,
                                                                g->raycastPadding))
            continue;
        if (cam) {
            // A graphic whose origin lies beyond the far clip plane is skipped.
            const float z = cam->WorldToScreenPoint(g->transform()->position()).z;
            if (z > cam->farClipPlane) continue;
        }
        // The rectangle test comes first, and the graphic itself then has the last word on whether
        // the point hits it.
        if (!g->Raycast(pos, cam)) continue;
        hits.push_back({g, static_cast<int>(i)});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth > b.depth; });
    for (const Hit& h : hits) {
        const Transform* t = h.g->transform();
        bool append = true;
        if (ignoreReversedGraphics) {
            if (cam) {
                // camForward leads from the camera to its near plane. The graphic passes when its
                // forward axis points away from that spot, or at right angles to it, which means
                // its front is turned to the camera.
                const Vector3 camForward =
                    cam->transform()->rotation() * Vector3::Forward() * cam->nearClipPlane;
                append = Vector3::Dot(t->position() - cam->transform()->position() - camForward,
                                      t->forward()) >= 0;
            } else {
                // With no camera the view is taken to run along the forward axis, so a graphic
                // turned by 180 degrees gives -1 and is dropped, and one seen exactly edge-on
                // gives 0 and is dropped too.
                append = Vector3::Dot(Vector3::Forward(), t->forward()) > 0;
            }
        }
        if (!append) continue;
        float distance = 0;
        // For overlay canvases this screen point and the distance 0 are the final values, so
        // distance never separates two overlay hits.
        Vector3 worldPos(pos.x, pos.y, 0);
        if (cam && c->rootCanvas()->renderMode != RenderMode::ScreenSpaceOverlay) {
            const Ray ray = cam->ScreenPointToRay(pos);
            const Vector3 forward = t->forward();
            // Intersects the pointer ray with the plane of the graphic. For a plane facing along z
            // at z = 10 and a ray from the origin along z, the distance is 10 / 1 = 10. A ray
            // nearly parallel to the plane would divide by almost zero, so it gets distance 0.
            const float denom = Vector3::Dot(forward, ray.direction);
            distance =
                std::fabs(denom) > 1e-8f ? Vector3::Dot(forward, t->position() - ray.origin) / denom : 0;
            // A negative distance means that the plane is met behind the ray's origin.
            if (distance < 0) continue;
            worldPos = ray.GetPoint(distance);
        }
        RaycastResult r;
        r.gameObject = Handle<GameObject>(h.g->gameObject());
        r.module = this;
        r.distance = distance;
        r.screenPosition = pos;
        r.index = static_cast<float>(results.size());
        r.depth = h.depth;
        r.sortingLayer = c->sortingLayerID;
        // A nested canvas that does not override sorting takes the order of its root. With root
        // order 5 and nested order 2, its hits carry 5, or 2 once overrideSorting is set.
        r.sortingOrder =
            c->overrideSorting || c->isRootCanvas() ? c->sortingOrder : c->rootCanvas()->sortingOrder;
        r.worldPosition = worldPos;
        r.worldNormal = -t->forward();
        results.push_back(r);
    }
}

void GraphicRaycaster::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
    f.Add("blockingObjects", &GraphicRaycaster::blockingObjects);
    f.Add("blockingMask", &GraphicRaycaster::blockingMask);
}

// ---- BaseInputModule -----------------------------------------------------------------------------

RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& results) {
    // The list is already sorted, so the first entry whose object still exists is the topmost.
    // With none left, the default result has a null module and an empty handle.
    for (const RaycastResult& r : results)
        if (r.gameObject.get()) return r;
    return {};
}

// Finds the nearest object that is an ancestor of both, where an object counts as its own
// ancestor. Returns null for objects in separate hierarchies.
GameObject* BaseInputModule::FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* ta = a->transform(); ta; ta = ta->parent())
        for (Transform* tb = b->transform(); tb; tb = tb->parent())
            if (ta == tb) return ta->gameObject();
    return nullptr;
}

// Moves the hover state of one pointer to a new target, sending exit and enter just to the objects
// whose state changes. With A holding B and D, and B holding C, going from C to D exits C and B,
// then enters D, while A hears nothing. A null target exits everything.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget) {
    GameObject* oldEnter = data.pointerEnter.get();
    if (!newEnterTarget || !oldEnter) {
        // An empty oldEnter can also mean that the hovered object was destroyed. Its surviving
        // ancestors are still in the hovered list and get their exit here, after which the new
        // chain is entered from scratch. The copy keeps the loop valid if a handler changes the
        // list.
        const auto hovered = data.hovered;
        for (const auto& h : hovered)
            ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerExitHandler);
        data.hovered.clear();
        if (!newEnterTarget) {
            data.pointerEnter.reset();
            return;
        }
    }
    if (oldEnter == newEnterTarget && newEnterTarget) return;
    GameObject* commonRoot = FindCommonRoot(oldEnter, newEnterTarget);
    if (oldEnter) {
        // The chain is collected as handles before any handler runs, because a handler may
        // reparent or destroy objects along the way.
        std::vector<Handle<GameObject>> chain;
        for (Transform* t = oldEnter->transform(); t; t = t->parent()) {
            if (commonRoot && commonRoot->transform() == t) break;
            chain.emplace_back(t->gameObject());
        }
        for (const auto& h : chain) {
            ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerExitHandler);
            data.hovered.erase(std::remove(data.hovered.begin(), data.hovered.end(), h), data.hovered.end());
        }
    }
    // Set between the two halves, so exit handlers still see the old target in pointerEnter and
    // enter handlers see the new one.
    data.pointerEnter = Handle<GameObject>(newEnterTarget);
    if (newEnterTarget) {
        std::vector<Handle<GameObject>> chain;
        for (Transform* t = newEnterTarget->transform(); t && t->gameObject() != commonRoot; t = t->parent())
            chain.emplace_back(t->gameObject());
        for (const auto& h : chain) {
            ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerEnterHandler);
            data.hovered.push_back(h);
        }
    }
}

// ---- StandaloneInputModule --------------------------------------------------------------------------

PointerEventData& StandaloneInputModule::GetPointerData(int id, bool& created) {
    // Records are held by unique_ptr, so a reference returned here survives the adding of other
    // ids. ProcessMouse relies on this when it holds the left record while creating the others.
    auto it = pointers_.find(id);
    created = it == pointers_.end();
    if (created) {
        auto data = std::make_unique<PointerEventData>(eventSystem());
        data->pointerId = id;
        it = pointers_.emplace(id, std::move(data)).first;
    }
    return *it->second;
}

const PointerEventData* StandaloneInputModule::GetLastPointerEventData(int pointerId) const {
    const auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.get();
}

bool StandaloneInputModule::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* d = GetLastPointerEventData(pointerId);
    return d && d->pointerEnter.get() != nullptr;
}

void StandaloneInputModule::Process() {
    EventSystem* es = eventSystem();
    if (!es) return;
    // The selected object hears of the update before keys and pointers are handled. Its handler
    // may change the selection, so the submit step looks the selection up again.
    SendUpdateEventToSelectedObject();
    if (es->sendNavigationEvents) SendSubmitEventToSelectedObject();
    // While a finger is down the mouse is not processed in that frame, so platforms that mimic a
    // mouse from touches do not send each press twice.
    if (Input::touchCount() > 0) {
        ProcessTouches();
        return;
    }
    // Until a button, the wheel or a position other than zero shows that a mouse is in use, it is
    // ignored. Otherwise a resting position of 0,0 would hover whatever lies in that corner.
    if (!mouseUsed_) {
        for (int b = 0; b < 3; ++b)
            if (Input::GetMouseButton(b) || Input::GetMouseButtonDown(b) || Input::GetMouseButtonUp(b))
                mouseUsed_ = true;
        if (Input::mouseScrollDelta().SqrMagnitude() > 0 || !(Input::mousePosition() == Vector2::Zero()))
            mouseUsed_ = true;
    }
    if (mouseUsed_) ProcessMouse();
}

void StandaloneInputModule::SendUpdateEventToSelectedObject() {
    EventSystem* es = eventSystem();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return;
    BaseEventData data(es);
    ExecuteEvents::Execute(selected, data, ExecuteEvents::updateSelectedHandler);
}

void StandaloneInputModule::SendSubmitEventToSelectedObject() {
    EventSystem* es = eventSystem();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return;
    BaseEventData data(es);
    if (Input::GetKeyDown(submitKey)) ExecuteEvents::Execute(selected, data, ExecuteEvents::submitHandler);
    if (Input::GetKeyDown(cancelKey)) ExecuteEvents::Execute(selected, data, ExecuteEvents::cancelHandler);
}

void StandaloneInputModule::ProcessTouches() {
    EventSystem* es = eventSystem();
    for (const Touch& touch : Input::touches()) {
        bool created = false;
        PointerEventData& data = GetPointerData(touch.fingerId, created);
        if (created) {
            // A finger's record is erased when it lifts, so the click history is copied back in
            // for a double tap to be counted.
            if (auto it = touchClicks_.find(touch.fingerId); it != touchClicks_.end()) {
                data.lastPress = it->second.lastPress;
                data.clickTime = it->second.clickTime;
                data.clickCount = it->second.clickCount;
            }
        }
        data.Reset();
        // A finger seen for the first time counts as pressed even if its Began phase was missed.
        const bool pressed = created || touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Canceled || touch.phase == TouchPhase::Ended;
        if (created) data.position = touch.position;
        data.delta = pressed ? Vector2::Zero() : touch.position - data.position;
        data.position = touch.position;
        data.button = PointerEventData::InputButton::Left;
        data.scrollDelta = Vector2::Zero();
        // A cancelled touch is treated as released over nothing: the pressed object gets its up
        // event and a running drag gets its end, but no click or drop follows.
        if (touch.phase == TouchPhase::Canceled) {
            data.pointerCurrentRaycast.Clear();
        } else {
            es->RaycastAll(data, cache_);
            data.pointerCurrentRaycast = FindFirstRaycast(cache_);
            cache_.clear();
        }
        ProcessPress(data, pressed, released, true);
        // On release ProcessPress has already sent the exits, and a move now would enter the
        // object again.
        if (!released) {
            ProcessMove(data);
            ProcessDrag(data);
        } else {
            // The finger's record goes; what a double tap needs is kept for its next press.
            touchClicks_[touch.fingerId] = {data.lastPress, data.clickTime, data.clickCount};
            // This destroys the record that data refers to, so the history has to be saved first.
            pointers_.erase(touch.fingerId);
        }
    }
}

void StandaloneInputModule::ProcessMouse() {
    EventSystem* es = eventSystem();
    bool created = false;
    PointerEventData& left = GetPointerData(kMouseLeftId, created);
    left.Reset();
    const Vector2 pos = Input::mousePosition();
    if (created) left.position = pos;
    left.delta = pos - left.position;
    left.position = pos;
    left.scrollDelta = Input::mouseScrollDelta();
    left.button = PointerEventData::InputButton::Left;
    // One raycast serves all three buttons, as they share the same position.
    es->RaycastAll(left, cache_);
    left.pointerCurrentRaycast = FindFirstRaycast(cache_);
    cache_.clear();

    const int ids[3] = {kMouseLeftId, kMouseRightId, kMouseMiddleId};
    PointerEventData* datas[3] = {&left, nullptr, nullptr};
    for (int b = 1; b < 3; ++b) {
        bool c = false;
        PointerEventData& d = GetPointerData(ids[b], c);
        d.Reset();
        d.position = left.position;
        d.delta = left.delta;
        d.scrollDelta = left.scrollDelta;
        d.pointerCurrentRaycast = left.pointerCurrentRaycast;
        d.button = static_cast<PointerEventData::InputButton>(b);
        datas[b] = &d;
    }
    for (int b = 0; b < 3; ++b) {
        PointerEventData& d = *datas[b];
        ProcessPress(d, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
        // Hover is followed on the left record, so moving the mouse does not send enter and exit
        // once per button.
        if (b == 0) ProcessMove(d);
        ProcessDrag(d);
    }
    if (!math::Approximately(left.scrollDelta.SqrMagnitude(), 0.0f)) {
        GameObject* handler =
            ExecuteEvents::GetEventHandler<IScrollHandler>(left.pointerCurrentRaycast.gameObject.get());
        ExecuteEvents::ExecuteHierarchy(handler, left, ExecuteEvents::scrollHandler);
    }
}

// Handles both edges of a press for one pointer. If both fall in the same frame, the press part
// runs first and the release part finds its state ready.
void StandaloneInputModule::ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch) {
    GameObject* currentOver = data.pointerCurrentRaycast.gameObject.get();
    if (pressed) {
        data.eligibleForClick = true;
        data.delta = Vector2::Zero();
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        // A press elsewhere drops the selection.
        if (EventSystem* es = eventSystem()) {
            // The nearest select handler is compared, so pressing a child of the selected object
            // keeps the selection. The pressed object is not selected here; that is left to its
            // own handlers.
            GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOver);
            if (selectHandler != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr, &data);
        }
        // A finger has no hover before it lands, so enter events are sent here, ahead of the down
        // event.
        if (isTouch && data.pointerEnter.get() != currentOver) {
            HandlePointerExitAndEnter(data, currentOver);
            data.pointerEnter = Handle<GameObject>(currentOver);
        }
        GameObject* newPressed =
            ExecuteEvents::ExecuteHierarchy(currentOver, data, ExecuteEvents::pointerDownHandler);
        GameObject* newClick = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOver);
        // An object that handles just clicks still becomes the press handler, which gives it a
        // click count.
        if (!newPressed) newPressed = newClick;
        const float time = Time::unscaledTime();
        if (newPressed && newPressed == data.lastPress.get()) {
            // With doubleClickTime at 0.3, presses at 1.0 and 1.2 seconds differ by 0.2 and count
            // as 2, and a third at 1.6 differs by 0.4 and starts again at 1.
            const float diff = time - data.clickTime;
            data.clickCount = diff < doubleClickTime ? data.clickCount + 1 : 1;
        } else {
            data.clickCount = 1;
        }
        data.clickTime = time;
        data.SetPointerPress(newPressed);
        data.rawPointerPress = Handle<GameObject>(currentOver);
        data.pointerClick = Handle<GameObject>(newClick);
        data.pointerDrag = Handle<GameObject>(ExecuteEvents::GetEventHandler<IDragHandler>(currentOver));
        if (GameObject* drag = data.pointerDrag.get())
            ExecuteEvents::Execute(drag, data, ExecuteEvents::initializePotentialDrag);
    }
    if (released) {
        // The up event goes to the object that took the press, wherever the pointer is now.
        ExecuteEvents::Execute(data.pointerPress.get(), data, ExecuteEvents::pointerUpHandler);
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOver);
        GameObject* click = data.pointerClick.get();
        // A click needs the release to be over the same click handler as the press. An object that
        // handles both press and drag stays eligible while dragged, so letting go over it gives a
        // click, not a drop.
        if (click && click == clickHandler && data.eligibleForClick) {
            ExecuteEvents::Execute(click, data, ExecuteEvents::pointerClickHandler);
        } else if (data.pointerDrag.get() && data.dragging) {
            ExecuteEvents::ExecuteHierarchy(currentOver, data, ExecuteEvents::dropHandler);
        }
        data.eligibleForClick = false;
        data.SetPointerPress(nullptr);
        data.rawPointerPress.reset();
        data.pointerClick.reset();
        // The end of the drag comes after the drop, and dragging is still true while the handler
        // runs.
        if (GameObject* drag = data.pointerDrag.get(); drag && data.dragging)
            ExecuteEvents::Execute(drag, data, ExecuteEvents::endDragHandler);
        data.dragging = false;
        data.pointerDrag.reset();
        if (isTouch) {
            // A lifted finger hovers over nothing: every hovered object gets its exit once.
            HandlePointerExitAndEnter(data, nullptr);
            data.pointerEnter.reset();
        } else if (currentOver != data.pointerEnter.get()) {
            // Clearing the hover first empties pointerEnter, so the second call enters the whole
            // chain up to the root.
            HandlePointerExitAndEnter(data, nullptr);
            HandlePointerExitAndEnter(data, currentOver);
        }
    }
}

void StandaloneInputModule::ProcessMove(PointerEventData& data) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.get());
}

void StandaloneInputModule::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag.get()) return;
    EventSystem* es = eventSystem();
    const float threshold = es ? static_cast<float>(es->pixelDragThreshold) : 10.0f;
    // Squares are compared to avoid a root. With a threshold of 10, a move of (6, 8) gives 36 + 64
    // = 100 and starts the drag. Distance is measured from the press position, so slow movement
    // adds up over frames.
    if (!data.dragging && (!data.useDragThreshold ||
                           (data.pressPosition - data.position).SqrMagnitude() >= threshold * threshold)) {
        ExecuteEvents::Execute(data.pointerDrag.get(), data, ExecuteEvents::beginDragHandler);
        data.dragging = true;
    }
    if (data.dragging) {
        // Dragging something other than what was pressed releases the press: no click.
        if (data.pointerPress.get() != data.pointerDrag.get()) {
            ExecuteEvents::Execute(data.pointerPress.get(), data, ExecuteEvents::pointerUpHandler);
            data.eligibleForClick = false;
            // With pointerPress now empty, neither later drag frames nor the release send a second
            // up event.
            data.SetPointerPress(nullptr);
            data.rawPointerPress.reset();
        }
        ExecuteEvents::Execute(data.pointerDrag.get(), data, ExecuteEvents::dragHandler);
    }
}

void StandaloneInputModule::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("submitKey", &StandaloneInputModule::submitKey);
    f.Add("cancelKey", &StandaloneInputModule::cancelKey);
    f.Add("doubleClickTime", &StandaloneInputModule::doubleClickTime);
    f.Add("forceModuleActive", &StandaloneInputModule::forceModuleActive);
}

// ---- EventTrigger -------------------------------------------------------------------------------------

void EventTrigger::Fire(EventTriggerType type, BaseEventData& e) {
    // Iterates over a copy, so a callback may add or remove triggers. Entries added meanwhile wait
    // for the next event.
    for (const Entry& entry : std::vector<Entry>(triggers))
        if (entry.eventID == type && entry.callback) entry.callback->Invoke(e);
}

}  // namespace engine
