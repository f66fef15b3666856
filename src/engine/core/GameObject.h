#pragma once
// GameObject: a named scene object with a transform and components.
//
// The engine owns every object; the pointers these calls return stay valid until
// the end of the frame in which the object is destroyed. Code that keeps a
// reference across frames keeps a Handle<GameObject> / Handle<T> instead.
//
//   auto* go = engine::GameObject::Create("Door");        // active, top level of the active scene
//   auto* door = go->AddComponent<Door>();                // Awake and OnEnable run before this returns
//   go->transform()->SetParent(room->transform(), false);
//   engine::Destroy(go);                                   // OnDisable/OnDestroy at the end of the frame
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class GameObject;

namespace detail {
// Every live object of the current engine, top-level objects first in scene order, depth
// first; objects marked for destruction (and their children) are skipped. `visit` returns
// false to stop.
void ForEachGameObject(bool includeInactive, const std::function<bool(GameObject*)>& visit);
}  // namespace detail

class GameObject final : public Object {
    struct Key {};

public:
    enum class TransformKind { Plain, Rect };

    // A new active object at the top level of the active scene, or under `parent`
    // (local placement zero, like a child made in an editor).
    static GameObject* Create(std::string_view name = "GameObject", Transform* parent = nullptr,
                              TransformKind kind = TransformKind::Plain);

    // Finds an object by name, or by path from a top-level object ("Canvas/Panel/Button").
    // Only active objects, in scene order; null if none. Objects marked for destruction are skipped.
    static GameObject* Find(std::string_view nameOrPath);
    // The same search over inactive objects too.
    static GameObject* FindIncludingInactive(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);                       // active only
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);  // active only
    template <typename T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <typename T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    const std::string& tag() const { return tag_; }
    // Counted (detail::TagChanges) so caches keyed on tags know when to look again.
    void SetTag(std::string_view tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating runs Awake (first time) and OnEnable on the subtree that becomes active;
    // deactivating runs OnDisable and stops the routines of its behaviours.
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    RectTransform* rectTransform() const { return transform_->IsRect() ? static_cast<RectTransform*>(transform_) : nullptr; }
    Scene* scene() const { return scene_; }
    // True once Destroy() was called on it or one of its ancestors (it goes at the end of the frame).
    bool IsDestroyPending() const { return treeDestroyPending_; }

    // Adds a component; for a behaviour on an active object Awake and OnEnable run before
    // it returns. AddComponent<RectTransform>() turns the transform into a rect transform
    // (placement and hierarchy kept; handles to the old transform go empty) and returns it.
    template <typename T>
    T* AddComponent();
    // By registered type name; null (and an error logged) when the name is unknown.
    Component* AddComponent(std::string_view typeName);

    // The first component that is a T (T may be any class, e.g. an interface), or null.
    template <typename T>
    T* GetComponent() const;
    // By registered type name (the type or a type derived from it).
    Component* GetComponent(std::string_view typeName) const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    void GetComponents(std::vector<T*>& out) const;
    // Depth first, this object first. Without includeInactive only active objects are searched.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object, then its ancestors.
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;

    size_t componentCount() const { return components_.size(); }
    Component* componentAt(size_t index) const { return index < components_.size() ? components_[index].get() : nullptr; }

    // Calls OnMessage(method, argument) on every behaviour of this object (enabled or
    // not; exceptions are logged). Returns whether any of them handled it.
    bool SendMessage(std::string_view method, std::string_view argument = {});

    const char* TypeName() const override { return "GameObject"; }

    GameObject(Key, Engine* engine, std::string_view name, TransformKind kind);
    ~GameObject() override;

private:
    friend class Engine;
    friend class Transform;
    friend class RectTransform;
    friend class Component;
    friend class Behaviour;
    friend void detail::ForEachGameObject(bool, const std::function<bool(GameObject*)>&);
    Component* Attach(std::unique_ptr<Component> component, bool awaken);
    RectTransform* MakeRect();

    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;      // Destroy() was called on this object
    bool treeDestroyPending_ = false;  // on this object or an ancestor (kept by Engine::RefreshDestroyPending)
    bool dontDestroyOnLoad_ = false;
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;  // [0] is the transform
    size_t registryIndex_ = 0;
};

// Marks an object or a component for destruction at the end of the frame. Children are
// destroyed with their parents. Destroying a Transform destroys nothing (logged): destroy
// its object instead. Null or already-pending: nothing happens.
void Destroy(Object* object);
inline void Destroy(const Handle<GameObject>& h) { Destroy(h.get()); }

// Keeps a top-level object (and its children) alive across single-mode scene loads. A
// child's top-level ancestor is the object that moves.
void DontDestroyOnLoad(GameObject* object);

// A deep copy of `original` (its components with their declared fields, and its children)
// named "<name>(Clone)". Without a parent the copy is placed at the top level with the
// original's world placement; with a parent, worldPositionStays keeps the world placement,
// otherwise the original's local values are used under the new parent. References in
// fields that point inside the copied tree are pointed at the copy.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
// The same for a component: copies its object and returns the copy's matching component.
template <typename T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T& original, Transform* parent = nullptr, bool worldPositionStays = false);

// ---- template definitions ---------------------------------------------------------

template <typename T>
T* GameObject::AddComponent() {
    if constexpr (std::is_same_v<T, RectTransform>) {
        return MakeRect();
    } else {
        static_assert(!std::is_same_v<T, Transform>, "every object already has its Transform");
        ComponentTypes::Register<T>();
        return static_cast<T*>(Attach(std::make_unique<T>(), true));
    }
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->destroyPending_)
            if (T* t = ObjectCast<T>(c.get())) return t;
    return nullptr;
}

template <typename T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (!c->destroyPending_)
            if (T* t = ObjectCast<T>(c.get())) out.push_back(t);
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
}

template <typename T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
        if (c->destroyPending_) continue;
        if (T* t = ObjectCast<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (Transform* child : transform_->children()) {
        child->gameObject()->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        const GameObject* go = t->gameObject();
        if (!includeInactive && !go->activeInHierarchy()) continue;
        if (T* found = go->GetComponent<T>()) return found;
    }
    return nullptr;
}

template <typename T>
T* GameObject::FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    detail::ForEachGameObject(includeInactive, [&](GameObject* go) {
        found = go->GetComponent<T>();
        return found == nullptr;  // keep going until found
    });
    return found;
}

template <typename T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    detail::ForEachGameObject(includeInactive, [&](GameObject* go) {
        go->GetComponents(out);
        return true;
    });
    return out;
}

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <typename T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
}

namespace detail {
size_t ComponentIndex(const Component& component);
// How many times a tag was set under the running engine.
uint64_t TagChanges();
}  // namespace detail

template <typename T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T& original, Transform* parent, bool worldPositionStays) {
    GameObject* copy = Instantiate(*original.gameObject(), parent, worldPositionStays);
    if (!copy) return nullptr;
    return ObjectCast<T>(copy->componentAt(detail::ComponentIndex(original)));
}

// References as fields: saved as the object itself, loaded through the context (a path in
// an object tree, or the matching object of an instantiated copy). A reference to a
// GameObject may name a component's object and a reference to a component type may name
// an object (its first component of that type).
template <typename T>
struct FieldCodec<Handle<T>> {
    static Value Save(const Handle<T>& h) {
        ObjectRef ref;
        ref.object = const_cast<std::remove_const_t<T>*>(h.get());
        return Value(std::move(ref));
    }
    static bool Load(const Value& v, Handle<T>& out, const FieldLoadContext& context) {
        if (v.IsNull()) {
            out.reset();
            return true;
        }
        const ObjectRef* ref = v.AsRef();
        if (!ref) return false;
        Object* target = context.Resolve(*ref);
        if (!target) {
            out.reset();
            return !ref->fromPath;  // an unresolved path is reported; a dead live reference is just empty
        }
        T* typed = ObjectCast<T>(target);
        if (!typed) {
            if constexpr (std::is_same_v<T, GameObject>) {
                if (auto* c = ObjectCast<Component>(target)) typed = c->gameObject();
            } else if constexpr (std::is_base_of_v<Component, T>) {
                if (auto* go = ObjectCast<GameObject>(target)) typed = go->GetComponent<T>();
                else if (auto* c = ObjectCast<Component>(target)) typed = c->gameObject()->GetComponent<T>();
            }
        }
        out = Handle<T>(typed);
        return typed != nullptr;
    }
};

}  // namespace engine
