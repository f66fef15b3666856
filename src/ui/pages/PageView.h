#pragma once
// Game::PageView: a scroll view that moves one page at a time.
//
// The content rectangle holds a row (horizontal) or column (vertical) of pages, listed
// in order in Contents. While the finger is down the content follows it (the scroll
// view's drag), and a drag that pulls the current page more than half a view away
// makes its neighbour current. When the finger lifts, a flick faster than a fifth of
// the view's size per second moves one page on from the page the drag began on; then
// the content glides (smooth-damp with the scroll view's elasticity as smoothing time,
// moved by the scroll view's inertia when that is on, directly otherwise) until the
// current page lines up with the view, landing exactly once it is within 0.1 units.
// Each page that becomes current while no drag is in progress is reported once to
// the update function (index, page). Indices are 0-based.
//
//   pages->SetContents({page0, page1, page2});
//   pages->SetUpdateFunc([](int index, engine::RectTransform* page) { ... });  // reports the current page next frame
//   pages->ScrollTo(2);                                                        // glides there from the next frame
//
// A view without pages pages nothing: it is then a plain scroll view. A current index
// beyond a shortened page list is brought back to the last page.
#include <array>
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/ScrollRect.h"

namespace Game {

class PageView : public engine::ScrollRect {
    STOREY_COMPONENT(PageView)

  public:
    using UpdateFunc = std::function<void(int, engine::RectTransform*)>;

    // The pages, first (leftmost or topmost) to last.
    const std::vector<engine::Handle<engine::RectTransform>>& Contents() const { return m_Contents; }
    void SetContents(std::vector<engine::Handle<engine::RectTransform>> pages) { m_Contents = std::move(pages); }

    // Setting the function this way reports nothing until the page changes.
    UpdateFunc updateFunc;
    // Sets the function and reports the current page at the next frame without a drag.
    void SetUpdateFunc(UpdateFunc func);
    // Makes page `index` (kept inside the list) current; nothing without pages.
    void ScrollTo(int index);

    int CurContentIndex() const { return m_CurContentIndex; }
    int PrevContentIndex() const { return m_PrevContentIndex; }
    bool IsDragging() const { return m_IsDragging; }
    engine::Vector2 CurVelocity() const { return m_CurVelocity; }

    void OnScroll(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void LateUpdate() override;

    // The scroll view's fields, then "m_Contents" (references to the pages).
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // The box holding `tran`'s corners in the view's local space (empty without content).
    engine::Bounds GetBounds(const engine::RectTransform& tran);
    void UpdatePageBounds();
    // The move that lines the page box `bounds`, shifted by `delta`, up with the view.
    engine::Vector2 CalculatePageOffset(const engine::Bounds& bounds, engine::Vector2 delta) const;
    // The flick rule (drag end) and the half-way rule (while dragging).
    void JudgementIndex();
    void JudgementIndex(engine::Vector2 offset);
    int PageCount() const { return static_cast<int>(m_Contents.size()); }
    int ClampIndex(int index) const;
    engine::RectTransform* PageAt(int index) const;

    std::vector<engine::Handle<engine::RectTransform>> m_Contents;
    bool m_IsDragging = false;
    engine::Vector2 m_CurVelocity;
    int m_PrevContentIndex = 0;
    int m_CurContentIndex = 0;
    engine::Bounds m_CurViewBounds;
    engine::Bounds m_CurContentBounds;
    std::array<engine::Vector3, 4> m_Corners{};
};

}  // namespace Game
