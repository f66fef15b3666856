/*
 * Checks the logger from the caller's side: the text a call produces, the entries that reach a
 * LogCapture, what lands in a file and what the console filter lets through. The logger's switches
 * are static and so shared by the whole process, which is why tests that turn the console off turn
 * it on again at their end. The file tests write below a temporary folder and look at the result
 * only after CloseFile.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/Files.h"
#include "base/testing/TempDir.h"

namespace {

TEST(Log, PositionalFormatAndSwitch) {
    engine::Log::SetConsoleEnabled(false);
    engine::LogCapture capture;
    engine::Log::Format(engine::LogLevel::Error, "SafeWriteAllText failed! path = {0} with err = {1}", "a.txt", "denied");
    engine::Log::SetEnabled(false);
    engine::Log::Info("hidden");
    engine::Log::SetEnabled(true);
    // This guards the indexing below, and a count of one shows that the Info call made while
    // logging was off was dropped, not kept until it was on again.
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].text, "SafeWriteAllText failed! path = a.txt with err = denied");
    EXPECT_EQ(capture.entries()[0].level, engine::LogLevel::Error);
    engine::Log::SetConsoleEnabled(true);
}

TEST(Log, BadFormatIsWrittenAsIs) {
    // {1} asks for a second argument, but only one is given (5, at index 0), so the text comes
    // back unformatted.
    EXPECT_EQ(engine::Log::Render("value {1}", 5), "value {1}");
}

TEST(Log, EntriesFromWorkerThreadsWaitForTheMainThread) {
    engine::Log::SetConsoleEnabled(false);
    engine::Log::SetMainThread();
    engine::LogCapture capture;
    std::thread worker([] { engine::Log::Warning("from worker"); });
    // Joining first means the worker's call has finished, so an empty capture proves the entry was
    // held back and not merely late.
    worker.join();
    EXPECT_TRUE(capture.entries().empty());
    engine::Log::DeliverQueued();
    EXPECT_TRUE(capture.Contains("from worker"));
    engine::Log::SetConsoleEnabled(true);
}

TEST(Log, TheFileKeepsEveryLevelWhateverTheConsoleShows) {
    base::testing::TempDir tmp;
    const auto file = tmp.path() / "logs" / "storey.log";
    engine::Log::SetConsoleEnabled(false);
    // Nothing in the test makes the logs folder, so OpenFile has to.
    ASSERT_TRUE(engine::Log::OpenFile(file));
    engine::Log::Info("an info line");
    engine::Log::Warning("a warning");
    engine::Log::Print("a script's line");
    engine::Log::Write(engine::LogLevel::Error, "an error", "stack line");
    engine::Log::CloseFile();
    engine::Log::Info("after the file closed");
    engine::Log::SetConsoleEnabled(true);
    const std::string text = base::ReadFile(file).value_or("");
    // The search starts at the level tag, so the check holds whatever precedes it on the line.
    // Print logs at info level with an extra tag, and the stack follows its message on a line of
    // its own.
    for (const char* line : {"[info] an info line\n", "[warning] a warning\n", "[info] [print] a script's line\n",
                             "[error] an error\nstack line\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(text.find("after the file closed"), std::string::npos);
}

TEST(Log, TheFileIsRotatedAndAFewOldOnesKept) {
    base::testing::TempDir tmp;
    const auto file = tmp.path() / "storey.log";
    engine::Log::SetConsoleEnabled(false);
    ASSERT_TRUE(engine::Log::OpenFile(file, 4096, 2));
    const std::string line(200, 'x');
    // 200 lines of at least 200 characters exceed 40,000 bytes, about ten files of 4096, so just
    // three can remain only if older ones were dropped.
    for (int i = 0; i < 200; ++i) engine::Log::Info(line);
    engine::Log::CloseFile();
    engine::Log::SetConsoleEnabled(true);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
        ++files;
        EXPECT_LE(std::filesystem::file_size(entry.path()), 4096u + 512u) << entry.path();
    }
    EXPECT_EQ(files, 3u);  // storey.log, storey.1.log, storey.2.log
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "storey.2.log"));
}

TEST(Log, AFileThatCannotBeOpenedSaysWhy) {
    base::testing::TempDir tmp;
    ASSERT_TRUE(base::WriteFileAtomic(tmp.path() / "blocker", "a file, not a folder"));
    auto opened = engine::Log::OpenFile(tmp.path() / "blocker" / "storey.log");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find((tmp.path() / "blocker").string()), std::string::npos) << opened.error();
    EXPECT_NE(opened.error().find("Not a directory"), std::string::npos) << opened.error();
}

TEST(Log, TheConsoleLevelLetsScriptLinesThrough) {
    engine::LogEntry info{engine::LogLevel::Log, "framework", {}};
    engine::LogEntry printed{engine::LogLevel::Log, "script", {}};
    printed.printed = true;
    engine::LogEntry warning{engine::LogLevel::Warning, "warning", {}};
    EXPECT_FALSE(engine::Log::PassesConsoleLevel(info, engine::LogLevel::Warning));
    EXPECT_TRUE(engine::Log::PassesConsoleLevel(printed, engine::LogLevel::Error));
    EXPECT_TRUE(engine::Log::PassesConsoleLevel(warning, engine::LogLevel::Warning));
    EXPECT_FALSE(engine::Log::PassesConsoleLevel(warning, engine::LogLevel::Error));
}

}  // namespace
