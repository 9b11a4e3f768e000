#pragma once
// The fixed records the driver base exchanges with the host, little-endian,
// and the block numbers of the host's command buffer (from 1).

#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Orv::Driver {

// Command-buffer blocks the driver base reads.
inline constexpr int kBlockCommand = 1;
inline constexpr int kBlockDriverSettings = 2;
inline constexpr int kBlockOutputName = 3;
inline constexpr int kBlockObservations = 4;
inline constexpr int kBlockNodes = 5;
inline constexpr int kBlockHandlerRecord = 9;
inline constexpr int kBlockAdjustmentObservations = 13;
inline constexpr int kBlockHandlerValue = 18;
inline constexpr int kBlockSystems = 19;
inline constexpr int kBlockObjects = 20;
inline constexpr int kBlockHeaders = 23;
inline constexpr int kBlockDeviceCommand = 30;
inline constexpr int kBlockFlag = 33;
// Blocks 1..36 are the fixed part; adjustment pairs follow.
inline constexpr int kFixedBlocks = 36;

// The time block of the output buffer.
inline constexpr std::int32_t kTimeBlockType = 26;

// Sizes the driver takes at most of a host record.
inline constexpr std::size_t kOutputNameSize = 16;
inline constexpr std::size_t kHandlerRecordSize = 3080;

}  // namespace Orv::Driver

// Record 1 of block 1: the command code and 36 bytes the host zeroes.
struct CommandRecord {
    std::int32_t code;
    std::uint8_t reserved[36];
};
static_assert(sizeof(CommandRecord) == 40, "the command record is 40 bytes");

// Record 1 of block 2. The bytes not named here are device settings that the
// handlers interpret.
struct DriverSettingsRecord {
    std::uint8_t device0[24];
    std::uint16_t devicePort;        // 24
    std::uint8_t device26[38];
    std::int32_t timeValue;          // 64: the time record carries it negated
    std::uint8_t device68[12];
    char driverName[696];            // 80: zero-terminated when shorter

    // The driver name, bounded by the record's end.
    std::string DriverName() const { return std::string(driverName, strnlen(driverName, sizeof(driverName))); }
};
static_assert(sizeof(DriverSettingsRecord) == 776, "the driver settings record is 776 bytes");
static_assert(offsetof(DriverSettingsRecord, devicePort) == 24);
static_assert(offsetof(DriverSettingsRecord, timeValue) == 64);
static_assert(offsetof(DriverSettingsRecord, driverName) == 80);

// The one record of the time block (type 26).
struct TimeRecord {
    SYSTEMTIME time;       // the cycle time, UTC
    std::int32_t value;    // the negated settings value
};
static_assert(sizeof(TimeRecord) == 20, "the time record is 20 bytes");
static_assert(offsetof(TimeRecord, value) == 16);
