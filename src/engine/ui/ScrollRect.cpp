/*
 * Moves a content rectangle behind a view by dragging, wheel, inertia and elastic return. Both
 * boxes are kept in the view's local space: UpdateBounds refreshes them, CalculateOffset reads
 * them to find how far the content must move to cover the view again, and
 * SetContentAnchoredPosition is the single place that moves the content. The pointer handlers move
 * it at once and leave dragging, scrolling and velocity state behind for LateUpdate, which eases
 * or coasts once per frame and reports changes. Code that calls CalculateOffset must have
 * refreshed the bounds first, since it works on the stored boxes.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return gameObject()->rectTransform();
}

void ScrollRect::OnEnable() {
    // Enabling again makes the next scroll or frame rebuild the layout once more.
    hasRebuiltLayout_ = false;
    velocity_ = Vector2::Zero();
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    scrolling_ = false;
    velocity_ = Vector2::Zero();
}

void ScrollRect::EnsureLayoutHasRebuilt() {
    if (hasRebuiltLayout_) return;
    // Set before the rebuild so that a call arriving during it returns at once. It also stays set
    // when no canvas is found, so the search is not repeated until the next enable.
    hasRebuiltLayout_ = true;
    if (const Canvas* c = Canvas::Of(gameObject()))
        if (RectTransform* root = c->rootCanvas()->rectTransform())
            LayoutRebuilder::ForceRebuildLayoutImmediate(root);
}

Bounds ScrollRect::GetContentBounds() const {
    const RectTransform* c = content.get();
    const RectTransform* view = viewRect();
    if (!c || !view) return {};
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    const Matrix4x4 toView = view->worldToLocalMatrix();
    // All four corners are needed because content rotated relative to the view can have its
    // extremes at any of them.
    Vector3 mn = toView.MultiplyPoint3x4(corners[0]), mx = mn;
    for (int i = 1; i < 4; ++i) {
        const Vector3 p = toView.MultiplyPoint3x4(corners[i]);
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

void ScrollRect::AdjustBounds(const Bounds& view, Vector2 pivot, Vector3& contentSize, Vector3& contentPos) {
    // Content smaller than the view counts as the view's size, placed as its pivot says.
    const Vector3 excess = view.size() - contentSize;
    if (excess.x > 0) {
        contentPos.x -= excess.x * (pivot.x - 0.5f);
        contentSize.x = view.size().x;
    }
    if (excess.y > 0) {
        contentPos.y -= excess.y * (pivot.y - 0.5f);
        contentSize.y = view.size().y;
    }
}

void ScrollRect::UpdateBounds() {
    const RectTransform* view = viewRect();
    if (!view) return;
    const Rect vr = view->rect();
    viewBounds_ = Bounds(Vector3(vr.center()), Vector3(vr.size()));
    // Without content this leaves an empty box, so bounds of an earlier content do not linger.
    contentBounds_ = GetContentBounds();
    const RectTransform* c = content.get();
    if (!c) return;
    Vector3 size = contentBounds_.size(), pos = contentBounds_.center;
    const Vector2 pivot = c->pivot();
    AdjustBounds(viewBounds_, pivot, size, pos);
    contentBounds_.SetSize(size);
    contentBounds_.center = pos;
    if (movementType == MovementType::Clamped) {
        // Keep the grown bounds inside the view for clamped content.
        Vector2 delta;
        const Vector3 vmin = viewBounds_.min(), vmax = viewBounds_.max();
        const Vector3 cmin = contentBounds_.min(), cmax = contentBounds_.max();
        // The content is now at least as large as the view, so the smaller of the two moves closes
        // the gap without opening one on the other side. With a view of 0..200 and content of
        // -150..150, the moves are 150 and 50, and taking 50 gives -100..200. Only the stored box
        // shifts here, not the content itself.
        if (vmax.x > cmax.x)
            delta.x = std::min(vmin.x - cmin.x, vmax.x - cmax.x);
        else if (vmin.x < cmin.x)
            delta.x = std::max(vmin.x - cmin.x, vmax.x - cmax.x);
        if (vmin.y < cmin.y)
            delta.y = std::max(vmin.y - cmin.y, vmax.y - cmax.y);
        else if (vmax.y > cmax.y)
            delta.y = std::min(vmin.y - cmin.y, vmax.y - cmax.y);
        if (delta.SqrMagnitude() > math::kEpsilon) {
            pos = contentBounds_.center + Vector3(delta);
            // An axis that does not scroll keeps its box where it is.
            if (!horizontal) pos.x = contentBounds_.center.x;
            if (!vertical) pos.y = contentBounds_.center.y;
            AdjustBounds(viewBounds_, pivot, size, pos);
            contentBounds_.SetSize(size);
            contentBounds_.center = pos;
        }
    }
}

// Returns the extra move that brings the content back over the view after it has moved by delta;
// zero means no gap. With a view of 0..200, content of -100..200 and delta.x 120, the left edge
// lands at 20 and the offset is -20. An axis that does not scroll yields zero, and gaps up to
// 0.001 are ignored so that rounding does not start a correction.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 mn = contentBounds_.min().xy(), mx = contentBounds_.max().xy();
    const Vector2 vmin = viewBounds_.min().xy(), vmax = viewBounds_.max().xy();
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        const float maxOffset = vmax.x - mx.x;
        const float minOffset = vmin.x - mn.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        const float maxOffset = vmax.y - mx.y;
        const float minOffset = vmin.y - mn.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    // The result grows ever more slowly and stays below viewSize, so content cannot be pulled a
    // full view away. An overshoot of 100 in a view of 200 gives (1 - 1 / 1.275) * 200, about 43.
    // The sign follows the input.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           math::Sign(overStretching);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    const Vector2 current = c->anchoredPosition();
    // The check against the current position comes after the locked axes are restored, so a move
    // along a locked axis alone changes nothing and skips the refresh.
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (!(position == current)) {
        c->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Pressing on coasting content stops it, even if no drag follows.
    velocity_ = Vector2::Zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !content.get()) return;
    UpdateBounds();
    pointerStartLocalCursor_ = Vector2::Zero();
    // The start point is taken in the view's space, which does not move with the content; in the
    // content's own space the reference would shift with each drag step.
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(),
                                                             pointerStartLocalCursor_);
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // The velocity is kept, so LateUpdate carries the content on after release.
    dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !IsActive() || !content.get())
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position,
                                                                  e.pressEventCamera(), local))
        return;
    UpdateBounds();
    const Vector2 pointerDelta = local - pointerStartLocalCursor_;
    // The position is derived from the start of the drag rather than added up step by step, so
    // bringing the pointer back to its start brings the content back too.
    Vector2 position = contentStartPosition_ + pointerDelta;
    // How far the content would be outside the view at that position.
    const Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    // This puts the content exactly at the edge; in Elastic mode the lines below then give back a
    // damped part of the overshoot. Dragged 100 too far in a view of 200, it shows about 43 beyond
    // the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActive() || !content.get()) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = e.scrollDelta;
    // Wheel up shows what lies above: the content moves down.
    delta.y *= -1;
    if (vertical && !horizontal) {
        // With one scrolling axis, the stronger wheel direction drives it, so an ordinary vertical
        // wheel also scrolls a horizontal list.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // Read by the next LateUpdate, which clears it after use.
    if (e.IsScrolling()) scrolling_ = true;
    Vector2 position = content->anchoredPosition();
    position += delta * scrollSensitivity;
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - content->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float dt = Time::unscaledDeltaTime();
    const Vector2 offset = CalculateOffset(Vector2::Zero());
    // With no time passed there is nothing to animate, and the velocity computed below would
    // divide by zero.
    if (dt > 0.0f) {
        if (!dragging_ && (!(offset == Vector2::Zero()) || !(velocity_ == Vector2::Zero()))) {
            Vector2 position = c->anchoredPosition();
            for (int axis = 0; axis < 2; ++axis) {
                // The offset is zero on an axis within its limits, so one axis can spring back
                // while the other coasts.
                if (movementType == MovementType::Elastic && offset[axis] != 0) {
                    float speed = velocity_[axis];
                    float smoothTime = elasticity;
                    // A longer smoothing time weakens the spring while the wheel is turning, so it
                    // pulls less against the user.
                    if (scrolling_) smoothTime *= 3.0f;
                    position[axis] = math::SmoothDamp(c->anchoredPosition()[axis],
                                                      c->anchoredPosition()[axis] + offset[axis], speed,
                                                      smoothTime, std::numeric_limits<float>::infinity(), dt);
                    if (std::fabs(speed) < 1) speed = 0;
                    velocity_[axis] = speed;
                } else if (inertia) {
                    // Raising the rate to dt makes the slowdown independent of the frame rate:
                    // with a rate of 0.25, a speed of 200 falls to 100 after half a second,
                    // whether in one step or many. Speeds below 1 are cut to zero, as the decay
                    // alone would never reach it.
                    velocity_[axis] *= std::pow(decelerationRate, dt);
                    if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
                    position[axis] += velocity_[axis] * dt;
                } else {
                    velocity_[axis] = 0;
                }
            }
            if (movementType == MovementType::Clamped) {
                // Coasting may have carried the position past an edge, so it is pulled back before
                // the content moves.
                const Vector2 o = CalculateOffset(position - c->anchoredPosition());
                position += o;
            }
            SetContentAnchoredPosition(position);
        }
        if (dragging_ && inertia) {
            // Relies on prevPosition_ still holding the last recorded position, so this must run
            // before UpdatePrevData. The blend smooths uneven pointer input: at dt 0.02 a fifth of
            // the new speed is taken in.
            const Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
            velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10.0f);
        }
    }
    if (!(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
        !(c->anchoredPosition() == prevPosition_)) {
        onValueChanged.Invoke(normalizedPosition());
        // Recorded after the listeners have run, so a move made by a listener is part of the
        // stored state and does not by itself trigger another notification next frame.
        UpdatePrevData();
    }
    scrolling_ = false;
}

void ScrollRect::UpdatePrevData() {
    if (const RectTransform* c = content.get())
        prevPosition_ = c->anchoredPosition();
    else
        prevPosition_ = Vector2::Zero();
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
}

float ScrollRect::horizontalNormalizedPosition() {
    UpdateBounds();
    // The share of the hidden length that lies before the view's left edge. With content of
    // -150..350 and a view of 0..200, it is 150 / 300 = 0.5. Content with nothing hidden would
    // divide by zero, so it reports only 0 or 1.
    const float csize = contentBounds_.size().x, vsize = viewBounds_.size().x;
    if (csize <= vsize || math::Approximately(csize, vsize))
        return viewBounds_.min().x > contentBounds_.min().x ? 1.0f : 0.0f;
    return (viewBounds_.min().x - contentBounds_.min().x) / (csize - vsize);
}

float ScrollRect::verticalNormalizedPosition() {
    UpdateBounds();
    const float csize = contentBounds_.size().y, vsize = viewBounds_.size().y;
    if (csize <= vsize || math::Approximately(csize, vsize))
        return viewBounds_.min().y > contentBounds_.min().y ? 1.0f : 0.0f;
    return (viewBounds_.min().y - contentBounds_.min().y) / (csize - vsize);
}

Vector2 ScrollRect::normalizedPosition() {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content.get();
    if (!c) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // The inverse of the getters: 0 aligns the left or bottom edges and 1 the right or top ones.
    // With content 500 long, a view of 0..200 and value 0.5, hidden is 300 and the content's
    // minimum goes to -150.
    const float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
    const float contentMin = viewBounds_.min()[axis] - value * hidden;
    // The move in the view's space, applied to the content's anchored position (the
    // content is normally a direct child of the view, so the two agree).
    const float move = contentMin - contentBounds_.min()[axis];
    if (std::fabs(move) > 0.01f) {
        Vector2 position = c->anchoredPosition();
        position[axis] += move;
        SetContentAnchoredPosition(position);
        // Clearing the speed keeps inertia from carrying the content off the requested position.
        velocity_[axis] = 0;
        UpdateBounds();
    }
}

void ScrollRect::DeclareFields(FieldList& f) {
    // Only the settings are declared; drag state, velocity and bounds are worked out at run time.
    Behaviour::DeclareFields(f);
    f.Add("content", &ScrollRect::content);
    f.Add("viewport", &ScrollRect::viewport);
    f.Add("horizontal", &ScrollRect::horizontal);
    f.Add("vertical", &ScrollRect::vertical);
    f.Add("movementType", &ScrollRect::movementType);
    f.Add("elasticity", &ScrollRect::elasticity);
    f.Add("inertia", &ScrollRect::inertia);
    f.Add("decelerationRate", &ScrollRect::decelerationRate);
    f.Add("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

}  // namespace engine
