// ScrollRectEx: moving the content. Every move goes through SetContentAnchoredPosition,
// which recycles and shows rows; ScrollTo and friends, the eased move, snapping to rows
// and the pull-to-refresh check live here.
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "ui/scroll/ScrollRectEx.h"

namespace Game {

using engine::Log;
using engine::LogLevel;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
namespace math = engine::math;

namespace {
// The snap move: a critically damped spring that reaches its row in about this long.
constexpr float kSnapSmoothTime = 0.1f;
// Closer than this, the snap move lands on its target.
constexpr float kSnapLanding = 0.5f;
// Pulled further than this past an end arms the refresher; slower than this counts as at rest.
constexpr float kRefreshPull = 0.1f;
constexpr float kRefreshRest = 0.1f;
}  // namespace

float ScrollRectEx::InOutQuad(float a, float b, float u) {
    const float v = 2 * u;
    if (v < 1) return a + (b - a) * 0.5f * v * v;
    return a - (b - a) * 0.5f * ((v - 1) * (v - 3) - 1);
}

void ScrollRectEx::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    ScrollRect::SetContentAnchoredPosition(position);
    const Vector2 now = c->anchoredPosition();
    const Vector2 delta = now - m_prevPosition;
    if (!initialized) {
        m_prevPosition = now;
        return;
    }
    if (delta == Vector2::Zero()) return;
    m_curDelta = delta;
    m_prevPosition = now;
    // A walk in progress keeps the view it started with; the list's own moves do not.
    if (passDepth_ == 0 || suppressWalks_) viewValid_ = false;
    if (!snapStepping_) m_SnapRectDirty = true;
    if (suppressWalks_) return;
    if (passDepth_ > 0) {
        // Moved from a callback while rows are being walked: the rows follow after the walk.
        moveAfterPass_ = true;
        passDelta_ = passDelta_ + delta;
        return;
    }
    ReportIfFailed(RunPass([this] { return UpdateCriticalItems(); }));
}

void ScrollRectEx::MoveAlongAxis(float value) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 pos = c->anchoredPosition();
    if (IsVerticalLayout())
        pos.y = value;
    else
        pos.x = value;
    SetContentAnchoredPosition(pos);
}

base::Result<float> ScrollRectEx::ScrollTarget(int index) {
    index = math::EngineClamp(index, 0, m_dataCount - 1);
    base::Result<Rect> rect = LayOutTo(index);
    if (!rect.ok()) return base::Fail(rect.error());
    const Rect& r = *rect;
    const Vector2 pivot = content->pivot();
    // The engine clamp: with content shorter than the view the bounds are inverted.
    if (!IsVerticalLayout()) {
        if (!reverse)
            return math::EngineClamp(refRect.width - r.xMax(), refRect.width * (1 - pivot.x) - refSize.x, 0.0f);
        return math::EngineClamp(-r.xMax(), 0.0f, refSize.x - refRect.width * (1 - pivot.x));
    }
    if (!reverse) return std::max(math::EngineClamp(-r.yMax(), 0.0f, refSize.y - refRect.height * pivot.y), 0.0f);
    // Anchored at the bottom: the row's top at the view's top, within the content's range.
    return math::EngineClamp(refRect.height - refSize.y - r.yMax(), refRect.height - refSize.y, 0.0f);
}

base::Status ScrollRectEx::ScrollTo(int index) { return ScrollTo(index, 0.0f); }

base::Status ScrollRectEx::ScrollTo(int index, float speed) {
    if (m_SnapEnable) {
        Log::Warning("Auto scroll to can't use in snap mode");
        return base::Ok();
    }
    if (m_dataCount <= 0 || !content.get()) return base::Ok();
    viewValid_ = false;
    base::Result<float> target = base::Fail("");
    // The target is worked out as a walk (size callbacks); the move itself is not.
    (void)RunPass([&] {
        target = ScrollTarget(index);
        return base::Ok();
    });
    if (!target.ok()) return base::Fail(target.error());
    if (speed > 0)
        StartEasedMove(*target, speed);
    else
        MoveAlongAxis(*target);
    return base::Ok();
}

void ScrollRectEx::ScrollToTop(float speed) {
    if (!content.get()) return;
    if (speed > 0)
        StartEasedMove(0, speed);
    else
        MoveAlongAxis(0);
}

void ScrollRectEx::ScrollToPos(Vector2 position) {
    Log::Info("ScollerEX:ScrollToPos:" + engine::ToString(position));
    SetContentAnchoredPosition(position);
}

base::Result<RectTransform*> ScrollRectEx::GetScrollItem(int index) {
    if (base::Status s = ScrollTo(index); !s.ok()) return base::Fail(s.error());
    return GetScrollItemTranByIndex(index);
}

void ScrollRectEx::StartEasedMove(float target, float speed) {
    if (scrollRoutine_) StopCoroutine(scrollRoutine_);
    scrollRoutine_ = {};
    if (!gameObject()->activeInHierarchy()) {
        MoveAlongAxis(target);  // no routine runs on an inactive object
        return;
    }
    StopMovement();
    const Vector2 pos = content->anchoredPosition();
    const float start = IsVerticalLayout() ? pos.y : pos.x;
    scrollRoutine_ = StartCoroutine(EasedMove(this, ++autoScrollRun_, start, target, 1.0f / speed));
}

engine::Routine ScrollRectEx::EasedMove(engine::Handle<ScrollRectEx> self, uint32_t run, float start, float end,
                                        float duration) {
    // Clears the flag however the routine ends (finished, stopped, its list destroyed),
    // unless a newer move has taken over.
    struct Flag {
        engine::Handle<ScrollRectEx> list;
        uint32_t run;
        ~Flag() {
            if (ScrollRectEx* s = list.get(); s && s->autoScrollRun_ == run) s->m_AutoScroll = false;
        }
    } flag{self, run};
    if (ScrollRectEx* s = self.get())
        s->m_AutoScroll = true;
    else
        co_return;
    float t = 0;
    while (true) {
        co_await engine::NextFrame();
        ScrollRectEx* s = self.get();
        if (!s || s->m_IsDragging) co_return;  // a drag takes over
        t += engine::Time::deltaTime();
        if (duration - t <= 0.0001f) {
            s->MoveAlongAxis(end);
            co_return;
        }
        s->MoveAlongAxis(InOutQuad(start, end, t / duration));
    }
}

// ---- snapping ------------------------------------------------------------------

void ScrollRectEx::LateUpdate() {
    viewValid_ = false;
    ScrollRect::LateUpdate();
    if (!initialized) return;
    if (m_SnapEnable) SnapStep(engine::Time::unscaledDeltaTime());
    if (showRefresher) CheckRefresher();
}

int ScrollRectEx::GetSnapRectIndex() {
    const int up = criticalItemIndex[static_cast<int>(CriticalItemType::UpToHide)];
    const int down = criticalItemIndex[static_cast<int>(CriticalItemType::DownToHide)];
    if (up < 0 || down < up) return -1;
    const Rect& view = ViewRect();
    const Vector2 point{view.x + view.width * m_SnapPivot.x, view.y + view.height * m_SnapPivot.y};
    for (int i = up; i <= down && i < m_dataCount; ++i) {
        base::Result<Rect> r = LayOutTo(i);
        if (r.ok() && r->Contains(point)) return i;
    }
    return up;
}

base::Status ScrollRectEx::SetSnapTarget(int index) {
    base::Status status = RunPass([&] {
        base::Result<Rect> r = LayOutTo(index);
        if (!r.ok()) return base::Status(base::Fail(r.error()));
        m_SnapRect = *r;
        return base::Ok();
    });
    if (!status.ok()) return status;
    m_SnapRectDirty = false;
    snapMoving_ = true;
    if (index != m_SnapIndex) {
        m_SnapPrevIndex = m_SnapIndex;
        m_SnapIndex = index;
        if (snapIndexUpdate) {
            auto changed = snapIndexUpdate;
            changed(m_SnapIndex, m_SnapPrevIndex);
        }
        onSnapIndexChanged.Invoke(m_SnapIndex, m_SnapPrevIndex);
    }
    return base::Ok();
}

base::Status ScrollRectEx::SetSnapIndex(int index) {
    if (m_dataCount <= 0) return base::Ok();
    StopMovement();
    m_SnapVelocity = Vector2();
    return SetSnapTarget(math::EngineClamp(index, 0, m_dataCount - 1));
}

void ScrollRectEx::SnapStep(float dt) {
    if (m_dataCount <= 0 || !content.get()) return;
    if (m_IsDragging) {
        m_SnapRectDirty = true;
        snapMoving_ = false;
        return;
    }
    const Vector2 v = velocity();
    if (std::fabs(v.x) > m_SnapTriggerMinSpeed || std::fabs(v.y) > m_SnapTriggerMinSpeed) return;
    if (m_SnapRectDirty) {
        const int index = [&] {
            int found = -1;
            (void)RunPass([&] {
                found = GetSnapRectIndex();
                return base::Ok();
            });
            return found;
        }();
        if (index < 0) return;
        ReportIfFailed(SetSnapTarget(index));
    }
    if (!snapMoving_) return;
    StopMovement();
    // The move that puts the target row's pivot point on the view's.
    RectTransform* c = content.get();
    const Rect& view = ViewRect();
    const Vector2 viewPoint{view.x + view.width * m_SnapPivot.x, view.y + view.height * m_SnapPivot.y};
    const Vector2 rowPoint{m_SnapRect.x + m_SnapRect.width * m_SnapPivot.x,
                           m_SnapRect.y + m_SnapRect.height * m_SnapPivot.y};
    const engine::Vector3 scale = c->localScale();
    const Vector2 current = c->anchoredPosition();
    Vector2 target = current + Vector2((viewPoint.x - rowPoint.x) * scale.x, (viewPoint.y - rowPoint.y) * scale.y);
    UpdateBounds();
    target = target + CalculateOffset(target - current);  // within the content's scroll range
    const int axis = IsVerticalLayout() ? 1 : 0;
    float speed = m_SnapVelocity[axis];
    float next = math::SmoothDamp(current[axis], target[axis], speed, kSnapSmoothTime,
                                  std::numeric_limits<float>::infinity(), dt);
    const bool landed = std::fabs(next - target[axis]) < kSnapLanding;
    if (landed) {
        next = target[axis];
        speed = 0;
    }
    m_SnapVelocity = Vector2();
    m_SnapVelocity[axis] = speed;
    snapStepping_ = true;
    MoveAlongAxis(next);
    snapStepping_ = false;
    if (landed) {
        snapMoving_ = false;
        if (snapMoveDone) {
            auto done = snapMoveDone;
            done();
        }
    }
}

// ---- pull to refresh, dragging -------------------------------------------------

void ScrollRectEx::CheckRefresher() {
    const int axis = IsVerticalLayout() ? 1 : 0;
    if (m_IsDragging) {
        UpdateBounds();
        m_triggerRefresh = std::fabs(CalculateOffset(Vector2::Zero())[axis]) > kRefreshPull;
        return;
    }
    if (!m_triggerRefresh) return;
    const Vector2 v = velocity();
    if (std::fabs(v.x) > kRefreshRest || std::fabs(v.y) > kRefreshRest) return;
    m_triggerRefresh = false;
    const int direction = (m_curDelta.y > 0 || m_curDelta.x < 0) ? 1 : 0;
    if (refreshFunc) {
        auto refresh = refreshFunc;
        refresh(direction);
    }
}

void ScrollRectEx::OnBeginDrag(engine::PointerEventData& eventData) {
    if (eventData.button != engine::PointerEventData::InputButton::Left || !IsActive()) return;
    m_IsDragging = true;
    m_SnapRectDirty = true;
    ScrollRect::OnBeginDrag(eventData);
}

void ScrollRectEx::OnEndDrag(engine::PointerEventData& eventData) {
    if (eventData.button != engine::PointerEventData::InputButton::Left) return;
    m_IsDragging = false;
    ScrollRect::OnEndDrag(eventData);
}

}  // namespace Game
