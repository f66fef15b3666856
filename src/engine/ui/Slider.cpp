// Slider: a value between a minimum and a maximum, set by dragging its handle.
#include "engine/ui/Selectable.h"

#include <cmath>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

// Clamps first, then rounds with halves going away from zero: in a range of 0 to 10, 2.5 becomes 3
// with whole numbers on.
float Slider::ClampValue(float v) const {
    float c = math::EngineClamp(v, minValue_, maxValue_);
    if (wholeNumbers_) c = std::round(c);
    return c;
}

// Rounds again on reading, so callers get a whole number even if value_ holds a fraction.
float Slider::value() const {
    return wholeNumbers_ ? std::round(value_) : value_;
}

void Slider::SetDirection(Direction d) {
    if (d == direction_) return;
    direction_ = d;
    UpdateVisuals();
}
void Slider::SetMinValue(float v) {
    if (v == minValue_) return;
    minValue_ = v;
    Set(value_, true);
    // Set returns early when the value itself stays the same, yet its place in the range has
    // moved: 5 in 0 to 10 sits at 0.5, but in 4 to 10 at about 0.17. Hence the separate redraw,
    // here and in the setters below.
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    if (v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    if (v == wholeNumbers_) return;
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range has no meaningful position, so it reads as the start.
    if (math::Approximately(minValue_, maxValue_)) return 0.0f;
    return math::InverseLerp(minValue_, maxValue_, value());
}

void Slider::SetNormalizedValue(float v) {
    SetValue(math::Lerp(minValue_, maxValue_, v));
}

// Listeners get the clamped value, and only when it differs from the stored one. It is stored and
// drawn before the callback, so a listener that reads the slider sees the new state.
void Slider::Set(float v, bool sendCallback) {
    const float n = ClampValue(v);
    if (value_ == n) return;
    value_ = n;
    UpdateVisuals();
    if (sendCallback) onValueChanged.Invoke(n);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Brings the stored value into range without notifying listeners.
    Set(value_, false);
    UpdateVisuals();
}

// Positions are expressed as anchors, as fractions of the parent, so fill and handle follow when
// the parent is resized.
void Slider::UpdateVisuals() {
    const int a = axis();
    const float nv = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        Vector2 anchorMin{0, 0}, anchorMax{1, 1};
        Image* fillImage = fill->gameObject()->GetComponent<Image>();
        if (fillImage && fillImage->type() == Image::Type::Filled) {
            // A Filled image keeps its full rectangle and shows the value by its fill amount
            // instead of its anchors.
            fillImage->SetFillAmount(nv);
        } else if (reverseValue()) {
            // The fill grows from the far end: a normalized 0.3 spans 0.7 to 1.
            anchorMin[a] = 1 - nv;
        } else {
            anchorMax[a] = nv;
        }
        fill->SetAnchorMin(anchorMin);
        fill->SetAnchorMax(anchorMax);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 anchorMin{0, 0}, anchorMax{1, 1};
        // Both anchors meet at one point along the slider's axis and stay stretched across it.
        anchorMin[a] = anchorMax[a] = reverseValue() ? 1 - nv : nv;
        handle->SetAnchorMin(anchorMin);
        handle->SetAnchorMax(anchorMax);
    }
}

bool Slider::MayDrag(const PointerEventData& e) const {
    return IsActive() && IsInteractable() && e.button == PointerEventData::InputButton::Left;
}

// The track is the parent of the handle or, failing that, of the fill. The pointer's place along
// it becomes the normalized value.
void Slider::UpdateDrag(PointerEventData& e, const Camera* cam) {
    RectTransform* clickRect = nullptr;
    if (RectTransform* h = handleRect.get(); h && h->parent() && h->parent()->IsRect())
        clickRect = static_cast<RectTransform*>(h->parent());
    else if (RectTransform* f = fillRect.get(); f && f->parent() && f->parent()->IsRect())
        clickRect = static_cast<RectTransform*>(f->parent());
    if (!clickRect) return;
    const Rect r = clickRect->rect();
    const float size = r.size()[axis()];
    // Avoids dividing by zero on a track that has no extent.
    if (size <= 0) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, e.position, cam, local)) return;
    // Moves the origin from the pivot to the minimum corner. On a track 200 wide with a centred
    // pivot, a local x of 50 becomes 150, which gives 0.75, or 0.25 when reversed (with no
    // offset).
    local -= r.min();
    const float v = math::Clamp01((local - offset_)[axis()] / size);
    SetNormalizedValue(reverseValue() ? 1 - v : v);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    offset_ = Vector2::Zero();
    RectTransform* h = handleRect.get();
    // A press on the handle keeps the value and remembers where the handle was grabbed, so that it
    // does not jump on the first drag. A press elsewhere moves the value to the pointer at once.
    if (h && RectTransformUtility::RectangleContainsScreenPoint(h, e.position, e.pressEventCamera())) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(h, e.position, e.pressEventCamera(),
                                                                     local))
            offset_ = local;
    } else {
        UpdateDrag(e, e.pressEventCamera());
    }
}

void Slider::OnDrag(PointerEventData& e) {
    if (!MayDrag(e)) return;
    UpdateDrag(e, e.pressEventCamera());
}

// Range, direction and rounding go through their setters, so writing them can re-clamp the value,
// redraw and notify listeners.
void Slider::DeclareFields(FieldList& f) {
    Selectable::DeclareFields(f);
    f.Add("fillRect", &Slider::fillRect);
    f.Add("handleRect", &Slider::handleRect);
    f.AddProperty("direction", &Slider::direction, &Slider::SetDirection);
    f.AddProperty("minValue", &Slider::minValue, &Slider::SetMinValue);
    f.AddProperty("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
    f.AddProperty("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers);
    f.AddProperty("value", &Slider::valueField, &Slider::SetValueField);
}

}  // namespace engine
