#pragma once
// Components and behaviours.
//
// A Component is attached to one GameObject and lives and dies with it. A
// Behaviour is a component with an enabled flag and the engine's lifecycle:
//
//   Awake        once, when the component is created on an object that is active in
//                the hierarchy (inside AddComponent / Instantiate / scene load, before
//                they return); otherwise when its object first becomes active.
//   OnEnable     after Awake and whenever the behaviour becomes enabled and active.
//   Start        once, before the first FixedUpdate/Update the behaviour receives
//                (at the start of the next frame's fixed or update phase).
//   FixedUpdate  per fixed step; Update, LateUpdate and OnGUI per frame (enabled and active only).
//   OnApplicationPause(bool), OnApplicationQuit   application events.
//   OnDisable    when the behaviour becomes disabled or inactive, and before OnDestroy.
//   OnDestroy    at the end of the frame in which it (or its object) was destroyed,
//                only for behaviours that had their Awake.
//
// Every callback runs on the main thread inside Engine::Step (or inside the engine call
// that caused it); an exception escaping a callback is caught and logged.
//
// Each concrete component class names itself with STOREY_COMPONENT(Name) (first thing in
// the class body; it leaves the access at private) and may declare its data fields with
// `static void DeclareFields(engine::FieldList&)` (see Fields.h). AddComponent<T>
// registers T on first use; a type that must be created by name from an object tree
// before any C++ code adds it is registered with engine::ComponentTypes::Register<T>().
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/CallList.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#define STOREY_COMPONENT_NAMED(Type, Name)                        \
public:                                                           \
    using StoreySelfType = Type;                                  \
    static constexpr const char* kTypeName = Name;                \
    const char* TypeName() const override { return kTypeName; }  \
                                                                  \
private:

#define STOREY_COMPONENT(Type) STOREY_COMPONENT_NAMED(Type, #Type)

namespace engine {

class Engine;
class GameObject;
class Transform;
class RectTransform;

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // The name, tag and layer of the object the component is on.
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    // Same as on the object (defined in GameObject.h).
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;

    bool IsBehaviour() const { return isBehaviour_; }
    // True once Destroy() was called on the component, its object or one of the object's
    // ancestors (it still exists until the end of the frame).
    bool IsDestroyPending() const { return destroyPending_ || objectDestroyPending_; }

    const char* TypeName() const override { return "Component"; }
    static void DeclareFields(FieldList&) {}

protected:
    Component() = default;

private:
    friend class Engine;
    friend class GameObject;
    friend class Behaviour;
    GameObject* gameObject_ = nullptr;
    bool destroyPending_ = false;        // Destroy() was called on this component
    bool objectDestroyPending_ = false;  // its object's IsDestroyPending, kept by the engine
    bool isBehaviour_ = false;
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    // Enabling calls OnEnable (and schedules Start) when the object is active; disabling calls OnDisable.
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Starts a routine owned by this behaviour; see Routine.h. Its first part runs now.
    // On an object that is not active the routine is not started (an error is logged)
    // and the returned handle reports done.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& routine);
    void StopAllCoroutines();

    // GameObject::SendMessage delivers here. Return true when the message was handled.
    virtual bool OnMessage(std::string_view method, std::string_view argument);

    const char* TypeName() const override { return "Behaviour"; }

protected:
    Behaviour() { isBehaviour_ = true; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { skip_ |= kSkipFixed; }
    virtual void Update() { skip_ |= kSkipUpdate; }
    virtual void LateUpdate() { skip_ |= kSkipLate; }
    // The immediate-mode GUI pass, once per frame after the UI: draw with engine::GUI.
    virtual void OnGUI() { skip_ |= kSkipGui; }
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Engine;
    friend class GameObject;
    // The default FixedUpdate/Update/LateUpdate/OnGUI mark themselves here the first time
    // they run, and the engine stops calling them: types that do not override them cost nothing.
    static constexpr uint8_t kSkipFixed = CallListSkipBit(CallList::FixedUpdate);
    static constexpr uint8_t kSkipUpdate = CallListSkipBit(CallList::Update);
    static constexpr uint8_t kSkipLate = CallListSkipBit(CallList::LateUpdate);
    static constexpr uint8_t kSkipGui = CallListSkipBit(CallList::OnGUI);
    // Where the behaviour stands in a call list, -1 when it is not in it.
    int32_t& ListIndex(CallList list) { return listIndex_[CallListIndex(list)]; }

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable delivered and OnDisable not yet
    uint8_t skip_ = 0;
    int32_t listIndex_[kCallListCount] = {-1, -1, -1, -1};
    int32_t startIndex_ = -1;
};

}  // namespace engine
