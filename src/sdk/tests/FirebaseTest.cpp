// Analytics: the dependency check and its hand-over to the main thread, parameter
// typing, event logging and the crash test.
#include "sdk/Firebase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "base/testing/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "sdk/FirebaseEvent.h"
#include "sdk/SdkServices.h"

namespace {

namespace fs = std::filesystem;
using Game::SDK::AnalyticsParameter;
using Game::SDK::DependencyStatus;
using Game::SDK::Firebase;
using Game::SDK::FirebaseEvent;
using Game::SDK::RecordingAnalytics;
using Game::SDK::SdkServices;
using ::testing::ElementsAre;

class FirebaseTest : public engine::testing::HeadlessEngineTest {
protected:
    void SetUp() override {
        // The test that writes aa/version.txt needs this directory, because an ofstream does not
        // create missing ones.
        fs::create_directories(streaming_ / "aa");
        HeadlessEngineTest::SetUp();
    }
    void AdjustOptions(engine::EngineOptions& options) override { options.streamingAssetsPath = streaming_; }

    // Fetched on each call rather than stored, because a restarted engine comes with its own
    // services.
    RecordingAnalytics& analytics() { return *SdkServices::RecordingAnalyticsOrNull(); }

    // Starts the service and lets the check's answer arrive (one frame).
    void StartReady() {
        // The order matters: Start launches the check, the wait makes sure the worker has
        // answered, and only the frame step lets the main thread pick that answer up. Without the
        // wait, the step could run before there is anything to take.
        Firebase::Start();
        ASSERT_TRUE(analytics().WaitForDependencyChecks());
        engine_->Step();
        ASSERT_TRUE(Firebase::firebaseInitialized());
    }

    std::vector<RecordingAnalytics::LoggedEvent> Events() { return analytics().Events(); }

    base::testing::TempDir temp_;
    // Initialised from temp_, so it must stay declared after it: members are built in declaration
    // order.
    fs::path streaming_ = temp_.path();
};

// ---- start ---------------------------------------------------------------------------

TEST_F(FirebaseTest, ReadyOnlyOnceTheAnswerReachesTheMainThread) {
    // Must come before Start, or the check could be answered before the test has looked at the
    // waiting state.
    analytics().HoldDependencyChecks(true);
    Firebase::Start();
    // A frame passes with the check still held, which shows that stepping alone does not make the
    // service ready.
    engine_->Step();
    EXPECT_FALSE(Firebase::firebaseInitialized());
    EXPECT_EQ(analytics().PendingChecks(), 1u);

    analytics().CompleteDependencyChecks(DependencyStatus::Available);
    // Waiting here removes the race with the worker: the expectations below then fail only if the
    // answer took effect outside the main thread's step, not because of timing.
    ASSERT_TRUE(analytics().WaitForDependencyChecks());
    // The worker has answered, but nothing changes until the main thread takes it.
    EXPECT_FALSE(Firebase::firebaseInitialized());
    EXPECT_EQ(SdkServices::Journal().Count("analytics", "SetAnalyticsCollectionEnabled"), 0u);
    engine_->Step();
    EXPECT_TRUE(Firebase::firebaseInitialized());

    std::vector<std::string> calls;
    for (const auto& e : SdkServices::Journal().EntriesOf("analytics"))
        calls.push_back(Game::SDK::ServiceJournal::Describe(e));
    // ElementsAre fixes both the order and the full set of calls: the check comes first, and the
    // setup calls follow only after its answer has been taken.
    EXPECT_THAT(calls, ElementsAre("analytics.CheckAndFixDependenciesAsync()",
                                   "analytics.SetAnalyticsCollectionEnabled(true)",
                                   "analytics.SetSessionTimeoutDuration(1800)", "analytics.GetDefaultInstance()"));
}

TEST_F(FirebaseTest, StartLogsItsStepsInDebugBuilds) {
    // Created before StartReady so that the lines written during Start itself are captured too.
    engine::LogCapture log;
    StartReady();
    std::vector<std::string> lines;
    // The prefix, with its trailing space, is 25 characters long, so substr(25) leaves just the
    // step name, such as "InitAnalytics".
    for (const auto& line : log.Lines())
        if (line.starts_with("-----> AnalyticsLogEvent ")) lines.push_back(line.substr(25));
    EXPECT_THAT(lines, ElementsAre("Start", "InitializeFirebase", "InitAnalytics", "Set user properties.",
                                   "InitCrashlytics"));
}

TEST_F(FirebaseTest, NoDebugLinesWhenTheVersionRecordSaysRelease) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before StartReady runs.
    std::ofstream(streaming_ / "aa" / "version.txt")
        << R"(version = { platform = "gp", platform_list = { gp = { isDebug = "false", }, }, })";
    engine::LogCapture log;
    StartReady();
    ASSERT_TRUE(Firebase::AnalyticsLogEvent(R"({"name":"e","arameter":{"a":"1"}})").ok());
    // Both kinds of debug line must be absent, while the event itself is still recorded once: the
    // release setting silences the log, not the tracking.
    EXPECT_EQ(log.Count("-----> AnalyticsLogEvent"), 0u);
    EXPECT_EQ(log.Count("Journal:"), 0u);
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(FirebaseTest, UnavailableDependenciesLeaveAnalyticsOffAndTheGameGoesOn) {
    // Set before Start so that the check finds this status when it answers.
    analytics().SetDependencyStatus(DependencyStatus::UnavailableMissing);
    engine::LogCapture log;
    Firebase::Start();
    ASSERT_TRUE(analytics().WaitForDependencyChecks());
    engine_->Step(2);
    EXPECT_FALSE(Firebase::firebaseInitialized());
    ASSERT_TRUE(log.Contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
    // No call for the default instance means that the setup steps never ran, which is stronger
    // than the flag alone being false.
    EXPECT_EQ(SdkServices::Journal().Count("analytics", "GetDefaultInstance"), 0u);

    // Events still go out, by name alone.
    ASSERT_TRUE(Firebase::AnalyticsLogEvent(R"({"name":"level_up","arameter":{"level":"3"}})").ok());
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].name, "level_up");
    // The level parameter is left out because parameters are only built once the service is ready.
    EXPECT_FALSE(Events()[0].withParameters);
}

TEST_F(FirebaseTest, EngineGoingAwayWhileACheckIsHeldDropsIt) {
    analytics().HoldDependencyChecks(true);
    Firebase::Start();
    // Replaces the running engine in the middle of the test while the old check is still
    // unanswered. From here on the journal is the new engine's, hence the size of 0 below.
    StartEngine();
    // The new engine has its own services; the old held check is dropped, never answered.
    EXPECT_EQ(SdkServices::Journal().size(), 0u);
    // Gives the new engine a frame in which a leftover answer would show up as a wrongly
    // initialised service.
    engine_->Step();
    EXPECT_FALSE(Firebase::firebaseInitialized());
}

// ---- parameter typing ------------------------------------------------------------------

TEST_F(FirebaseTest, ParameterTyping) {
    StartReady();
    struct Case {
        const char* value;
        const char* expected;  // AnalyticsParameter::Describe, or "" for no parameter
    };
    // The table pins down the rule by its edges. Digits alone become an integer up to eight of
    // them, and leading zeros are dropped (007 gives 7). Digits on both sides of a single dot
    // become a double, with no such length limit, as 123456789.25 shows. A sign, an exponent, a
    // space or a second dot makes the value text, kept exactly as written.
    const Case cases[] = {
        {"12345678", "k:int=12345678"},   // 8 digits: integer
        {"123456789", "k:string=123456789"},  // 9 digits: text
        {"007", "k:int=7"},
        {"0", "k:int=0"},
        {"1.5", "k:double=1.5"},
        {"1.50", "k:double=1.5"},
        {"0.99", "k:double=0.99"},
        {"123456789.25", "k:double=123456789.25"},
        {"-3", "k:string=-3"},
        {"1e5", "k:string=1e5"},
        {"1.", "k:string=1."},
        {".5", "k:string=.5"},
        {"1.2.3", "k:string=1.2.3"},
        {" 12", "k:string= 12"},
        {"\xd9\xa3", "k:string=\xd9\xa3"},  // a non-ASCII digit is text
        {"abc", "k:string=abc"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A missing parameter is mapped to an empty string so that it can be compared with the
        // table. A text parameter with an empty value would read "k:string=" and fail the last
        // case.
        auto p = Firebase::AnalyticsGetEventParam("k", c.value);
        EXPECT_EQ(p ? p->Describe() : std::string(), c.expected) << "value '" << c.value << "'";
    }
    // An empty key gives no parameter even though the value 5 would be a valid integer.
    EXPECT_FALSE(Firebase::AnalyticsGetEventParam("", "5"));
}

TEST_F(FirebaseTest, NoParametersBeforeTheServiceIsReady) {
    EXPECT_FALSE(Firebase::AnalyticsGetEventParam("level", "3"));
    // Tracking in the first frames, before Start: accepted, by name alone.
    ASSERT_TRUE(Firebase::AnalyticsLogEvent(R"({"name":"boot","arameter":{"level":"3"}})").ok());
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_FALSE(Events()[0].withParameters);
}

// ---- event logging -------------------------------------------------------------------------

TEST_F(FirebaseTest, AttributionKeysAreRenamedAndTyped) {
    // Covers renaming and typing together: the event name and the two af_ keys are replaced, while
    // n keeps its name. The JSON number 0.99 becomes a double and the quoted "2" becomes the
    // integer 2, so typing follows the text of the value and not its JSON type.
    StartReady();
    ASSERT_TRUE(Firebase::AnalyticsLogEvent(
                    R"({"name":"af_rv_ad_view","arameter":{"af_revenue":0.99,"af_currency":"USD","n":"2"}})")
                    .ok());
    ASSERT_EQ(Events().size(), 1u);
    // Events() returns a new vector by value, so it is kept in a local; a reference into the
    // temporary would dangle.
    const auto events = Events();
    const auto& e = events[0];
    EXPECT_EQ(e.name, "Ad_Impression_Revenue");
    ASSERT_TRUE(e.withParameters);
    EXPECT_THAT(e.parameters, ElementsAre(AnalyticsParameter{"value", 0.99}, AnalyticsParameter{"currency", "USD"},
                                          AnalyticsParameter{"n", int64_t{2}}));
}

TEST_F(FirebaseTest, PurchaseEventsAreDropped) {
    StartReady();
    // The dropped event still returns ok, so callers do not see it as a failure; only the empty
    // records show that nothing was sent.
    ASSERT_TRUE(Firebase::AnalyticsLogEvent(R"({"name":"af_purchase","arameter":{"af_revenue":"4.99"}})").ok());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(SdkServices::Journal().Count("analytics", "LogEvent"), 0u);
}

TEST_F(FirebaseTest, EventsWithoutUsableParametersGoByNameAlone) {
    StartReady();
    // Four ways to end up without parameters: no block, a null block, an empty block, and a block
    // whose entries all fall away. In the last one x has an empty value and the other entry has an
    // empty key.
    for (const char* json : {R"({"name":"a"})", R"({"name":"b","arameter":null})", R"({"name":"c","arameter":{}})",
                             R"({"name":"d","arameter":{"x":"","":"1"}})"})
        ASSERT_TRUE(Firebase::AnalyticsLogEvent(json).ok()) << json;
    auto events = Events();
    ASSERT_EQ(events.size(), 4u);
    for (const auto& e : events) EXPECT_FALSE(e.withParameters) << e.name;
}

TEST_F(FirebaseTest, KeysMatchInAnyLetterCaseAndValuesAreText) {
    StartReady();
    // Non-string values are turned into text before typing: true becomes "true", the list becomes
    // its compact JSON "[1,2.5]", and 12 becomes "12", which then types as an integer.
    ASSERT_TRUE(Firebase::AnalyticsLogEvent(R"({"NAME":"shop","ARAMETER":{"flag":true,"list":[1,2.5],"n":12}})").ok());
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].name, "shop");
    EXPECT_THAT(Events()[0].parameters,
                ElementsAre(AnalyticsParameter{"flag", "true"}, AnalyticsParameter{"list", "[1,2.5]"},
                            AnalyticsParameter{"n", int64_t{12}}));
}

TEST_F(FirebaseTest, BadEventTextIsLoggedAndDroppedNeverThrown) {
    StartReady();
    // Nesting far past any event (and past what a recursive parser's stack survives).
    const std::string deep =
        R"({"name":"x","arameter":{"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}}";
    // Each entry breaks one condition: the text must be a single complete JSON object, its name
    // must be present and non-empty text, and the parameter block, where given, must not be an
    // array. The deep entry holds 100000 nested arrays.
    const std::string cases[] = {
        "not json", R"({"name":"a")", R"(["name","a"])", R"({"arameter":{"a":"1"}})", R"({"name":""})",
        R"({"name":true})", R"({"name":{}})", R"({"name":"a","arameter":["x"]})", R"({"name":"a"} trailing)", "",
        deep,
    };
    for (const std::string& json : cases) {
        // A new capture for each case, so the count of 1 below belongs to this text alone.
        engine::LogCapture log;
        base::Status status = Firebase::AnalyticsLogEvent(json);
        // The message is cut to 80 characters because the deep case is over 200000 characters
        // long.
        EXPECT_FALSE(status.ok()) << json.substr(0, 80);
        ASSERT_EQ(log.Count("AnalyticsLogEvent failed!"), 1u) << json.substr(0, 80);
    }
    EXPECT_TRUE(Events().empty());
}

// A plain TEST, since parsing an event needs no engine. The second "a" overwrites the value 1 with
// 3 in the first slot, so the result is a=3, b=2 and not b=2, a=3.
TEST(FirebaseEventTest, RepeatedKeyKeepsItsPlaceAndTakesTheLastValue) {
    auto e = FirebaseEvent::FromJson(R"({"name":"x","arameter":{"a":"1","b":"2","a":"3"}})");
    ASSERT_TRUE(e.ok());
    ASSERT_TRUE(e->arameter.has_value());
    EXPECT_THAT(*e->arameter, ElementsAre(std::pair<std::string, std::string>{"a", "3"},
                                          std::pair<std::string, std::string>{"b", "2"}));
}

// ---- crash test --------------------------------------------------------------------------

TEST_F(FirebaseTest, CrashTestIsRecordedByTheCrashReporter) {
    engine::LogCapture log;
    Firebase::CrashlyticsTester();
    EXPECT_THAT(SdkServices::RecordingCrashReportsOrNull()->Exceptions(), ElementsAre("test exception please ignore"));
    size_t raised = 0;
    // Each entry adds 1 only if both its level and its whole text match, so the same text logged
    // at another level does not count.
    for (const auto& e : log.entries())
        raised += e.level == engine::LogLevel::Exception && e.text == "test exception please ignore";
    EXPECT_EQ(raised, 1u);
}

}  // namespace
