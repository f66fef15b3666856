// The offer wall: showing it, the service's notifications and the script events they
// become, and the balance being spent after every dismissal.
#include "sdk/Tapjoy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/core/Scene.h"
#include "sdk/SdkServices.h"
#include "sdk/testing/ScriptEventLog.h"

namespace {

using Game::SDK::RecordingOfferWall;
using Game::SDK::SdkServices;
using Game::SDK::ServiceJournal;
using Game::SDK::Tapjoy;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TapjoyTest : public engine::testing::HeadlessEngineTest {
protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        // Made after the base SetUp because the log installs its dispatcher in the running
        // engine's Lua host.
        events_ = std::make_unique<sdktest::ScriptEventLog>();
    }
    void TearDown() override {
        // Released before the base TearDown, so the log does not outlive the engine it was made
        // for.
        events_.reset();
        HeadlessEngineTest::TearDown();
    }
    RecordingOfferWall& wall() { return *SdkServices::RecordingOfferWallOrNull(); }

    // The offer-wall calls since the last look (queries left out).
    std::vector<std::string> Calls() {
        // seen_ is an index into the full, unfiltered journal list. With seen_ at 3 and five
        // entries, only entries 3 and 4 are looked at, and seen_ becomes 5 even if one of them was
        // a skipped query. Each call therefore uses up what it returns.
        std::vector<std::string> out;
        auto entries = SdkServices::Journal().EntriesOf("offerwall");
        for (size_t i = seen_; i < entries.size(); ++i)
            if (entries[i].call != "IsConnected" && entries[i].call != "IsContentAvailable")
                out.push_back(ServiceJournal::Describe(entries[i]));
        seen_ = entries.size();
        return out;
    }

    std::unique_ptr<sdktest::ScriptEventLog> events_;
    size_t seen_ = 0;
};

TEST_F(TapjoyTest, ShowingWhileNotConnectedEndsAtOnceWithADismissal) {
    Tapjoy::Start();
    // Called only to move past whatever Start recorded, so the later check sees just the calls
    // made by ShowOfferWall.
    Calls();
    Tapjoy::ShowOfferWall("offerwall");
    EXPECT_THAT(events_->Events(), ElementsAre("FS_ON_TAPJOY_CONTENT_DISMISS"));
    EXPECT_THAT(Calls(), IsEmpty());
    // The placement is stored only after the connection check, so a refused request leaves it
    // empty.
    EXPECT_FALSE(Tapjoy::p().has_value());
}

TEST_F(TapjoyTest, ShowingBeforeStartIsTheSameAsNotConnected) {
    Tapjoy::ShowOfferWall("offerwall");
    EXPECT_THAT(events_->Events(), ElementsAre("FS_ON_TAPJOY_CONTENT_DISMISS"));
    // Notifications before Start reach nobody.
    wall().NotifyContentShow("offerwall");
    // The count is still 1, the dismissal from above: without Start no handlers are subscribed to
    // turn the notification into an event.
    EXPECT_EQ(events_->Events().size(), 1u);
}

TEST_F(TapjoyTest, AFullVisitShowsTheWallGrantsAndSpendsTheBalance) {
    Tapjoy::Start();
    wall().NotifyConnectSuccess();
    // Has to be set before the request is answered, because the success handler asks for
    // availability at that moment and would otherwise post a dismissal.
    wall().SetContentAvailable("offerwall", true);
    Calls();

    Tapjoy::ShowOfferWall("offerwall");
    EXPECT_EQ(Tapjoy::p(), std::optional<std::string>("offerwall"));
    EXPECT_THAT(Calls(), ElementsAre("offerwall.CreatePlacement(offerwall)", "offerwall.RequestContent(offerwall)"));

    // The answer alone makes the handler call ShowContent; neither the test nor a script asks for
    // it.
    wall().NotifyRequestSuccess("offerwall");
    EXPECT_THAT(Calls(), ElementsAre("offerwall.ShowContent(offerwall)"));
    wall().NotifyContentReady("offerwall");
    wall().NotifyContentShow("offerwall");
    wall().NotifyEarnedCurrency("Coins", 50);
    wall().NotifyEarnedCurrency("Coins", 0);  // nothing earned: no event
    wall().NotifyContentDismiss("offerwall");
    EXPECT_THAT(Calls(), ElementsAre("offerwall.GetCurrencyBalance()"));
    // Plays the service's answer to the balance query. The 50 given here must come back unchanged
    // as the amount spent.
    wall().NotifyCurrencyBalance("Coins", 50);
    EXPECT_THAT(Calls(), ElementsAre("offerwall.SpendCurrency(50)"));
    wall().NotifySpendCurrency("Coins", 0);

    // Three events for the whole visit, in this order: the request, content ready, zero earnings,
    // balance and spend steps add none. The currency is quoted because it is a string, and the 50
    // is bare because it is an integer.
    EXPECT_THAT(events_->Events(), ElementsAre("FS_ON_TAPJOY_CONTENT_SHOW", R"(FS_ON_TAPJOY_REWARD_REQUEST "Coins" 50)",
                                               "FS_ON_TAPJOY_CONTENT_DISMISS"));
}

TEST_F(TapjoyTest, NotificationsBecomeTheirEvents) {
    struct Case {
        const char* what;
        std::function<void(RecordingOfferWall&)> notify;
        std::vector<std::string> events;
    };
    // An empty event list means that the notification is only logged or passed on to the service.
    // The first case gets a dismissal because no content was made available for "wall", and the
    // amounts 3, 0 and -2 cover both sides of the above-zero rule.
    const std::vector<Case> cases = {
        {"no content", [](RecordingOfferWall& w) { w.NotifyRequestSuccess("wall"); },
         {R"(FS_ON_TAPJOY_CONTENT_DISMISS "wall")"}},
        {"request failed", [](RecordingOfferWall& w) { w.NotifyRequestFailure("wall", "no fill"); },
         {R"(FS_ON_TAPJOY_CONTENT_DISMISS "wall" "no fill")"}},
        {"shown", [](RecordingOfferWall& w) { w.NotifyContentShow("wall"); }, {"FS_ON_TAPJOY_CONTENT_SHOW"}},
        {"dismissed", [](RecordingOfferWall& w) { w.NotifyContentDismiss("wall"); }, {"FS_ON_TAPJOY_CONTENT_DISMISS"}},
        {"earned", [](RecordingOfferWall& w) { w.NotifyEarnedCurrency("Gems", 3); },
         {R"(FS_ON_TAPJOY_REWARD_REQUEST "Gems" 3)"}},
        {"earned nothing", [](RecordingOfferWall& w) { w.NotifyEarnedCurrency("Gems", 0); }, {}},
        {"earned less than nothing", [](RecordingOfferWall& w) { w.NotifyEarnedCurrency("Gems", -2); }, {}},
        {"connected", [](RecordingOfferWall& w) { w.NotifyConnectSuccess(); }, {}},
        {"connect failed", [](RecordingOfferWall& w) { w.NotifyConnectFailure(); }, {}},
        {"content ready", [](RecordingOfferWall& w) { w.NotifyContentReady("wall"); }, {}},
        {"balance failed", [](RecordingOfferWall& w) { w.NotifyCurrencyBalanceFailure("offline"); }, {}},
        {"spend failed", [](RecordingOfferWall& w) { w.NotifySpendCurrencyFailure("offline"); }, {}},
    };
    Tapjoy::Start();
    for (const auto& c : cases) {
        // All cases share one engine and one subscription, so the log is emptied before each to
        // keep earlier events out of the comparison.
        events_->Clear();
        c.notify(wall());
        EXPECT_EQ(events_->Events(), c.events) << c.what;
    }
}

TEST_F(TapjoyTest, TheServiceObjectIsMadeOnceAndOutlivesSceneLoads) {
    Tapjoy::Start();
    engine::GameObject* go = engine::GameObject::Find("TapjoyOfferWall");
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->scene()->IsDontDestroyOnLoad());
    EXPECT_EQ(go->transform()->parent(), nullptr);
    // Counted after the first Start, so an equal count after the second shows that no further
    // object was made.
    const size_t objects = engine_->GameObjectCount();
    Tapjoy::Start();
    EXPECT_EQ(engine_->GameObjectCount(), objects);
}

TEST_F(TapjoyTest, DefaultAlertOnlyWhenAsked) {
    Tapjoy::Start();
    Calls();
    Tapjoy::ShowDefaultEarnedCurrencyAlert();
    // The flag starts out false, so the first call does not reach the service.
    EXPECT_THAT(Calls(), IsEmpty());
    Tapjoy::SetShowAlert(true);
    Tapjoy::ShowDefaultEarnedCurrencyAlert();
    // The repeat is deliberate: the call before it cleared the flag, so just one service call is
    // expected for the two.
    Tapjoy::ShowDefaultEarnedCurrencyAlert();
    EXPECT_THAT(Calls(), ElementsAre("offerwall.ShowDefaultEarnedCurrencyAlert()"));
    EXPECT_FALSE(Tapjoy::showAlert());
}

}  // namespace
