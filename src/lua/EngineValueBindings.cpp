// The engine's value types for scripts: Engine.Vector2, Vector3, Quaternion,
// Color, Rect and Touch, owned by Lua, with their operators.
#include "lua/EngineBindingParts.h"

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Rect;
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

}  // namespace

void BindEngineValues(LuaEnv& env) {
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

}  // namespace Framework::Lua
