#pragma once
// What the device-control test driver tells the host: one record of a block
// of its own type, rewritten after every command.

#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t kControlReportBlockType = 901;

struct ControlReport {
    std::int32_t initCalls;
    std::int32_t deviceSettingsCalls;
    std::int32_t deviceRows;       // rows of the device settings
    std::int32_t requestedRows;    // rows of the requested settings
    std::int32_t changedKeyCount;  // keys taken at the last CMD_DEVICE_SETTINGS
    std::int32_t changedKeys[4];   // the first of them
    std::int32_t reconnections;    // CMD_RESET simulates one
};
static_assert(sizeof(ControlReport) == 40, "the control report is 40 bytes");
static_assert(offsetof(ControlReport, changedKeys) == 20);
