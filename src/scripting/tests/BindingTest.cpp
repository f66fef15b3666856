// Registering native classes and calling them from Lua.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scripting/tests/Fixtures.h"

// A module's own conversion: a colour travels as a {r, g, b} table.
struct Color {
    int r = 0, g = 0, b = 0;
};

namespace Framework::Lua {
// Conversions are chosen by C++ type, so this specialization has to be declared before the first
// binding that takes or returns a Color. Is answers whether a value fits, Get and Push convert in
// each direction, and Name gives the text that argument errors show.
template <>
struct Stack<Color> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static Color Get(lua_State* L, int idx) {
        // Checked first because lua_rawgeti needs a table at idx.
        if (!Is(L, idx)) ThrowArgError(idx, "colour table");
        // Pops what it pushed, so idx stays right for the next part even when it is relative to
        // the top. A missing or non-numeric element reads as 0: {1, 2} gives r = 1, g = 2, b = 0.
        auto part = [&](int i) {
            lua_rawgeti(L, idx, i);
            int v = static_cast<int>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            return v;
        };
        return {part(1), part(2), part(3)};
    }
    static void Push(lua_State* L, const Color& c) {
        lua_createtable(L, 3, 0);
        for (int i = 0; i < 3; ++i) {
            // Maps i = 0, 1, 2 to r, g, b, stored at Lua indexes 1 to 3. While the value is on
            // top, the table is at -2.
            lua_pushinteger(L, i == 0 ? c.r : i == 1 ? c.g : c.b);
            lua_rawseti(L, -2, i + 1);
        }
    }
    static std::string Name(lua_State*) { return "colour table"; }
};
}  // namespace Framework::Lua

namespace {
using namespace Framework::Lua;
using namespace fixtures;

// Gives each test a new environment with the fixture classes bound, so globals set by one test are
// not seen by the next. Static members of the native classes do carry over, and tests that count
// on them set or record their value first.
class Binding : public ::testing::Test {
protected:
    Binding() : env({&BindFixtures}) {}

    // Returns the chunk's first result. A chunk without results, such as a plain assignment, gives
    // a default LuaValue; a chunk that fails does too, but also records a test failure.
    LuaValue Eval(const std::string& code) {
        auto r = env.DoString(code);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() && !r.value().empty() ? r.value()[0] : LuaValue();
    }
    // The message of the error the code raises (with pcall, so nothing is logged).
    std::string ErrorOf(const std::string& code) {
        auto r = env.DoString("local ok, e = pcall(function() " + code + " end) return ok, tostring(e)");
        EXPECT_TRUE(r.ok());
        if (!r.ok()) return {};
        EXPECT_FALSE(r.value()[0].AsBool(true)) << "no error from: " << code;
        return r.value()[1].AsString();
    }

    // Declared before env, so it is built first and destroyed last, and is in place for the
    // environment's whole life.
    engine::LogCapture log;
    LuaEnv env;
};

TEST_F(Binding, StaticsOverloadByCountAndType) {
    struct Case {
        const char* code;
        LuaValue expected;
    } cases[] = {
        {"return Game.Calc.Add(2, 3)", 5},
        {"return Game.Calc.Add(2, 3, 4)", 9},
        {"return Game.Calc.Half(3)", 1.5},
        {"return Game.Calc.Tag(7)", "integer"},
        {"return Game.Calc.Tag('7')", "string"},
        {"return Game.Calc.Join({'a', 'b', 'c'})", "a,b,c"},
        {"return Game.Calc.Join({'a', 'b'}, '-')", "a-b"},
        {"return Game.Calc.Invert({[1] = 'one', [2] = 'two'}).two", 2},
        {"return Game.Calc.Apply(function(v) return v * 10 end, 4)", 40},
        {"return Game.Calc.Apply(nil, 4)", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.code), c.expected) << c.code;
    // The comparison with 5 above cannot tell an integer from a float, since 3 == 3.0 in Lua;
    // math.type can.
    EXPECT_TRUE(Eval("return math.type(Game.Calc.Add(1, 2)) == 'integer'").AsBool());
}

// Each row is matched as a part of the message. A call to Add, which has two overloads, fails with
// the argument types given and the list of candidates, while the other argument errors name the
// one bad argument, self or value.
TEST_F(Binding, WrongArgumentsGiveClearErrors) {
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"Game.Calc.Half('x')", "bad argument #1 to 'Game.Calc.Half' (number expected, got string)"},
        {"Game.Calc.Half()", "bad argument #1 to 'Game.Calc.Half' (number expected, got no value)"},
        {"Game.Calc.Join({'a', {}})", "bad argument #1 to 'Game.Calc.Join' (element 2 is table, string expected)"},
        {"Game.Calc.Add(1.5, 2)", "no overload of 'Game.Calc.Add' takes (number, integer)"},
        {"Game.Calc.Add('1', 2, 3, 4)", "candidates: (integer, integer), (integer, integer, integer)"},
        {"w:Set('x')", "bad argument #1 to 'Game.UI.Widget:Set' (integer expected, got string)"},
        {"w.Set(5)", "bad self to 'Game.UI.Widget:Set' (Game.UI.Widget expected, got integer); call methods with ':'"},
        {"w:Set(2.5)", "(number has no integer representation)"},
        {"w.value = 'x'", "bad value for 'Game.UI.Widget.value' (integer expected, got string)"},
        {"w.doubled = 3", "property 'doubled' of Game.UI.Widget is read-only"},
        {"w.nothing = 3", "Game.UI.Widget has no writable member 'nothing'"},
        {"Service.Instance().Ping(w)", "bad self to 'Service:Ping' (Service expected, got Game.UI.Widget)"},
    };
    // Lua gets the address of this local object, so it has to outlive the calls below.
    Widget w;
    ASSERT_TRUE(env.SetGlobal("w", &w).ok());
    // The second ErrorOf call only builds the failure text; it runs when the expectation does not
    // hold.
    for (const Case& c : cases) EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << c.code << " -> " << ErrorOf(c.code);
    // The error carries the position of the calling line, also from a property's setter.
    for (const char* code : {"Game.Calc.Half('x')", "w.value = 'x'", "w.doubled = 3"})
        EXPECT_NE(ErrorOf(code).find("[string \"chunk\"]:1:"), std::string::npos) << code << " -> " << ErrorOf(code);
}

// Lua works on the native object itself, so a write on one side is read back on the other. The
// steps depend on their order: value is set to 11 for doubled, and Twice then sees the same 11 and
// gives 22.
TEST_F(Binding, MethodsPropertiesFieldsAndOverloadedMethods) {
    Widget w;
    w.value = 4;
    ASSERT_TRUE(env.SetGlobal("w", &w).ok());
    EXPECT_EQ(Eval("return w:Get()"), 4);
    EXPECT_EQ(Eval("w:Set(9) return w.value"), 9);
    EXPECT_EQ(w.value, 9);
    EXPECT_EQ(Eval("w.value = 11 return w.doubled"), 22);
    EXPECT_EQ(Eval("return w:Twice()"), 22);
    EXPECT_EQ(Eval("w.label = 'hello' return w.label"), "hello");
    EXPECT_EQ(w.label, "hello");
    EXPECT_EQ(Eval("return w:Describe(3)"), "int:3");
    EXPECT_EQ(Eval("return w:Describe('x')"), "string:x");
    EXPECT_EQ(Eval("return w:Describe(1, 2)"), "pair:3");
    // Reading an unknown member gives nil, while writing one raises an error, as the table of
    // wrong arguments shows.
    EXPECT_TRUE(Eval("return w.unknown == nil").AsBool());
    // Enum-typed fields travel as integers; enum tables hold the values.
    EXPECT_EQ(Eval("w.mode = Game.Mode.Locked return w.mode"), 2);
    EXPECT_EQ(w.mode, Mode::Locked);
    EXPECT_EQ(Eval("return Game.UI.Widget.Mode.Free + Game.Mode.Follow"), 5);
}

TEST_F(Binding, StaticFieldsAreSharedBothWays) {
    // Statics outlive a test, so the starting value is set here and not assumed: 3, then 4 after
    // the increment from Lua.
    Widget::s_count = 3;
    EXPECT_EQ(Eval("return Game.UI.Widget.s_count"), 3);
    Eval("Game.UI.Widget.s_count = Game.UI.Widget.s_count + 1; Game.UI.Widget.s_title = 'lua'");
    EXPECT_EQ(Widget::s_count, 4);
    EXPECT_EQ(Widget::s_title, "lua");
    EXPECT_NE(ErrorOf("Common.Math.Vec2.live = 1").find("static property 'live' is read-only"), std::string::npos);
    // Ordinary fields can still be added to a class table by scripts.
    EXPECT_EQ(Eval("Game.UI.Widget.extra = 5 return Game.UI.Widget.extra"), 5);
}

TEST_F(Binding, CallbackFieldTakesALuaFunction) {
    Widget w;
    ASSERT_TRUE(env.SetGlobal("w", &w).ok());
    // seen is a global so that the callback and the later Eval, which are separate chunks, share
    // it.
    Eval("seen = 0; w.onChange = function(v) seen = v end");
    w.Set(42);
    EXPECT_EQ(Eval("return seen"), 42);
    // A failing callback is reported and the native caller goes on.
    Eval("w.onChange = function(v) error('callback broke') end");
    w.Set(1);
    EXPECT_TRUE(log.Contains("callback broke"));
    EXPECT_EQ(w.value, 1);
}

TEST_F(Binding, NestedNamespacesAndDerivedClasses) {
    EXPECT_EQ(Eval("return type(Game.UI.Widget)"), "table");
    EXPECT_EQ(Eval("return type(Common.Math.Vec2)"), "table");
    EXPECT_EQ(Eval("return type(Framework.Lua.LuaBridge.IsNull)"), "function");
    Button b;
    b.value = 3;
    // Pushed as its base type, the object still shows the derived class.
    ASSERT_TRUE(env.SetGlobal("b", static_cast<Widget*>(&b)).ok());
    // The clicks return 1 and 2, which add up to 3. The next line then sees Get() = 3, value = 3
    // and clicks = 2, in all 8, so inherited and own members work on one object.
    EXPECT_EQ(Eval("return b:Click() + b:Click()"), 3);
    EXPECT_EQ(Eval("return b:Get() + b.value + b.clicks"), 8);
    EXPECT_NE(Eval("return tostring(b)").AsString().find("Game.UI.Button"), std::string::npos);
}

TEST_F(Binding, LuaOwnedValuesAreDestroyedByTheCollector) {
    // Other tests may have left objects alive, so the final count is compared with this one and
    // not with zero.
    int before = Vec2::live;
    EXPECT_EQ(Eval("local v = Common.Math.Vec2(3, 4) return v:Length2()"), 25.0);
    // Plus gives (11, 22), and 11 + 22 = 33. The three vectors made here become garbage when the
    // chunk ends.
    EXPECT_EQ(Eval("local a = Common.Math.Vec2.New(1, 2) local c = a:Plus(Common.Math.Vec2(10, 20)) return c.x + c.y"), 33.0);
    EXPECT_EQ(Eval("local v = Common.Math.Vec2() v.x = 2 return v.x"), 2.0);
    // A factory handing over a unique_ptr: Lua takes the object.
    env.Namespace("Common.Math").Function("MakeVec", [](double x) { return std::make_unique<Vec2>(x, x); });
    EXPECT_EQ(Eval("return Common.Math.MakeVec(3):Length2()"), 18.0);
    // Unreachable objects are destroyed only when they are collected, so a full collection must
    // come before the count. The native vector below is created after it and does not disturb it.
    env.FullGc();
    EXPECT_EQ(Vec2::live, before);
    // A value passed by value from C++ is copied into Lua.
    Vec2 native(5, 6);
    ASSERT_TRUE(env.SetGlobal("v", native).ok());
    Eval("v.x = 100");
    EXPECT_EQ(native.x, 5);
}

TEST_F(Binding, SingletonsArePushedByPointer) {
    // The singleton keeps its count between tests. From 0 the two calls return 1 and 2, hence 3 in
    // Lua and a final count of 2.
    Service::Instance().pings = 0;
    EXPECT_EQ(Eval("return Service.Instance():Ping() + Service.Instance():Ping()"), 3);
    EXPECT_EQ(Service::Instance().pings, 2);
    EXPECT_TRUE(Eval("return Service.Instance() == Service.Instance()").AsBool());
}

TEST_F(Binding, CppExceptionsBecomeLuaErrors) {
    Widget w;
    ASSERT_TRUE(env.SetGlobal("w", &w).ok());
    // The C++ exception must not pass through Lua's own frames; it arrives as an ordinary Lua
    // error with the class and member in front of its text.
    EXPECT_NE(ErrorOf("w:Fail()").find("Game.UI.Widget:Fail: widget exploded"), std::string::npos);
    EXPECT_EQ(Eval("return w:Get()"), 0);  // the state is fine afterwards
}

// Destroyed engine objects raise Lua errors that name the class and member.
TEST_F(Binding, DestroyedObjectsRaiseErrors) {
    // Held by a unique_ptr so that the object can be destroyed halfway through while Lua still has
    // a reference to it.
    auto w = std::make_unique<Widget>();
    ASSERT_TRUE(env.SetGlobal("w", w.get()).ok());
    Eval("keep = w");
    w.reset();
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"keep:Get()", "attempt to call 'Get' on a destroyed Game.UI.Widget"},
        {"return keep.value", "attempt to read 'value' of a destroyed Game.UI.Widget"},
        {"keep.value = 1", "attempt to write 'value' of a destroyed Game.UI.Widget"},
        {"return keep.label", "attempt to read 'label' of a destroyed Game.UI.Widget"},
        {"local b = Game.UI.Button; return keep:Twice()", "attempt to call 'Twice' on a destroyed Game.UI.Widget"},
    };
    // The rows cover a call, a read and a write, for properties and fields alike. Each message
    // names the member used, so the check happens per access and not only when the object is
    // passed in.
    for (const Case& c : cases) EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << ErrorOf(c.code);
    EXPECT_TRUE(Eval("return Framework.Lua.LuaBridge.IsNull(keep)").AsBool());
    EXPECT_NE(Eval("return tostring(keep)").AsString().find("destroyed"), std::string::npos);
    // A slot reused by a new object does not bring the old reference back.
    Widget other;
    EXPECT_NE(ErrorOf("keep:Get()").find("destroyed"), std::string::npos);
}

TEST_F(Binding, SameObjectIsTheSameLuaValue) {
    Widget a, b;
    // rawequal ignores an __eq metamethod, so a true second result means one Lua value and not two
    // that merely compare equal. Table keys depend on this, because lookups use raw equality.
    auto push = env.DoString("return function(x, y) return x == y, rawequal(x, y) end");
    ASSERT_TRUE(push.ok());
    LuaFunction same = push.value()[0].AsFunction();
    auto r = same.Invoke({&a, &a});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value()[0].AsBool());
    EXPECT_TRUE(r.value()[1].AsBool());
    r = same.Invoke({&a, &b});
    EXPECT_FALSE(r.value()[0].AsBool());

    // As a table key, across collections, while Lua keeps the key alive.
    LuaFunction store = env.DoString("seen = {} return function(o, v) seen[o] = v end").value()[0].AsFunction();
    LuaFunction lookup = env.DoString("return function(o) return seen[o] end").value()[0].AsFunction();
    ASSERT_TRUE(store.Call(&a, 1).ok());
    ASSERT_TRUE(store.Call(&b, 2).ok());
    // If the collection dropped the wrapper and a later push made a new one, the lookups below
    // would miss. The table seen holds the wrappers as keys, which keeps them alive.
    env.FullGc();
    EXPECT_EQ(lookup.Call<int>(&a).value_or(0), 1);
    // b is looked up through a pointer to its base class and still finds the entry stored for the
    // Widget pointer. The fallback 0 differs from both stored values, so a failed call cannot
    // pass.
    EXPECT_EQ(lookup.Call<int>(static_cast<engine::Object*>(&b)).value_or(0), 2);
}

TEST_F(Binding, ObjectsComeBackToNativeCode) {
    Button b;
    LuaFunction echo = env.DoString("return function(x) return x end").value()[0].AsFunction();
    // The same object is asked for as its own class, as its base class and as a handle, and each
    // must give back the original address.
    EXPECT_EQ(echo.Call<Button*>(&b).value_or(nullptr), &b);
    EXPECT_EQ(echo.Call<Widget*>(&b).value_or(nullptr), &b);
    engine::Handle<Widget> h = echo.Call<engine::Handle<Widget>>(&b).value_or({});
    EXPECT_EQ(h.get(), &b);
    // Wrong class: a failure, not a bad cast.
    Widget w;
    // This object is a plain Widget, so asking for a Button must give a failed result that the
    // caller can test.
    auto wrong = echo.Call<Button*>(&w);
    EXPECT_FALSE(wrong.ok());
}

TEST_F(Binding, ModulesAddConversionsForTheirOwnTypes) {
    // Takes and returns Color by value, so one call uses both directions of the conversion: {1, 2,
    // 3} becomes a Color, and the result goes back as the new table {2, 3, 4}, whose sum is 9.
    env.Namespace("Paint").Function("Brighter", [](Color c) { return Color{c.r + 1, c.g + 1, c.b + 1}; });
    EXPECT_EQ(Eval("local c = Paint.Brighter({1, 2, 3}) return c[1] + c[2] + c[3]"), 9);
    // The expected type in the message is the text from Stack<Color>::Name.
    EXPECT_NE(ErrorOf("Paint.Brighter(5)").find("(colour table expected, got integer)"), std::string::npos);
}

TEST_F(Binding, NumbersAcceptNumericStringsUnlessAnOverloadTakesAString) {
    // Half and Add have no overload for strings, so '3' and '2' are converted to numbers. Tag has
    // one, and there '7' stays a string.
    EXPECT_EQ(Eval("return Game.Calc.Half('3')"), 1.5);
    EXPECT_EQ(Eval("return Game.Calc.Tag('7')"), "string");
    EXPECT_EQ(Eval("return Game.Calc.Add('2', 3)"), 5);
}

// Members a base class gets after a derived class was linked still reach it.
struct Base2 {
    // The 7 feeds the sum checked at the end of the test below.
    int v = 7;
};
struct Derived2 : Base2 {
    int Own() const { return 1; }
};
TEST_F(Binding, BaseMembersAddedLaterReachDerivedObjects) {
    // Registered without members first, so that the derived class is linked to a base that is
    // still empty.
    env.Class<Base2>("Late.Base");
    env.Class<Derived2>("Late.Derived").Base<Base2>().Constructor<>().Method("Own", &Derived2::Own);
    EXPECT_EQ(Eval("return Late.Derived():Own()"), 1);
    // Using the same name again adds to the existing class. Members copied into Late.Derived at
    // link time would lack v and Twice.
    env.Class<Base2>("Late.Base").Field("v", &Base2::v).Method("Twice", [](const Base2& b) { return b.v * 2; });
    // 7 from the field, 7 * 2 = 14 from Twice and 1 from Own make 22.
    EXPECT_EQ(Eval("local d = Late.Derived() return d.v + d:Twice() + d:Own()"), 22);
}

}  // namespace
