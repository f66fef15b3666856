#include "ui/pages/PageView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Game {

namespace {

// Paging speeds are compared with this share of the view's size, per second.
constexpr float kFlickShare = 0.2f;
// Within this distance of its page an axis lands exactly.
constexpr float kSnapDistance = 0.1f;
// The scroll view's inertia stops any speed below this (units per second).
constexpr float kStopSpeed = 1.0f;

bool IsZero(engine::Vector2 v) { return v == engine::Vector2::Zero(); }

}  // namespace

int PageView::ClampIndex(int index) const { return std::clamp(index, 0, PageCount() - 1); }

engine::RectTransform* PageView::PageAt(int index) const {
    if (index < 0 || index >= PageCount()) return nullptr;
    engine::RectTransform* page = m_Contents[static_cast<size_t>(index)].get();
    return page && !page->IsDestroyPending() ? page : nullptr;
}

void PageView::SetUpdateFunc(UpdateFunc func) {
    updateFunc = std::move(func);
    m_PrevContentIndex = -1;
}

void PageView::ScrollTo(int index) {
    if (PageCount() == 0) return;
    m_CurContentIndex = ClampIndex(index);
}

engine::Bounds PageView::GetBounds(const engine::RectTransform& tran) {
    if (!content.get()) return {};
    const engine::Matrix4x4 toView = viewRect()->worldToLocalMatrix();
    tran.GetWorldCorners(m_Corners.data());
    engine::Vector3 mn = toView.MultiplyPoint3x4(m_Corners[0]);
    engine::Vector3 mx = mn;
    for (size_t i = 1; i < m_Corners.size(); ++i) {
        const engine::Vector3 p = toView.MultiplyPoint3x4(m_Corners[i]);
        mn = engine::Vector3::Min(mn, p);
        mx = engine::Vector3::Max(mx, p);
    }
    engine::Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

void PageView::UpdatePageBounds() {
    const engine::Rect view = viewRect()->rect();
    m_CurViewBounds = engine::Bounds(engine::Vector3(view.center()), engine::Vector3(view.size()));
    // A page that is missing (index outside the list, object gone) leaves the last box.
    if (engine::RectTransform* page = PageAt(m_CurContentIndex)) m_CurContentBounds = GetBounds(*page);
}

engine::Vector2 PageView::CalculatePageOffset(const engine::Bounds& bounds, engine::Vector2 delta) const {
    engine::Vector2 offset;
    const engine::Vector3 vmin = m_CurViewBounds.min(), vmax = m_CurViewBounds.max();
    const engine::Vector3 pmin = bounds.min(), pmax = bounds.max();
    // A page smaller than the view on an axis lines up by its leading edge (left, top):
    // judged by both edges it would be pushed back and forth between them and never rest.
    if (horizontal) {
        const float left = pmin.x + delta.x, right = pmax.x + delta.x;
        if (left > vmin.x || right - left < vmax.x - vmin.x)
            offset.x = vmin.x - left;  // the page's left edge goes to the view's left edge
        else if (right < vmax.x)
            offset.x = vmax.x - right;
    }
    if (vertical) {
        const float top = pmax.y + delta.y, bottom = pmin.y + delta.y;
        if (top < vmax.y || top - bottom < vmax.y - vmin.y)
            offset.y = vmax.y - top;  // the page's top edge goes to the view's top edge
        else if (bottom > vmin.y)
            offset.y = vmin.y - bottom;
    }
    return offset;
}

void PageView::JudgementIndex() {
    if (PageCount() == 0) return;
    const engine::Vector2 v = m_CurVelocity;
    const engine::Vector3 size = m_CurViewBounds.size();
    if (horizontal) {
        if (-v.x > kFlickShare * size.x)  // flicked to the left: the next page
            m_CurContentIndex = ClampIndex(m_PrevContentIndex + 1);
        else if (v.x > kFlickShare * size.x)
            m_CurContentIndex = ClampIndex(m_PrevContentIndex - 1);
    }
    if (vertical) {
        if (v.y > kFlickShare * size.y)  // flicked upwards: the next page
            m_CurContentIndex = ClampIndex(m_PrevContentIndex + 1);
        else if (-v.y > kFlickShare * size.y)
            m_CurContentIndex = ClampIndex(m_PrevContentIndex - 1);
    }
}

void PageView::JudgementIndex(engine::Vector2 offset) {
    if (PageCount() == 0) return;
    const engine::Vector3 half = m_CurViewBounds.extents;
    if (horizontal) {
        if (offset.x > half.x)  // the current page was pulled left past half the view
            m_CurContentIndex = ClampIndex(m_CurContentIndex + 1);
        else if (-offset.x > half.x)
            m_CurContentIndex = ClampIndex(m_CurContentIndex - 1);
    }
    if (vertical) {
        if (-offset.y > half.y)  // pulled up past half the view
            m_CurContentIndex = ClampIndex(m_CurContentIndex + 1);
        else if (offset.y > half.y)
            m_CurContentIndex = ClampIndex(m_CurContentIndex - 1);
    }
}

void PageView::LateUpdate() {
    engine::RectTransform* c = content.get();
    if (!c) return;
    if (PageCount() == 0) {
        ScrollRect::LateUpdate();
        return;
    }
    m_CurContentIndex = ClampIndex(m_CurContentIndex);
    UpdatePageBounds();
    const float dt = engine::Time::unscaledDeltaTime();
    const engine::Vector2 offset = CalculatePageOffset(m_CurContentBounds, engine::Vector2::Zero());
    const engine::Vector2 anchored = c->anchoredPosition();
    engine::Vector2 position = anchored;

    // Gliding towards the current page. A frame without time moves nothing.
    const bool gliding = !m_IsDragging && (!IsZero(offset) || !IsZero(m_CurVelocity));
    bool stalled[2] = {false, false};
    if (gliding && dt > 0.0f) {
        m_CurVelocity = velocity();
        bool snapped = false;
        for (int axis = 0; axis < 2; ++axis) {
            if (std::fabs(offset[axis]) > kSnapDistance) {
                float speed = velocity()[axis];
                position[axis] = engine::math::SmoothDamp(anchored[axis], anchored[axis] + offset[axis], speed,
                                                          elasticity, std::numeric_limits<float>::infinity(), dt);
                m_CurVelocity[axis] = speed;
                // Inertia would drop a speed this low and the glide would stop short of
                // the page: this step moves the content itself.
                stalled[axis] = inertia && std::fabs(speed) < kStopSpeed;
            } else if (offset[axis] != 0.0f) {
                position[axis] = anchored[axis] + offset[axis];
                m_CurVelocity[axis] = 0.0f;
                snapped = true;
            }
        }
        SetVelocity(m_CurVelocity);
        if (snapped) SetContentAnchoredPosition(position);
    }

    // The scroll view's own work: elastic ends, inertia (which moves a glide when on).
    ScrollRect::LateUpdate();
    if (content.get() != c) return;  // a listener of the scroll view changed the content

    // Without inertia the glide moves the content itself.
    if (gliding && dt > 0.0f && !inertia) SetContentAnchoredPosition(position);
    if (stalled[0] || stalled[1]) {
        engine::Vector2 moved = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis)
            if (stalled[axis]) moved[axis] = position[axis];
        SetContentAnchoredPosition(moved);
    }

    if (m_IsDragging) {
        if (inertia) m_CurVelocity = velocity();
        if (!IsZero(m_CurVelocity)) JudgementIndex(offset);
        return;
    }
    if (m_PrevContentIndex != m_CurContentIndex) {
        m_PrevContentIndex = m_CurContentIndex;
        engine::RunReport::Summary("pages", "page view '" + gameObject()->name() + "' on page " +
                                                std::to_string(m_CurContentIndex + 1) + " of " +
                                                std::to_string(m_Contents.size()));
        if (updateFunc) {
            UpdateFunc func = updateFunc;  // the function may replace itself
            func(m_CurContentIndex, PageAt(m_CurContentIndex));
        }
    }
}

void PageView::OnScroll(engine::PointerEventData& eventData) {
    if (!IsActive()) return;
    ScrollRect::OnScroll(eventData);
    UpdatePageBounds();
}

void PageView::OnBeginDrag(engine::PointerEventData& eventData) {
    if (eventData.button != engine::PointerEventData::InputButton::Left || !IsActive()) return;
    ScrollRect::OnBeginDrag(eventData);
    UpdatePageBounds();
    m_IsDragging = true;
}

void PageView::OnEndDrag(engine::PointerEventData& eventData) {
    if (eventData.button != engine::PointerEventData::InputButton::Left) return;
    ScrollRect::OnEndDrag(eventData);
    m_IsDragging = false;
    JudgementIndex();
}

void PageView::OnDisable() {
    // A view turned off under the finger gets no drag end: it must not stay dragging.
    m_IsDragging = false;
    ScrollRect::OnDisable();
}

void PageView::OnDestroy() {
    updateFunc = nullptr;
    ScrollRect::OnDestroy();
}

void PageView::DeclareFields(engine::FieldList& f) {
    ScrollRect::DeclareFields(f);
    f.Add("m_Contents", &PageView::m_Contents);
}

}  // namespace Game
