/*
 * Checks the run report, which holds one line per service and a queue of named moments. Summary
 * stores a finished line and Provide stores a function that makes the line on reading; both fill
 * the same slot, whose position comes from the service's first report. Moment judges a name and
 * queues it while collecting is on, and TakeMoments empties the queue. All of this is reached
 * through static calls, and the last test shows that a new engine clears it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/RunReport.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using engine::RunReport;
using Lines = std::vector<std::string>;

class RunReportTest : public engine::testing::HeadlessEngineTest {};

TEST_F(RunReportTest, AServiceKeepsOneLineInThePlaceOfItsFirstReport) {
    RunReport::Summary("camera", "camera followed 'Worker' 1 frames");
    RunReport::Summary("audio", "audio played 1 effect");
    RunReport::Summary("camera", "camera followed 'Worker' 2 frames");
    EXPECT_EQ(RunReport::Lines(), (Lines{"camera followed 'Worker' 2 frames", "audio played 1 effect"}));
}

TEST_F(RunReportTest, AProvidedLineIsMadeWhenReadAndTakesTurnsWithReportedOnesInOnePlace) {
    // Shared with the lambda so that the test can change the count after registering the source.
    auto frames = std::make_shared<int>(1);
    RunReport::Provide("camera", [frames] { return "camera followed 'Worker' " + std::to_string(*frames) + " frames"; });
    RunReport::Summary("audio", "audio played 1 effect");
    *frames = 7;
    EXPECT_EQ(RunReport::Lines(), (Lines{"camera followed 'Worker' 7 frames", "audio played 1 effect"}));
    *frames = 8;
    EXPECT_EQ(RunReport::Lines().front(), "camera followed 'Worker' 8 frames") << "read again, made again";

    RunReport::Summary("camera", "camera stopped");
    *frames = 9;
    EXPECT_EQ(RunReport::Lines(), (Lines{"camera stopped", "audio played 1 effect"})) << "a report replaces the source";
    RunReport::Provide("audio", nullptr);
    EXPECT_EQ(RunReport::Lines().back(), "audio played 1 effect") << "an empty source changes nothing";
    RunReport::Provide("audio", [] { return std::string("audio played 2 effects"); });
    EXPECT_EQ(RunReport::Lines(), (Lines{"camera stopped", "audio played 2 effects"}));
}

TEST_F(RunReportTest, MomentsAreKeptOnlyWhileSomeoneCollectsThem) {
    // The result tells whether the name is acceptable, not whether it was kept: collecting is off
    // here, and the queue is still empty once it is turned on.
    EXPECT_TRUE(RunReport::Moment("lobby"));
    EXPECT_FALSE(RunReport::Moment("../lobby")) << "refused all the same";
    RunReport::CollectMoments(true);
    EXPECT_TRUE(RunReport::TakeMoments().empty());
    RunReport::Moment("building");
    EXPECT_EQ(RunReport::TakeMoments(), (Lines{"building"}));
}

TEST_F(RunReportTest, MomentNamesThatCouldNotBeAPlainFileNameAreRefused) {
    RunReport::CollectMoments(true);
    struct Case {
        std::string name;
        bool recorded;
    };
    // The accepted names use letters, digits, underscore and hyphen, and lengths 64 and 65 sit on
    // either side of the limit. The name with a null needs its explicit length 3, or it would be
    // tested as plain "a".
    const Case cases[] = {
        {"lobby", true},
        {"building_2-b", true},
        {std::string(64, 'a'), true},
        {"", false},
        {std::string(65, 'a'), false},
        {"../lobby", false},
        {"a/b", false},
        {"lobby.png", false},
        {"dia logue", false},
        {std::string("a\0b", 3), false},
        {"\xc3\xa9t\xc3\xa9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(RunReport::Moment(c.name), c.recorded) << c.name;
    // Refused names leave no trace, and accepted ones come out in the order they were reported.
    EXPECT_EQ(RunReport::TakeMoments(), (Lines{"lobby", "building_2-b", std::string(64, 'a')}));
    EXPECT_TRUE(RunReport::TakeMoments().empty()) << "taken moments are gone";
}

TEST_F(RunReportTest, MomentsThatNobodyTakesStopAtTheLimit) {
    RunReport::CollectMoments(true);
    for (size_t i = 0; i < RunReport::kMaxPendingMoments; ++i)
        EXPECT_TRUE(RunReport::Moment("m" + std::to_string(i)));
    // With the queue full even a valid name gets false; taking the moments makes room for the same
    // name.
    EXPECT_FALSE(RunReport::Moment("one_more"));
    EXPECT_EQ(RunReport::TakeMoments().size(), RunReport::kMaxPendingMoments);
    EXPECT_TRUE(RunReport::Moment("one_more"));
}

TEST_F(RunReportTest, ANewEngineStartsWithAnEmptyReport) {
    RunReport::Summary("audio", "audio played 1 effect");
    RunReport::CollectMoments(true);
    RunReport::Moment("lobby");
    StartEngine();
    EXPECT_TRUE(RunReport::Lines().empty());
    EXPECT_TRUE(RunReport::TakeMoments().empty());
}

}  // namespace
