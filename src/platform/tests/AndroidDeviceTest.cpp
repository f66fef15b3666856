// AndroidDevice on the recording Java bridge: construction, the choice of device by
// setting, the Java method behind each operation, the keyboard height, notifications,
// raw calls, and bridge failures (raised, and Lua errors for scripts).
#include "platform/android/AndroidDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/WallClock.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "platform/BridgeBindings.h"
#include "platform/DeviceUtil.h"
#include "platform/PlatformBindings.h"
#include "platform/PlatformDevice.h"
#include "platform/SdkBindings.h"
#include "platform/android/AndroidPlatform.h"
#include "platform/android/AndroidWapper.h"
#include "sdk/SdkServices.h"

namespace {

using Game::Plat::AndroidPlatform;
using Game::Plat::JavaCall;
using Game::Plat::JavaException;
using Game::Plat::JavaType;
using Game::Plat::JavaValue;
using Game::Plat::RecordingJavaBridge;
using Game::Plat::RecordingNotifications;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs each test against the recording bridge and notification service that AndroidPlatform
// supplies by default. Tests script the Java side, run a device operation, then compare the
// recorded calls as text, or as typed values where the text would hide a difference.
class AndroidDeviceTest : public engine::testing::HeadlessEngineTest {
protected:
    // The pointer is dereferenced unchecked, which holds only while no other bridge is installed.
    // The recorder belongs to the current engine, so fetch it again after StartEngine() instead of
    // keeping the reference.
    RecordingJavaBridge& Bridge() { return *AndroidPlatform::RecordingJavaBridgeOrNull(); }
    RecordingNotifications& Notifications() { return *AndroidPlatform::RecordingNotificationsOrNull(); }

    // A device made and installed; the calls of its construction are cleared.
    AndroidDevice* Installed() {
        AndroidDevice* device = AndroidDevice::Install();
        // Clears the bridge's call list but not the journal, which still holds the "new" and
        // "init" entries. A test that counts journal entries has to clear the journal itself.
        Bridge().ClearCalls();
        return device;
    }

    std::vector<std::string> CallTexts() {
        std::vector<std::string> out;
        for (const JavaCall& c : Bridge().Calls()) out.push_back(Game::Plat::DescribeJavaCall(c));
        return out;
    }

    // A Lua host with the platform's classes, for calls as scripts make them.
    Framework::Lua::LuaEnv& Scripts() {
        LuaManager::Services().binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindPlatform,
                                          &Framework::Lua::BindSDK, &Framework::Lua::BindPlatformBridges};
        LuaManager* host = LuaManager::Instance();
        // The environment is made on the first call and reused after that, so several chunks in
        // one test run in the same Lua state.
        if (!host->LuaEnv()) host->InitLuaEnv();
        return *host->LuaEnv();
    }
    // Gives the first result as text, "nil" when the chunk returns nothing, and "error: ..." when
    // it fails, so a failing chunk shows its message in the test output. Further results are
    // dropped.
    std::string LuaText(const std::string& chunk) {
        auto r = Scripts().DoString(chunk, "test");
        if (!r.ok()) return "error: " + r.error();
        return r->empty() ? std::string("nil") : r->front().ToString();
    }
};

// ---- construction and the choice of device ------------------------------------------------

TEST_F(AndroidDeviceTest, ConstructionMakesTheDelegateCallsInitAndStartsTheReceiver) {
    // Capturing has to start before the device is made, since the receiver's line is logged during
    // construction.
    engine::LogCapture log;
    // Made directly and not through Installed(), which would clear the very calls checked here.
    AndroidDevice device;
    EXPECT_THAT(CallTexts(), ElementsAre("new com.harlowmint.stage.StageActivityDelegate()", "instance init() -> void"));
    EXPECT_EQ(log.Count("AndroidWapper InitWapper"), 1u);
    auto* receiver = Game::Plat::AndroidWapper::InstanceIfExists();
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->gameObject()->name(), "UGlobalGameObject");
    const auto journal = Game::SDK::SdkServices::Journal().EntriesOf("java");
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(Game::SDK::ServiceJournal::Describe(journal[0]), "java.new(com.harlowmint.stage.StageActivityDelegate)");
    EXPECT_EQ(journal[1].call, "init");
}

TEST_F(AndroidDeviceTest, TheSettingChoosesTheDevice) {
    struct Case {
        const char* setting;  // null: not set
        bool android;
        bool warns;
    };
    // No setting and "DeviceBase" give the base device quietly. The lower-case spelling shows that
    // the name is matched by case: it falls back to the base device and logs a warning.
    for (const Case& c : {Case{nullptr, false, false}, Case{"DeviceBase", false, false},
                          Case{"AndroidDevice", true, false}, Case{"androiddevice", false, true}}) {
        // A new engine brings its own recording bridge with no calls, so the count checked below
        // belongs to this case alone.
        StartEngine();
        if (c.setting) engine_->settings().Set(Game::Plat::kDeviceSetting, c.setting);
        engine::LogCapture log;
        DeviceBase* device = DeviceUtil::Device();
        EXPECT_EQ(dynamic_cast<AndroidDevice*>(device) != nullptr, c.android) << (c.setting ? c.setting : "unset");
        // The two calls are the construction of the delegate and its init(); a base device makes
        // none.
        EXPECT_EQ(Bridge().Calls().size(), c.android ? 2u : 0u) << (c.setting ? c.setting : "unset");
        EXPECT_EQ(log.Contains("unknown device"), c.warns) << (c.setting ? c.setting : "unset");
        EXPECT_EQ(DeviceUtil::Device(), device);  // made once
    }
}

TEST_F(AndroidDeviceTest, AFailedConstructionReachesTheCallerAndTheNextUseTriesAgain) {
    engine_->settings().Set(Game::Plat::kDeviceSetting, "AndroidDevice");
    // Only init fails, so the delegate object is made first and the error comes from the second
    // step of construction.
    Bridge().SetFailure("init", "java.lang.ClassNotFoundException");
    EXPECT_THROW(DeviceUtil::Device(), JavaException);
    Bridge().ClearFailure("init");
    // Succeeds only if the failed attempt left no half-made device behind to be returned here.
    EXPECT_NE(dynamic_cast<AndroidDevice*>(DeviceUtil::Device()), nullptr);
}

// ---- the Java method behind each operation ----------------------------------------------------

TEST_F(AndroidDeviceTest, IdentityCallsAskTheDelegateForItsUdid) {
    Installed();
    Bridge().SetResult("getSysUdid", std::string("a1b2c3"));
    EXPECT_EQ(DeviceUtil::GetDeviceUDID(), "a1b2c3");
    EXPECT_EQ(DeviceUtil::GetDeviceIDFA(), "a1b2c3");
    EXPECT_EQ(DeviceUtil::GetDeviceIDFA(), DeviceUtil::GetDeviceUDID());
    // Four calls: one from each of the first two checks and two from the last, which asks for both
    // ids. The id is therefore asked for each time, not cached.
    EXPECT_THAT(CallTexts(), ElementsAre("static getSysUdid() -> String", "static getSysUdid() -> String",
                                         "static getSysUdid() -> String", "static getSysUdid() -> String"));
    EXPECT_EQ(Bridge().Calls()[0].className, AndroidDevice::kDelegateClass);
}

TEST_F(AndroidDeviceTest, EachOperationCallsItsJavaMethodWithItsArgumentsInOrder) {
    Installed();
    struct Case {
        std::function<void()> call;
        const char* expected;
    };
    // The expected text carries the Java name, which can differ from the C++ one: RequestReview
    // calls StoreReview. Arguments are joined with ", " and not quoted, so the comma inside
    // "wa,init" is part of one argument.
    const std::vector<Case> cases = {
        {[] { DeviceUtil::IsEmulator(); }, "static IsEmulator() -> boolean"},
        {[] { DeviceUtil::Track("wa,init", R"({"init_id":1})"); }, R"(static Track(wa,init, {"init_id":1}) -> void)"},
        {[] { DeviceUtil::PlayRewardAd("shop"); }, "static PlayRewardAd(shop) -> void"},
        {[] { DeviceUtil::PlayInterAd(); }, "static PlayInterAd() -> void"},
        {[] { DeviceUtil::PlayBannerAd(); }, "static PlayBannerAd() -> void"},
        {[] { DeviceUtil::JumpQQGroup("k9"); }, "static JumpQQGroup(k9) -> void"},
        {[] { DeviceUtil::IsPrivacySettingsButtonEnabled(); }, "static QuarnelPrivacySettingsButtonEnable() -> boolean"},
        {[] { DeviceUtil::SetUserProperties(R"({"vip":1})", "user"); }, R"(static setUserProperties({"vip":1}, user) -> void)"},
        {[] { DeviceUtil::WechatLogin(); }, "static WechatLogin() -> void"},
        {[] { DeviceUtil::WechatShare("1", "https://x", "T", "D"); }, "static WechatShare(1, https://x, T, D) -> void"},
        {[] { DeviceUtil::WechatPay("app", "mch", "pre", "sig", "non", "ts"); },
         "static WechatPay(app, mch, pre, sig, non, ts) -> void"},
        {[] { DeviceUtil::AntiAddiction(); }, "static AntiAddiction(null, null) -> void"},
        {[] { DeviceUtil::Device()->AntiAddiction("Li", "1101"); }, "static AntiAddiction(Li, 1101) -> void"},
        {[] { DeviceUtil::WechatExist(); }, "static WechatExist() -> boolean"},
        {[] { DeviceUtil::FaceBookLogin(); }, "static FaceBookLogin() -> void"},
        {[] { DeviceUtil::RequestReview(); }, "static StoreReview() -> void"},
        {[] { DeviceUtil::ShowApplicationSetting(); }, "static ShowApplicationSetting() -> void"},
        {[] { DeviceUtil::CheckNotifyEnabled(); }, "static CheckNotifyEnabled() -> boolean"},
        {[] { DeviceUtil::GetSoftKeyboardHeight(); }, "static getSoftKeyboardHeight() -> int"},
    };
    for (const Case& c : cases) {
        // With the list emptied before each case, the single expected text also proves that the
        // operation makes exactly one Java call.
        Bridge().ClearCalls();
        c.call();
        EXPECT_THAT(CallTexts(), ElementsAre(c.expected));
    }
    // Null for the missing name and ID number, not an empty text.
    Bridge().ClearCalls();
    DeviceUtil::AntiAddiction();
    // Compared as typed values because the text form cannot tell a null from the string "null";
    // both print the same.
    EXPECT_EQ(Bridge().Calls()[0].args, (std::vector<JavaValue>{std::monostate{}, std::monostate{}}));
}

// Runs operations that need no Java method while the Android device is installed. The clipboard
// round trip shows that copy and paste still work, and the empty call list shows that nothing went
// to the delegate.
TEST_F(AndroidDeviceTest, InheritedOperationsDoNotTouchTheBridge) {
    Installed();
    DeviceUtil::CopyToClipboard("hello");
    EXPECT_EQ(DeviceUtil::PasteFromClipboard(), "hello");
    DeviceUtil::GoogleLogin(1);
    DeviceUtil::Alipay("order");
    DeviceUtil::AalibrateTime(5);
    DeviceUtil::Init();
    EXPECT_EQ(DeviceUtil::Device()->CheckGooglePlayServicesAvailable(false), 0);
    EXPECT_THAT(CallTexts(), IsEmpty());
}

TEST_F(AndroidDeviceTest, BooleanAnswersComeFromTheDelegate) {
    Installed();
    struct Case {
        const char* method;
        std::function<bool()> call;
    };
    const std::vector<Case> cases = {
        {"IsEmulator", [] { return DeviceUtil::IsEmulator(); }},
        {"WechatExist", [] { return DeviceUtil::WechatExist(); }},
        {"QuarnelPrivacySettingsButtonEnable", [] { return DeviceUtil::IsPrivacySettingsButtonEnabled(); }},
        {"CheckNotifyEnabled", [] { return DeviceUtil::CheckNotifyEnabled(); }},
    };
    for (const Case& c : cases) {
        // Both answers are needed: an unscripted boolean call already gives false, so checking
        // false alone would pass even if the scripted value were never read.
        for (bool answer : {true, false}) {
            Bridge().SetResult(c.method, answer);
            EXPECT_EQ(c.call(), answer) << c.method;
        }
    }
}

TEST_F(AndroidDeviceTest, KeyboardHeightIsTheDisplayHeightLessTheReportedHeight) {
    Installed();
    engine::Screen::SetDisplaySystemHeight(2400);
    struct Case {
        int32_t reported;
        int expected;
    };
    // With a display height of 2400, a report of 1500 gives 900 and 2400 gives 0. 2600 would give
    // -200 and is clamped to 0. INT32_MIN would give 2147486048, beyond the range of int, and is
    // capped at INT_MAX.
    for (const Case& c : {Case{1500, 900}, Case{2400, 0}, Case{2600, 0}, Case{INT32_MIN, INT_MAX}}) {
        Bridge().SetResult("getSoftKeyboardHeight", c.reported);
        EXPECT_EQ(DeviceUtil::Device()->GetSoftKeyboardHeight(), c.expected) << c.reported;
    }
    // In UI units a clamped height gives no offset room.
    Bridge().SetResult("getSoftKeyboardHeight", int32_t{2600});
    DeviceUtil::SetOffsetHeight(50);
    EXPECT_EQ(DeviceUtil::OffsetHeight(), 0.0f);
}

// ---- notifications -----------------------------------------------------------------------

TEST_F(AndroidDeviceTest, NotificationsAreScheduledOnTheChannelForLaterOnly) {
    Installed();
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // A fixed clock lets the fire time be compared exactly and lets the test step to the moment of
    // firing without waiting.
    engine::ScopedWallClock clock(now);
    DeviceUtil::RegisterNotification(nullptr);
    ASSERT_EQ(Notifications().Channels().size(), 1u);
    const auto& channel = Notifications().Channels()[0];
    EXPECT_EQ(channel.id, "d_channel");
    EXPECT_EQ(channel.name, "d_channel");
    EXPECT_EQ(channel.description, "new notifications");
    EXPECT_EQ(channel.importance, 4);

    DeviceUtil::AddNotification("Now", "sub", 0, "never", "ding", 1, "cat", "th");
    DeviceUtil::AddNotification("Past", "sub", -5, "never", "ding", 1, "cat", "th");
    // Scheduled() would leave these two out even if they had been sent, because their fire time is
    // not ahead of the clock. The later check that Shown() is empty proves that they never reached
    // the service.
    EXPECT_THAT(Notifications().Scheduled(), IsEmpty());

    // The title comes from the first argument and the text from the fourth; the delay of 60 is in
    // seconds.
    DeviceUtil::AddNotification("Rent", "sub", 60, "The rent is due", "ding", 1, "cat", "th");
    auto scheduled = Notifications().Scheduled();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].channel, "d_channel");
    EXPECT_EQ(scheduled[0].notification.title, "Rent");
    EXPECT_EQ(scheduled[0].notification.text, "The rent is due");
    EXPECT_EQ(scheduled[0].notification.fireTime, now + std::chrono::seconds(60));
    EXPECT_THAT(Notifications().Shown(), IsEmpty());
    EXPECT_THAT(CallTexts(), IsEmpty());  // the notification service, not the delegate

    // Steps to exactly the fire time, the boundary at which an entry leaves Scheduled() and
    // appears in Shown().
    engine::WallClock::SetFixed(now + std::chrono::seconds(60));
    EXPECT_THAT(Notifications().Scheduled(), IsEmpty());
    EXPECT_EQ(Notifications().Shown().size(), 1u);

    DeviceUtil::ClearNotifications();
    EXPECT_THAT(Notifications().Shown(), IsEmpty());
    // Registering clears what is pending first.
    DeviceUtil::AddNotification("Again", "", 30, "x", "", 0, "", "");
    // The notification added just before is still 30 seconds ahead, so it can vanish from
    // Scheduled() only by being cancelled.
    DeviceUtil::RegisterNotification(nullptr);
    EXPECT_THAT(Notifications().Scheduled(), IsEmpty());
    EXPECT_EQ(Notifications().Channels().size(), 1u);  // the same channel, updated
}

// ---- raw calls ---------------------------------------------------------------------------

TEST_F(AndroidDeviceTest, InvokeNativeMethodCallsTheNamedStaticMethodWithTypedValues) {
    Installed();
    // Scripted to show that a void call drops it: the answer neither comes back to the caller nor
    // fails the call as a type mismatch.
    Bridge().SetResult("ShowToast", std::string("ignored"));
    auto result = DeviceUtil::InvokeNativeMethod(
        "ShowToast", {std::string("hi"), int64_t{3}, 2.5, true});
    EXPECT_FALSE(result.has_value());
    ASSERT_EQ(Bridge().Calls().size(), 1u);
    // Copies the element, because Calls() returns a temporary vector and a reference into it would
    // dangle after this statement.
    const JavaCall call = Bridge().Calls()[0];
    EXPECT_EQ(call.kind, JavaCall::Kind::Static);
    EXPECT_EQ(call.className, AndroidDevice::kDelegateClass);
    EXPECT_EQ(call.method, "ShowToast");
    EXPECT_EQ(call.returns, JavaType::Void);
    // Variant equality compares the type held as well as the value, so the 3 must arrive as
    // int64_t; an int32_t 3 would not match.
    EXPECT_EQ(call.args, (std::vector<JavaValue>{std::string("hi"), int64_t{3}, 2.5, true}));

    Bridge().ClearCalls();
    // Without a method name there is nothing to call: the arguments are dropped, the result is
    // empty and no error is raised.
    EXPECT_FALSE(DeviceUtil::InvokeNativeMethod(std::nullopt, {std::string("x")}).has_value());
    DeviceUtil::InvokeAndroidMethod(std::nullopt, {});
    EXPECT_THAT(CallTexts(), IsEmpty());
}

// ---- failures ----------------------------------------------------------------------------

TEST_F(AndroidDeviceTest, BridgeFailuresAreRaisedNamingTheMethodButNotTheArguments) {
    Installed();
    Bridge().SetFailure("WechatPay", "java.lang.NoSuchMethodError");
    // A try block instead of EXPECT_THROW, because the message itself is checked: it must name the
    // method and the Java error but leave out the signature.
    try {
        DeviceUtil::WechatPay("app", "mch", "prepay", "SIGNATURE-SECRET", "nonce", "ts");
        FAIL() << "no error raised";
    } catch (const JavaException& e) {
        EXPECT_THAT(e.what(), HasSubstr("WechatPay failed: java.lang.NoSuchMethodError"));
        EXPECT_THAT(e.what(), Not(HasSubstr("SIGNATURE-SECRET")));
    }
    // An answer of the wrong type is a failure too, not a made-up value.
    Bridge().SetResult("getSysUdid", int32_t{7});
    // The bridge answers that getSysUdid returns int, not String, and the device raises that
    // failure like any other.
    EXPECT_THROW(DeviceUtil::GetDeviceUDID(), JavaException);
}

TEST_F(AndroidDeviceTest, BridgeFailuresBecomeLuaErrors) {
    Installed();
    Bridge().SetFailure("getSysUdid", "java.lang.SecurityException: no permission");
    // pcall catches the error inside Lua, so the chunk itself succeeds and its text starts with
    // the false that pcall returned.
    EXPECT_THAT(LuaText("local ok, err = pcall(DeviceUtil.GetDeviceUDID) return tostring(ok) .. ' ' .. err"),
                HasSubstr("false"));
    // LuaText keeps only the first result, so select(2, ...) is needed to skip pcall's false and
    // return the message.
    EXPECT_THAT(LuaText("return select(2, pcall(DeviceUtil.GetDeviceUDID))"),
                HasSubstr("getSysUdid failed: java.lang.SecurityException: no permission"));
    // The host goes on.
    Bridge().ClearFailure("getSysUdid");
    Bridge().SetResult("getSysUdid", std::string("u1"));
    // Runs in the same environment as the failed calls, which shows that an error raised through
    // the binding leaves it usable.
    EXPECT_EQ(LuaText("return DeviceUtil.GetDeviceUDID()"), "u1");
}

TEST_F(AndroidDeviceTest, PaymentAndIdentityArgumentsNeverReachTheLog) {
    Installed();
    // Construction has already written "new" and "init" to the journal. Without this the count of
    // 3 and the index of the payment entry below would be wrong.
    Game::SDK::SdkServices::Journal().Clear();
    // Started after installation, so only the log lines of the three calls below are searched.
    engine::LogCapture log;
    DeviceUtil::WechatPay("wx1", "mch", "prepay-77", "SIGNATURE-SECRET", "nonce", "1700");
    DeviceUtil::Device()->AntiAddiction("Li Lei", "110101199003077777");
    DeviceUtil::InvokeAndroidMethod("Login", {std::string("TOKEN-SECRET")});
    for (const char* secret : {"SIGNATURE-SECRET", "110101199003077777", "TOKEN-SECRET"})
        EXPECT_EQ(log.Count(secret), 0u) << secret;
    // Guards the checks above, which would also pass if nothing had been logged at all.
    EXPECT_GT(log.Count("java.WechatPay"), 0u);  // the call itself is shown
    const auto calls = Game::SDK::SdkServices::Journal().EntriesOf("java");
    ASSERT_EQ(calls.size(), 3u);
    // The signature is the fourth argument of WechatPay, hence index 3. The journal keeps the
    // value although the log leaves it out.
    EXPECT_EQ(calls[0].args[3], "SIGNATURE-SECRET");  // kept for inspection
}

}  // namespace
