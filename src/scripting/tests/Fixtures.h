/*
 * Supplies native types and free functions with simple, predictable results, and one binder that
 * registers them all under Lua names. Passed to a LuaEnv as a binder, BindFixtures covers
 * overloads, fields, properties, enums, inheritance and a singleton. The static counters and the
 * service instance belong to the process, so their values carry over from one environment to the
 * next.
 */
#pragma once
// Small native classes the bridge tests register.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "scripting/LuaBridge.h"

namespace fixtures {

enum class Mode { Free = 1, Locked = 2, Follow = 4 };

// A plain value type that Lua may own.
struct Vec2 {
    double x = 0;
    double y = 0;
    // Each constructor, the copy constructor included, adds one and the destructor takes one away,
    // so the number shows whether Lua released the values it owned. The declared copy constructor
    // suppresses an implicit move, so moves are counted as copies.
    static inline int live = 0;
    Vec2() { ++live; }
    Vec2(double ax, double ay) : x(ax), y(ay) { ++live; }
    Vec2(const Vec2& o) : x(o.x), y(o.y) { ++live; }
    ~Vec2() { --live; }
    double Length2() const { return x * x + y * y; }
    Vec2 Plus(const Vec2& o) const { return {x + o.x, y + o.y}; }
};

// Engine-owned objects (weak handles in Lua).
struct Widget : engine::Object {
    const char* TypeName() const override { return "Widget"; }
    int value = 0;
    std::string label;
    Mode mode = Mode::Free;
    std::function<void(int)> onChange;
    static inline int s_count = 0;
    static inline std::string s_title = "none";

    int Get() const { return value; }
    // Stores the value before calling onChange, so a callback that reads the widget sees the new
    // one. An empty callback is skipped.
    void Set(int v) {
        value = v;
        if (onChange) onChange(v);
    }
    // Each overload puts its own prefix in the result, so a test can tell which one was chosen: 7
    // gives "int:7", while 2 and 3 give "pair:5".
    std::string Describe(int n) const { return "int:" + std::to_string(n); }
    std::string Describe(const std::string& s) const { return "string:" + s; }
    std::string Describe(int a, int b) const { return "pair:" + std::to_string(a + b); }
    void Fail() const { throw std::runtime_error("widget exploded"); }
};

struct Button : Widget {
    const char* TypeName() const override { return "Button"; }
    int clicks = 0;
    int Click() { return ++clicks; }
};

// A process-lifetime singleton, pushed by pointer.
struct Service {
    int pings = 0;
    static Service& Instance() {
        static Service service;
        return service;
    }
    int Ping() { return ++pings; }
};

inline int Add(int a, int b) { return a + b; }
inline double Half(double v) { return v / 2; }
// Puts the separator before each part except the first, with a comma when none is given: "a" and
// "b" give "a,b". An empty list gives an empty string.
inline std::string Join(const std::vector<std::string>& parts, std::optional<std::string> sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep.value_or(",");
        out += parts[i];
    }
    return out;
}
// Keys are visited in ascending order and later ones overwrite, so with duplicate values the
// largest key wins: {1: "a", 2: "a"} becomes {"a": 2}.
inline std::map<std::string, int> Invert(const std::map<int, std::string>& m) {
    std::map<std::string, int> out;
    for (const auto& [k, v] : m) out[v] = k;
    return out;
}

// Registering one name repeatedly, as with Add, Tag and Describe, adds overloads.
inline void BindFixtures(Framework::Lua::LuaEnv& env) {
    env.Namespace("Game.Calc")
        .Function("Add", &Add)
        .Function("Add", [](int a, int b, int c) { return a + b + c; })
        .Function("Half", &Half)
        .Function("Join", &Join)
        .Function("Invert", &Invert)
        .Function("Tag", [](int) { return std::string("integer"); })
        .Function("Tag", [](const std::string&) { return std::string("string"); })
        .Function("Apply", [](const std::function<int(int)>& f, int v) { return f ? f(v) : -1; });
    env.Enum<Mode>("Game.Mode", {{"Free", Mode::Free}, {"Locked", Mode::Locked}, {"Follow", Mode::Follow}});

    env.Class<Vec2>("Common.Math.Vec2")
        .Constructor<>()
        .Constructor<double, double>()
        .Field("x", &Vec2::x)
        .Field("y", &Vec2::y)
        .Method("Length2", &Vec2::Length2)
        .Method("Plus", &Vec2::Plus)
        .StaticProperty("live", [] { return Vec2::live; });

    // The casts pick one member function each, since &Widget::Describe alone is ambiguous. 'value'
    // goes through Get and Set, so assigning it from Lua triggers onChange.
    env.Class<Widget>("Game.UI.Widget")
        .Method("Get", &Widget::Get)
        .Method("Set", &Widget::Set)
        .Method("Describe", static_cast<std::string (Widget::*)(int) const>(&Widget::Describe))
        .Method("Describe", static_cast<std::string (Widget::*)(const std::string&) const>(&Widget::Describe))
        .Method("Describe", static_cast<std::string (Widget::*)(int, int) const>(&Widget::Describe))
        .Method("Fail", &Widget::Fail)
        .Method("Twice", [](const Widget& w) { return w.value * 2; })
        .Property("value", &Widget::Get, &Widget::Set)
        .Property("doubled", [](const Widget& w) { return w.value * 2; })
        .Field("label", &Widget::label)
        .Field("mode", &Widget::mode)
        .Field("onChange", &Widget::onChange)
        .StaticField("s_count", &Widget::s_count)
        .StaticField("s_title", &Widget::s_title)
        .Enum<Mode>("Mode", {{"Free", Mode::Free}, {"Locked", Mode::Locked}});

    env.Class<Button>("Game.UI.Button").Base<Widget>().Method("Click", &Button::Click).ReadOnlyField("clicks", &Button::clicks);

    env.Class<Service>("Service").Static("Instance", &Service::Instance).Method("Ping", &Service::Ping);
}

}  // namespace fixtures
