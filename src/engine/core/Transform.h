#pragma once
// Transform: position, rotation and scale of an object and its place in the
// hierarchy. RectTransform: the rectangle variant used by UI objects.
//
// Local values are relative to the parent; world values are computed from the
// chain of parents when asked. Every object has exactly one transform; it cannot
// be removed. Rotations are quaternions; Euler angles are in degrees.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
    STOREY_COMPONENT(Transform)

public:
    Transform() = default;

    // ---- hierarchy
    Transform* parent() const { return parent_; }
    // Moves under `parent` (null: to the top level of the object's scene) as the last
    // child. With worldPositionStays the world position, rotation and scale are kept;
    // otherwise the local values are kept. Refuses (and logs) a parent that is this
    // transform or one of its descendants. Activation follows the new parent.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Null when out of range.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // The descendant at a relative path "a/b/c" (inactive objects included); null if none.
    // An empty path or "." is this transform; ".." steps to the parent.
    Transform* Find(std::string_view path) const;
    Transform* root() const;
    // True when this is `ancestor` or lies below it.
    bool IsChildOf(const Transform* ancestor) const;
    int GetSiblingIndex() const;
    // Clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Moves every child to the top level of the scene (world placement kept).
    void DetachChildren();

    // ---- local placement
    virtual Vector3 localPosition() const { return localPosition_; }
    virtual void SetLocalPosition(Vector3 position) { localPosition_ = position; }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion rotation) { localRotation_ = rotation.Normalized(); }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation_ = Quaternion::Euler(degrees); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 scale);

    // ---- world placement
    Vector3 position() const;
    void SetPosition(Vector3 position);
    Quaternion rotation() const;
    void SetRotation(Quaternion rotation);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);
    // World scale, approximated as the product of the local scales (exact without rotated, skewed parents).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint3x4(world); }
    // Directions: rotation only. Vectors: rotation and scale.
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
    Vector3 TransformVector(Vector3 local) const { return localToWorldMatrix().MultiplyVector(local); }
    Vector3 InverseTransformVector(Vector3 world) const { return worldToLocalMatrix().MultiplyVector(world); }

    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::Up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::Up()) { LookAt(target.position(), worldUp); }

    bool IsRect() const { return isRect_; }

    // Records for the UI's layout pass that this transform's layout may have changed: its
    // size, anchors, pivot or scale (rect transforms), its children, its activity, or a
    // behaviour on it. The engine calls it for those changes itself; components whose own
    // settings change what layout computes (a text's string, a group's spacing) call it
    // through their SetLayoutDirty. Cheap: a transform is listed once until the pass takes
    // the list (Engine::TakeLayoutChanges).
    void MarkLayoutChanged();

    // Fields: "localPosition", "localRotation", "localScale".
    static void DeclareFields(FieldList& fields);

protected:
    // Copies placement (not hierarchy) from another transform; used when a Transform is
    // replaced by a RectTransform.
    void CopyLocalFrom(const Transform& other);

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();
    bool isRect_ = false;  // set by RectTransform: the check is on every hot path of the UI

private:
    friend class Engine;
    friend class GameObject;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    bool layoutMarked_ = false;  // listed in the engine's layout changes
};

// Rectangle placement relative to the parent's rectangle (the standard anchor rule):
//
//   parent rect P (in the parent's local space; a zero rect at the origin when the
//   parent is not a RectTransform or there is none)
//   anchor box   A = [P.min + anchorMin * P.size, P.min + anchorMax * P.size]
//   size         S = A.size + sizeDelta
//   pivot point  = A.min + A.size * pivot + anchoredPosition   (= localPosition.xy)
//   rect         = (-pivot * S, S) in the object's own local space
//
// So with equal anchors sizeDelta is the size and anchoredPosition moves the pivot
// from the anchor point; with stretched anchors sizeDelta is what is added to the
// anchor box. The UI canvas drives its root's sizeDelta to the screen size.
class RectTransform final : public Transform {
    STOREY_COMPONENT(RectTransform)

public:
    enum class Axis { Horizontal, Vertical };

    RectTransform() { isRect_ = true; }

    // Setting a new anchor, pivot or size marks the layout changed (MarkLayoutChanged);
    // setting the value it already has does nothing.
    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { SetAndMark(anchorMin_, v); }
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { SetAndMark(anchorMax_, v); }
    Vector2 pivot() const { return pivot_; }
    // Changes the pivot and keeps the anchored position (the rectangle moves).
    void SetPivot(Vector2 v) { SetAndMark(pivot_, v); }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { SetAndMark(sizeDelta_, v); }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
    Vector3 anchoredPosition3D() const { return {anchoredPosition_.x, anchoredPosition_.y, localPosition_.z}; }
    void SetAnchoredPosition3D(Vector3 v) {
        anchoredPosition_ = v.xy();
        localPosition_.z = v.z;
    }
    // Lower-left and upper-right corners relative to the anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    // The rectangle in this object's local space (origin at the pivot).
    Rect rect() const;
    // The same rectangle in the parent's local space (translation only; ignores this
    // object's rotation and scale).
    Rect RectInParent() const;
    // The rectangle this one is anchored in (a zero rect when the parent is not a RectTransform).
    Rect ParentRect() const;
    // Sets sizeDelta so that the rectangle has `size` along `axis` with the current anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // World positions of the corners: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector3 corners[4]) const;
    void GetLocalCorners(Vector3 corners[4]) const;

    // localPosition.xy is derived from the anchors and anchoredPosition; setting it moves
    // anchoredPosition.
    Vector3 localPosition() const override;
    void SetLocalPosition(Vector3 position) override;

    // Fields: the Transform's, then "anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition".
    static void DeclareFields(FieldList& fields);

private:
    friend class GameObject;
    Vector2 AnchorReference() const;  // the pivot point with anchoredPosition 0, in the parent's space
    void SetAndMark(Vector2& field, Vector2 v) {
        if (field == v) return;
        field = v;
        MarkLayoutChanged();
    }

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 anchoredPosition_;
};

}  // namespace engine
