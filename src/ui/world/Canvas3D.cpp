/*
 * Keeps a world-space canvas in step with a camera and pins UI elements on it to scene entities.
 * Start takes the camera from the Canvas beside it; from then on RefreshPosition sets the distance
 * to the followed entity, and UpdateSibling moves or measures the canvas, turns it and has the
 * followers under its active children place themselves. A follower finds its canvas on its direct
 * parent when it starts and takes scale and rotation from there, but its position from its entity.
 */
#include "ui/world/Canvas3D.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "scene/camera/CameraFollow.h"

namespace Game {

using engine::Vector3;

// ---- Canvas3D ----------------------------------------------------------------------------

void Canvas3D::Start() {
    m_canvas = GetComponent<engine::Canvas>();
    if (engine::Canvas* canvas = m_canvas.get())
        m_camera = canvas->worldCamera;
    else
        engine::Log::Format(engine::LogLevel::Warning, "Canvas3D on '{0}' has no canvas", name());
    // Has to come after m_camera is set, since the follow component is looked up on that camera.
    RefreshPosition();
}

void Canvas3D::RefreshPosition() {
    engine::Camera* cam = m_camera.get();
    auto* follow = cam ? cam->GetComponent<Game::Camera::CameraFollow>() : nullptr;
    if (!follow) return;
    engine::Transform* entity = follow->Entity();
    if (!entity) {
        // Logged once per spell without an entity: the flag is cleared as soon as an entity is
        // found again.
        if (!warnedNoEntity_)
            engine::Log::Format(engine::LogLevel::Warning,
                                "Canvas3D on '{0}': the follow camera follows nothing; the canvas stays", name());
        warnedNoEntity_ = true;
        return;
    }
    warnedNoEntity_ = false;
    const Vector3 entityPos = entity->position();
    // With a limit of 10, a canvas 5 units away stays and one at exactly 10 moves to 9. A second
    // call then leaves it alone, because 9 is below the limit.
    if (Vector3::Distance(transform()->position(), entityPos) < follow->scaleMinLimit) return;
    // The offset runs from the camera to the entity: back along it towards the camera,
    // one unit short of the nearest zoom distance.
    transform()->SetPosition(entityPos - follow->Offset().Normalized() * (follow->scaleMinLimit - 1));
}

void Canvas3D::SetLockScale(bool val, float dis) {
    m_LockScale = val;
    if (!val || engine::math::Approximately(dis, 0)) return;
    // Negative because the offset is camera minus canvas: subtracting it from the camera's
    // position gives a point `dis` units ahead. The direction is taken once, here, and is not
    // recomputed when the camera turns later.
    if (engine::Camera* cam = m_camera.get()) m_CurOffset = -cam->transform()->forward() * dis;
}

// Works in one of two directions: locked, the offset places the canvas; otherwise the canvas's
// place gives the offset. A zero offset counts as not yet recorded, so a lock set before any
// update first records one and holds it from the next call on.
void Canvas3D::CheckLockScale() {
    engine::Camera* cam = m_camera.get();
    if (!cam) return;
    const Vector3 camPos = cam->transform()->position();
    if (m_LockScale && m_CurOffset != Vector3::Zero())
        transform()->SetPosition(camPos - m_CurOffset);
    else
        m_CurOffset = camPos - transform()->position();
}

void Canvas3D::UpdateSibling() {
    engine::Camera* cam = m_camera.get();
    if (!cam) return;
    CheckLockScale();
    // Position and rotation come before the followers, because moving the parent carries its
    // children along and would shift elements already placed.
    transform()->SetRotation(cam->transform()->rotation());
    // Children first collected: a follower may reparent its element.
    std::vector<engine::Handle<engine::Transform>> children;
    for (int i = 0; i < transform()->childCount(); ++i) children.emplace_back(transform()->GetChild(i));
    for (const auto& h : children) {
        engine::Transform* child = h.get();
        // The handle is empty if an earlier follower's work destroyed this child.
        if (!child || !child->gameObject()->activeSelf()) continue;
        // One follower is placed for each direct child, on the child or below it.
        if (auto* follower = child->gameObject()->GetComponentInChildren<UIFollow>()) follower->FollowEntity();
    }
}

void Canvas3D::ChangeCanvas3DCamera(engine::Camera* ca) {
    m_camera = ca;
    // Before Start m_canvas is still empty, so the component is looked up. Writing worldCamera as
    // well keeps the choice, since Start reads the camera back from there.
    if (engine::Canvas* canvas = m_canvas.get() ? m_canvas.get() : GetComponent<engine::Canvas>())
        canvas->worldCamera = ca;
}

void Canvas3D::RestoreCanvas3DCamera() {
    // Goes to the current main camera, which need not be the one in use before the change.
    ChangeCanvas3DCamera(engine::Camera::main());
}

void Canvas3D::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("m_LockScale", &Canvas3D::m_LockScale);
    f.Add("Calibration", &Canvas3D::Calibration);
    f.Add("MaxScale", &Canvas3D::MaxScale);
    f.Add("m_CurOffset", &Canvas3D::m_CurOffset);
    f.Add("m_list", &Canvas3D::m_list);
}

// ---- UIFollow ------------------------------------------------------------------------------

void UIFollow::Start() {
    m_tran = gameObject()->rectTransform();
    if (engine::Transform* parent = transform()->parent()) {
        m_canvas = parent->gameObject()->GetComponent<engine::Canvas>();
        m_canvas3D = parent->gameObject()->GetComponent<Canvas3D>();
    }
    if (!m_canvas.get())
        engine::Log::Format(engine::LogLevel::Warning, "UIFollow on '{0}' has no canvas on its parent; it stays",
                            name());
    if (m_isUI) {
        // Read only here: a later change of MaxScale does not rescale followers that have started.
        if (const Canvas3D* canvas3d = m_canvas3D.get())
            transform()->SetLocalScale(Vector3::One() * canvas3d->MaxScale);
        else
            engine::Log::Format(engine::LogLevel::Warning,
                                "UIFollow on '{0}' has no Canvas3D on its parent; its scale stays", name());
    }
    // Comes last because FollowEntity needs the canvas found above. It places the element at once
    // instead of at the next UpdateSibling.
    FollowEntity();
}

void UIFollow::FollowEntity() {
    engine::Transform* entity = m_entity.get();
    // The main camera only has to exist; the rotation below comes from the canvas's own camera.
    if (!entity || !m_canvas.get() || !engine::Camera::main()) return;
    transform()->SetPosition(entity->position());
    // Placed once or more in a frame (when it starts, after each camera move, by a
    // script): the summary counts frames.
    if (const uint64_t frame = engine::Time::frameCount(); frame != lastFollowedFrame_) {
        lastFollowedFrame_ = frame;
        // Made at the first counted placement, so a follower that was never placed adds no line.
        // The callback captures the shared state and not `this`, and builds its text from the
        // current values.
        if (!line_) {
            line_ = std::make_shared<FollowLine>();
            line_->follower = name();
            engine::RunReport::Provide("uifollow", [line = line_] {
                return "UI '" + line->follower + "' followed '" + line->entity + "' " + std::to_string(line->frames) +
                       (line->frames == 1 ? " frame" : " frames");
            });
        }
        // The frame count is not reset with the name: 4 frames on one entity and 1 on the next
        // read as 5 for the second.
        if (lineEntity_ != engine::Handle<engine::Transform>(entity)) {  // names taken when the entity changes
            lineEntity_ = entity;
            line_->entity = entity->gameObject()->name();
        }
        ++line_->frames;
    }
    // An element that is not UI gets the position only; Start leaves its scale alone too.
    if (!m_isUI) return;
    const Canvas3D* canvas3d = m_canvas3D.get();
    if (const engine::Camera* cam = canvas3d ? canvas3d->GetCurrentCanvas3DCa() : nullptr)
        transform()->SetRotation(cam->transform()->rotation());
}

void UIFollow::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("m_entity", &UIFollow::m_entity);
    f.Add("m_isUI", &UIFollow::m_isUI);
}

}  // namespace Game
