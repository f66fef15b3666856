// The device facade: UI measurement and the keyboard, tracking routes, ads, the
// low-memory handler, notifications, the QQ link and the neutral answers.
#include "platform/DeviceUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "platform/ClipboardManager.h"
#include "platform/DeviceInfo.h"
#include "platform/RecordingDevice.h"
#include "sdk/Firebase.h"
#include "sdk/SdkServices.h"
#include "sdk/testing/ScriptEventLog.h"

namespace {

using Game::SDK::SdkServices;
using Game::SDK::ServiceJournal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the static device facade on a headless engine and checks each call by what it leaves
// behind: a stored height, a journal entry, a script event, an opened URL or a log line. Tests
// that look at device calls first install the recording device, which writes them to the shared
// service journal, and DeviceCalls renders them as text. Measurement tests build the canvas before
// calling Init, because the height stays 0 until Init has found it. Screen, journal and device are
// global, so tests that loop over cases set or clear them per case.
class DeviceUtilTest : public engine::testing::HeadlessEngineTest {
protected:

    // "UICanvas" with "NotchFit" two levels down, `height` UI units tall.
    void MakeCanvas(float height) {
        using Kind = engine::GameObject::TransformKind;
        engine::GameObject* canvas = engine::GameObject::Create("UICanvas", nullptr, Kind::Rect);
        engine::GameObject::Create("Background", canvas->transform(), Kind::Rect);
        // NotchFit hangs under Safe, not directly under the canvas, so a lookup limited to direct
        // children would miss it.
        engine::GameObject* safe = engine::GameObject::Create("Safe", canvas->transform(), Kind::Rect);
        engine::GameObject* fit = engine::GameObject::Create("NotchFit", safe->transform(), Kind::Rect);
        // The cast is unchecked and relies on NotchFit having been created with Kind::Rect.
        static_cast<engine::RectTransform*>(fit->transform())->SetSizeDelta({1080, height});
    }

    // Gives one string per call, such as device.GoogleLogin(7), so a single ElementsAre can match
    // names, arguments and order. Entries of other channels, analytics for example, are left out.
    std::vector<std::string> DeviceCalls() {
        std::vector<std::string> out;
        for (const auto& e : SdkServices::Journal().EntriesOf("device")) out.push_back(ServiceJournal::Describe(e));
        return out;
    }

};

// ---- UI measurement and the keyboard --------------------------------------------------------

TEST_F(DeviceUtilTest, InitMeasuresNotchFitAnywhereBelowTheCanvas) {
    EXPECT_EQ(DeviceUtil::UIHeight(), 0.0f);
    MakeCanvas(1600);
    DeviceUtil::Init();
    EXPECT_EQ(DeviceUtil::UIHeight(), 1600.0f);
    // Must stop the test on null, since the next line dereferences the root.
    ASSERT_NE(DeviceUtil::UIRoot(), nullptr);
    EXPECT_EQ(DeviceUtil::UIRoot()->gameObject()->name(), "NotchFit");
}

// Covers two stages of a failed lookup: no UICanvas at all, then a canvas without NotchFit below
// it. Init returns normally in both cases and the height stays 0.
TEST_F(DeviceUtilTest, InitWithoutTheCanvasOrTheChildLeavesZero) {
    DeviceUtil::Init();
    EXPECT_EQ(DeviceUtil::UIHeight(), 0.0f);
    engine::GameObject::Create("UICanvas", nullptr, engine::GameObject::TransformKind::Rect);
    DeviceUtil::Init();
    EXPECT_EQ(DeviceUtil::UIHeight(), 0.0f);
    EXPECT_EQ(DeviceUtil::UIRoot(), nullptr);
}

TEST_F(DeviceUtilTest, KeyboardHeightInDisplayPixelsAndUIUnits) {
    MakeCanvas(1600);
    DeviceUtil::Init();
    engine::Screen::SetResolution(1080, 1920);
    engine::Screen::SetDisplaySystemHeight(2400);  // rendering below the display's resolution
    // The fraction shows that truncation comes before scaling: 700 * 2400 / 1920 is exactly 875,
    // whereas scaling 700.9 first would give 876.125 and end as 876.
    engine::Screen::SetKeyboardArea({0, 0, 1080, 700.9f});
    // trunc(700.9) * 2400 / 1920 in integers.
    EXPECT_EQ(DeviceUtil::Device()->GetSoftKeyboardHeight(), 875);
    // Display pixels become UI units by the share of the display they cover: 875 / 2400 of 1600
    // units is about 583.33.
    EXPECT_FLOAT_EQ(DeviceUtil::GetSoftKeyboardHeight(), 1600.0f * 875 / 2400);
}

TEST_F(DeviceUtilTest, HeadlessDisplayGivesNoKeyboard) {
    MakeCanvas(1600);
    DeviceUtil::Init();
    engine::Screen::SetKeyboardArea({0, 0, 1080, 700});
    // With a display height of 0, the pixel to UI conversion would divide 0 by 0. The checks below
    // want a plain 0, and EXPECT_EQ would fail on NaN, which equals nothing.
    engine::Screen::SetDisplaySystemHeight(0);
    EXPECT_EQ(DeviceUtil::Device()->GetSoftKeyboardHeight(), 0);
    EXPECT_EQ(DeviceUtil::GetSoftKeyboardHeight(), 0.0f);
    DeviceUtil::SetOffsetHeight(50);
    EXPECT_EQ(DeviceUtil::OffsetHeight(), 0.0f);
}

TEST_F(DeviceUtilTest, OffsetHeightIsClampedToTheKeyboard) {
    MakeCanvas(1920);
    DeviceUtil::Init();
    engine::Screen::SetResolution(1080, 1920);
    engine::Screen::SetKeyboardArea({0, 0, 1080, 600});
    // Premise of the table below: a 1920-unit canvas on a 1920-pixel screen makes one pixel one UI
    // unit, so the 600-pixel keyboard sets the upper bound to 600.
    ASSERT_FLOAT_EQ(DeviceUtil::GetSoftKeyboardHeight(), 600.0f);
    struct Case {
        float set;
        float stored;
    };
    // Values below the range store 0, values inside it are kept, and larger ones store 600. NAN
    // has its own row because every ordered comparison with it is false, so a simple min/max clamp
    // could let it through.
    const Case cases[] = {{-5, 0}, {0, 0}, {250.5f, 250.5f}, {600, 600}, {1000, 600}, {NAN, 0}, {INFINITY, 600}};
    for (const auto& c : cases) {
        DeviceUtil::SetOffsetHeight(c.set);
        EXPECT_EQ(DeviceUtil::OffsetHeight(), c.stored) << c.set;
    }
    // Keyboard closed: every value stores 0; a negative area height too.
    for (float area : {0.0f, -300.0f}) {
        engine::Screen::SetKeyboardArea({0, 0, 1080, area});
        // On the first pass the offset still holds 600 from the last table row, so reading 0
        // afterwards shows that it was really overwritten.
        DeviceUtil::SetOffsetHeight(200);
        EXPECT_EQ(DeviceUtil::OffsetHeight(), 0.0f) << area;
    }
}

TEST_F(DeviceUtilTest, BeforeInitTheKeyboardCountsAsClosed) {
    // The keyboard covers 600 pixels, but the UI height is still 0 without Init. The keyboard
    // therefore converts to 0 UI units and the clamp turns 100 into 0.
    engine::Screen::SetKeyboardArea({0, 0, 1080, 600});
    DeviceUtil::SetOffsetHeight(100);
    EXPECT_EQ(DeviceUtil::OffsetHeight(), 0.0f);
}

// ---- tracking ------------------------------------------------------------------------------

TEST_F(DeviceUtilTest, TrackingRoutes) {
    RecordingDevice::Install();
    struct Case {
        const char* name;
        bool analytics;
    };
    // The rows fix the routing rule: "firebase" anywhere in the name, in lower case, selects
    // analytics. So ad_firebase_rv goes there, while Firebase_level and FIREBASE go to the device.
    const Case cases[] = {
        {"firebase", true}, {"firebase_level", true}, {"ad_firebase_rv", true},
        {"wa,init", false}, {"init", false},          {"Firebase_level", false}, {"FIREBASE", false},
    };
    for (const auto& c : cases) {
        // Cleared per row so that both counts belong to this name alone. Checking both routes
        // catches an event that is sent twice or not at all.
        SdkServices::Journal().Clear();
        DeviceUtil::Track(c.name, R"({"name":"e"})");
        const size_t toAnalytics = SdkServices::Journal().Count("analytics", "LogEvent");
        const size_t toDevice = SdkServices::Journal().Count("device", "Track");
        EXPECT_EQ(toAnalytics, c.analytics ? 1u : 0u) << c.name;
        EXPECT_EQ(toDevice, c.analytics ? 0u : 1u) << c.name;
    }
    SdkServices::Journal().Clear();
    DeviceUtil::Track("wa,init", R"({"init_id":1,"init_desc":"x"})");
    // On the device route the payload arrives as the same JSON text that was passed in.
    EXPECT_THAT(DeviceCalls(), ElementsAre(R"(device.Track(wa,init, {"init_id":1,"init_desc":"x"}))"));
}

TEST_F(DeviceUtilTest, AnalyticsTrackingThatIsNotAnEventIsDroppedQuietlyForTheCaller) {
    RecordingDevice::Install();
    engine::LogCapture log;
    // The name selects analytics, but the payload is not valid JSON. Track returns normally, one
    // log line reports the failure, and the event is not handed to the device as a fallback.
    DeviceUtil::Track("firebase", "{broken");
    EXPECT_EQ(log.Count("AnalyticsLogEvent failed!"), 1u);
    EXPECT_EQ(SdkServices::Journal().Count("analytics", "LogEvent"), 0u);
    EXPECT_THAT(DeviceCalls(), IsEmpty());
}

// ---- ads ----------------------------------------------------------------------------------

TEST_F(DeviceUtilTest, AdsWithoutABridgePostTheirEndEvents) {
    sdktest::ScriptEventLog events;
    DeviceUtil::PlayRewardAd("shop");
    // The events are there as soon as the calls return, without an engine step. For a reward ad
    // the end event comes before the start message, and ElementsAre checks that order.
    EXPECT_THAT(events.Events(), ElementsAre("EVENT_AD_END 1 40000", R"(FS_ON_ANDROID_MSG "{\"ad_reward_start_success\":1}")"));
    events.Clear();
    DeviceUtil::PlayInterAd();
    DeviceUtil::PlayBannerAd();
    EXPECT_THAT(events.Events(), ElementsAre("EVENT_AD_END 2", "EVENT_AD_END 3"));
}

TEST_F(DeviceUtilTest, AdsWithoutScriptsGoNowhere) {
    engine::LogCapture log;
    DeviceUtil::PlayRewardAd("shop");
    // InstanceIfExists only looks, so the check itself cannot create the host it expects to be
    // absent.
    EXPECT_EQ(LuaManager::InstanceIfExists(), nullptr);  // posting did not create the host
}

// ---- low memory ----------------------------------------------------------------------------

TEST_F(DeviceUtilTest, LowMemoryHandlerKeepsTheFirstUntilCleared) {
    std::vector<std::string> calls;
    auto a = [&] { calls.push_back("a"); };
    auto b = [&] { calls.push_back("b"); };
    DeviceUtil::RegisterLowMemHandler(a);
    // There is a single slot, and a second handler does not replace the first. To change handlers,
    // register nullptr in between, as done below.
    DeviceUtil::RegisterLowMemHandler(b);  // ignored
    engine::Application::SimulateLowMemory();
    EXPECT_THAT(calls, ElementsAre("a"));

    // Null empties the slot, so the next signal reaches nobody and calls keeps its single entry.
    DeviceUtil::RegisterLowMemHandler(nullptr);
    EXPECT_FALSE(DeviceUtil::Device()->HasLowMemHandler());
    engine::Application::SimulateLowMemory();
    EXPECT_THAT(calls, ElementsAre("a"));

    DeviceUtil::RegisterLowMemHandler(b);
    engine::Application::SimulateLowMemory();
    EXPECT_THAT(calls, ElementsAre("a", "b"));
    DeviceUtil::RegisterLowMemHandler(nullptr);
    DeviceUtil::RegisterLowMemHandler(nullptr);  // nothing registered: nothing to do
    engine::Application::SimulateLowMemory();
    EXPECT_THAT(calls, ElementsAre("a", "b"));
}

TEST_F(DeviceUtilTest, AReplacedDeviceDropsItsHandler) {
    int called = 0;
    DeviceUtil::RegisterLowMemHandler([&] { ++called; });
    // The handler belongs to the device object, so replacing the device loses it and the signal
    // below leaves called at 0. The new device starts with an empty slot and accepts a handler
    // without a nullptr first.
    RecordingDevice::Install();
    engine::Application::SimulateLowMemory();
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(DeviceUtil::Device()->HasLowMemHandler());
    DeviceUtil::RegisterLowMemHandler([&] { ++called; });
    EXPECT_TRUE(DeviceUtil::Device()->HasLowMemHandler());
}

TEST_F(DeviceUtilTest, ANewEngineStartsWithAFreshDevice) {
    DeviceUtil::RegisterLowMemHandler([] {});
    MakeCanvas(1600);
    DeviceUtil::Init();
    // A restart also resets the facade: the handler, the measured 1600 and the root are gone. A
    // root kept across the restart would refer to an object of the previous engine, so Init and
    // the registration have to be repeated.
    StartEngine();  // the old device outlives its engine: removing its handler is harmless
    EXPECT_FALSE(DeviceUtil::Device()->HasLowMemHandler());
    EXPECT_EQ(DeviceUtil::UIHeight(), 0.0f);
    EXPECT_EQ(DeviceUtil::UIRoot(), nullptr);
}

// ---- notifications and forwarding ---------------------------------------------------------------

TEST_F(DeviceUtilTest, RegisterNotificationClearsFirst) {
    RecordingDevice::Install();
    DeviceUtil::RegisterNotification([](const std::string&) {});
    DeviceUtil::RegisterNotification(nullptr);
    // Each registration clears first, even with a null handler, which is still passed on to the
    // device and recorded as none.
    EXPECT_THAT(DeviceCalls(), ElementsAre("device.ClearNotifications()", "device.RegisterNotification(handler)",
                                           "device.ClearNotifications()", "device.RegisterNotification(none)"));
}

TEST_F(DeviceUtilTest, OperationsReachTheDeviceWithTheirArguments) {
    RecordingDevice::Install();
    // Called without arguments here, it reaches the device with two empty ones, which the journal
    // shows as none.
    DeviceUtil::AntiAddiction();
    DeviceUtil::AddNotification("t", "s", 60, "c", "ding", 2, "cat", "th");
    // The facade forwards this to the device's InvokeNativeMethod. The string, the 64-bit integer
    // and the bool keep their order and show up as hi, 3, true.
    DeviceUtil::InvokeAndroidMethod("ShowToast", {std::string("hi"), int64_t{3}, true});
    DeviceUtil::GoogleLogin(7);
    // This value is far beyond 32 bits, so a narrowing anywhere on the way would change the
    // recorded number.
    DeviceUtil::AalibrateTime(1700000000123);
    EXPECT_THAT(DeviceCalls(), ElementsAre("device.AntiAddiction(none, none)",
                                           "device.AddNotification(t, s, 60, c, ding, 2, cat, th)",
                                           "device.InvokeNativeMethod(ShowToast, hi, 3, true)",
                                           "device.GoogleLogin(7)", "device.AalibrateTime(1700000000123)"));
}

TEST_F(DeviceUtilTest, PaymentAndIdentityArgumentsNeverReachTheLog) {
    RecordingDevice::Install();
    engine::LogCapture log;
    DeviceUtil::WechatPay("wx1", "mch", "prepay-77", "SIGNATURE-SECRET", "nonce", "1700");
    DeviceUtil::Alipay("order=1&sign=ALIPAY-SECRET");
    DeviceUtil::Device()->AntiAddiction("Li Lei", "110101199003077777");
    for (const char* secret : {"SIGNATURE-SECRET", "ALIPAY-SECRET", "110101199003077777"})
        EXPECT_EQ(log.Count(secret), 0u) << secret;
    const auto calls = SdkServices::Journal().EntriesOf("device");
    // Has to hold before calls[0] is read. Arguments count from 0, so args[3] is the fourth
    // argument of WechatPay, the signature.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args[3], "SIGNATURE-SECRET");  // kept for inspection
}

// No recording device is installed, so these answers come from the default one.
TEST_F(DeviceUtilTest, NeutralAnswers) {
    EXPECT_TRUE(DeviceUtil::WechatExist());
    EXPECT_TRUE(DeviceUtil::IsPrivacySettingsButtonEnabled());
    EXPECT_TRUE(DeviceUtil::CheckNotifyEnabled());
    EXPECT_FALSE(DeviceUtil::IsEmulator());
    EXPECT_FALSE(DeviceUtil::IsEditor());
    EXPECT_EQ(DeviceUtil::Device()->CheckGooglePlayServicesAvailable(true), 0);
    // The result is an optional that is empty here, so callers have to test it before use. A
    // missing method name is accepted in the same way.
    EXPECT_FALSE(DeviceUtil::InvokeNativeMethod("getSysUdid", {}).has_value());
    EXPECT_FALSE(DeviceUtil::InvokeNativeMethod(std::nullopt, {}).has_value());
}

// ---- QQ link, identity, clipboard -------------------------------------------------------------

TEST_F(DeviceUtilTest, QQGroupLinkIsOpenedWithTheKeyEncoded) {
    // Letters, digits and the marks - _ . ~ are unreserved in URLs and pass through unchanged.
    DeviceUtil::JumpQQGroup("Ab-9_.~");
    // Other characters are percent-encoded byte by byte in UTF-8: the space becomes %20, & becomes
    // %26 and é becomes %C3%A9. Left as it is, the & would start a second jump_from parameter
    // ahead of the real one.
    DeviceUtil::JumpQQGroup("a b&jump_from=evil#x/é");
    // The new base applies to the very next jump. Its trailing slash must not be doubled when the
    // path is appended.
    engine_->settings().Set("platform.qq_group_base_url", "https://qq.example.test/");
    DeviceUtil::JumpQQGroup("k");
    EXPECT_THAT(engine::Application::openedUrls(),
                ElementsAre("https://qm.qq.com/cgi-bin/qm/qr?k=Ab-9_.~&jump_from=webapi",
                            "https://qm.qq.com/cgi-bin/qm/qr?k=a%20b%26jump_from%3Devil%23x%2F%C3%A9&jump_from=webapi",
                            "https://qq.example.test/cgi-bin/qm/qr?k=k&jump_from=webapi"));
}

TEST_F(DeviceUtilTest, IdentityAndBuildValues) {
    // One 32-character id stands behind the UDID and IDFA getters of both classes, so callers
    // cannot use them as two separate identifiers.
    const std::string id = DeviceUtil::GetDeviceUDID();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(DeviceUtil::GetDeviceIDFA(), id);
    EXPECT_EQ(DeviceInfo::GetDeviceUDID(), id);
    EXPECT_EQ(DeviceInfo::GetDeviceIDFA(), id);
    engine::Application::SetRegionName("JP");
    EXPECT_EQ(DeviceInfo::GetCountry(), "JP");
    EXPECT_EQ(DeviceInfo::GetAppBundleIdentifier(), engine::Application::identifier());
    engine::Application::SetSystemMemorySize(3800);
    EXPECT_EQ(DeviceUtil::GetDeviceMemorySize(), 3800);
}

TEST_F(DeviceUtilTest, ClipboardAndTheEmptyShim) {
    DeviceUtil::CopyToClipboard("invite code 42");
    EXPECT_EQ(DeviceUtil::PasteFromClipboard(), "invite code 42");
    // ClipboardManager discards what it is given and reads back as empty even while the real
    // clipboard holds text. The last check shows that the real content is untouched.
    ClipboardManager::CopyToClipboard("ignored");
    EXPECT_EQ(ClipboardManager::GetClipboardText(), "");
    EXPECT_EQ(DeviceUtil::PasteFromClipboard(), "invite code 42");
}

}  // namespace
