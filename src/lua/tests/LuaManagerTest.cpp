// The host's script events: the dispatcher the scripts register and the
// events native code posts.
#include "lua/tests/HostFixture.h"

namespace hosttest {
namespace {

using Framework::Lua::LuaValue;

class DispatchTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host()->InitLuaEnv();
        ASSERT_NE(host()->LuaEnv(), nullptr);
    }
};

TEST_F(DispatchTest, ArgumentsArriveSeparatelyNameFirst) {
    host()->SafeDoString(R"(
        received = nil
        LuaManager.Instance:SetDispathcLuaEventFunc(function(...)
            received = {n = select('#', ...), ...}
            received.types = {}
            for i = 1, received.n do received.types[i] = math.type(received[i]) or type(received[i]) end
        end)
    )");
    ASSERT_TRUE(host()->DispathcLuaEvent({"EVENT_AD_END", 1, 40000}).ok());
    EXPECT_EQ(Eval("return received.n").AsInteger(), 3);
    EXPECT_EQ(Eval("return received[1]").AsString(), "EVENT_AD_END");
    EXPECT_EQ(Eval("return table.concat(received.types, ',')").AsString(), "string,integer,integer");
    EXPECT_EQ(Eval("return received[3]").AsInteger(), 40000);
}

TEST_F(DispatchTest, WithoutDispatcherTheEventIsDroppedQuietly) {
    engine::LogCapture log;
    EXPECT_FALSE(host()->HasDispatcher());
    EXPECT_TRUE(host()->DispathcLuaEvent({"EVENT_AD_END", 2}).ok());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DispatchTest, ADispatcherErrorIsLoggedAndReturnedAsFailure) {
    host()->SafeDoString(R"(
        LuaManager.Instance:SetDispathcLuaEventFunc(function(name) error("cannot handle " .. name) end)
    )");
    engine::LogCapture log;
    base::Status status = host()->DispathcLuaEvent({"FS_ON_ANDROID_MSG", "{}"});
    ASSERT_FALSE(status.ok());
    EXPECT_THAT(status.error(), ::testing::HasSubstr("cannot handle FS_ON_ANDROID_MSG"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_THAT(log.entries()[0].stackTrace, ::testing::HasSubstr("stack traceback"));
    // The host keeps working: the next event reaches the same dispatcher.
    EXPECT_FALSE(host()->DispathcLuaEvent({"X"}).ok());
}

TEST_F(DispatchTest, ClearingAndReplacingTheDispatcher) {
    host()->SafeDoString(R"(
        calls = {}
        LuaManager.Instance:SetDispathcLuaEventFunc(function(name) calls[#calls + 1] = "a:" .. name end)
    )");
    ASSERT_TRUE(host()->DispathcLuaEvent({"one"}).ok());
    host()->SafeDoString(R"(LuaManager.Instance:SetDispathcLuaEventFunc(function(name) calls[#calls + 1] = "b:" .. name end))");
    ASSERT_TRUE(host()->DispathcLuaEvent({"two"}).ok());
    host()->SafeDoString("LuaManager.Instance:SetDispathcLuaEventFunc(nil)");
    EXPECT_FALSE(host()->HasDispatcher());
    ASSERT_TRUE(host()->DispathcLuaEvent({"three"}).ok());
    EXPECT_EQ(Eval("return table.concat(calls, ' ')").AsString(), "a:one b:two");
}

TEST_F(DispatchTest, ScriptsPostEventsThroughTheHostToo) {
    host()->SafeDoString(R"(
        got = {}
        LuaManager.Instance:SetDispathcLuaEventFunc(function(name, a, b) got = {name, a, b} end)
        ok1 = LuaManager.Instance:DispathcLuaEvent("EVENT_TRIGGER_ENTER", 7, true)
        LuaManager.Instance:SetDispathcLuaEventFunc(function() error("boom") end)
        ok2 = LuaManager.Instance:DispathcLuaEvent("X")
    )");
    EXPECT_EQ(Eval("return got[1] .. ':' .. got[2] .. ':' .. tostring(got[3])").AsString(), "EVENT_TRIGGER_ENTER:7:true");
    EXPECT_TRUE(Eval("return ok1").AsBool());
    EXPECT_TRUE(Eval("return ok2 == false").AsBool());
}

TEST_F(DispatchTest, DispatchAfterTheEnvironmentIsDisposedFailsWithoutACrash) {
    host()->SafeDoString("LuaManager.Instance:SetDispathcLuaEventFunc(function() end)");
    host()->Dispose();
    EXPECT_EQ(host()->LuaEnv(), nullptr);
    EXPECT_TRUE(host()->DispathcLuaEvent({"EVENT_AD_END", 1, 40000}).ok());  // no live dispatcher: dropped
}

}  // namespace
}  // namespace hosttest
