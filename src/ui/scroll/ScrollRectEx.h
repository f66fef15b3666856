#pragma once
// Game::ScrollRectEx: the recycling list and grid of the game's screens.
//
// A scroll view that shows any number of data rows while only the rows near the
// visible area have objects: a row that scrolls into view takes an object from the
// pool of its template, a row that scrolls out gives it back. The scripts own the
// data and answer through callbacks: how many rows there are (itemCountFunc), which
// template (itemNameFunc) and size (itemSizeFunc) a row has, and what a row object
// shows for a data index (updateFunc). Indexes are 0-based everywhere, for scripts too.
//
//   list->SetItemCountFunc([&] { return int(names.size()); });
//   list->SetUpdateFunc([&](int i, engine::RectTransform* row) { Label(row)->SetText(names[i]); });
//   list->UpdateData(false, true);                 // now; without `immediately`: next frame
//   list->ScrollTo(40, 2.0f);                      // eased, half a second
//
// Templates are the children of the content when the list first updates (the first
// one is the default); they are parked, inactive, under the child "POOL". Rows are
// laid out lazily from the first row on (MovePos), in content space: y grows upwards,
// the first row's top-left corner is the content's top-left corner, rows go down (or
// right, or wrap into columns or lines for the grid layouts). A row keeps its
// rectangle until the count changes or an update asks to recalculate. When every row
// has the default template's size (no size, name or object callbacks) the layout is
// worked out directly, so a list of 100,000 rows costs what a short one does.
//
// Content moves only through SetContentAnchoredPosition (drags, inertia, the wheel,
// ScrollTo...): rows that left the view are recycled and rows that entered it shown,
// walking from the four critical indexes; a jump further than the view rebuilds the
// shown rows, finding the first one by binary search (rows are monotonic along the
// scrolling axis).
//
// Callbacks run protected (a script error is logged) and may call back into the list:
// an UpdateData or a content move asked for while the list is walking its rows runs
// right after that walk, so no walk ever sees the rows change under it. A template
// name without a template fails the operation with "Cell template item name 'X' not
// exsit!" or "Item Name 'X' not exsit!" (a Lua error for scripts, logged otherwise).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/core/Routine.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIEvent.h"
#include "ui/scroll/ScrollItemPool.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

namespace Game {

// One data row of a list.
struct ScrollItem {
    std::string name;                 // template name, once resolved
    ScrollItemPool* poolRef = nullptr;  // the pool its object came from, once resolved
    engine::Handle<engine::RectTransform> item;  // the row's object while it is shown
    engine::Rect rect;                // layout rectangle in content space
    uint32_t resolved = 0;            // name and poolRef belong to this resolve pass
    int liveSlot = -1;                // position in the list of shown rows, -1 when not shown
};

class ScrollRectEx : public engine::ScrollRect {
    STOREY_COMPONENT(ScrollRectEx)

  public:
    // Odd values scroll vertically, even ones horizontally.
    enum class ItemLayoutType : int {
        Vertical = 1,                // one column
        Horizontal = 2,              // one row
        VerticalThenHorizontal = 4,  // fills a column top to bottom, then the next column
        HorizontalThenVertical = 5,  // fills a line left to right, then the next line
    };
    enum class CriticalItemType : int { UpToHide = 0, DownToHide = 1, UpToShow = 2, DownToShow = 3 };

    // Settings (fields of object trees; scripts read and write them too).
    ItemLayoutType m_layoutType = ItemLayoutType::Vertical;
    int poolSize = 0;                        // the least number of idle objects a pool keeps
    engine::Vector2 defaultItemSize{100, 100};  // row size when there is no template and no size callback
    engine::Vector2 m_padding;               // gap between rows (x between columns, y between lines)
    bool reverse = false;                    // anchor the content at the far end (bottom or right)
    bool m_SnapEnable = false;
    engine::Vector2 m_SnapPivot{0.5f, 0.5f};  // point of the viewport (0..1 each) a snapped row aligns with
    static constexpr float m_SnapTriggerMinSpeed = 400.0f;  // content units per second
    bool showRefresher = false;
    engine::Handle<engine::GameObject> m_Refresher;

    // Callbacks, all optional.
    std::function<void(int, engine::RectTransform*)> updateFunc;   // fill a row
    std::function<void(int, engine::RectTransform*)> recycleFunc;  // a row leaves the view
    std::function<void(int)> refreshFunc;                          // pull-to-refresh: 1 from the start, 0 from the end
    std::function<int()> itemCountFunc;
    std::function<engine::Vector2(int)> itemSizeFunc;
    std::function<std::string(int)> itemNameFunc;
    // The script supplies row objects (a rect transform, or an object or component whose
    // object has one); with itemRecycleFunc it also takes them back.
    std::function<engine::Object*(int)> itemGetFunc;
    std::function<void(engine::RectTransform*)> itemRecycleFunc;
    std::function<void(int, engine::RectTransform*)> itemLayoutFunc;  // after a row was placed
    std::function<void(int, int)> snapIndexUpdate;                    // new index, previous index
    std::function<void()> snapMoveDone;
    // Native listeners of snap index changes (new, previous), after snapIndexUpdate.
    engine::UIEvent<int, int> onSnapIndexChanged;

    void SetUpdateFunc(std::function<void(int, engine::RectTransform*)> f) { updateFunc = std::move(f); }
    void SetRecycleFunc(std::function<void(int, engine::RectTransform*)> f) { recycleFunc = std::move(f); }
    void SetRefreshFunc(std::function<void(int)> f) { refreshFunc = std::move(f); }
    void SetItemSizeFunc(std::function<engine::Vector2(int)> f) { itemSizeFunc = std::move(f); }
    void SetItemCountFunc(std::function<int()> f) { itemCountFunc = std::move(f); }
    void SetLayoutFunc(std::function<void(int, engine::RectTransform*)> f) { itemLayoutFunc = std::move(f); }
    void SetItemNameFunc(std::function<std::string(int)> f) { itemNameFunc = std::move(f); }
    void SetItemGetFunc(std::function<engine::Object*(int)> f) { itemGetFunc = std::move(f); }
    void SetItemGetAndRecycleFunc(std::function<engine::Object*(int)> get,
                                  std::function<void(engine::RectTransform*)> recycle) {
        itemGetFunc = std::move(get);
        itemRecycleFunc = std::move(recycle);
    }
    void SetSnapIndexUpdateFunc(std::function<void(int, int)> f) { snapIndexUpdate = std::move(f); }
    void SetSnapMoveDoneFunc(std::function<void()> f) { snapMoveDone = std::move(f); }

    // Re-reads the row count and refreshes the shown rows: now with `immediately`,
    // otherwise one frame later (updates asked for while one is pending run one after
    // the other, a frame apart). `cb` runs when the update has run. The first update
    // sets the list up (templates, pools, content anchoring).
    base::Status UpdateData(bool recalculate = false, bool immediately = false, std::function<void()> cb = {});

    // Scrolls so that the row shows (clamped to the rows there are); refused in snap mode.
    base::Status ScrollTo(int index);
    // The same as an eased move lasting 1 / speed seconds (at once when speed <= 0).
    base::Status ScrollTo(int index, float speed);
    void ScrollToTop(float speed);
    // Sets the content's position as it is given.
    void ScrollToPos(engine::Vector2 position);
    // Makes the row the snap target and moves there.
    base::Status SetSnapIndex(int index);
    int SnapIndex() const { return m_SnapIndex; }

    // Scrolls so that the row exists, then returns its object (null when it has none,
    // e.g. in snap mode where ScrollTo is refused).
    base::Result<engine::RectTransform*> GetScrollItem(int index);
    // The row's object, or null, without scrolling.
    engine::RectTransform* GetScrollItemTranByIndex(int index) const;
    bool GetScrollItemIsInUse(int index) const { return GetScrollItemTranByIndex(index) != nullptr; }
    engine::RectTransform* GetItemTemplate(std::string_view name) const;

    int DataCount() const { return m_dataCount; }
    bool ShowRefresher() const { return showRefresher; }
    // Also shows or hides m_Refresher.
    void SetShowRefresher(bool show);

    // The scroll view's drag handlers: the primary pointer button only.
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    // ---- state, for tools and tests ----
    int GetCriticalItemIndex(CriticalItemType type) const { return criticalItemIndex[static_cast<int>(type)]; }
    const std::array<int, 4>& CriticalItemIndexes() const { return criticalItemIndex; }
    // The viewport in its own local space, and the content size last set.
    const engine::Rect& GetRefRect() const { return refRect; }
    engine::Vector2 GetRefSize() const { return refSize; }
    // The row's layout rectangle, laid out up to it when needed.
    base::Result<engine::Rect> EnsureItemRect(int index);
    // Whether the row overlaps the viewport, and whether it lies wholly inside it along
    // the scrolling axis (false outside [0, DataCount())).
    bool ShouldItemSeenAtIndex(int index);
    bool ShouldItemFullySeenAtIndex(int index);
    const ScrollItemPool* GetPool(std::string_view name) const;
    // Rows that have an object now.
    size_t ShownItemCount() const { return live_.size(); }
    bool IsInitialized() const { return initialized; }
    bool IsAutoScrolling() const { return m_AutoScroll; }
    bool IsDragging() const { return m_IsDragging; }
    // A deferred update is waiting.
    bool WillUpdateData() const { return willUpdateData; }
    bool IsVerticalLayout() const { return (static_cast<int>(m_layoutType) & 1) != 0; }

    // The ease of the animated scroll: quadratic in and out from a (u = 0) to b (u = 1).
    static float InOutQuad(float a, float b, float u);

    static void DeclareFields(engine::FieldList& f);

    void LateUpdate() override;

  protected:
    void SetContentAnchoredPosition(engine::Vector2 position) override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct PendingUpdate {
        bool recalculate = false;
        std::function<void()> cb;
    };
    // What the layout knows: rows [0, valid) have current rectangles, rows [0, computed)
    // have had one at least once (kept during an animated scroll).
    struct Layout {
        int valid = 0;
        int computed = 0;
        bool uniform = false;  // every row has `size`: positions are worked out directly
        engine::Vector2 size;
        engine::Vector2 step;  // size plus padding, as they were when the rows were laid out
        bool reverse = false;
        int perLine = 1;       // rows per column (line) of a uniform grid
        float maxAlong = 0;    // largest row size along the scrolling axis
        float extent = 0;      // far corner reached along the scrolling axis
        bool monotone = true;  // row positions never step backwards along the axis
    };

    // Setup
    base::Status InitScrollView();
    void InitPool();
    // Registers a template (park: move it under the pool node, inactive).
    base::Status AddItemTemplate(engine::RectTransform* templ, bool park);
    void InitRefRect();
    void ClearPool();
    void ReportIfFailed(const base::Status& status) const;

    // Updates
    base::Status InternalUpdateData(bool recalculate, const std::function<void()>& cb);
    void QueueDeferred(PendingUpdate update);
    void StartDeferred(PendingUpdate update);
    static engine::Routine DeferredUpdate(engine::Handle<ScrollRectEx> self, bool recalculate,
                                          std::function<void()> cb);
    void RunDeferred(bool recalculate, const std::function<void()>& cb);
    // Runs `body` as a walk over the rows: updates and moves that callbacks ask for
    // meanwhile run once the outermost walk is over.
    base::Status RunPass(const std::function<base::Status()>& body);
    void FinishPass();

    // Layout (ScrollRectExLayout.cpp)
    void InvalidateLayout();
    engine::Vector2 UniformPosition(int index) const;
    engine::Rect RectFor(engine::Vector2 topLeft, engine::Vector2 size) const;
    engine::Vector2 MovePos(engine::Vector2 p, engine::Vector2 prevSize, engine::Vector2 nextSize) const;
    float AlongKey(engine::Vector2 topLeft) const;
    base::Result<engine::Rect> LayOutTo(int index);
    base::Status LayOutAll();
    void ApplyContentSize();
    // The viewport in content space (origin at the content's top-left corner).
    const engine::Rect& ViewRect();
    // Rows [first, end) are the only ones that can overlap `view`.
    void CandidateRange(const engine::Rect& view, int& first, int& end);
    base::Result<bool> SeenAt(int index);
    ScrollItem& Resolved(int index);
    const std::string& GetItemName(int index);
    base::Result<engine::Vector2> GetItemSize(int index);
    base::Result<ScrollItemPool*> GetItemPool(int index);

    // Rows
    base::Status ResetCriticalItems();
    base::Status UpdateCriticalItems();
    base::Status CheckAndHideItem(int type);
    base::Status CheckAndShowItem(int type);
    base::Status GetNewItem(int index);
    base::Status SetDataForItemAtIndex(engine::RectTransform* item, int index);
    void RecycleOldItem(int index);
    engine::RectTransform* CreateNewScrollItem(const std::string& poolName, int index);
    void SetLive(int index, engine::RectTransform* item);
    void ClearLive(int index);
    void ReleaseAllRows(bool destroy);

    // Motion (ScrollRectExMotion.cpp)
    base::Result<float> ScrollTarget(int index);
    void MoveAlongAxis(float value);
    void StartEasedMove(float target, float speed);
    static engine::Routine EasedMove(engine::Handle<ScrollRectEx> self, uint32_t run, float start, float end,
                                     float duration);
    void SnapStep(float dt);
    int GetSnapRectIndex();
    base::Status SetSnapTarget(int index);
    void CheckRefresher();

    int m_dataCount = 0;
    int shownFirst_ = -1, shownLast_ = -1;  // the rows that had objects, for the run's summary line
    std::vector<ScrollItem> managedItems;  // one per data index; only grows
    std::map<std::string, std::unique_ptr<ScrollItemPool>, std::less<>> m_dictPools;
    std::map<std::string, engine::Handle<engine::RectTransform>, std::less<>> m_dictTemplates;
    std::map<std::string, engine::Vector2, std::less<>> m_dictSizes;
    std::deque<PendingUpdate> m_queueUpdate;
    std::array<int, 4> criticalItemIndex{-1, -1, -1, -1};
    engine::Rect refRect;
    engine::Vector2 refSize;
    engine::Vector2 m_prevPosition;
    engine::Vector2 m_curDelta;
    engine::Handle<engine::GameObject> poolNode;
    engine::Handle<engine::RectTransform> defaultItemTemplate;
    std::string defaultItemName_;

    engine::Vector2 m_SnapVelocity;
    engine::Rect m_SnapRect;
    bool m_SnapRectDirty = true;
    int m_SnapPrevIndex = -1;
    int m_SnapIndex = -1;
    bool snapMoving_ = false;    // moving towards m_SnapRect
    bool snapStepping_ = false;  // the move being applied is the snap move's own

    bool m_IsDragging = false;
    bool m_AutoScroll = false;
    bool initialized = false;
    bool willUpdateData = false;
    bool m_triggerRefresh = false;

    Layout layout_;
    uint32_t resolvePass_ = 1;  // rows resolved in an earlier pass have no name or pool
    std::vector<int> live_;     // the rows that have an object
    int passDepth_ = 0;
    std::deque<PendingUpdate> pendingInPass_;  // immediate updates asked for during a walk
    bool moveAfterPass_ = false;               // the content moved during a walk ...
    engine::Vector2 passDelta_;                // ... by this much
    bool suppressWalks_ = false;               // a move whose rows the caller rebuilds itself
    bool viewValid_ = false;
    engine::Rect viewCache_;
    uint32_t autoScrollRun_ = 0;
    engine::RoutineHandle deferredRoutine_;
    engine::RoutineHandle scrollRoutine_;
};

}  // namespace Game
