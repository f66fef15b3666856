// LuaValue: conversions both ways, and identity for owners.
#include <gtest/gtest.h>

#include <unordered_map>

#include "scripting/tests/Fixtures.h"

namespace {
using namespace Framework::Lua;
using namespace fixtures;

TEST(LuaValueTest, ScalarsRoundTripThroughLua) {
    LuaEnv env;
    LuaFunction echo = env.DoString("return function(...) return ... end").value()[0].AsFunction();
    std::vector<LuaValue> in = {LuaValue(), true, 42, int64_t{1} << 60, 2.5, "text", std::string("a\0b", 3)};
    auto out = echo.Invoke(in);
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out.value().size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out.value()[i], in[i]) << i;
        EXPECT_EQ(out.value()[i].type(), in[i].type()) << i;
    }
}

TEST(LuaValueTest, EqualityAndHashFollowLua) {
    struct Case {
        LuaValue a, b;
        bool equal;
    } cases[] = {
        {1, 1.0, true},      {1, 1.5, false},     {"1", 1, false}, {LuaValue(), LuaValue(), true},
        {false, LuaValue(), false}, {"abc", "abc", true}, {true, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.ToString() << " vs " << c.b.ToString();
        if (c.equal) {
            EXPECT_EQ(c.a.Hash(), c.b.Hash());
        }
    }
}

TEST(LuaValueTest, TablesAndFunctionsHaveIdentity) {
    LuaEnv env;
    auto r = env.DoString("t = {} u = {} f = function() end return t, t, u, f, f");
    ASSERT_TRUE(r.ok());
    const auto& v = r.value();
    EXPECT_EQ(v[0], v[1]);
    EXPECT_EQ(v[0].Hash(), v[1].Hash());
    EXPECT_FALSE(v[0] == v[2]);  // equal contents, another table
    EXPECT_EQ(v[3], v[4]);
    EXPECT_FALSE(v[0] == v[3]);
    // Read again later: still the same owner.
    auto again = env.GetGlobal<LuaValue>("t");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), v[0]);
}

// An owner is the same key whether the object arrives from C++ or from Lua.
TEST(LuaValueTest, NativeObjectsAreOwnersWhereverTheyComeFrom) {
    LuaEnv env({&BindFixtures});
    Button button;
    Widget other;
    std::unordered_map<LuaValue, int, LuaValueHash> loads;
    loads[LuaValue(&button)] = 1;

    LuaFunction echo = env.DoString("return function(x) return x end").value()[0].AsFunction();
    auto fromLua = echo.Invoke({&button});
    ASSERT_TRUE(fromLua.ok());
    const LuaValue& back = fromLua.value()[0];
    EXPECT_TRUE(back.IsObject());
    EXPECT_EQ(back, LuaValue(&button));
    EXPECT_EQ(back, LuaValue(static_cast<Widget*>(&button)));  // any static type
    EXPECT_EQ(back.Hash(), LuaValue(&button).Hash());
    EXPECT_EQ(loads.count(back), 1u);
    EXPECT_FALSE(back == LuaValue(&other));
    EXPECT_EQ(back.AsObject<Button>(), &button);
    EXPECT_EQ(back.AsObject<Widget>(), &button);

    // A Lua-owned object is an owner too; its value keeps it alive.
    auto made = env.DoString("return Common.Math.Vec2(1, 2)");
    ASSERT_TRUE(made.ok());
    LuaValue vec = made.value()[0];
    env.FullGc();
    ASSERT_NE(vec.AsObject<Vec2>(), nullptr);
    EXPECT_EQ(vec.AsObject<Vec2>()->y, 2.0);
    auto same = echo.Invoke({vec});
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value()[0], vec);

    // Singletons by pointer.
    EXPECT_EQ(LuaValue(&Service::Instance()), echo.Invoke({&Service::Instance()}).value()[0]);
}

TEST(LuaValueTest, DestroyedObjectKeepsItsIdentity) {
    LuaEnv env({&BindFixtures});
    auto widget = std::make_unique<Widget>();
    LuaValue owner(widget.get());
    LuaFunction store = env.DoString("held = {} return function(o) held[o] = true end").value()[0].AsFunction();
    ASSERT_TRUE(store.Call(owner).ok());
    widget.reset();
    EXPECT_EQ(owner.AsObject<Widget>(), nullptr);
    // A copy still refers to the same Lua value after the object is gone.
    const LuaValue copy = owner;
    EXPECT_TRUE(copy == owner);
    // Still the userdata Lua holds, so the table entry is found.
    LuaFunction has = env.DoString("return function(o) return held[o] == true end").value()[0].AsFunction();
    EXPECT_TRUE(has.Call<bool>(owner).value_or(false));
}

}  // namespace
