// ScrollRectEx: setup, data updates and the shown rows. The layout of rows is in
// ScrollRectExLayout.cpp, scrolling, snapping and the refresher in ScrollRectExMotion.cpp.
#include "ui/scroll/ScrollRectEx.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/CoroutineController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Transform.h"

namespace Game {

using engine::GameObject;
using engine::Log;
using engine::LogLevel;
using engine::RectTransform;
using engine::Vector2;
namespace math = engine::math;

namespace {

// Updates that callbacks keep asking for from inside the updates they trigger: after
// this many in a row the rest waits for the next frame instead of looping for ever.
constexpr int kMaxChainedUpdates = 64;
// The largest idle pool a template gets, whatever the view and template sizes say.
constexpr double kMaxPoolCapacity = 100000;

// The rect transform a script handed over: the transform itself, or the one of the
// object (or of a component's object).
RectTransform* AsRowObject(engine::Object* object) {
    if (!object) return nullptr;
    if (auto* rt = dynamic_cast<RectTransform*>(object)) return rt;
    if (auto* go = dynamic_cast<GameObject*>(object)) return go->rectTransform();
    if (auto* c = dynamic_cast<engine::Component*>(object)) return c->gameObject()->rectTransform();
    return nullptr;
}

bool Alive(const RectTransform* item) { return item && !item->IsDestroyPending(); }

}  // namespace

// ---- setup ---------------------------------------------------------------------

base::Status ScrollRectEx::InitScrollView() {
    // Without content, initialized stays false and the next UpdateData tries the setup again.
    RectTransform* c = content.get();
    if (!c) return base::Fail(Log::Render("ScrollRectEx on '{0}' has no content", name()));
    initialized = true;
    vertical = IsVerticalLayout();
    horizontal = !vertical;
    if (!reverse) {
        c->SetPivot({0, 1});
    } else {
        // A reversed list hangs from another corner: bottom left when it scrolls vertically, top
        // right when it scrolls horizontally.
        const Vector2 corner = vertical ? Vector2(0, 0) : Vector2(1, 1);
        c->SetAnchorMin(corner);
        c->SetAnchorMax(corner);
        c->SetPivot(corner);
    }
    InitPool();
    m_prevPosition = c->anchoredPosition();
    return base::Ok();
}

void ScrollRectEx::InitPool() {
    engine::Transform* found = transform()->Find("POOL");
    GameObject* node = found ? found->gameObject() : nullptr;
    if (!node) node = GameObject::Create("POOL", transform(), GameObject::TransformKind::Rect);
    // Parked objects must not show: the node stays inactive.
    node->SetActive(false);
    poolNode = node;
    // The loop needs its own copy of the list, because AddItemTemplate moves templates from the
    // content to the pool node as it goes.
    const std::vector<engine::Transform*> children = content->children();
    for (engine::Transform* child : children) {
        auto* templ = child->IsRect() ? static_cast<RectTransform*>(child) : nullptr;
        if (!templ) {
            Log::Format(LogLevel::Warning, "ScrollRectEx on '{0}': '{1}' has no rect transform and is no template",
                        name(), child->name());
            continue;
        }
        ReportIfFailed(AddItemTemplate(templ, true));
    }
}

// Registers a template under its object's name in three maps that share that key: pool, template
// and size. The size and name checks come before anything is stored, so a rejected template leaves
// no partial entry. The first one accepted becomes the default for rows without a name. With park
// false the object stays where it is, which CreateNewScrollItem uses for an object about to be
// shown as a row.
base::Status ScrollRectEx::AddItemTemplate(RectTransform* templ, bool park) {
    const std::string templName = templ->gameObject()->name();
    const Vector2 size = templ->rect().size();
    const Vector2 view = viewRect() ? viewRect()->rect().size() : Vector2();
    // How many objects the view can show at once, with a line to spare at each end.
    auto fits = [](float v) { return std::isfinite(v) && v > 0; };
    auto cells = [](float v, float s) { return std::ceil(std::max(0.0, static_cast<double>(v)) / s); };
    double capacity = 0;
    bool sized = false;
    switch (m_layoutType) {
        case ItemLayoutType::Vertical:
            sized = fits(size.y);
            // A view 400 high with rows 100 high gives 4 + 2 = 6 objects. Working in double lets a
            // tiny row size give a huge number that is still capped before the cast to int.
            if (sized) capacity = cells(view.y, size.y) + 2;
            break;
        case ItemLayoutType::Horizontal:
            sized = fits(size.x);
            if (sized) capacity = cells(view.x, size.x) + 2;
            break;
        default: {
            sized = fits(size.x) && fits(size.y);
            if (sized) {
                const double c = cells(view.x, size.x), r = cells(view.y, size.y);
                // A 300 by 400 view with 100 by 100 cells has c = 3 and r = 4, so 12 + 6 + 8 = 26.
                capacity = c * r + 2 * c + 2 * r;
            }
        }
    }
    if (!sized) {
        // A size of 0 would ask for a pool without end.
        return base::Fail(Log::Render("ScrollRectEx on '{0}': template '{1}' has size {2}; a template needs a size "
                                      "above 0 along the list's axes",
                                      name(), templName, engine::ToString(size)));
    }
    if (m_dictTemplates.contains(templName)) {
        Log::Format(LogLevel::Warning, "ScrollRectEx on '{0}': a second template named '{1}' is ignored", name(),
                    templName);
        if (park && poolNode.get()) {
            templ->SetParent(poolNode->transform(), false);
            templ->gameObject()->SetActive(false);
        }
        return base::Ok();
    }
    // The cap applies to the computed value alone: poolSize is compared after it, so a larger
    // poolSize wins, and one below the computed value changes nothing.
    capacity = std::max(std::min(capacity, kMaxPoolCapacity), static_cast<double>(std::max(poolSize, 0)));
    // The pool sits behind a unique_ptr so that its address stays put when the map changes; rows
    // keep that raw address in poolRef. Both callbacks capture this, so a pool must not be used
    // after its list is gone.
    auto pool = std::make_unique<ScrollItemPool>(
        templName, static_cast<int>(capacity),
        [this, templName](int index) { return CreateNewScrollItem(templName, index); },
        [this](RectTransform* item) {
            if (GameObject* node = poolNode.get()) item->SetParent(node->transform(), false);
        });
    m_dictPools.emplace(templName, std::move(pool));
    m_dictTemplates.emplace(templName, templ);
    m_dictSizes.emplace(templName, size);
    if (park && poolNode.get()) {
        templ->SetParent(poolNode->transform(), false);
        templ->gameObject()->SetActive(false);
    }
    if (defaultItemTemplate.empty()) {
        defaultItemTemplate = templ;
        defaultItemName_ = templName;
    }
    return base::Ok();
}

void ScrollRectEx::InitRefRect() {
    if (RectTransform* view = viewRect()) refRect = view->rect();
    viewValid_ = false;
}

void ScrollRectEx::ClearPool() {
    for (auto& [n, pool] : m_dictPools) pool->Purge();
}

RectTransform* ScrollRectEx::GetItemTemplate(std::string_view templName) const {
    auto it = m_dictTemplates.find(templName);
    return it == m_dictTemplates.end() ? nullptr : it->second.get();
}

const ScrollItemPool* ScrollRectEx::GetPool(std::string_view templName) const {
    auto it = m_dictPools.find(templName);
    return it == m_dictPools.end() ? nullptr : it->second.get();
}

void ScrollRectEx::ReportIfFailed(const base::Status& status) const {
    if (!status.ok()) Log::Error(status.error());
}

// ---- updates -------------------------------------------------------------------

base::Status ScrollRectEx::UpdateData(bool recalculate, bool immediately, std::function<void()> cb) {
    if (!content.get()) return base::Fail(Log::Render("ScrollRectEx on '{0}' has no content", name()));
    if (!initialized)
        if (base::Status s = InitScrollView(); !s.ok()) return s;
    if (immediately && passDepth_ > 0) {
        // Asked for from a callback while rows are being walked: it runs right after the
        // walk, which goes on with the view and rows it started with.
        pendingInPass_.push_back({recalculate, std::move(cb)});
        return base::Ok();
    }
    // Inside a pass the walk keeps the view size it began with, so refRect is refreshed here only
    // when no pass is running.
    if (passDepth_ == 0) InitRefRect();
    if (!immediately) {
        QueueDeferred({recalculate, std::move(cb)});
        return base::Ok();
    }
    return RunPass([&] { return InternalUpdateData(recalculate, cb); });
}

// Asks for the count, releases the rows if it changed or recalculate is set, corrects the scroll
// position after a shrink, then lets ResetCriticalItems fill the view. With an unchanged count and
// no recalculate, rows still in view keep their objects and are just filled again. A failure
// returns before cb is called.
base::Status ScrollRectEx::InternalUpdateData(bool recalculate, const std::function<void()>& cb) {
    int newCount = 0;
    if (itemCountFunc) {
        auto count = itemCountFunc;  // a copy: the callback may replace itself
        newCount = std::max(count(), 0);
    }
    const int oldCount = m_dataCount;
    if (newCount != oldCount || recalculate) {
        // Rows must be released before resolvePass_ goes up, because RecycleOldItem uses a row's
        // cached pool only while the two numbers match. With recalculate the objects are destroyed
        // instead of pooled.
        ReleaseAllRows(recalculate);
        ++resolvePass_;  // every row's template name and pool are resolved again
        // The vector grows but is not cut here, so entries past m_dataCount can remain; an index
        // has to be checked against m_dataCount, not just the vector's size.
        if (static_cast<int>(managedItems.size()) < newCount) managedItems.resize(newCount);
    }
    m_dataCount = newCount;
    if (newCount != oldCount || recalculate) InvalidateLayout();
    viewValid_ = false;

    if (oldCount > newCount) {
        RectTransform* c = content.get();
        Vector2 pos = c->anchoredPosition();
        if (newCount == 0) {
            // Nothing to show: back to the start, with no content along the axis.
            if (IsVerticalLayout())
                pos.y = 0;
            else
                pos.x = 0;
            ApplyContentSize();
        } else {
            // Keep the view from ending past the new last row.
            const int last = math::EngineClamp(criticalItemIndex[static_cast<int>(CriticalItemType::DownToHide)], 0,
                                               newCount - 1);
            // If row 40 was the last one shown and the count falls from 50 to 30, last is 29, and
            // that row's rect limits the new position.
            base::Result<engine::Rect> rect = LayOutTo(last);
            if (!rect.ok()) return base::Fail(rect.error());
            const Vector2 pivot = c->pivot();
            // The far limits are held at -0.01 here and 0.01 below, so the clamp range does not
            // turn inside out when the rows are shorter than the view.
            pos.x = math::EngineClamp(pos.x, std::min(refRect.width * (1 - pivot.x) - rect->xMax(), -0.01f), 0.0f);
            // With pivot y 1, a view 400 high and a last row whose yMin is -3000, y may reach 3000
            // - 400 = 2600, so an old position of 4600 becomes 2600.
            pos.y = math::EngineClamp(pos.y, 0.0f, std::max(-rect->yMin() - refRect.height * pivot.y, 0.01f));
        }
        // The rows are rebuilt below whatever the move was.
        suppressWalks_ = true;
        SetContentAnchoredPosition(pos);
        suppressWalks_ = false;
    }
    if (base::Status s = ResetCriticalItems(); !s.ok()) return s;
    m_SnapRectDirty = true;
    // This still counts as part of the pass, so an immediate UpdateData called from cb is queued
    // behind this one.
    if (cb) cb();
    return base::Ok();
}

// willUpdateData is set while a deferred update is scheduled or running. Later requests line up in
// m_queueUpdate and RunDeferred starts them one at a time, so with a routine runner three calls in
// one frame run over the next three frames, in call order.
void ScrollRectEx::QueueDeferred(PendingUpdate update) {
    if (willUpdateData) {
        m_queueUpdate.push_back(std::move(update));
        return;
    }
    willUpdateData = true;
    StartDeferred(std::move(update));
}

void ScrollRectEx::StartDeferred(PendingUpdate update) {
    if (auto* runner = Common::Utils::CoroutineController::Instance()) {
        deferredRoutine_ = runner->StartCoroutine(DeferredUpdate(this, update.recalculate, std::move(update.cb)));
        return;
    }
    if (gameObject()->activeInHierarchy()) {
        deferredRoutine_ = StartCoroutine(DeferredUpdate(this, update.recalculate, std::move(update.cb)));
        return;
    }
    // No routine can run it (the application is quitting): run it now rather than lose
    // it, or right after the walk in progress.
    if (passDepth_ > 0) {
        pendingInPass_.push_back(std::move(update));
        willUpdateData = false;  // nothing waits on a routine (the queue is empty when starting anew)
        return;
    }
    RunDeferred(update.recalculate, update.cb);
}

engine::Routine ScrollRectEx::DeferredUpdate(engine::Handle<ScrollRectEx> self, bool recalculate,
                                             std::function<void()> cb) {
    co_await engine::NextFrame();
    ScrollRectEx* list = self.get();
    // The list may have gone while the update waited.
    if (!list || list->IsDestroyPending()) co_return;
    list->RunDeferred(recalculate, cb);
}

void ScrollRectEx::RunDeferred(bool recalculate, const std::function<void()>& cb) {
    // Cleared first, because StartDeferred below may store the handle of the next routine.
    deferredRoutine_ = {};
    InitRefRect();
    // A failed update is reported; the updates queued after it still run.
    ReportIfFailed(RunPass([&] { return InternalUpdateData(recalculate, cb); }));
    if (m_queueUpdate.empty()) {
        // The flag drops only once the queue is empty. A deferred request made by a callback
        // during the pass above still finds it set, and joins the queue instead of starting a
        // second routine.
        willUpdateData = false;
        return;
    }
    PendingUpdate next = std::move(m_queueUpdate.front());
    m_queueUpdate.pop_front();
    StartDeferred(std::move(next));
}

// Counts nested passes so that only the outermost one works off what was queued meanwhile. The
// body's status is returned unchanged; failures inside FinishPass are logged there and do not
// reach the caller.
base::Status ScrollRectEx::RunPass(const std::function<base::Status()>& body) {
    ++passDepth_;
    base::Status status = body();
    if (--passDepth_ == 0) FinishPass();
    return status;
}

void ScrollRectEx::FinishPass() {
    ++passDepth_;  // what the work below asks for queues behind it
    viewValid_ = false;
    int chained = 0;
    // Waiting updates go before the waiting move: ResetCriticalItems clears moveAfterPass_, so a
    // rebuild that gets that far covers the move as well. Otherwise the stored passDelta_ becomes
    // m_curDelta for one incremental walk.
    while (!pendingInPass_.empty() || moveAfterPass_) {
        if (!pendingInPass_.empty()) {
            // Updates 1 to 64 run in this loop; the 65th is handed to QueueDeferred together with
            // those behind it.
            if (++chained > kMaxChainedUpdates) {
                Log::Format(LogLevel::Warning,
                            "ScrollRectEx on '{0}': UpdateData keeps being asked for from its own callbacks; the "
                            "rest runs from the next frame",
                            name());
                std::deque<PendingUpdate> rest;
                rest.swap(pendingInPass_);
                for (PendingUpdate& u : rest) QueueDeferred(std::move(u));
                continue;
            }
            PendingUpdate update = std::move(pendingInPass_.front());
            pendingInPass_.pop_front();
            InitRefRect();
            ReportIfFailed(InternalUpdateData(update.recalculate, update.cb));
            continue;
        }
        moveAfterPass_ = false;
        m_curDelta = passDelta_;
        // Zeroed before the walk, so that a move recorded by the walk's own callbacks is not wiped
        // afterwards.
        passDelta_ = Vector2();
        ReportIfFailed(UpdateCriticalItems());
    }
    --passDepth_;
}

// ---- shown rows ----------------------------------------------------------------

base::Status ScrollRectEx::ResetCriticalItems() {
    // A rebuild covers every move made before it.
    moveAfterPass_ = false;
    passDelta_ = Vector2();
    criticalItemIndex = {-1, -1, -1, -1};
    if (m_dataCount <= 0) {
        ReleaseAllRows(false);
        return base::Ok();
    }
    if (base::Status s = LayOutAll(); !s.ok()) return s;
    int first = 0, end = m_dataCount;
    CandidateRange(ViewRect(), first, end);
    // Rows that left the view give their objects back first, so that the rows coming
    // into view reuse them (a jump never holds more objects than the view needs).
    std::vector<int> shown = live_;
    // The indexes are copied because recycling reorders live_, and sorted so that the recycle
    // callbacks run in row order.
    std::sort(shown.begin(), shown.end());
    for (int i : shown) {
        if (managedItems[i].liveSlot < 0) continue;
        base::Result<bool> seen = SeenAt(i);
        if (!seen.ok()) return base::Fail(seen.error());
        if (!*seen) RecycleOldItem(i);
    }
    // Then the rows in view, in index order: filled again, or given an object.
    int firstSeen = -1, lastSeen = -1;
    base::Status status;
    for (int i = first; i < end && i < m_dataCount; ++i) {
        base::Result<bool> seen = SeenAt(i);
        if (!seen.ok()) {
            status = base::Fail(seen.error());
            break;
        }
        if (!*seen) continue;
        if (firstSeen < 0) firstSeen = i;
        lastSeen = i;
        RectTransform* item = managedItems[i].item.get();
        if (managedItems[i].liveSlot >= 0 && Alive(item)) {
            status = SetDataForItemAtIndex(item, i);
        } else {
            if (managedItems[i].liveSlot >= 0) ClearLive(i);  // its object was destroyed elsewhere
            status = GetNewItem(i);
        }
        if (!status.ok()) break;
    }
    // This runs after a failure too, so that the rows filled before the break are known to later
    // walks.
    if (firstSeen >= 0) {
        // The order is first shown, last shown, next to show before them, next to show after them.
        // With 20 rows and 5 to 9 in view this gives {5, 9, 4, 10}. With 0 to 4 in view it gives
        // {0, 4, 0, 5}, where the third entry names a row that already has an object, which ends
        // that show walk at once.
        criticalItemIndex = {firstSeen, lastSeen, std::max(firstSeen - 1, 0), std::min(lastSeen + 1, m_dataCount - 1)};
    }
    return status;
}

base::Status ScrollRectEx::UpdateCriticalItems() {
    if (m_dataCount <= 0) return base::Ok();
    // Stepping row by row pays off only for small moves. With a view 400 high, a delta of 30 takes
    // the four walks below, while a delta of 450 goes past everything that was shown and rebuilds
    // instead.
    const bool nothingShown = criticalItemIndex[static_cast<int>(CriticalItemType::UpToHide)] < 0;
    if (nothingShown || std::fabs(m_curDelta.x) > refRect.width || std::fabs(m_curDelta.y) > refRect.height)
        return ResetCriticalItems();
    // Each check stops as soon as it has nothing to do, so all four run, hiding first:
    // moving one way only the two that face that way find rows, and layouts whose rows
    // run against the scrolling direction (reversed grids) are covered too.
    for (int type = 0; type < 4; ++type) {
        base::Status s = type < 2 ? CheckAndHideItem(type) : CheckAndShowItem(type);
        if (!s.ok()) return s;
    }
    return base::Ok();
}

// Recycles rows from one end of the shown range for as long as they are out of view. The entry at
// type + 2 is the show index of the same side, so it follows the row just hidden. With rows 5 to 9
// shown and only row 5 scrolled out, row 5 is recycled, the show index becomes 5 and the hide
// index 6, where the walk stops.
base::Status ScrollRectEx::CheckAndHideItem(int type) {
    const int step = type == static_cast<int>(CriticalItemType::UpToHide) ? 1 : -1;
    while (true) {
        const int i = criticalItemIndex[type];
        // An index outside the rows (-1 when nothing is shown) ends the walk.
        if (i < 0 || i >= m_dataCount || managedItems[i].liveSlot < 0) break;
        base::Result<bool> seen = SeenAt(i);
        if (!seen.ok()) return base::Fail(seen.error());
        if (*seen) break;
        RecycleOldItem(i);
        criticalItemIndex[type + 2] = i;
        const int next = math::EngineClamp(i + step, 0, m_dataCount - 1);
        criticalItemIndex[type] = next;
        if (next == i) break;
    }
    return base::Ok();
}

// Works outward from the shown range and gives each row in view an object. With rows 5 to 9 shown
// and row 10 coming into view, the hide index at type - 2 becomes 10 and the show index 11. A row
// that already has an object ends the walk, so none gets a second one.
base::Status ScrollRectEx::CheckAndShowItem(int type) {
    const int step = type == static_cast<int>(CriticalItemType::UpToShow) ? -1 : 1;
    while (true) {
        const int i = criticalItemIndex[type];
        if (i < 0 || i >= m_dataCount || managedItems[i].liveSlot >= 0) break;
        base::Result<bool> seen = SeenAt(i);
        if (!seen.ok()) return base::Fail(seen.error());
        if (!*seen) break;
        if (base::Status s = GetNewItem(i); !s.ok()) return s;
        criticalItemIndex[type - 2] = i;
        const int next = math::EngineClamp(i + step, 0, m_dataCount - 1);
        criticalItemIndex[type] = next;
        if (next == i) break;
    }
    return base::Ok();
}

// Finds an object for the row, marks the row live and fills it. A script that sets both
// itemGetFunc and itemRecycleFunc supplies the objects itself and the pools are bypassed. With
// itemGetFunc alone the pool is asked first, and its factory CreateNewScrollItem calls the
// function when nothing is idle.
base::Status ScrollRectEx::GetNewItem(int index) {
    RectTransform* item = nullptr;
    if (itemGetFunc && itemRecycleFunc) {
        auto get = itemGetFunc;
        item = AsRowObject(get(index));
        if (!Alive(item))
            return base::Fail(Log::Render("ScrollRectEx on '{0}': itemGetFunc gave no row object for row {1}", name(),
                                          index));
        // Placed like pooled objects: by its top-left anchor and bottom-left corner.
        item->SetAnchorMin({0, 1});
        item->SetAnchorMax({0, 1});
        item->SetPivot({0, 0});
    } else {
        base::Result<ScrollItemPool*> pool = GetItemPool(index);
        if (!pool.ok()) return base::Fail(pool.error());
        item = (*pool)->Get(index);
        if (!item)
            return base::Fail(Log::Render("ScrollRectEx on '{0}': no object for row {1} (template '{2}')", name(),
                                          index, (*pool)->name()));
    }
    // Marked live before it is filled, so that updateFunc can already look the object up by index
    // and a row whose fill fails can still be recycled.
    SetLive(index, item);
    // Under the content first: the row is filled live (woken, active), not while it
    // still sits under the inactive pool node.
    item->SetParent(content.get(), false);
    return SetDataForItemAtIndex(item, index);
}

base::Status ScrollRectEx::SetDataForItemAtIndex(RectTransform* item, int index) {
    if (shownFirst_ < 0 || index < shownFirst_ || index > shownLast_) {
        shownFirst_ = shownFirst_ < 0 ? index : std::min(shownFirst_, index);
        shownLast_ = std::max(shownLast_, index);
        engine::RunReport::Summary("list", "list '" + gameObject()->name() + "' of " +
                                               std::to_string(m_dataCount) + " rows showed rows " +
                                               std::to_string(shownFirst_) + " to " +
                                               std::to_string(shownLast_));
    }
    if (updateFunc) {
        auto update = updateFunc;
        update(index, item);
    }
    base::Result<engine::Rect> rect = LayOutTo(index);
    if (!rect.ok()) return base::Fail(rect.error());
    // A callback may have destroyed the object by now. That is no error; there is just nothing
    // left to place.
    if (!Alive(item)) return base::Ok();
    // The pivot is the bottom-left corner, so the rect's min is the position. Both anchors are the
    // same point, so sizeDelta is the whole size.
    item->SetAnchoredPosition(rect->min());
    item->SetSizeDelta(rect->size());
    if (itemLayoutFunc) {
        auto layout = itemLayoutFunc;
        layout(index, item);
    }
    return base::Ok();
}

// Takes the object off a row and offers it in turn to itemRecycleFunc, the row's cached pool and
// the pool named like the object; if there is none of these it is destroyed. recycleFunc runs
// while the row is still live, so a script can still look it up by index.
void ScrollRectEx::RecycleOldItem(int index) {
    if (managedItems[index].liveSlot < 0) return;
    RectTransform* item = managedItems[index].item.get();
    if (!Alive(item)) {
        ClearLive(index);
        return;
    }
    if (recycleFunc) {
        auto recycle = recycleFunc;
        recycle(index, item);
    }
    const ScrollItem& row = managedItems[index];
    // A pool cached in an earlier pass is ignored and the lookup by object name takes over, which
    // is why CreateNewScrollItem gives its copies the template's name.
    ScrollItemPool* pool = row.resolved == resolvePass_ ? row.poolRef : nullptr;
    ClearLive(index);
    if (!Alive(item)) return;
    if (itemRecycleFunc) {
        auto giveBack = itemRecycleFunc;
        giveBack(item);
        return;
    }
    if (!pool) {
        auto it = m_dictPools.find(item->gameObject()->name());
        if (it != m_dictPools.end()) pool = it->second.get();
    }
    if (pool)
        pool->Return(item);
    else
        engine::Destroy(item->gameObject());  // a script's object with nobody to take it back
}

RectTransform* ScrollRectEx::CreateNewScrollItem(const std::string& poolName, int index) {
    RectTransform* item = nullptr;
    std::string templName = poolName;
    if (itemGetFunc) {
        auto get = itemGetFunc;
        item = AsRowObject(get(index));
        if (!Alive(item)) {
            Log::Format(LogLevel::Error, "ScrollRectEx on '{0}': itemGetFunc gave no row object for row {1}", name(),
                        index);
            return nullptr;
        }
        // The object's own name decides, not the pool that asked. If pool "a" asks and the script
        // returns an object named "b", the row is pointed at pool "b", so the object is later
        // parked among its own kind.
        templName = item->gameObject()->name();
        // An object of a name the list does not know yet becomes that name's template.
        if (!m_dictTemplates.contains(templName)) ReportIfFailed(AddItemTemplate(item, false));
        auto it = m_dictPools.find(templName);
        if (it == m_dictPools.end()) Log::Error("Error, Not exsit ScrollItemPool");
        if (index >= 0 && index < static_cast<int>(managedItems.size())) {
            ScrollItem& row = Resolved(index);
            row.name = templName;
            row.poolRef = it == m_dictPools.end() ? nullptr : it->second.get();
        }
        Log::Info("Create New Scroll Item By GetFunc");
    } else {
        RectTransform* templ = GetItemTemplate(templName);
        if (!templ) {
            Log::Error("Error, Not exsit itemTemplate");
            return nullptr;
        }
        GameObject* copy = engine::Instantiate(*templ->gameObject(), poolNode.get() ? poolNode->transform() : nullptr);
        if (!copy || !copy->rectTransform()) return nullptr;
        copy->SetName(templName);
        item = copy->rectTransform();
        Log::Info("Create New Scroll Item By Name");
    }
    if (GameObject* node = poolNode.get()) item->SetParent(node->transform(), false);
    item->SetAnchorMin({0, 1});
    item->SetAnchorMax({0, 1});
    item->SetPivot({0, 0});
    if (auto it = m_dictSizes.find(templName); it != m_dictSizes.end()) item->SetSizeDelta(it->second);
    // Parking makes a template inactive and its copy starts out the same, so it is switched on
    // here. It still does not show until GetNewItem moves it from the inactive pool node to the
    // content.
    item->gameObject()->SetActive(true);
    return item;
}

RectTransform* ScrollRectEx::GetScrollItemTranByIndex(int index) const {
    if (index < 0 || index >= m_dataCount || index >= static_cast<int>(managedItems.size())) return nullptr;
    const ScrollItem& row = managedItems[index];
    if (row.liveSlot < 0) return nullptr;
    RectTransform* item = row.item.get();
    return Alive(item) ? item : nullptr;
}

// live_ lists the rows that have an object, and liveSlot is a row's place in that list, or
// negative without one. ClearLive relies on the two agreeing to remove a row without a search.
void ScrollRectEx::SetLive(int index, RectTransform* item) {
    ScrollItem& row = managedItems[index];
    row.item = item;
    if (row.liveSlot < 0) {
        row.liveSlot = static_cast<int>(live_.size());
        live_.push_back(index);
    }
}

void ScrollRectEx::ClearLive(int index) {
    ScrollItem& row = managedItems[index];
    row.item.reset();
    if (row.liveSlot < 0) return;
    const int slot = row.liveSlot;
    // The last entry fills the gap: with live_ {5, 6, 7}, clearing row 5 gives {7, 6}, and row 7
    // gets slot 0. The order is therefore arbitrary, and callers that need row order sort a copy.
    const int moved = live_.back();
    live_[slot] = moved;
    managedItems[moved].liveSlot = slot;
    live_.pop_back();
    // This has to come last: when the row is itself the last entry, the swap has just written its
    // old slot back.
    row.liveSlot = -1;
}

void ScrollRectEx::ReleaseAllRows(bool destroy) {
    std::vector<int> shown = live_;
    std::sort(shown.begin(), shown.end());
    for (int i : shown) {
        // On this path neither recycleFunc nor itemRecycleFunc is called, and nothing returns to a
        // pool.
        if (destroy) {
            if (RectTransform* item = managedItems[i].item.get()) engine::Destroy(item->gameObject());
            ClearLive(i);
        } else {
            RecycleOldItem(i);
        }
    }
}

// Clears a row's cached name and pool the first time it is touched after resolvePass_ changed, so
// one increment invalidates every row without a loop over them.
ScrollItem& ScrollRectEx::Resolved(int index) {
    ScrollItem& row = managedItems[index];
    if (row.resolved != resolvePass_) {
        row.resolved = resolvePass_;
        row.name.clear();
        row.poolRef = nullptr;
    }
    return row;
}

// An empty name from itemNameFunc is not cached: the row uses the default name and the function is
// asked again next time. The returned reference points into the row or the list, so copy it before
// running anything that may change either.
const std::string& ScrollRectEx::GetItemName(int index) {
    {
        const ScrollItem& row = managedItems[index];
        if (row.resolved == resolvePass_ && !row.name.empty()) return row.name;
    }
    if (itemNameFunc) {
        auto nameOf = itemNameFunc;
        std::string n = nameOf(index);
        ScrollItem& row = Resolved(index);  // fetched after the callback
        row.name = std::move(n);
        if (!row.name.empty()) return row.name;
    }
    return defaultItemName_;
}

// itemSizeFunc wins and skips the name lookup. Otherwise the size is the one recorded when the
// template was added, and a name without a template is an error.
base::Result<Vector2> ScrollRectEx::GetItemSize(int index) {
    if (itemSizeFunc) {
        auto sizeOf = itemSizeFunc;
        return sizeOf(index);
    }
    const std::string& templName = GetItemName(index);
    if (templName.empty()) return defaultItemSize;  // no templates at all
    auto it = m_dictSizes.find(templName);
    if (it == m_dictSizes.end()) return base::Fail("Cell template item name '" + templName + "' not exsit!");
    return it->second;
}

base::Result<ScrollItemPool*> ScrollRectEx::GetItemPool(int index) {
    if (ScrollItemPool* cached = Resolved(index).poolRef) return cached;
    const std::string templName = GetItemName(index);
    auto it = m_dictPools.find(templName);
    if (it == m_dictPools.end()) return base::Fail("Item Name '" + templName + "' not exsit!");
    // The row is fetched again because itemNameFunc may have run since the first lookup.
    Resolved(index).poolRef = it->second.get();
    return it->second.get();
}

// ---- lifecycle -----------------------------------------------------------------

void ScrollRectEx::SetShowRefresher(bool show) {
    showRefresher = show;
    if (GameObject* refresher = m_Refresher.get()) refresher->SetActive(show);
}

void ScrollRectEx::OnDisable() {
    ScrollRect::OnDisable();
    // A list disabled in mid-drag must not still count as dragged when it is enabled again.
    m_IsDragging = false;
}

void ScrollRectEx::OnDestroy() {
    // Deferred updates die with the list; the running one is stopped.
    if (auto* runner = Common::Utils::CoroutineController::InstanceIfExists())
        if (deferredRoutine_) runner->StopCoroutine(deferredRoutine_);
    deferredRoutine_ = {};
    m_queueUpdate.clear();
    pendingInPass_.clear();
    willUpdateData = false;
    ClearPool();
    // Live rows are only forgotten here, while the idle objects were destroyed by ClearPool above.
    for (int i : live_) managedItems[i] = ScrollItem{};
    live_.clear();
}

// The callbacks are not declared as fields; they are set at run time, for instance through the Lua
// binding.
void ScrollRectEx::DeclareFields(engine::FieldList& f) {
    ScrollRect::DeclareFields(f);
    f.Add("m_layoutType", &ScrollRectEx::m_layoutType);
    f.Add("poolSize", &ScrollRectEx::poolSize);
    f.Add("defaultItemSize", &ScrollRectEx::defaultItemSize);
    f.Add("m_padding", &ScrollRectEx::m_padding);
    f.Add("reverse", &ScrollRectEx::reverse);
    f.Add("m_SnapEnable", &ScrollRectEx::m_SnapEnable);
    f.Add("m_SnapPivot", &ScrollRectEx::m_SnapPivot);
    f.Add("showRefresher", &ScrollRectEx::showRefresher);
    f.Add("m_Refresher", &ScrollRectEx::m_Refresher);
}

}  // namespace Game
