// SDKManager: start order, ad kinds, tracking routes and the offer wall, as the boot
// code and the scripts reach them.
#include "platform/SDKManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "lua/LuaManager.h"
#include "platform/RecordingDevice.h"
#include "sdk/Firebase.h"
#include "sdk/SdkServices.h"
#include "platform/SdkBindings.h"
#include "sdk/testing/ScriptEventLog.h"

namespace {

using Game::SDK::SdkServices;
using Game::SDK::ServiceJournal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Calls SDKManager the way boot code and scripts do and reads the outcome from the service
// journal, where analytics, offer wall and device entries share one sequence. The recording device
// makes forwarded device calls visible there. Events posted to scripts do not appear in the
// journal and are watched through ScriptEventLog, while opened links are read from the
// application.
class SDKManagerTest : public engine::testing::HeadlessEngineTest {
protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        // Has to follow the base SetUp, because a newly started engine comes with a fresh device
        // and would discard one installed earlier.
        RecordingDevice::Install();
    }
    // Takes the entries of all channels, so an unexpected call to any journalled service makes an
    // exact match fail.
    std::vector<std::string> Journal() {
        std::vector<std::string> out;
        for (const auto& e : SdkServices::Journal().Entries()) out.push_back(ServiceJournal::Describe(e));
        return out;
    }
    SDKManager* sdk() { return SDKManager::Instance(); }

};

TEST_F(SDKManagerTest, InitAllStartsAnalyticsThenTheOfferWall) {
    sdk()->InitAll();
    // Read right after InitAll: the dependency check has only been started, and the offer wall
    // subscription does not wait for its result.
    EXPECT_THAT(Journal(), ElementsAre("analytics.CheckAndFixDependenciesAsync()", "offerwall.Subscribe()"));
    ASSERT_TRUE(SdkServices::RecordingAnalyticsOrNull()->WaitForDependencyChecks());
    // Waiting alone is not enough. The finished check takes effect in an engine step, and the flag
    // is read only after that.
    engine_->Step();
    EXPECT_TRUE(Game::SDK::Firebase::firebaseInitialized());
}

TEST_F(SDKManagerTest, AdKinds) {
    sdktest::ScriptEventLog events;
    struct Case {
        int type;
        std::vector<std::string> device;
    };
    // Kinds 1, 2 and 3 select the reward, inter and banner calls, and only the reward call carries
    // the place name. The values 4, 0 and -1 match no kind and must not reach the device.
    const Case cases[] = {
        {1, {"device.PlayRewardAd(shop)"}}, {2, {"device.PlayInterAd()"}}, {3, {"device.PlayBannerAd()"}},
        {4, {}}, {0, {}}, {-1, {}},
    };
    for (const auto& c : cases) {
        SdkServices::Journal().Clear();
        sdk()->PlayAd(c.type, "shop");
        EXPECT_EQ(Journal(), c.device) << c.type;
    }
    // The event log is not cleared between rows, so this is the total of all six: two events from
    // kind 1, one each from 2 and 3, and none from the unknown kinds.
    EXPECT_THAT(events.Events(), ElementsAre("EVENT_AD_END 1 40000", R"(FS_ON_ANDROID_MSG "{\"ad_reward_start_success\":1}")",
                                             "EVENT_AD_END 2", "EVENT_AD_END 3"));
}

TEST_F(SDKManagerTest, TrackingFromTheFirstFramesBeforeInitAll) {
    // The boot code reports its milestones before the services start.
    sdk()->Track("wa,init", R"({"init_id":1,"init_desc":"进入游戏"})");
    // The event is journalled although InitAll has not run. The entry shows the event name without
    // its parameters.
    sdk()->Track("firebase", R"({"name":"boot","arameter":{"step":"1"}})");
    EXPECT_THAT(Journal(), ElementsAre(R"(device.Track(wa,init, {"init_id":1,"init_desc":"进入游戏"}))",
                                       "analytics.LogEvent(boot)"));
}

TEST_F(SDKManagerTest, OfferWallAndQQGroupGoThroughTheirServices) {
    sdktest::ScriptEventLog events;
    sdk()->ShowTapjoyOfferWall("offerwall");  // not started, not connected
    // A wall that cannot be shown still reports its dismissal, so a script waiting for it to close
    // can go on.
    EXPECT_THAT(events.Events(), ElementsAre("FS_ON_TAPJOY_CONTENT_DISMISS"));
    sdk()->JumpQQGroup("abc");
    EXPECT_THAT(engine::Application::openedUrls(), ElementsAre("https://qm.qq.com/cgi-bin/qm/qr?k=abc&jump_from=webapi"));
}

TEST_F(SDKManagerTest, CrashTestReachesTheCrashReporter) {
    sdk()->CrashlyticsTester();
    // The call returns normally: the exception ends up as a report instead of reaching the caller.
    // The text is compared in full.
    EXPECT_THAT(SdkServices::RecordingCrashReportsOrNull()->Exceptions(), ElementsAre("test exception please ignore"));
}

TEST_F(SDKManagerTest, TheLuaHostsTrackingSlotReachesSDKManager) {
    Game::SDK::InstallHostServices(LuaManager::Services());
    // The slot can be empty, so it is checked before the call below.
    ASSERT_TRUE(LuaManager::Services().Track);
    LuaManager::Services().Track("wa,init", R"({"init_id":3})");
    EXPECT_THAT(Journal(), ElementsAre(R"(device.Track(wa,init, {"init_id":3}))"));
}

TEST_F(SDKManagerTest, InertMembersDoNothing) {
    sdk()->Login(1);
    sdk()->LogOut(1);
    sdk()->Share(1, "u", "t", "d", "p");
    sdk()->TrackEvent(1, "e");
    sdk()->ReportException("1", "2", "3");
    // The journal covers the services as well as the device, so an empty list shows that none of
    // the five calls was forwarded to either.
    EXPECT_THAT(Journal(), IsEmpty());
}

}  // namespace
