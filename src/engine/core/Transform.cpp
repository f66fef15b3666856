/*
 * Maintains the object tree and works out world placement from it. Transforms store local values,
 * and world position, rotation, scale and matrix are computed through the parents on each call, so
 * moving a parent leaves no cached value to refresh. World setters convert their argument into the
 * parent's space and then use the local setters. A RectTransform derives its local position and
 * size from its anchors and its parent's rectangle. Changes that affect layout queue the rectangle
 * in the engine once, until TakeLayoutChanges hands the queue over.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// ---- hierarchy --------------------------------------------------------------------

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    GameObject* go = gameObject();
    // IsChildOf counts the transform itself, so one test refuses both self-parenting and a cycle;
    // a cycle would make every walk up the parents endless.
    if (parent && parent->IsChildOf(this)) {
        Log::Format(LogLevel::Error, "SetParent: cannot put '{0}' under '{1}', which is itself or below it",
                    go->name(), parent->gameObject()->name());
        return;
    }
    Engine* engine = go->engine_;
    Vector3 worldPosition, worldScale;
    Quaternion worldRotation;
    // Read before any link changes, because these values are computed through the old parent.
    if (worldPositionStays) {
        worldPosition = position();
        worldRotation = rotation();
        worldScale = lossyScale();
    }
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_->MarkLayoutChanged();
    } else {
        // A transform sits in exactly one list, its parent's children or its scene's roots, so it
        // leaves the old one before joining the new.
        engine->RemoveRoot(this);
    }
    parent_ = parent;
    if (parent) parent->MarkLayoutChanged();
    MarkLayoutChanged();
    if (parent) {
        parent->children_.push_back(this);
        // The whole subtree takes over the parent's scene; a transform that becomes a root stays
        // in the scene it had.
        engine->SetSceneRecursive(go, parent->gameObject()->scene_);
    } else {
        engine->AddRoot(go->scene_, this);
    }
    engine->RefreshDestroyPending(go);  // under a parent marked for destruction it goes with it
    if (worldPositionStays) {
        if (parent) {
            // World rotation is parent times local, so the parent's part is taken off from the
            // left.
            SetLocalRotation(Quaternion::Inverse(parent->rotation()) * worldRotation);
            const Vector3 ps = parent->lossyScale();
            // Divides the parent's scale out per axis: world scale 6 under a parent of 2 gives
            // local 3. Where the parent's scale is 0 no local value could restore it, so the old
            // one stays.
            localScale_ = {ps.x != 0 ? worldScale.x / ps.x : localScale_.x, ps.y != 0 ? worldScale.y / ps.y : localScale_.y,
                           ps.z != 0 ? worldScale.z / ps.z : localScale_.z};
        } else {
            localRotation_ = worldRotation;
            localScale_ = worldScale;
        }
        SetPosition(worldPosition);
    }
    // Runs last, when parent, scene and placement are already final.
    engine->RefreshActive(go);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= children_.size()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Walks the path one segment at a time through direct children. Empty segments and "." stay in
// place, so "" returns this transform and "a/" returns a; ".." goes to the parent, and going above
// a root gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    size_t start = 0;
    while (current && start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            if (end == path.size()) break;
            continue;
        }
        if (part == "..") {
            current = current->parent_;
        } else {
            const Transform* next = nullptr;
            for (const Transform* child : current->children_) {
                // Objects waiting for destruction are passed over, so a new sibling of the same
                // name is found already in the same frame.
                if (child->gameObject()->name() == part && !child->gameObject()->destroyPending_) {
                    next = child;
                    break;
                }
            }
            current = next;
        }
        if (end == path.size()) break;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    if (!ancestor) return false;
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

namespace {
// Casts const away so that SetSiblingIndex can reorder the owner's list in place. Null for a root
// without a scene.
std::vector<Transform*>* SiblingList(Transform* t, Transform* parent) {
    if (parent) return const_cast<std::vector<Transform*>*>(&parent->children());
    Scene* scene = t->gameObject()->scene();
    return scene ? const_cast<std::vector<Transform*>*>(&scene->roots()) : nullptr;
}
}  // namespace

int Transform::GetSiblingIndex() const {
    auto* list = SiblingList(const_cast<Transform*>(this), parent_);
    if (!list) return 0;
    auto it = std::find(list->begin(), list->end(), this);
    // A transform missing from its list reports 0, the same as the first place.
    return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void Transform::SetSiblingIndex(int index) {
    auto* list = SiblingList(this, parent_);
    if (!list || list->empty()) return;
    auto it = std::find(list->begin(), list->end(), this);
    if (it == list->end()) return;
    const int clamped = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (it - list->begin() == clamped) return;
    list->erase(it);
    // The clamped index counts in the final list, and after the erase no correction is needed:
    // moving A in [A, B, C] to 1 leaves [B, C], then gives [B, A, C].
    list->insert(list->begin() + clamped, this);
    if (parent_) parent_->MarkLayoutChanged();
}

void Transform::SetAsLastSibling() {
    auto* list = SiblingList(this, parent_);
    // An empty list passes -1 here, which SetSiblingIndex ignores because it returns on an empty
    // list first.
    if (list) SetSiblingIndex(static_cast<int>(list->size()) - 1);
}

void Transform::DetachChildren() {
    // Works on a copy, because SetParent erases from children_; each handle is checked in case its
    // child has gone meanwhile.
    std::vector<Handle<Transform>> children(children_.begin(), children_.end());
    for (const auto& h : children)
        if (Transform* child = h.get()) child->SetParent(nullptr, true);
}

void Transform::MarkLayoutChanged() {
    if (layoutMarked_ || !IsRect()) return;  // only rectangles take part in layout
    GameObject* go = gameObject();
    // A change made while muted is dropped, not postponed: the flag stays unset, so the next
    // change after unmuting queues as usual.
    if (!go || go->engine_->layoutMuted_ > 0) return;
    layoutMarked_ = true;
    go->engine_->layoutChanges_.emplace_back(this);
}

std::vector<Transform*> Engine::TakeLayoutChanges() {
    std::vector<Transform*> out;
    out.reserve(layoutChanges_.size());
    for (const auto& h : layoutChanges_)
        if (Transform* t = h.get()) {
            // Clearing the flag lets the transform queue again. Handles whose transform is gone
            // are skipped, so the result holds no null.
            t->layoutMarked_ = false;
            out.push_back(t);
        }
    layoutChanges_.clear();
    return out;
}

// ---- placement -------------------------------------------------------------------

void Transform::SetLocalScale(Vector3 scale) {
    if (scale == localScale_) return;
    localScale_ = scale;
    if (IsRect()) MarkLayoutChanged();
}

Matrix4x4 Transform::localToWorldMatrix() const {
    // Asks localPosition() instead of reading the field, since a RectTransform keeps x and y as an
    // offset from its anchors.
    Matrix4x4 local = Matrix4x4::TRS(localPosition(), localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition()) : localPosition(); }

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion r) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * r : r);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion r) {
    SetRotation(r);
    SetPosition(p);
}

// Multiplies axis by axis and ignores rotation, so under a rotated parent with uneven scale the
// result is only an approximation.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::Translate(Vector3 translation, Space relativeTo) {
    if (relativeTo == Space::Self)
        SetPosition(position() + TransformDirection(translation));
    else
        SetPosition(position() + translation);
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    const Quaternion q = Quaternion::Euler(eulerDegrees);
    // The side of the product picks the axes: on the right the turn is about the transform's own
    // axes, on the left about the world's.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    const Quaternion q = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    const Vector3 dir = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::CopyLocalFrom(const Transform& other) {
    // Writes the fields directly, so the setters do not run and no layout change is marked.
    localPosition_ = other.localPosition();
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
}

void Transform::DeclareFields(FieldList& f) {
    f.AddProperty("localPosition", &Transform::localPosition, &Transform::SetLocalPosition);
    f.AddProperty("localRotation", &Transform::localRotation, &Transform::SetLocalRotation);
    f.AddProperty("localScale", &Transform::localScale, &Transform::SetLocalScale);
}

// ---- RectTransform ------------------------------------------------------------------

Rect RectTransform::ParentRect() const {
    const Transform* p = parent();
    if (p && p->IsRect()) return static_cast<const RectTransform*>(p)->rect();
    // Under a parent that is no rectangle, or none, the zero rect makes anchors count for nothing,
    // and the size is sizeDelta alone.
    return {};
}

Vector2 RectTransform::AnchorReference() const {
    const Rect p = ParentRect();
    const Vector2 aMin{p.x + anchorMin_.x * p.width, p.y + anchorMin_.y * p.height};
    const Vector2 aMax{p.x + anchorMax_.x * p.width, p.y + anchorMax_.y * p.height};
    // The pivot picks a point within the anchor box. With a parent from x -50 to 50, anchors 0.5
    // to 1 and pivot 0.5, the box runs from 0 to 50 and the reference is 25.
    return {aMin.x + (aMax.x - aMin.x) * pivot_.x, aMin.y + (aMax.y - aMin.y) * pivot_.y};
}

Rect RectTransform::rect() const {
    const Rect p = ParentRect();
    // The anchors' share of the parent plus sizeDelta: parent width 100, anchors 0 to 1 and
    // sizeDelta -20 give 80. With pivot 0.5 the rect then starts at x -40, since the pivot is its
    // origin.
    const Vector2 size{p.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                       p.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Rect RectTransform::RectInParent() const {
    // Only shifts the rectangle by the local position; its own rotation and scale are left out.
    const Rect r = rect();
    const Vector3 lp = localPosition();
    return {lp.x + r.x, lp.y + r.y, r.width, r.height};
}

Vector3 RectTransform::localPosition() const {
    const Vector2 ref = AnchorReference();
    return {ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, localPosition_.z};
}

void RectTransform::SetLocalPosition(Vector3 position) {
    // The inverse of localPosition(): x and y are stored relative to the anchor reference, so a
    // later change of anchors or parent size moves the rectangle along.
    const Vector2 ref = AnchorReference();
    anchoredPosition_ = {position.x - ref.x, position.y - ref.y};
    localPosition_.z = position.z;
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::One() - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    // Moves the lower edges and keeps the upper ones. With anchored position 10, sizeDelta 20 and
    // pivot 0.5 the offsets are 0 and 20; setting 4 gives sizeDelta 16 and position 12, so the
    // offsets become 4 and 20.
    const Vector2 offset = v - offsetMin();
    SetSizeDelta(sizeDelta_ - offset);
    anchoredPosition_ += Vector2::Scale(offset, Vector2::One() - pivot_);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    // The mirror case: from offsets 0 and 20, setting 30 gives sizeDelta 30 and position 15, and
    // the lower offset stays 0.
    const Vector2 offset = v - offsetMax();
    SetSizeDelta(sizeDelta_ + offset);
    anchoredPosition_ += Vector2::Scale(offset, pivot_);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect p = ParentRect();
    // Solves the size formula of rect() for sizeDelta on one axis, keeping the other: 80 wide in a
    // parent of 100 with anchors 0 to 1 needs -20.
    Vector2 delta = sizeDelta_;
    if (axis == Axis::Horizontal)
        delta.x = size - p.width * (anchorMax_.x - anchorMin_.x);
    else
        delta.y = size - p.height * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(delta);
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    // Clockwise from the bottom-left corner, with y pointing up; GetWorldCorners keeps this order.
    corners[0] = {r.xMin(), r.yMin(), 0};
    corners[1] = {r.xMin(), r.yMax(), 0};
    corners[2] = {r.xMax(), r.yMax(), 0};
    corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    GetLocalCorners(corners);
    const Matrix4x4 m = localToWorldMatrix();
    for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

void RectTransform::DeclareFields(FieldList& f) {
    // Anchors and size first: the local position is measured against them.
    f.AddProperty("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin);
    f.AddProperty("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax);
    f.AddProperty("pivot", &RectTransform::pivot, &RectTransform::SetPivot);
    f.AddProperty("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta);
    Transform::DeclareFields(f);
    // This and localPosition write the same stored offset, so with fields applied in declared
    // order anchoredPosition has the last word.
    f.AddProperty("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition);
}

}  // namespace engine
