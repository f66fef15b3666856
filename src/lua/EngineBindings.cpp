// The engine types scripts handle (see EngineBindings.h and docs/lua-api.md).
#include "lua/EngineBindings.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Rect;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// Operators of the value types, written in Lua over the static functions bound below.
constexpr const char* kValueOperators = R"lua(
local E = Engine
local function install(cls, ops)
    local mt = getmetatable(cls())
    for name, fn in pairs(ops) do mt[name] = fn end
end
local V2, V3, Q, C = E.Vector2, E.Vector3, E.Quaternion, E.Color
local v3meta = getmetatable(V3())
install(V2, {
    __add = V2.Add, __sub = V2.Sub, __unm = V2.Neg, __div = V2.Div, __eq = V2.Equals, __tostring = V2.ToString,
    __mul = function(a, b) if type(a) == "number" then return V2.Mul(b, a) end return V2.Mul(a, b) end,
})
install(V3, {
    __add = V3.Add, __sub = V3.Sub, __unm = V3.Neg, __div = V3.Div, __eq = V3.Equals, __tostring = V3.ToString,
    __mul = function(a, b) if type(a) == "number" then return V3.Mul(b, a) end return V3.Mul(a, b) end,
})
install(Q, {
    __eq = Q.Equals, __tostring = Q.ToString,
    __mul = function(a, b) if getmetatable(b) == v3meta then return Q.Rotate(a, b) end return Q.Mul(a, b) end,
})
install(C, {
    __add = C.Add, __sub = C.Sub, __eq = C.Equals, __tostring = C.ToString,
    __mul = function(a, b) if type(a) == "number" then return C.Mul(b, a) end return C.Mul(a, b) end,
})
install(E.Rect, { __eq = E.Rect.Equals, __tostring = E.Rect.ToString })
)lua";

template <typename V>
bool ValuesEqual(const LuaValue& a, const LuaValue& b) {
    const V* x = a.AsObject<V>();
    const V* y = b.AsObject<V>();
    return x && y && *x == *y;
}

std::string ColorText(const Color& c) {
    return engine::Log::Render("RGBA({0:.3f}, {1:.3f}, {2:.3f}, {3:.3f})", c.r, c.g, c.b, c.a);
}

void BindValues(LuaEnv& env) {
    env.Class<Vector2>("Engine.Vector2")
        .Constructor<>()
        .Constructor<float, float>()
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::Magnitude)
        .Property("sqrMagnitude", &Vector2::SqrMagnitude)
        .Property("normalized", &Vector2::Normalized)
        .StaticProperty("zero", [] { return Vector2::Zero(); })
        .StaticProperty("one", [] { return Vector2::One(); })
        .StaticProperty("up", [] { return Vector2::Up(); })
        .StaticProperty("right", [] { return Vector2::Right(); })
        .Static("Dot", &Vector2::Dot)
        .Static("Distance", &Vector2::Distance)
        .Static("Lerp", &Vector2::Lerp)
        .Static("Scale", &Vector2::Scale)
        .Static("SignedAngle", &Vector2::SignedAngle)
        .Static("Add", [](Vector2 a, Vector2 b) { return a + b; })
        .Static("Sub", [](Vector2 a, Vector2 b) { return a - b; })
        .Static("Mul", [](Vector2 a, float s) { return a * s; })
        .Static("Div", [](Vector2 a, float s) { return a / s; })
        .Static("Neg", [](Vector2 a) { return -a; })
        .Static("Equals", &ValuesEqual<Vector2>)
        .Static("ToString", [](Vector2 a) { return engine::ToString(a); });

    env.Class<Vector3>("Engine.Vector3")
        .Constructor<>()
        .Constructor<float, float>()
        .Constructor<float, float, float>()
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::Magnitude)
        .Property("sqrMagnitude", &Vector3::SqrMagnitude)
        .Property("normalized", &Vector3::Normalized)
        .StaticProperty("zero", [] { return Vector3::Zero(); })
        .StaticProperty("one", [] { return Vector3::One(); })
        .StaticProperty("up", [] { return Vector3::Up(); })
        .StaticProperty("down", [] { return Vector3::Down(); })
        .StaticProperty("left", [] { return Vector3::Left(); })
        .StaticProperty("right", [] { return Vector3::Right(); })
        .StaticProperty("forward", [] { return Vector3::Forward(); })
        .StaticProperty("back", [] { return Vector3::Back(); })
        .Static("Dot", &Vector3::Dot)
        .Static("Cross", &Vector3::Cross)
        .Static("Distance", &Vector3::Distance)
        .Static("Angle", &Vector3::Angle)
        .Static("Lerp", &Vector3::Lerp)
        .Static("LerpUnclamped", &Vector3::LerpUnclamped)
        .Static("MoveTowards", &Vector3::MoveTowards)
        .Static("Scale", &Vector3::Scale)
        .Static("Add", [](Vector3 a, Vector3 b) { return a + b; })
        .Static("Sub", [](Vector3 a, Vector3 b) { return a - b; })
        .Static("Mul", [](Vector3 a, float s) { return a * s; })
        .Static("Div", [](Vector3 a, float s) { return a / s; })
        .Static("Neg", [](Vector3 a) { return -a; })
        .Static("Equals", &ValuesEqual<Vector3>)
        .Static("ToString", [](Vector3 a) { return engine::ToString(a); });

    env.Class<Quaternion>("Engine.Quaternion")
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::EulerAngles)
        .Property("normalized", &Quaternion::Normalized)
        .StaticProperty("identity", [] { return Quaternion::Identity(); })
        .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
        .Static("Euler", [](Vector3 degrees) { return Quaternion::Euler(degrees); })
        .Static("AngleAxis", &Quaternion::AngleAxis)
        .Static("LookRotation",
                [](Vector3 forward, std::optional<Vector3> up) {
                    return Quaternion::LookRotation(forward, up.value_or(Vector3::Up()));
                })
        .Static("Inverse", &Quaternion::Inverse)
        .Static("Slerp", &Quaternion::Slerp)
        .Static("Dot", &Quaternion::Dot)
        .Static("Angle", &Quaternion::Angle)
        .Static("Mul", [](Quaternion a, Quaternion b) { return a * b; })
        .Static("Rotate", [](Quaternion q, Vector3 v) { return q * v; })
        .Static("Equals", &ValuesEqual<Quaternion>)
        .Static("ToString", [](Quaternion q) { return engine::ToString(q); });

    env.Class<Color>("Engine.Color")
        .Constructor<>()
        .Constructor<float, float, float>()
        .Constructor<float, float, float, float>()
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", [] { return Color::White(); })
        .StaticProperty("black", [] { return Color::Black(); })
        .StaticProperty("clear", [] { return Color::Clear(); })
        .StaticProperty("red", [] { return Color::Red(); })
        .StaticProperty("green", [] { return Color::Green(); })
        .StaticProperty("blue", [] { return Color::Blue(); })
        // "#RRGGBB", "#RRGGBBAA", "#RGB", "#RGBA" or a colour name; nil when not a colour.
        .Static("TryParseHtml",
                [](std::string_view text) -> std::optional<Color> {
                    Color c;
                    if (!Color::TryParseHtml(text, c)) return std::nullopt;
                    return c;
                })
        .Static("Add", [](Color a, Color b) { return Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a); })
        .Static("Sub", [](Color a, Color b) { return Color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a); })
        .Static("Mul", [](Color a, float s) { return Color(a.r * s, a.g * s, a.b * s, a.a * s); })
        .Static("Equals", &ValuesEqual<Color>)
        .Static("ToString", [](Color c) { return ColorText(c); });

    env.Class<Rect>("Engine.Rect")
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMin", &Rect::xMin)
        .Property("yMin", &Rect::yMin)
        .Property("xMax", &Rect::xMax)
        .Property("yMax", &Rect::yMax)
        .Property("min", &Rect::min)
        .Property("max", &Rect::max)
        .Property("size", &Rect::size)
        .Property("center", &Rect::center)
        .Method("Contains", &Rect::Contains)
        .Method("Overlaps", &Rect::Overlaps)
        .Static("MinMax", &Rect::MinMax)
        .Static("Equals", &ValuesEqual<Rect>)
        .Static("ToString", [](const Rect& r) { return engine::ToString(r); });

    env.Class<engine::Touch>("Engine.Touch")
        .ReadOnlyField("fingerId", &engine::Touch::fingerId)
        .ReadOnlyField("position", &engine::Touch::position)
        .ReadOnlyField("deltaPosition", &engine::Touch::deltaPosition)
        .ReadOnlyField("phase", &engine::Touch::phase)
        .ReadOnlyField("tapCount", &engine::Touch::tapCount);

    (void)env.DoString(kValueOperators, "=Engine values");
}

// ---- engine objects ------------------------------------------------------------------------

// Destroy(obj): nil and objects that are already gone are ignored.
void DestroyValue(const LuaValue& value) {
    if (engine::Object* object = value.AsObject<engine::Object>()) engine::Destroy(object);
}

GameObject* CreateObject(std::optional<std::string> name, std::optional<Transform*> parent,
                         std::optional<bool> rect) {
    return GameObject::Create(
        name.value_or("GameObject"), parent.value_or(nullptr),
        rect.value_or(false) ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain);
}

GameObject* InstantiateObject(const GameObject& original, std::optional<Transform*> parent,
                              std::optional<bool> worldPositionStays) {
    return engine::Instantiate(original, parent.value_or(nullptr), worldPositionStays.value_or(false));
}

GameObject* InstantiatePrefab(const engine::Prefab& prefab, std::optional<Transform*> parent,
                              std::optional<bool> worldPositionStays) {
    return engine::Instantiate(prefab, parent.value_or(nullptr), worldPositionStays.value_or(false));
}

// The components of `go` and below it that are (or derive from) the named type.
std::vector<engine::Component*> ComponentsInChildren(const GameObject& go, std::string_view typeName,
                                                     bool includeInactive, bool firstOnly) {
    std::vector<engine::Component*> out;
    const engine::ComponentType* type = engine::ComponentTypes::Find(typeName);
    if (!type) return out;
    for (engine::Component* c : go.GetComponentsInChildren<engine::Component>(includeInactive)) {
        if (!type->isInstance(c)) continue;
        out.push_back(c);
        if (firstOnly) break;
    }
    return out;
}

std::vector<engine::Component*> ComponentsOf(const GameObject& go, std::optional<std::string> typeName) {
    std::vector<engine::Component*> out;
    const engine::ComponentType* type = typeName ? engine::ComponentTypes::Find(*typeName) : nullptr;
    if (typeName && !type) return out;
    for (engine::Component* c : go.GetComponents<engine::Component>())
        if (!type || type->isInstance(c)) out.push_back(c);
    return out;
}

template <typename T>
void AddObjectStatics(ClassBuilder<T>& cls) {
    cls.Static("Destroy", &DestroyValue)
        .Static("DontDestroyOnLoad", [](GameObject* go) { engine::DontDestroyOnLoad(go); })
        .Static("Instantiate", &InstantiateObject)
        .Static("Instantiate", &InstantiatePrefab);
}

void BindObjects(LuaEnv& env) {
    auto object = env.Class<engine::Object>("Engine.Object");
    object.Method("GetInstanceID", [](const engine::Object& o) { return o.instance_id(); })
        .Method("GetHashCode", [](const engine::Object& o) { return o.hash_code(); })
        .Property("typeName", [](const engine::Object& o) { return std::string(o.TypeName()); });
    AddObjectStatics(object);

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
                    auto found = ComponentsInChildren(self, typeName, includeInactive.value_or(false), true);
                    return found.empty() ? nullptr : found.front();
                })
        .Method("GetComponentsInChildren",
                [](const GameObject& self, std::string_view typeName, std::optional<bool> includeInactive) {
                    return ComponentsInChildren(self, typeName, includeInactive.value_or(false), false);
                })
        .Method("SendMessage",
                [](GameObject& self, std::string_view method, std::optional<std::string> argument) {
                    return self.SendMessage(method, argument.value_or(std::string()));
                });
    AddObjectStatics(go);

    env.Class<engine::Component>("Engine.Component")
        .Base<engine::Object>()
        .Property("gameObject", &engine::Component::gameObject)
        .Property("transform", &engine::Component::transform)
        .Property("name", &engine::Component::name)
        .Property("tag", &engine::Component::tag)
        .Method("CompareTag", &engine::Component::CompareTag)
        .Method("GetComponent", [](const engine::Component& self, std::string_view typeName) {
            return self.gameObject()->GetComponent(typeName);
        });

    env.Class<engine::Behaviour>("Engine.Behaviour")
        .Base<engine::Component>()
        .Property("enabled", &engine::Behaviour::enabled, &engine::Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &engine::Behaviour::isActiveAndEnabled);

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
                    self.Translate(v, space.value_or(engine::Space::Self));
                })
        .Method("Rotate",
                [](Transform& self, Vector3 euler, std::optional<engine::Space> space) {
                    self.Rotate(euler, space.value_or(engine::Space::Self));
                })
        .Method("Rotate",
                [](Transform& self, Vector3 axis, float degrees, std::optional<engine::Space> space) {
                    self.Rotate(axis, degrees, space.value_or(engine::Space::Self));
                })
        .Method("LookAt", [](Transform& self, Vector3 target,
                             std::optional<Vector3> up) { self.LookAt(target, up.value_or(Vector3::Up())); })
        .Method("LookAt", [](Transform& self, const Transform& target, std::optional<Vector3> up) {
            self.LookAt(target, up.value_or(Vector3::Up()));
        });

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
                    Vector3 corners[4];
                    self.GetWorldCorners(corners);
                    return std::vector<Vector3>(corners, corners + 4);
                })
        .Method("GetLocalCorners",
                [](const RectTransform& self) {
                    Vector3 corners[4];
                    self.GetLocalCorners(corners);
                    return std::vector<Vector3>(corners, corners + 4);
                })
        .Enum<RectTransform::Axis>("Axis", {{"Horizontal", RectTransform::Axis::Horizontal},
                                            {"Vertical", RectTransform::Axis::Vertical}});

    env.Class<engine::Prefab>("Engine.Prefab").Base<engine::Object>().Property("name", &engine::Prefab::name);
    env.Namespace("Engine.Resources").Function("Load", [](std::string_view path) {
        return engine::Resources::Load(path);
    });

    env.Namespace("Engine").Enum<engine::Space>(
        "Space", {{"World", engine::Space::World}, {"Self", engine::Space::Self}});
}

// ---- services --------------------------------------------------------------------------------

std::vector<std::string> KeyCodeNames() {
    std::vector<std::string> names = {"None",   "Backspace", "Tab",       "Return",     "Escape",   "Space",
                                      "Delete", "UpArrow",   "DownArrow", "RightArrow", "LeftArrow"};
    for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("Alpha") + c);
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    for (const char* n : {"LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt"})
        names.emplace_back(n);
    for (int f = 1; f <= 12; ++f) names.push_back("F" + std::to_string(f));
    return names;
}

void BindServices(LuaEnv& env) {
    using engine::Time;
    env.Class<Time>("Engine.Time")
        .StaticProperty("frameCount", &Time::frameCount)
        .StaticProperty("deltaTime", &Time::deltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .StaticProperty("time", &Time::time)
        .StaticProperty("timeAsDouble", &Time::timeAsDouble)
        .StaticProperty("unscaledTime", &Time::unscaledTime)
        .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartupAsDouble)
        .StaticProperty("timeScale", &Time::timeScale, &Time::SetTimeScale)
        .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::SetFixedDeltaTime)
        .StaticProperty("fixedTime", &Time::fixedTime)
        .StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::SetMaximumDeltaTime);

    using engine::Screen;
    env.Class<Screen>("Engine.Screen")
        .StaticProperty("width", &Screen::width)
        .StaticProperty("height", &Screen::height)
        .StaticProperty("dpi", &Screen::dpi)
        .StaticProperty("safeArea", &Screen::safeArea)
        .StaticProperty("sleepTimeout", &Screen::sleepTimeout, &Screen::SetSleepTimeout);
    env.Namespace("Engine.SleepTimeout")
        .Constant("NeverSleep", engine::SleepTimeout::NeverSleep)
        .Constant("SystemSetting", engine::SleepTimeout::SystemSetting);

    using engine::Application;
    env.Class<Application>("Engine.Application")
        .StaticProperty("platform", &Application::platform)
        .StaticProperty("platformName",
                        [] { return std::string(engine::RuntimePlatformName(Application::platform())); })
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
        .StaticProperty("isEditor", &Application::isEditor)
        .StaticProperty("persistentDataPath", &Application::persistentDataPath)
        .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath)
        .StaticProperty("temporaryCachePath", &Application::temporaryCachePath)
        .StaticProperty("systemLanguage", &Application::systemLanguage)
        .StaticProperty("systemLanguageName", &Application::systemLanguageName)
        .StaticProperty("internetReachability", &Application::internetReachability)
        .StaticProperty("identifier", &Application::identifier)
        .StaticProperty("version", &Application::version)
        .StaticProperty("productName", &Application::productName)
        .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate)
        .StaticProperty("isQuitting", &Application::isQuitting)
        .StaticProperty("isPaused", &Application::isPaused)
        .StaticProperty("isFocused", &Application::isFocused)
        .Static("Quit", [](std::optional<int> exitCode) { Application::Quit(exitCode.value_or(0)); })
        .Static("OpenURL", &Application::OpenURL);
    env.Namespace("Engine").Enum<engine::RuntimePlatform>(
        "RuntimePlatform", {{"Android", engine::RuntimePlatform::Android},
                            {"IPhonePlayer", engine::RuntimePlatform::IPhonePlayer},
                            {"LinuxPlayer", engine::RuntimePlatform::LinuxPlayer},
                            {"WindowsPlayer", engine::RuntimePlatform::WindowsPlayer},
                            {"OSXPlayer", engine::RuntimePlatform::OSXPlayer},
                            {"LinuxEditor", engine::RuntimePlatform::LinuxEditor},
                            {"WindowsEditor", engine::RuntimePlatform::WindowsEditor},
                            {"OSXEditor", engine::RuntimePlatform::OSXEditor}});
    env.Namespace("Engine").Enum<engine::NetworkReachability>(
        "NetworkReachability",
        {{"NotReachable", engine::NetworkReachability::NotReachable},
         {"ReachableViaCarrierDataNetwork", engine::NetworkReachability::ReachableViaCarrierDataNetwork},
         {"ReachableViaLocalAreaNetwork", engine::NetworkReachability::ReachableViaLocalAreaNetwork}});
    {
        NamespaceBuilder languages = env.Namespace("Engine.SystemLanguage");
        for (int i = 0; i <= static_cast<int>(engine::SystemLanguage::Unknown); ++i)
            languages.Constant(engine::SystemLanguageName(static_cast<engine::SystemLanguage>(i)), i);
    }

    using engine::Input;
    using engine::KeyCode;
    env.Class<Input>("Engine.Input")
        .StaticProperty("touchCount", &Input::touchCount)
        .StaticProperty("touches", [] { return Input::touches(); })
        .StaticProperty("mousePosition", &Input::mousePosition)
        .StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta)
        .StaticProperty("anyKey", &Input::anyKey)
        .StaticProperty("anyKeyDown", &Input::anyKeyDown)
        .Static("GetTouch", &Input::GetTouch)
        .Static("GetMouseButton", &Input::GetMouseButton)
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Static("GetAxis", &Input::GetAxis)
        .Static("GetAxisRaw", &Input::GetAxisRaw)
        .Static("GetKey", &Input::GetKey)
        .Static("GetKeyDown", &Input::GetKeyDown)
        .Static("GetKeyUp", &Input::GetKeyUp);
    env.Namespace("Engine").Enum<engine::TouchPhase>("TouchPhase",
                                                     {{"Began", engine::TouchPhase::Began},
                                                      {"Moved", engine::TouchPhase::Moved},
                                                      {"Stationary", engine::TouchPhase::Stationary},
                                                      {"Ended", engine::TouchPhase::Ended},
                                                      {"Canceled", engine::TouchPhase::Canceled}});
    {
        NamespaceBuilder keys = env.Namespace("Engine.KeyCode");
        const std::vector<std::string> names = KeyCodeNames();
        for (size_t i = 0; i < names.size() && i < static_cast<size_t>(KeyCode::Count); ++i)
            keys.Constant(names[i], static_cast<int>(i));
    }

    using engine::Prefs;
    env.Namespace("Engine.Prefs")
        .Function("SetString", &Prefs::SetString)
        .Function("SetInt", &Prefs::SetInt)
        .Function("SetFloat", &Prefs::SetFloat)
        .Function("GetString",
                  [](std::string_view key, std::optional<std::string> fallback) {
                      return Prefs::GetString(key, fallback.value_or(std::string()));
                  })
        .Function("GetInt",
                  [](std::string_view key, std::optional<int32_t> fallback) {
                      return Prefs::GetInt(key, fallback.value_or(0));
                  })
        .Function("GetFloat",
                  [](std::string_view key, std::optional<float> fallback) {
                      return Prefs::GetFloat(key, fallback.value_or(0.0f));
                  })
        .Function("HasKey", &Prefs::HasKey)
        .Function("DeleteKey", &Prefs::DeleteKey)
        .Function("DeleteAll", &Prefs::DeleteAll)
        // true, or false and the failure text
        .Function("Save", []() -> std::tuple<bool, std::optional<std::string>> {
            base::Status saved = Prefs::Save();
            if (saved) return {true, std::nullopt};
            return {false, saved.error()};
        });

    env.Namespace("Engine.Debug")
        .Function("Log",
                  [](const LuaValue& message) {
                      engine::Log::Info(message.IsString() ? message.AsString() : message.ToString());
                  })
        .Function("LogWarning",
                  [](const LuaValue& message) {
                      engine::Log::Warning(message.IsString() ? message.AsString() : message.ToString());
                  })
        .Function("LogError", [](const LuaValue& message) {
            engine::Log::Error(message.IsString() ? message.AsString() : message.ToString());
        });
}

}  // namespace

void BindEngine(LuaEnv& env) {
    BindValues(env);
    BindObjects(env);
    BindServices(env);
}

}  // namespace Framework::Lua
