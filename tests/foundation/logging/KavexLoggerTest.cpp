/*
 * Checks how KavexLogger picks its level and file and passes entries on to the process-wide KLog.
 * Most tests build a logger on a temporary folder, configure it from a registry key or let the
 * first entry do so, log, and read the file after the logger is destroyed. That order matters,
 * because destruction writes the stop banner or removes a file without entries.
 */
#include "foundation/logging/KavexLogger.h"

#include "foundation/settings/OrvRegistry.h"
#include "foundation/system/SystemInfo.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The search moves on by one character after a hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// KLog is shut down before and after each test, while store_ and its folder still exist.
class KavexLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLog::Shutdown();
        folder_ = store_.Folder() / "LogFiles";
        ::setenv("LOCALAPPDATA", (store_.Folder() / "appdata").c_str(), 1);
    }
    void TearDown() override { KLog::Shutdown(); }

    KavexLogger::LogFolderSource Folder() const {
        // The path is copied into the lambda, so the source does not depend on the fixture.
        return [dir = folder_.string() + "/"] { return dir; };
    }
    static void SetLevel(long level) {
        CORVRegistry settings("orv-driver\\Mb1", 2, 3);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(settings.Write("Log level", level), 1);
    }

    OrvTest::RegistryTestStore store_;
    fs::path folder_;
};

TEST_F(KavexLoggerTest, SeveritiesMapToTheModulesSeverities) {
    // The index is the incoming severity: 1 and 2 both become Info, 5 to 7 Fatal, and 8 falls back
    // to Error, as -1 does below.
    const KLog::eSeverity expected[] = {KLog::Debug, KLog::Info,  KLog::Info,  KLog::Warning, KLog::Error,
                                        KLog::Fatal, KLog::Fatal, KLog::Fatal, KLog::Error};
    for (int severity = 0; severity < 9; ++severity)
        EXPECT_EQ(KavexLogger::MapSeverity(severity), expected[severity]) << severity;
    EXPECT_EQ(KavexLogger::MapSeverity(-1), KLog::Error);
}

TEST_F(KavexLoggerTest, AMissingLevelIsWrittenAsOneAndOnlyErrorsPass) {
    const fs::path file = folder_ / "orv-driver" / "Mb1.log";
    {
        // The inner scope destroys the logger before the file is read; without it the stop banner
        // would be missing.
        KavexLogger logger(Folder());
        CORVRegistry settings("orv-driver\\Mb1", 2, 3);
        logger.Configure("orv-driver\\Mb1", &settings, false, 5);
        EXPECT_EQ(logger.Level(), 1);
        // The backslash in the name becomes a folder level below the log folder.
        EXPECT_EQ(logger.FileName(), file.string());
        long stored = 0;
        EXPECT_EQ(settings.Read("Log level", stored), 1);
        EXPECT_EQ(stored, 1);

        logger.Log(3, "only a warning");
        EXPECT_FALSE(logger.HasLogged());
        // This text must not be used as a format, since %s and %n would have no arguments.
        logger.Log(4, "100% broken %s %n");
        logger.Log(6, "fatal one");
        EXPECT_TRUE(logger.HasLogged());
    }
    const std::string text = ReadFile(file);
    EXPECT_EQ(CountOf(text, "only a warning"), 0);
    EXPECT_EQ(CountOf(text, "ERROR  : 100% broken %s %n\n"), 1);  // written as it is
    EXPECT_EQ(CountOf(text, "FATAL  : fatal one"), 1);
    EXPECT_EQ(CountOf(text, "Logging Stopped"), 1);
}

TEST_F(KavexLoggerTest, TheRegistryLevelDecidesWhatPasses) {
    // The level must be stored before Configure, which reads it. Level 2 passes Info and Warning
    // and blocks Debug.
    SetLevel(2);
    const fs::path file = folder_ / "orv-driver" / "Mb1.log";
    {
        KavexLogger logger(Folder());
        CORVRegistry settings("orv-driver\\Mb1", 2, 3);
        logger.Configure("orv-driver\\Mb1", &settings, false, 1);
        logger.Log(0, "debug text");
        logger.Log(3, "warning text");
        logger.Log(1, "info text");
    }
    const std::string text = ReadFile(file);
    EXPECT_EQ(CountOf(text, "debug text"), 0);
    EXPECT_EQ(CountOf(text, "WARNING: warning text"), 1);
    EXPECT_EQ(CountOf(text, "INFO   : info text"), 1);
}

// Level 0 is off, as in the logging module: no file at all, not even banners.
TEST_F(KavexLoggerTest, LevelZeroLogsNothingAndLeavesNoFile) {
    // A stored 0 is kept, unlike a missing level, which is replaced by 1.
    SetLevel(0);
    {
        KavexLogger logger(Folder());
        CORVRegistry settings("orv-driver\\Mb1", 2, 3);
        logger.Configure("orv-driver\\Mb1", &settings, false, 5);
        logger.Log(7, "fatal but off");
        EXPECT_FALSE(logger.HasLogged());
        EXPECT_FALSE(fs::exists(logger.FileName()));
    }
    EXPECT_FALSE(fs::exists(folder_ / "orv-driver" / "Mb1.log"));
}

TEST_F(KavexLoggerTest, AFileWithNothingLoggedIsRemovedAtTheEnd) {
    const fs::path file = folder_ / "orv-driver" / "Mb1.log";
    {
        KavexLogger logger(Folder());
        CORVRegistry settings("orv-driver\\Mb1", 2, 3);
        logger.Configure("orv-driver\\Mb1", &settings, false, 5);
        // Severity 2 becomes Info, and the missing level has become 1, so the entry is blocked.
        logger.Log(2, "below the level");
        ASSERT_TRUE(fs::exists(file));  // open, with its start banner
        EXPECT_EQ(CountOf(ReadFile(file), "Logging Started"), 1);
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(KavexLoggerTest, UnconfiguredTheFirstEntryConfiguresWithTheDefaults) {
    // Without a configured name the file is called after the program and lies directly in the
    // folder.
    const fs::path file = folder_ / (GetExeFileName(false) + ".log");
    {
        KavexLogger logger(Folder());
        logger.Log(0, "first entry");  // level 3 lets debug pass
        EXPECT_TRUE(logger.IsConfigured());
        EXPECT_EQ(logger.Level(), 3);
        EXPECT_EQ(logger.FileName(), file.string());
        EXPECT_EQ(KLog::GetFlags(), KLog::kFlagFile | KLog::kFlagConsole);
        // Later configuration changes nothing.
        CORVRegistry settings("orv-driver\\Mb1", 2, 3);
        logger.Configure("orv-driver\\Mb1", &settings, false, 5);
        EXPECT_EQ(logger.FileName(), file.string());
    }
    EXPECT_EQ(CountOf(ReadFile(file), "DEBUG  : first entry"), 1);
    CORVRegistry settings("orv-driver\\Mb1", 2, 3);
    long level = -1;
    // Configure writes a level that is missing, so its absence shows that the late call had no
    // effect on the registry either.
    EXPECT_EQ(settings.Read("Log level", level), 0);  // the registry was never asked
}

TEST_F(KavexLoggerTest, ATimeStampedFileAndFileOnlyOutput) {
    KavexLogger logger(Folder());
    CORVRegistry settings("orv-driver\\D1P", 2, 3);
    logger.Configure("orv-driver\\D1P", &settings, true, 1);
    // The stamp is eight digits beginning with 20, an underscore and six more digits.
    EXPECT_TRUE(std::regex_match(logger.FileName(),
                                 std::regex(".*/LogFiles/orv-driver/D1P_20[0-9]{6}_[0-9]{6}\\.log")))
        << logger.FileName();
    EXPECT_EQ(KLog::GetFlags() & KLog::kFlagConsole, 0);
    // No level is stored for this key, so it becomes 1, which lets an Error pass.
    logger.Log(4, "kept");
    EXPECT_TRUE(fs::exists(logger.FileName()));
}

TEST_F(KavexLoggerTest, NamesFromTheHostStayBelowTheFolder) {
    KavexLogger logger(Folder());
    // Both kinds of slash separate, and "." and ".." are dropped, not resolved: three steps up
    // from "orv-driver" would leave the folder. A null settings pointer is accepted.
    logger.Configure("orv-driver\\..\\..\\..\\escape/./x", nullptr, false, 1);
    EXPECT_EQ(logger.FileName(), (folder_ / "orv-driver" / "escape" / "x.log").string());
}

TEST_F(KavexLoggerTest, ThreadsLogWhileTheFirstEntryConfigures) {
    const fs::path file = folder_ / (GetExeFileName(false) + ".log");
    constexpr int kThreads = 4;
    constexpr int kEntries = 50;
    {
        // The logger is left unconfigured so that the four threads compete to configure it.
        KavexLogger logger(Folder());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < kEntries; ++i) logger.Log(4, "thread " + std::to_string(t) + " entry");
            });
        // The threads hold a reference to the logger, so they must end before it does.
        for (auto& thread : threads) thread.join();
    }
    const std::string text = ReadFile(file);
    // One banner means the defaults were applied once, whichever thread came first, and 50 entries
    // from each thread mean none was lost meanwhile.
    EXPECT_EQ(CountOf(text, "Logging Started"), 1);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(CountOf(text, "ERROR  : thread " + std::to_string(t) + " entry\n"), kEntries);
}

}  // namespace
