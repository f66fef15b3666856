// ExceptionManager and RunTimeDebug.
#include "lua/ExceptionManager.h"
#include "lua/RunTimeDebug.h"
#include "lua/tests/HostFixture.h"

namespace hosttest {
namespace {

using ::testing::ElementsAre;

// m_exceptionToLua is static, so a callback left in it would carry over into the next test. It is
// cleared before the base fixture destroys the engine.
class ExceptionManagerTest : public HostTest {
  protected:
    void TearDown() override {
        ExceptionManager::m_exceptionToLua = nullptr;
        HostTest::TearDown();
    }
};

// Info and Warning stay out of the list. The third argument of Write arrives as the callback's
// second, and is empty when none was given, hence "asserted|".
TEST_F(ExceptionManagerTest, ForwardsErrorsAssertionsAndExceptionsOnly) {
    std::vector<std::string> seen;
    ExceptionManager::Instance()->SetExceptionCallback(
        [&](const std::string& text, const std::string& stack) { seen.push_back(text + "|" + stack); });
    engine::Log::Info("plain");
    engine::Log::Warning("careful");
    engine::Log::Write(engine::LogLevel::Error, "broken", "at a()");
    engine::Log::Write(engine::LogLevel::Assert, "asserted");
    engine::Log::Write(engine::LogLevel::Exception, "thrown", "at b()");
    EXPECT_THAT(seen, ElementsAre("broken|at a()", "asserted|", "thrown|at b()"));
}

// The count of 1 shows two things: the error logged while disabled is neither delivered nor kept
// for later, and the callback survives being disabled.
TEST_F(ExceptionManagerTest, StopsListeningWhileDisabled) {
    int calls = 0;
    ExceptionManager* manager = ExceptionManager::Instance();
    manager->SetExceptionCallback([&](const std::string&, const std::string&) { ++calls; });
    manager->SetEnabled(false);
    engine::Log::Error("while disabled");
    manager->SetEnabled(true);
    engine::Log::Error("while enabled");
    EXPECT_EQ(calls, 1);
}

// The callback stores the text before it raises, so its own failure cannot hide a call; if that
// failure were forwarded as well, the count would exceed 2.
TEST_F(ExceptionManagerTest, AScriptCallbackGetsTextAndTracebackAndItsOwnFailureDoesNotLoop) {
    host()->InitLuaEnv();
    host()->SafeDoString(R"(
        forwarded = {}
        ExceptionManager.Instance:SetExceptionCallback(function(text, stack)
            forwarded[#forwarded + 1] = text
            error("the callback fails too")
        end)
    )");
    host()->SafeDoString("error('first failure')");
    host()->SafeDoString("error('second failure')");
    // Each script error reaches the callback once; the callback's own error is logged but not forwarded.
    EXPECT_EQ(Eval("return #forwarded").AsInteger(), 2);
    EXPECT_THAT(Eval("return forwarded[1]").AsString(), ::testing::HasSubstr("first failure"));
    EXPECT_THAT(Eval("return forwarded[2]").AsString(), ::testing::HasSubstr("second failure"));
}

// The script calls no setter: assigning the class field is enough for a native Log::Error to reach
// the Lua function.
TEST_F(ExceptionManagerTest, TheClassWideCallbackIsReadableAndWritableFromScripts) {
    host()->InitLuaEnv();
    host()->SafeDoString(R"(
        hits = 0
        before = ExceptionManager.m_exceptionToLua
        ExceptionManager.m_exceptionToLua = function() hits = hits + 1 end
        local _ = ExceptionManager.Instance
    )");
    EXPECT_TRUE(Eval("return before == nil").AsBool());
    engine::Log::Error("one");
    EXPECT_EQ(Eval("return hits").AsInteger(), 1);
}

TEST_F(HostTest, RunTimeDebugLogsItsNameAndHoldsTwoTimes) {
    engine::LogCapture log;
    RunTimeDebug* debug = RunTimeDebug::Instance();
    debug->Init();
    EXPECT_EQ(log.Count("RunTimeDebug"), 2u);  // the creation hook, then the explicit call
    host()->InitLuaEnv();
    // The times are written through the script binding and read back through the native pointer,
    // so both sides must name the same instance.
    host()->SafeDoString("RunTimeDebug.Instance.exitTime = 120 RunTimeDebug.Instance.enterTime = 7");
    EXPECT_EQ(debug->exitTime, 120);
    EXPECT_EQ(debug->enterTime, 7);
}

}  // namespace
}  // namespace hosttest
