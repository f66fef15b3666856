/*
 * Checks the engine log through a LogCapture: positional formatting, the on/off switch, and the
 * queue that holds a worker thread's entries until DeliverQueued runs.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Log, PositionalFormatAndSwitch) {
    engine::Log::SetConsoleEnabled(false);
    engine::LogCapture capture;
    engine::Log::Format(engine::LogLevel::Error, "SafeWriteAllText failed! path = {0} with err = {1}", "a.txt", "denied");
    engine::Log::SetEnabled(false);
    // Logged while the switch is off, so the capture ends with one entry, not two.
    engine::Log::Info("hidden");
    engine::Log::SetEnabled(true);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].text, "SafeWriteAllText failed! path = a.txt with err = denied");
    EXPECT_EQ(capture.entries()[0].level, engine::LogLevel::Error);
    engine::Log::SetConsoleEnabled(true);
}

TEST(Log, BadFormatIsWrittenAsIs) {
    // The single argument has index 0, so {1} matches nothing.
    EXPECT_EQ(engine::Log::Render("value {1}", 5), "value {1}");
}

TEST(Log, EntriesFromWorkerThreadsWaitForTheMainThread) {
    engine::Log::SetConsoleEnabled(false);
    engine::Log::SetMainThread();
    engine::LogCapture capture;
    std::thread worker([] { engine::Log::Warning("from worker"); });
    // Joining first means the warning was already issued, so an empty capture shows queuing rather
    // than a race.
    worker.join();
    EXPECT_TRUE(capture.entries().empty());
    engine::Log::DeliverQueued();
    EXPECT_TRUE(capture.Contains("from worker"));
    engine::Log::SetConsoleEnabled(true);
}

}  // namespace
