// ScrollRectEx: where rows lie. Row rectangles are in content space with the origin at
// the content's top-left corner (where rows are anchored) and y growing upwards; a row
// at top-left corner p with size s covers (p.x, p.y - s.y) to (p.x + s.x, p.y).
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "ui/scroll/ScrollRectEx.h"

namespace Game {

using engine::Rect;
using engine::RectTransform;
using engine::Vector2;

namespace {

// How far from the origin a rectangle reaches along one axis.
float FarCorner(const Rect& r, bool verticalAxis) {
    return verticalAxis ? std::max(std::fabs(r.yMin()), std::fabs(r.yMax()))
                        : std::max(std::fabs(r.xMin()), std::fabs(r.xMax()));
}

// Rows of a uniform grid line (column): the first row, then each further one while
// the next position neither reaches the edge nor makes the row end past it.
int RowsPerLine(float step, float size, float edge, int count) {
    if (!(step > 0)) return std::max(count, 1);  // never wraps
    int rows = 1;
    while (rows < count) {
        const float p = static_cast<float>(rows) * step;
        if (p >= edge || p + size > edge) break;
        ++rows;
    }
    return rows;
}

}  // namespace

Rect ScrollRectEx::RectFor(Vector2 topLeft, Vector2 size) const {
    return {topLeft.x, topLeft.y - size.y, size.x, size.y};
}

Vector2 ScrollRectEx::MovePos(Vector2 p, Vector2 s, Vector2 n) const {
    switch (m_layoutType) {
        case ItemLayoutType::Vertical:
            p.y -= s.y + m_padding.y;
            break;
        case ItemLayoutType::Horizontal:
            p.x += s.x + m_padding.x;
            break;
        case ItemLayoutType::VerticalThenHorizontal:
            p.y -= s.y + m_padding.y;
            if (p.y <= -refRect.height || p.y - n.y < -refRect.height) {
                p.y = 0;
                p.x += reverse ? -(s.x + m_padding.x) : s.x + m_padding.x;
            }
            break;
        case ItemLayoutType::HorizontalThenVertical:
            p.x += s.x + m_padding.x;
            if (p.x >= refRect.width || p.x + n.x > refRect.width) {
                p.x = 0;
                p.y += reverse ? s.y + m_padding.y : -(s.y + m_padding.y);
            }
            break;
    }
    return p;
}

float ScrollRectEx::AlongKey(Vector2 p) const {
    // Oriented so that it never decreases from one row to the next.
    switch (m_layoutType) {
        case ItemLayoutType::Vertical: return -p.y;
        case ItemLayoutType::HorizontalThenVertical: return reverse ? p.y : -p.y;
        case ItemLayoutType::Horizontal: return p.x;
        case ItemLayoutType::VerticalThenHorizontal: return reverse ? -p.x : p.x;
    }
    return 0;
}

void ScrollRectEx::InvalidateLayout() {
    layout_.valid = 0;
    if (!m_AutoScroll) layout_.computed = 0;
    layout_.extent = 0;
    layout_.maxAlong = 0;
    layout_.monotone = true;
    // Every row has the default template's size unless a callback can say otherwise.
    layout_.uniform = !itemSizeFunc && !itemNameFunc && !(itemGetFunc && !itemRecycleFunc);
    if (!layout_.uniform) return;
    Vector2 size = defaultItemSize;
    if (!defaultItemName_.empty())
        if (auto it = m_dictSizes.find(defaultItemName_); it != m_dictSizes.end()) size = it->second;
    layout_.size = size;
    const bool verticalAxis = IsVerticalLayout();
    layout_.maxAlong = std::max(verticalAxis ? size.y : size.x, 0.0f);
    const float stepX = size.x + m_padding.x, stepY = size.y + m_padding.y;
    layout_.step = {stepX, stepY};
    layout_.reverse = reverse;
    layout_.perLine = 1;
    switch (m_layoutType) {
        case ItemLayoutType::Vertical: layout_.monotone = stepY >= 0; break;
        case ItemLayoutType::Horizontal: layout_.monotone = stepX >= 0; break;
        case ItemLayoutType::VerticalThenHorizontal:
            layout_.perLine = RowsPerLine(stepY, size.y, refRect.height, m_dataCount);
            layout_.monotone = stepX >= 0;
            break;
        case ItemLayoutType::HorizontalThenVertical:
            layout_.perLine = RowsPerLine(stepX, size.x, refRect.width, m_dataCount);
            layout_.monotone = stepY >= 0;
            break;
    }
}

Vector2 ScrollRectEx::UniformPosition(int index) const {
    // The settings the rows were laid out with: like cached rectangles, the positions
    // change only when the rows are laid out again.
    const float stepX = layout_.step.x, stepY = layout_.step.y;
    const float lineSign = layout_.reverse ? -1.0f : 1.0f;
    const int line = index / layout_.perLine;
    const int inLine = index % layout_.perLine;
    switch (m_layoutType) {
        case ItemLayoutType::Vertical: return {0, -static_cast<float>(index) * stepY};
        case ItemLayoutType::Horizontal: return {static_cast<float>(index) * stepX, 0};
        case ItemLayoutType::VerticalThenHorizontal:
            return {lineSign * static_cast<float>(line) * stepX, -static_cast<float>(inLine) * stepY};
        case ItemLayoutType::HorizontalThenVertical:
            return {static_cast<float>(inLine) * stepX, -lineSign * static_cast<float>(line) * stepY};
    }
    return {};
}

base::Result<Rect> ScrollRectEx::EnsureItemRect(int index) {
    if (passDepth_ > 0) return LayOutTo(index);
    base::Result<Rect> out = base::Fail("");
    (void)RunPass([&] {
        out = LayOutTo(index);
        return base::Ok();
    });
    return out;
}

base::Result<Rect> ScrollRectEx::LayOutTo(int index) {
    if (index < 0 || index >= m_dataCount)
        return base::Fail(engine::Log::Render("ScrollRectEx on '{0}': row {1} is not one of its {2} rows", name(),
                                              index, m_dataCount));
    if (layout_.uniform) return RectFor(UniformPosition(index), layout_.size);
    if (index < layout_.valid) return managedItems[index].rect;
    // During an animated scroll rows keep the rectangles they have.
    if (m_AutoScroll && index < layout_.computed) return managedItems[index].rect;
    const bool verticalAxis = IsVerticalLayout();
    for (int i = layout_.valid; i <= index; ++i) {
        if (m_AutoScroll && i < layout_.computed) continue;
        base::Result<Vector2> size = GetItemSize(i);
        if (!size.ok()) {
            ApplyContentSize();
            return base::Fail(size.error());
        }
        Vector2 p;
        if (i > 0) {
            const Rect& prev = managedItems[i - 1].rect;
            const Vector2 prevTopLeft{prev.x, prev.yMax()};
            p = MovePos(prevTopLeft, prev.size(), *size);
            if (AlongKey(p) < AlongKey(prevTopLeft)) layout_.monotone = false;
        }
        const Rect r = RectFor(p, *size);
        managedItems[i].rect = r;
        layout_.maxAlong = std::max(layout_.maxAlong, verticalAxis ? size->y : size->x);
        layout_.extent = std::max(layout_.extent, FarCorner(r, verticalAxis));
        if (i == layout_.valid) layout_.valid = i + 1;
        layout_.computed = std::max(layout_.computed, i + 1);
    }
    ApplyContentSize();
    return managedItems[index].rect;
}

base::Status ScrollRectEx::LayOutAll() {
    if (m_dataCount <= 0) {
        ApplyContentSize();
        return base::Ok();
    }
    if (layout_.uniform) {
        const bool verticalAxis = IsVerticalLayout();
        const Rect first = RectFor(UniformPosition(0), layout_.size);
        const Rect last = RectFor(UniformPosition(m_dataCount - 1), layout_.size);
        layout_.extent = std::max(FarCorner(first, verticalAxis), FarCorner(last, verticalAxis));
        ApplyContentSize();
        return base::Ok();
    }
    base::Result<Rect> r = LayOutTo(m_dataCount - 1);
    return r.ok() ? base::Ok() : base::Fail(r.error());
}

void ScrollRectEx::ApplyContentSize() {
    RectTransform* c = content.get();
    if (!c) return;
    const bool verticalAxis = IsVerticalLayout();
    const Vector2 size = verticalAxis ? Vector2(refRect.width, layout_.extent) : Vector2(layout_.extent, refRect.height);
    if (size == refSize) return;
    // Rows keep their rectangles during an animated scroll; the content only grows then.
    if (m_AutoScroll && (verticalAxis ? size.y < refSize.y : size.x < refSize.x)) return;
    refSize = size;
    c->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
    c->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
    viewValid_ = false;
}

const Rect& ScrollRectEx::ViewRect() {
    if (viewValid_) return viewCache_;
    RectTransform* c = content.get();
    RectTransform* view = viewRect();
    if (!c || !view) return viewCache_;
    Rect inContent;
    if (c->parent() == view && c->localRotation() == engine::Quaternion::Identity() &&
        c->localScale() == engine::Vector3::One()) {
        // The usual set-up: the content is a plain child of the viewport.
        const Rect vr = view->rect();
        const Vector2 offset = c->localPosition().xy();
        inContent = {vr.x - offset.x, vr.y - offset.y, vr.width, vr.height};
    } else {
        engine::Vector3 corners[4];
        view->GetWorldCorners(corners);
        const engine::Matrix4x4 toContent = c->worldToLocalMatrix();
        const Vector2 a = toContent.MultiplyPoint3x4(corners[0]).xy();
        const Vector2 b = toContent.MultiplyPoint3x4(corners[2]).xy();
        inContent = Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
    const Rect cr = c->rect();
    viewCache_ = {inContent.x - cr.xMin(), inContent.y - cr.yMax(), inContent.width, inContent.height};
    viewValid_ = true;
    return viewCache_;
}

void ScrollRectEx::CandidateRange(const Rect& view, int& first, int& end) {
    first = 0;
    end = m_dataCount;
    if (!layout_.monotone || m_dataCount <= 0) return;
    // A row can overlap the view only when its top-left corner lies in this window
    // along the scrolling axis (widened a little: each candidate is tested exactly).
    const float margin = 1.0f;
    float lo, hi;
    if (IsVerticalLayout()) {
        lo = view.yMin() - margin;
        hi = view.yMax() + layout_.maxAlong + margin;
    } else {
        lo = view.xMin() - layout_.maxAlong - margin;
        hi = view.xMax() + margin;
    }
    // AlongKey turns the window around where the key runs against the axis.
    const float kLo = std::min(AlongKey(IsVerticalLayout() ? Vector2(0, lo) : Vector2(lo, 0)),
                               AlongKey(IsVerticalLayout() ? Vector2(0, hi) : Vector2(hi, 0)));
    const float kHi = std::max(AlongKey(IsVerticalLayout() ? Vector2(0, lo) : Vector2(lo, 0)),
                               AlongKey(IsVerticalLayout() ? Vector2(0, hi) : Vector2(hi, 0)));
    auto keyAt = [this](int i) {
        const Rect r = layout_.uniform ? RectFor(UniformPosition(i), layout_.size) : managedItems[i].rect;
        return AlongKey({r.x, r.yMax()});
    };
    // Keys never decrease with the index: two binary searches.
    int a = 0, b = m_dataCount;
    while (a < b) {
        const int mid = a + (b - a) / 2;
        if (keyAt(mid) <= kLo)
            a = mid + 1;
        else
            b = mid;
    }
    first = a;
    b = m_dataCount;
    while (a < b) {
        const int mid = a + (b - a) / 2;
        if (keyAt(mid) < kHi)
            a = mid + 1;
        else
            b = mid;
    }
    end = a;
}

base::Result<bool> ScrollRectEx::SeenAt(int index) {
    if (index < 0 || index >= m_dataCount) return false;
    base::Result<Rect> r = LayOutTo(index);
    if (!r.ok()) return base::Fail(r.error());
    return r->Overlaps(ViewRect());
}

bool ScrollRectEx::ShouldItemSeenAtIndex(int index) {
    if (index < 0 || index >= m_dataCount) return false;
    viewValid_ = false;
    base::Result<bool> seen = base::Fail("");
    (void)RunPass([&] {
        seen = SeenAt(index);
        return base::Ok();
    });
    return seen.ok() && *seen;
}

bool ScrollRectEx::ShouldItemFullySeenAtIndex(int index) {
    if (index < 0 || index >= m_dataCount) return false;
    base::Result<Rect> r = EnsureItemRect(index);
    if (!r.ok()) return false;
    viewValid_ = false;
    const Rect& view = ViewRect();
    if (IsVerticalLayout()) return r->yMin() >= view.yMin() && r->yMax() <= view.yMax();
    return r->xMin() >= view.xMin() && r->xMax() <= view.xMax();
}

}  // namespace Game
