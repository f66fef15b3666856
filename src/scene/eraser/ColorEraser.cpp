/*
 * Runs a scratch card: pointer strokes clear the alpha of a mask texture until enough is erased,
 * then the rest is cleared and finishEvent runs. Update turns touch or mouse input into positions,
 * OnMouseMove spreads them into curve points, Stamp maps each point to a square on the mask, and
 * Draw erases the square and adds to eraseLength. RefreshErasePercent compares that running count
 * with textureLength, so Draw counts a pixel only when its alpha goes from non-zero to 0.
 */
#include "scene/eraser/ColorEraser.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransformUtility.h"

namespace {

// The first mask column (or row) a rectangle edge at `v` covers: truncated toward
// zero as the engine converts, and at least 0.
int LowEdge(float v) {
    // The cap keeps the cast within int, as converting a larger float is undefined; NaN fails v >
    // 0 and gives 0.
    return v > 0 ? static_cast<int>(std::min(v, 2.0e9f)) : 0;
}

// One past the last column (or row) for an edge at `v`: truncated toward zero, within 0..limit.
int HighEdge(float v, int limit) {
    if (!(v > 0)) return 0;
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int>(v);
}

}  // namespace

void ColorEraser::DeclareFields(engine::FieldList& f) {
    UIBehaviour::DeclareFields(f);
    f.Add("image", &ColorEraser::image);
    f.Add("brushScale", &ColorEraser::brushScale);
    f.Add("finishPercent", &ColorEraser::finishPercent);
    f.Add("interactable", &ColorEraser::interactable);
}

void ColorEraser::Awake() {
    mRectTransform = engine::Handle<engine::RectTransform>(gameObject()->rectTransform());
    if (engine::GameObject* ui = engine::GameObject::FindWithTag(TAG_CANVAS_UI))
        canvas = engine::Handle<engine::Canvas>(ui->GetComponent<engine::Canvas>());
}

void ColorEraser::OnEnable() {
    // Only the first enable tries to make a mask, so hiding and showing the object keeps what was
    // scratched.
    if (maskMade_) return;
    maskMade_ = true;
    engine::Image* img = image.get();
    const std::shared_ptr<engine::Texture2D> picture = img ? img->mainTexture() : nullptr;
    if (!picture || picture->width() <= 0 || picture->height() <= 0) {
        engine::Log::Format(engine::LogLevel::Warning, "ColorEraser on '{0}': the image has no texture to cover",
                            gameObject()->name());
        return;
    }
    texRender = engine::Texture2D::Create(picture->width(), picture->height(), engine::TextureFormat::RGBA32, true);
    texRender->SetName("ColorEraserMask");
    Reset();
    isFinish = false;
    eraseLength = 0;
}

engine::Material* ColorEraser::MaskMaterial() {
    engine::Image* img = image.get();
    if (!img) return nullptr;
    // An image without a material of its own gets a copy, so the mask is not set on a material
    // that others may draw with; later calls find the copy assigned and reuse it.
    if (!img->assignedMaterial()) img->SetMaterial(engine::Material::Copy(*img->material()));
    return img->assignedMaterial().get();
}

void ColorEraser::HandMaskToMaterial() {
    if (engine::Material* m = MaskMaterial()) {
        m->SetTexture(kMaskProperty, texRender);
        image.get()->SetMaterialDirty();
    }
}

void ColorEraser::Reset() {
    if (!texRender) return;
    textureLength = 0;
    for (engine::Color32& px : texRender->mutablePixels()) {
        px.a = 255;
        ++textureLength;
    }
    texRender->Apply();
    HandMaskToMaterial();
}

void ColorEraser::Clear() {
    if (!texRender) return;
    for (engine::Color32& px : texRender->mutablePixels()) px.a = 0;
    texRender->Apply();
    HandMaskToMaterial();
}

// eraseLength is zeroed first because Recalc adds the pixels already transparent in tex to it. A
// texture that is erased far enough can finish the card within this call.
void ColorEraser::SetEraseTexture(std::shared_ptr<engine::Texture2D> tex) {
    texRender = std::move(tex);
    isFinish = false;
    eraseLength = 0;
    Recalc();
}

void ColorEraser::Recalc() {
    if (!texRender) {
        HandMaskToMaterial();
        return;
    }
    // With 8-bit alpha, "approximately 0" is exactly 0.
    int64_t erased = 0;
    for (const engine::Color32& px : texRender->pixels()) erased += px.a == 0;
    eraseLength += erased;
    if (textureLength <= 0) textureLength = static_cast<int64_t>(texRender->pixels().size());
    HandMaskToMaterial();
    RefreshErasePercent();
}

void ColorEraser::RefreshErasePercent() {
    if (isFinish || textureLength <= 0) return;
    // In single precision, as the share is defined: 80 of 100 pixels is 0.8f exactly.
    const float share = static_cast<float>(eraseLength) / static_cast<float>(textureLength);
    // Despite its name, finishPercent is compared as a fraction: 0.8 stands for 80 %.
    if (share < finishPercent) return;
    // Set before Clear and finishEvent, so a handler that draws again does not trigger a second
    // finish.
    isFinish = true;
    Clear();
    engine::RunReport::Summary("eraser",
                               fmt::format("scratch card '{}' revealed at {:.0f} %", gameObject()->name(),
                                           static_cast<double>(share) * 100.0));
    if (finishEvent) finishEvent();
}

void ColorEraser::Draw(const engine::Rect& r) {
    if (!texRender) return;
    const int width = texRender->width();
    const int height = texRender->height();
    // Edges are clipped to the mask: a square 10 wide at x = -4 gives x0 = 0 and x1 = 6, so
    // columns 0 to 5. A square wholly off the mask leaves the loops empty.
    const int x0 = LowEdge(r.xMin()), x1 = HighEdge(r.xMax(), width);
    const int y0 = LowEdge(r.yMin()), y1 = HighEdge(r.yMax(), height);
    std::vector<engine::Color32>& pixels = texRender->mutablePixels();
    int64_t erased = 0;
    for (int j = y0; j < y1; ++j) {
        engine::Color32* row = pixels.data() + static_cast<size_t>(j) * static_cast<size_t>(width);
        for (int i = x0; i < x1; ++i) {
            if (row[i].a != 0) {
                row[i].a = 0;
                ++erased;
            }
        }
    }
    eraseLength += erased;
    texRender->Apply();
    HandMaskToMaterial();
    RefreshErasePercent();
}

engine::Camera* ColorEraser::EventCamera() const {
    const engine::Canvas* c = canvas.get();
    return c ? c->worldCamera.get() : nullptr;
}

void ColorEraser::Stamp(engine::Vector2 s) {
    if (!texRender) return;
    engine::Vector2 local{0, 0};
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(mRectTransform.get(), s, EventCamera(),
                                                                          local))
        local = {0, 0};
    const float side = static_cast<float>(brushScale);
    // Local 0 falls on the middle of the mask, and one local unit counts as one pixel: for width
    // 200 and brush 20, x = 0 + 100 - 10 = 90, so columns 90 to 109 are erased.
    const float x = local.x + static_cast<float>(texRender->width() / 2) - static_cast<float>(brushScale / 2);
    const float y = local.y + static_cast<float>(texRender->height() / 2) - static_cast<float>(brushScale / 2);
    Draw(engine::Rect(x, y, side, side));
}

std::vector<engine::Vector2> ColorEraser::Beizier(engine::Vector2 start, engine::Vector2 mid, engine::Vector2 end,
                                                  int32_t segments) {
    std::vector<engine::Vector2> points;
    points.reserve(static_cast<size_t>(std::max(segments, 1)) + 1);
    // The curve is quadratic: it begins at mid and finishes at end, with start as the control
    // point that bends it. With 2 segments the middle point is 0.25 mid + 0.5 start + 0.25 end. At
    // least two points come back whatever segments is, which OnMouseMove relies on when it reads
    // the last but one.
    points.push_back(mid);
    for (int32_t k = 1; k < segments; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(segments);
        const float a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
        points.push_back({a * mid.x + b * start.x + c * end.x, a * mid.y + b * start.y + c * end.y});
    }
    points.push_back(end);
    return points;
}

void ColorEraser::OnMouseMove(engine::Vector2 p) {
    if (!interactable) return;
    const float d = engine::Vector2::Distance(lastPos, p);
    if (d > 0.5f && twoPoints) {
        // A brush of no size would divide by zero; it stamps nothing anyway.
        const float brush = static_cast<float>(std::max(brushScale, 1));
        // The number of points grows with the distance measured in half brushes: distance 30 with
        // brush 20 gives 3 steps, 4 segments and 5 points. The cap bounds the list and keeps the
        // cast in range.
        const auto steps = static_cast<int32_t>(std::min(2 * d / brush, 1.0e6f));
        const int32_t segments = std::max(1, steps + 1);
        const std::vector<engine::Vector2> points = Beizier(penultPos, lastPos, p, segments);
        for (const engine::Vector2& point : points) Stamp(point);
        lastPos = p;
        penultPos = points[points.size() - 2];
        return;
    }
    twoPoints = true;
    lastPos = p;
    Stamp(p);
}

void ColorEraser::Update() {
    bool down = false, held = false, up = false;
    engine::Vector2 position;
    if (engine::Input::touchCount() > 0) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        position = touch.position;
        down = touch.phase == engine::TouchPhase::Began;
        held = touch.phase == engine::TouchPhase::Moved || touch.phase == engine::TouchPhase::Stationary;
        up = touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled;
    } else {
        position = engine::Input::mousePosition();
        down = engine::Input::GetMouseButtonDown(0);
        held = engine::Input::GetMouseButton(0);
        up = engine::Input::GetMouseButtonUp(0);
    }
    // Only one branch runs per frame. On the frame of a mouse press both down and held are true,
    // so the press merely records penultPos and stamping starts with the next held frame. Release
    // clears twoPoints so that the next stroke is not joined to this one.
    if (down)
        penultPos = position;
    else if (held)
        OnMouseMove(position);
    else if (up)
        twoPoints = false;
}
