#pragma once
// What the test driver tells the host about itself: one record of a block of
// its own type in the output buffer, rewritten after every command.

#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t kTestReportBlockType = 900;
// The command-buffer block the test driver reads a ping description from at
// CMD_RECORD: int32 beam count, int32 ping number.
inline constexpr int kTestPingBlock = 36;
// The line the test driver logs through its logger at CMD_FIX_UPDATE.
inline constexpr const char* kTestLogLine = "Test driver: 100% of the fix update done %s";

struct TestReport {
    std::int32_t initCalls;
    std::int32_t settingsCalls;
    std::int32_t observations;
    std::int32_t nodes;
    std::int32_t headers;
    std::int32_t systems;
    std::int32_t objects;
    std::int32_t adjustmentObservations;
    std::int32_t adjustmentDefinitions;
    std::int32_t itemsOfFirst;
    std::int32_t itemsOfSecond;
    std::int32_t linkedItems;        // items whose observation link is set
    std::int32_t linkedIdSum;        // the ids read through those links
    std::int32_t block33Flag;
    std::int32_t handlerValue;       // block 18
    std::int32_t devicePort;
    std::int32_t multibeamRegistered;
    std::int32_t recordCalls;
    std::int32_t timeValue;          // the time record's value
    std::int32_t loggerConfigured;
    std::int32_t loggerLevel;        // valid once configured
    std::int32_t updateCalls;        // successful update steps (TEST_TIMESTRESS)
    std::int64_t timeReads;          // GetTime calls of the reader thread
    std::int64_t invalidTimeReads;   // of those, the ones that gave the invalid time
    std::int32_t sampleValid;        // GetTime at CMD_PAUSE: 1 valid, 0 invalid, -1 not taken
    std::int32_t sampleDay;          // its day (MJD)
    double sampleSeconds;            // its seconds of day
    char hostTexts[3][32];           // host texts 2, 3 and 7, cut to 31 characters
    // TEST_IDLE: its passes and the datagrams its UDP server took, each
    // holding its uint32 sequence number from 0.
    std::int32_t passes;
    std::int32_t datagrams;
    std::int32_t outOfOrder;         // datagrams whose number was not the next one
    std::int32_t firstStampValid;    // the first datagram's stamp: 1 valid, 0 invalid, -1 none yet
    std::int32_t firstStampDay;
    std::int32_t padding;
    double firstStampSeconds;
};
static_assert(sizeof(TestReport) == 248, "the test report is 248 bytes");
static_assert(offsetof(TestReport, timeReads) == 88);
static_assert(offsetof(TestReport, hostTexts) == 120);
