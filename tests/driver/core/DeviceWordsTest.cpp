/*
 * Checks that command-line words turn into a device type and two flags, that type numbers and
 * words map onto each other both ways, and that a handler built from a parsed line carries the
 * same values. The first two tests call the word functions directly in this process. The last one
 * builds real handlers in a forked child and gets its verdict back only as an exit code.
 */
#include "driver/core/DeviceWords.h"

#include "driver/app/DeviceHandlers.h"
#include "driver/core/DrvORVFreeBase.h"
#include "driver/ipc/ChildProcess.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Takes the words by value, so putting a program path at index 0 changes only this copy. An empty
// list therefore still gives an argc of 1.
DriverCommandLine Parse(std::vector<const char*> words) {
    words.insert(words.begin(), "/opt/orv/orv-driver");
    return ParseDriverCommandLine(static_cast<int>(words.size()), words.data());
}

TEST(DeviceWords, CommandLineChoosesTypeAndFlags) {
    struct Case {
        std::vector<const char*> words;
        DeviceType type;
        bool utc, active;
    } cases[] = {
        {{"KONGSBERG_KMALL_UDP", "UTC"}, kDeviceKongsbergKmallUdp, true, false},
        {{"WASSP_S3", "FORSSEA_VLOC"}, kDeviceForsseaVloc, false, false},  // the last word wins
        {{"ACTIVE", "GEOMETRICS_MFAM"}, kDeviceGeometricsMfam, false, true},
        {{"utc", "Active", "wassp_s3"}, kDeviceNone, false, false},        // case matters
        {{}, kDeviceNone, false, false},
        {{"TIDE_ADMIRALTY", "extra", "UTC", "ACTIVE"}, kDeviceTideAdmiralty, true, true},
    };
    for (const Case& c : cases) {
        const DriverCommandLine line = Parse(c.words);
        // The empty case has no first word to print, and words[0] would be undefined there.
        EXPECT_EQ(line.type, c.type) << (c.words.empty() ? "" : c.words[0]);
        EXPECT_EQ(line.useMessageTime, c.utc);
        EXPECT_EQ(line.active, c.active);
    }
    // The program path is not a word.
    const char* argv[] = {"KONGSBERG_KMALL_TCP"};
    EXPECT_EQ(ParseDriverCommandLine(1, argv).type, kDeviceNone);
}

TEST(DeviceWords, EveryTypeHasItsWord) {
    // The order matters: a word's index plus one is its type number, so WASSP_S3 at index 3 must
    // be type 4.
    const char* words[] = {"TIDE_ADMIRALTY", "USDIGITAL_T7", "PIPE_RESULTS", "WASSP_S3", "KONGSBERG_KMALL_MCAST",
                           "IMAGENEX_D1P", "GEOMETRICS_MFAM", "KONGSBERG_KMALL_UDP", "KONGSBERG_KMALL_TCP",
                           "FORSSEA_VLOC"};
    for (int type = 1; type <= 10; ++type) {
        EXPECT_STREQ(DeviceWordOf(type), words[type - 1]);
        EXPECT_EQ(DeviceTypeOfWord(words[type - 1]), type);
    }
    // 0 and 11 lie just outside the range and must give null.
    EXPECT_EQ(DeviceWordOf(0), nullptr);
    EXPECT_EQ(DeviceWordOf(11), nullptr);
}

// Building a handler opens a host link and installs the crash filter, so it
// runs in a child process of its own.
TEST(DeviceHandlers, EveryDeviceWordBuildsAHandlerWithItsTypeAndFlags) {
    OrvTest::Watchdog watchdog;
    const std::string prefix = OrvTest::UniqueName("link");
    const pid_t child = OrvTest::ForkChild([&] {
        setenv("Prefix", prefix.c_str(), 1);
        for (int type = 1; type <= 10; ++type) {
            DriverCommandLine line;
            line.type = static_cast<DeviceType>(type);
            // Even types get message time and only type 6 is active, so 5 has neither flag, 4 has
            // one and 6 has both.
            line.useMessageTime = type % 2 == 0;
            line.active = type == 6;
            const auto handler = CreateDeviceHandler(line);
            auto* driver = dynamic_cast<CDrvORVFreeBase*>(handler.get());
            // The returned number tells which check failed for which type: 6 is a wrong type or
            // flag for type 6, 26 unexpected data, 46 a wrong prefix.
            if (!driver || driver->GetDeviceType() != type || driver->UsesMessageTime() != line.useMessageTime ||
                driver->IsActive() != line.active)
                return type;
            // Before any command there is nothing to publish; the link is the prefix's.
            if (driver->HandleData(false)) return 20 + type;
            if (driver->HostLink().GetPrefix() != prefix) return 40 + type;
        }
        DriverCommandLine none;
        return CreateDeviceHandler(none) ? 60 : 0;
    });
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
}

}  // namespace
