// Messages from the platform's native parts: the bus delivering to the receivers on
// "UGlobalGameObject", the script events they post, analytics events, and what
// happens with unknown targets, unknown methods and failing receivers. Also runs the
// examples of the bridges' section of docs/lua-api.md.
#include "platform/NativeMessageBus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "platform/BridgeBindings.h"
#include "platform/PlatformBindings.h"
#include "platform/SdkBindings.h"
#include "platform/android/AndroidWapper.h"
#include "platform/ios/IOSWapper.h"
#include "scripting/testing/DocExamples.h"
#include "sdk/SdkServices.h"
#include "sdk/testing/ScriptEventLog.h"

namespace {

using Game::Plat::NativeMessageBus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends messages through the bus by target name, method name and text, then checks what comes out
// at the far end: script events, analytics entries or log lines. SetUp creates the receivers of
// both platforms and lists the script bindings; a test that restarts the engine has to redo the
// part it needs. Send returns true once a receiver has taken the method, even if handling the text
// then fails, and false for an unknown target or method.
constexpr const char* kGlobal = "UGlobalGameObject";

class NativeMessagesTest : public engine::testing::HeadlessEngineTest {
protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        // Filled in before a test creates the script host, so that the bindings are in place when
        // InitLuaEnv runs.
        LuaManager::Services().binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindPlatform,
                                          &Framework::Lua::BindSDK, &Framework::Lua::BindPlatformBridges};
        UseReceivers(true, true);
    }

    // Asking for the instance is what creates a receiver; the returned value is not needed. The
    // flags allow a single platform, because a method known to both receivers is handled twice
    // when both exist.
    void UseReceivers(bool android, bool ios) {
        if (android) Game::Plat::AndroidWapper::Instance();
        if (ios) Game::Plat::IOSWapper::Instance();
    }

    // The count accumulates until the journal is cleared or the engine restarts, so a second check
    // that still reads 1 means nothing was added.
    size_t AnalyticsEvents() { return Game::SDK::SdkServices::Journal().Count("analytics", "LogEvent"); }
};

TEST_F(NativeMessagesTest, MessagesReachTheScriptsUnchanged) {
    sdktest::ScriptEventLog events;
    struct Case {
        const char* method;
        const char* text;
        const char* event;
    };
    // The text is opaque to the bus and the receivers: JSON, an empty string and plain words all
    // arrive as sent. The outer quotes and backslashes in the expected strings come from how the
    // event log prints an argument.
    for (const Case& c : {Case{"OnAndroidMessage", "{}", R"(FS_ON_ANDROID_MSG "{}")"},
                          Case{"OnAndroidMessage", "", R"(FS_ON_ANDROID_MSG "")"},
                          Case{"OnAndroidMessage", "not json at all", R"(FS_ON_ANDROID_MSG "not json at all")"},
                          Case{"OnIOSMessage", R"({"login":1})", R"(FS_ON_IOS_MSG "{\"login\":1}")"}}) {
        events.Clear();
        EXPECT_TRUE(NativeMessageBus::Send(kGlobal, c.method, c.text)) << c.method;
        EXPECT_THAT(events.Events(), ElementsAre(c.event));
    }
}

TEST_F(NativeMessagesTest, InitWapperLogsItsLine) {
    engine::LogCapture log;
    EXPECT_TRUE(NativeMessageBus::Send(kGlobal, "InitWapper", ""));
    // Both receivers live on the object; each takes the call.
    EXPECT_EQ(log.Count("AndroidWapper InitWapper"), 1u);
    EXPECT_EQ(log.Count("IOSWapper InitWapper"), 1u);
}

TEST_F(NativeMessagesTest, FirebaseEventsGoToAnalyticsAndBadOnesStopThere) {
    for (bool android : {true, false}) {
        // Restarting drops both receivers made in SetUp as well as the journal of the previous
        // pass. With both present, one event would be handled twice and the count below would be
        // 2.
        StartEngine();  // one platform's receiver, as on a phone
        UseReceivers(android, !android);
        EXPECT_TRUE(NativeMessageBus::Send(kGlobal, "OnFirebaseEvent", R"({"name":"level_up","arameter":{"level":"3"}})"));
        EXPECT_EQ(AnalyticsEvents(), 1u);

        // Capturing starts after the good event, so an entry found below stems from the broken
        // one. Send still returns true, because the failure happens behind the receiver and the
        // sender is not told.
        engine::LogCapture log;
        EXPECT_TRUE(NativeMessageBus::Send(kGlobal, "OnFirebaseEvent", "{ broken"));
        EXPECT_EQ(AnalyticsEvents(), 1u);
        EXPECT_FALSE(log.entries().empty());  // the analytics service says why
    }
}

TEST_F(NativeMessagesTest, UnknownTargetsAndMethodsWarnWithoutTheText) {
    sdktest::ScriptEventLog events;
    engine::LogCapture log;
    EXPECT_FALSE(NativeMessageBus::Send("NoSuchObject", "OnAndroidMessage", "TOKEN-SECRET"));
    // The method name lacks one s. The target exists this time, so only the method lookup can
    // fail.
    EXPECT_FALSE(NativeMessageBus::Send(kGlobal, "OnAndroidMesage", "TOKEN-SECRET"));
    ASSERT_EQ(log.entries().size(), 2u);
    for (const auto& entry : log.entries()) EXPECT_EQ(entry.level, engine::LogLevel::Warning);
    EXPECT_TRUE(log.Contains("NoSuchObject"));
    EXPECT_TRUE(log.Contains("OnAndroidMesage"));
    // The warnings name the target or the method but leave out the message text, which can carry
    // tokens.
    EXPECT_EQ(log.Count("TOKEN-SECRET"), 0u);
    EXPECT_THAT(events.Events(), IsEmpty());
}

TEST_F(NativeMessagesTest, AFailingDispatcherIsLoggedAndTheSenderGoesOn) {
    LuaManager* host = LuaManager::Instance();
    host->InitLuaEnv();
    // Installs a dispatcher that raises a Lua error for every event. It needs the environment from
    // InitLuaEnv, and the method name has to be written exactly as it is bound.
    host->SafeDoString(R"(LuaManager.Instance:SetDispathcLuaEventFunc(function() error("script broke") end))");
    engine::LogCapture log;
    EXPECT_TRUE(NativeMessageBus::Send(kGlobal, "OnAndroidMessage", "{}"));
    EXPECT_TRUE(log.Contains("script broke"));
}

TEST_F(NativeMessagesTest, WithoutAScriptHostMessagesAreDropped) {
    // The receiver takes the message, so Send reports true although no script host exists to get
    // the event. Delivery does not create one either.
    EXPECT_TRUE(NativeMessageBus::Send(kGlobal, "OnAndroidMessage", "{}"));
    EXPECT_EQ(LuaManager::InstanceIfExists(), nullptr);
}

// Every ```lua block of the bridges' section of docs/lua-api.md runs.
TEST_F(NativeMessagesTest, DocumentationExamplesRun) {
    const auto blocks =
        Framework::Lua::testing::LuaBlocks(std::string(STOREY_SOURCE_DIR) + "/docs/lua-api.md", [](const std::string& h) {
            return h.find("`AndroidDevice`") != std::string::npos || h.find("`Game.Plat.") != std::string::npos;
        });
    // Without this check, renamed headings would leave the list empty and the loop would pass
    // without running anything.
    ASSERT_GE(blocks.size(), 2u);
    for (const std::string& code : blocks) {
        // Every block gets a new engine and script environment, so globals left by one example
        // cannot make the next one work. The bindings have to be listed again before InitLuaEnv.
        StartEngine();
        LuaManager::Services().binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindPlatform,
                                          &Framework::Lua::BindSDK, &Framework::Lua::BindPlatformBridges};
        LuaManager* host = LuaManager::Instance();
        host->InitLuaEnv();
        auto r = host->LuaEnv()->DoString(code, "docs example");
        EXPECT_TRUE(r.ok()) << code << "\n" << (r.ok() ? "" : r.error());
    }
}

}  // namespace
