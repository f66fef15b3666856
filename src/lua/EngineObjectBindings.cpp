// The engine objects scripts handle by weak handle: Engine.Object, GameObject,
// Component, Behaviour, Transform, RectTransform and Prefab, Engine.Resources
// and the Engine.Space enum.
#include "lua/EngineBindingParts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Transform;
using engine::Vector3;

// Destroy(obj): nil and objects that are already gone are ignored.
void DestroyValue(const LuaValue& value) {
    // The argument arrives as a LuaValue and is converted here, so a null result simply ends the
    // call before the engine is reached.
    if (engine::Object* object = value.AsObject<engine::Object>()) engine::Destroy(object);
}

// Backs both Engine.GameObject.New and Create. Every argument may be left out: a bare call makes
// an object called "GameObject" with no parent and a plain transform, while ("Panel", parent,
// true) makes one under parent with a rect transform.
GameObject* CreateObject(std::optional<std::string> name, std::optional<Transform*> parent,
                         std::optional<bool> rect) {
    // The transform kind is passed in at creation, so a script that wants a RectTransform has to
    // ask for it in this call; the bindings here offer no later conversion.
    return GameObject::Create(
        name.value_or("GameObject"), parent.value_or(nullptr),
        rect.value_or(false) ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain);
}

// Copies a live object. worldPositionStays defaults to false here but to true in
// Transform.SetParent, so the two calls treat an omitted flag in opposite ways.
GameObject* InstantiateObject(const GameObject& original, std::optional<Transform*> parent,
                              std::optional<bool> worldPositionStays) {
    return engine::Instantiate(original, parent.value_or(nullptr), worldPositionStays.value_or(false));
}

// The prefab counterpart of InstantiateObject, with the same defaults. Both are registered as
// "Instantiate" and differ only in the type of the first argument, so keep their optional
// arguments in step.
GameObject* InstantiatePrefab(const engine::Prefab& prefab, std::optional<Transform*> parent,
                              std::optional<bool> worldPositionStays) {
    return engine::Instantiate(prefab, parent.value_or(nullptr), worldPositionStays.value_or(false));
}

// The components of `go` and below it that are (or derive from) the named type.
std::vector<engine::Component*> ComponentsInChildren(const GameObject& go, std::string_view typeName,
                                                     bool includeInactive, bool firstOnly) {
    // Stays empty both when the name is unknown and when nothing matches, so callers cannot tell
    // these cases apart.
    std::vector<engine::Component*> out;
    // The name is resolved once, before the walk. A name with no registered type is not an error
    // and returns the empty list.
    const engine::ComponentType* type = engine::ComponentTypes::Find(typeName);
    if (!type) return out;
    // The type is known only by name at run time, so it can't be the template argument: all
    // components are fetched as engine::Component and filtered afterwards. firstOnly therefore
    // shortens the filtering and the result, not the gathering.
    for (engine::Component* c : go.GetComponentsInChildren<engine::Component>(includeInactive)) {
        if (!type->isInstance(c)) continue;
        out.push_back(c);
        // Leaves at most one element, the first match in the order GetComponentsInChildren
        // returned them.
        if (firstOnly) break;
    }
    return out;
}

// Lists the components on the object itself. With no name it returns all of them, with a known
// name those that are instances of that type, and with an unknown name none.
std::vector<engine::Component*> ComponentsOf(const GameObject& go, std::optional<std::string> typeName) {
    std::vector<engine::Component*> out;
    // A null type can mean "no name given" or "name not found"; the next line separates the two.
    const engine::ComponentType* type = typeName ? engine::ComponentTypes::Find(*typeName) : nullptr;
    // Without this return an unknown name would reach the loop with a null type, which means no
    // filter there, and the script would receive every component instead of an empty list.
    if (typeName && !type) return out;
    for (engine::Component* c : go.GetComponents<engine::Component>())
        if (!type || type->isInstance(c)) out.push_back(c);
    return out;
}

// Adds the same static functions to whichever class builder it is given. It runs for both
// Engine.Object and Engine.GameObject, so scripts can call Destroy or Instantiate through either
// table, and a function added here appears in both.
template <typename T>
void AddObjectStatics(ClassBuilder<T>& cls) {
    // DontDestroyOnLoad takes a GameObject even when called through Engine.Object, whereas Destroy
    // accepts whatever converts to an engine::Object, components and prefabs included.
    cls.Static("Destroy", &DestroyValue)
        .Static("DontDestroyOnLoad", [](GameObject* go) { engine::DontDestroyOnLoad(go); })
        .Static("Instantiate", &InstantiateObject)
        .Static("Instantiate", &InstantiatePrefab);
}

}  // namespace

// Classes are bound from base to derived: Object, then GameObject and Component, then Behaviour
// and Transform, then RectTransform, so that each Base call names a class already bound. Keep that
// order when adding a type.
void BindEngineObjects(LuaEnv& env) {
    // The builder is kept in a named variable because AddObjectStatics takes it by non-const
    // reference, which a temporary could not bind to.
    auto object = env.Class<engine::Object>("Engine.Object");
    object.Method("GetInstanceID", [](const engine::Object& o) { return o.instance_id(); })
        .Method("GetHashCode", [](const engine::Object& o) { return o.hash_code(); })
        .Property("typeName", [](const engine::Object& o) { return std::string(o.TypeName()); });
    AddObjectStatics(object);

    // activeSelf, activeInHierarchy, transform and rectTransform have a getter only; a script
    // changes the active state through SetActive. Name, tag and layer can be assigned directly.
    auto go = env.Class<GameObject>("Engine.GameObject");
    go.Base<engine::Object>()
        .Static("New", &CreateObject)
        .Static("Create", &CreateObject)
        .Static("Find", [](std::string_view nameOrPath) { return GameObject::Find(nameOrPath); })
        .Static("FindIncludingInactive",
                [](std::string_view nameOrPath) { return GameObject::FindIncludingInactive(nameOrPath); })
        .Static("FindWithTag", [](std::string_view tag) { return GameObject::FindWithTag(tag); })
        .Static("FindGameObjectsWithTag",
                [](std::string_view tag) { return GameObject::FindGameObjectsWithTag(tag); })
        .Property("name", &GameObject::name, &GameObject::SetName)
        .Property("tag", &GameObject::tag, &GameObject::SetTag)
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Property("transform", &GameObject::transform)
        .Property("rectTransform", &GameObject::rectTransform)
        .Method("SetActive", &GameObject::SetActive)
        .Method("CompareTag", &GameObject::CompareTag)
        .Method("GetComponent",
                [](const GameObject& self, std::string_view typeName) { return self.GetComponent(typeName); })
        .Method("AddComponent",
                [](GameObject& self, std::string_view typeName) { return self.AddComponent(typeName); })
        .Method("GetComponents", &ComponentsOf)
        .Method("GetComponentInChildren",
                [](const GameObject& self, std::string_view typeName, std::optional<bool> includeInactive) {
                    // The last argument stops the search at the first match, so the vector holds
                    // one component or none. Inactive objects are left out unless the script
                    // passes true.
                    auto found = ComponentsInChildren(self, typeName, includeInactive.value_or(false), true);
                    // The empty check must come first, since front() on an empty vector is
                    // undefined. Both branches share the type engine::Component*, which becomes
                    // the lambda's return type.
                    return found.empty() ? nullptr : found.front();
                })
        .Method("GetComponentsInChildren",
                [](const GameObject& self, std::string_view typeName, std::optional<bool> includeInactive) {
                    // Same search as GetComponentInChildren but with firstOnly false, so every
                    // match is returned.
                    return ComponentsInChildren(self, typeName, includeInactive.value_or(false), false);
                })
        .Method("SendMessage",
                [](GameObject& self, std::string_view method, std::optional<std::string> argument) {
                    // An omitted argument is sent as an empty string, so the receiver cannot tell
                    // it from an explicit "".
                    return self.SendMessage(method, argument.value_or(std::string()));
                });
    AddObjectStatics(go);

    // Name and tag are read-only on a component; a script that wants to change them assigns to the
    // component's gameObject, where both have setters.
    env.Class<engine::Component>("Engine.Component")
        .Base<engine::Object>()
        .Property("gameObject", &engine::Component::gameObject)
        .Property("transform", &engine::Component::transform)
        .Property("name", &engine::Component::name)
        .Property("tag", &engine::Component::tag)
        .Method("CompareTag", &engine::Component::CompareTag)
        .Method("GetComponent", [](const engine::Component& self, std::string_view typeName) {
            // Hands the lookup to the owning object, so a script gets the same answer as from
            // component.gameObject:GetComponent(typeName).
            return self.gameObject()->GetComponent(typeName);
        });

    env.Class<engine::Behaviour>("Engine.Behaviour")
        .Base<engine::Component>()
        .Property("enabled", &engine::Behaviour::enabled, &engine::Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &engine::Behaviour::isActiveAndEnabled);

    // Assigning parent passes true for worldPositionStays, so it equals SetParent(parent) with the
    // flag omitted; only the method lets a script pass false. The lossyScale, forward, right, up,
    // root, childCount and children properties are read-only.
    env.Class<Transform>("Engine.Transform")
        .Base<engine::Component>()
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("forward", &Transform::forward)
        .Property("right", &Transform::right)
        .Property("up", &Transform::up)
        .Property("parent", &Transform::parent,
                  [](Transform& self, Transform* parent) { self.SetParent(parent, true); })
        .Property("root", &Transform::root)
        .Property("childCount", &Transform::childCount)
        .Property("children", &Transform::children)
        .Method("SetParent",
                [](Transform& self, Transform* parent, std::optional<bool> worldPositionStays) {
                    // Defaults to true to agree with the parent property's setter above. Changing
                    // one without the other would make the two ways of reparenting differ.
                    self.SetParent(parent, worldPositionStays.value_or(true));
                })
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("DetachChildren", &Transform::DetachChildren)
        .Method("SetPositionAndRotation", &Transform::SetPositionAndRotation)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
        .Method("TransformVector", &Transform::TransformVector)
        .Method("InverseTransformVector", &Transform::InverseTransformVector)
        .Method("Translate",
                [](Transform& self, Vector3 v, std::optional<engine::Space> space) {
                    // With no space given the move is relative to the transform itself; a script
                    // passes Engine.Space.World for world axes.
                    self.Translate(v, space.value_or(engine::Space::Self));
                })
        .Method("Rotate",
                [](Transform& self, Vector3 euler, std::optional<engine::Space> space) {
                    // Rotate has two overloads. This one takes Euler angles in a vector; the next
                    // takes an axis and a separate angle.
                    self.Rotate(euler, space.value_or(engine::Space::Self));
                })
        .Method("Rotate",
                [](Transform& self, Vector3 axis, float degrees, std::optional<engine::Space> space) {
                    // Degrees is required here, and only the space may be omitted, again falling
                    // back to Self.
                    self.Rotate(axis, degrees, space.value_or(engine::Space::Self));
                })
        .Method("LookAt", [](Transform& self, Vector3 target,
                             std::optional<Vector3> up) { self.LookAt(target, up.value_or(Vector3::Up())); })
        .Method("LookAt", [](Transform& self, const Transform& target, std::optional<Vector3> up) {
            // This overload aims at another transform, the one before it at a point. Both use
            // Vector3::Up() when the script gives no up vector.
            self.LookAt(target, up.value_or(Vector3::Up()));
        });

    // Deriving from Transform also brings in the members of Component and Object, so only the
    // rectangle's own members are listed. The rect property has no setter; size and place change
    // through the anchors, offsets, sizeDelta and the like.
    env.Class<RectTransform>("Engine.RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D,
                  &RectTransform::SetAnchoredPosition3D)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::rect)
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Method("GetWorldCorners",
                [](const RectTransform& self) {
                    // The engine writes into an array supplied by the caller, a shape scripts
                    // cannot use, so the four corners go through this local array and return as a
                    // vector.
                    Vector3 corners[4];
                    self.GetWorldCorners(corners);
                    // The end pointer is one past the fourth corner and must match the array's
                    // size.
                    return std::vector<Vector3>(corners, corners + 4);
                })
        .Method("GetLocalCorners",
                [](const RectTransform& self) {
                    // Same route as GetWorldCorners, with the corners in local space.
                    Vector3 corners[4];
                    self.GetLocalCorners(corners);
                    return std::vector<Vector3>(corners, corners + 4);
                })
        .Enum<RectTransform::Axis>("Axis", {{"Horizontal", RectTransform::Axis::Horizontal},
                                            {"Vertical", RectTransform::Axis::Vertical}});

    // A prefab exposes little beyond Object's members; scripts turn one into a live object by
    // passing it to Instantiate.
    env.Class<engine::Prefab>("Engine.Prefab").Base<engine::Object>().Property("name", &engine::Prefab::name);
    env.Namespace("Engine.Resources").Function("Load", [](std::string_view path) {
        return engine::Resources::Load(path);
    });

    // These are the values for the optional last argument of Translate and Rotate.
    env.Namespace("Engine").Enum<engine::Space>(
        "Space", {{"World", engine::Space::World}, {"Self", engine::Space::Self}});
}

}  // namespace Framework::Lua
