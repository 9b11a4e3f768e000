#pragma once
// What the test driver tells the host about itself: one record of a block of
// its own type in the output buffer, rewritten after every command.

#include <cstdint>

inline constexpr std::int32_t kTestReportBlockType = 900;
// The command-buffer block the test driver reads a ping description from at
// CMD_RECORD: int32 beam count, int32 ping number.
inline constexpr int kTestPingBlock = 36;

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
    std::int32_t reserved;
};
static_assert(sizeof(TestReport) == 80, "the test report is 80 bytes");
