#pragma once
// The system definition record: one device or computation of the project,
// its system type, the driver that serves it (code type * 10000 + number),
// its id, name, device keys and settings. 776 bytes, little-endian, the same
// in memory, in the host's command buffer and in block 43 of the project
// file (the older blocks 27 and 2 hold 512- and 148-byte records).

#include <cstddef>
#include <cstdint>

struct sSysDef {
    std::int32_t recordSize;      //   0: 776 in every stored record
    std::uint8_t version;         //   4: 2 when stored; 0 still needs the code upgrade
    std::uint8_t subVersion;      //   5: 0
    std::uint8_t reserved6[2];
    std::int32_t setting1;        //   8: settings 1..5 are compared as one group
    std::int32_t setting2;
    std::int32_t setting3;
    std::int32_t setting4;        //  20: -1 is not set
    std::int32_t setting5;
    std::int32_t systemType;      //  28
    std::int32_t driverCode;      //  32: 150133 is the ASCII logger
    std::int32_t reserved36;
    float value1;                 //  40
    float value2;                 //  44
    std::int32_t useSlotIds;      //  48: 0 groups the system's observations under one key
    std::uint8_t reserved52[12];
    std::int32_t systemId;        //  64: > 0 for a valid system
    std::int32_t deviceKey1;      //  68: name the system in header records without a system id
    std::int32_t deviceKey2;
    std::int32_t deviceKey3;
    char name[76];                //  80: at most 75 characters and a NUL
    char text1[261];              // 156
    char text2[261];              // 417
    std::uint8_t reserved678[2];
    std::int32_t option1;         // 680
    std::int32_t option2;         // 684: compared together with option3
    std::int32_t option3;
    std::int32_t enabled;         // 692
    std::uint8_t flag;            // 696
    std::uint8_t reserved697[79];
};

static_assert(sizeof(sSysDef) == 776, "system definition record is 776 bytes");
static_assert(offsetof(sSysDef, setting1) == 8);
static_assert(offsetof(sSysDef, setting4) == 20);
static_assert(offsetof(sSysDef, systemType) == 28);
static_assert(offsetof(sSysDef, driverCode) == 32);
static_assert(offsetof(sSysDef, value1) == 40);
static_assert(offsetof(sSysDef, value2) == 44);
static_assert(offsetof(sSysDef, useSlotIds) == 48);
static_assert(offsetof(sSysDef, systemId) == 64);
static_assert(offsetof(sSysDef, deviceKey1) == 68);
static_assert(offsetof(sSysDef, deviceKey3) == 76);
static_assert(offsetof(sSysDef, name) == 80);
static_assert(offsetof(sSysDef, text1) == 156);
static_assert(offsetof(sSysDef, text2) == 417);
static_assert(offsetof(sSysDef, option1) == 680);
static_assert(offsetof(sSysDef, option2) == 684);
static_assert(offsetof(sSysDef, option3) == 688);
static_assert(offsetof(sSysDef, enabled) == 692);
static_assert(offsetof(sSysDef, flag) == 696);

inline constexpr std::int32_t kSysDefRecordSize = 776;
inline constexpr std::uint8_t kSysDefVersion = 2;

// System types the lists test by number.
inline constexpr std::int32_t kSysTypeSinglebeam = 1;
inline constexpr std::int32_t kSysTypeUsbl = 2;
inline constexpr std::int32_t kSysTypePitchRollHeave = 3;
inline constexpr std::int32_t kSysTypeSatelliteNavigation = 11;
inline constexpr std::int32_t kSysTypePositionNavigation = 12;
inline constexpr std::int32_t kSysTypeOutput = 15;
inline constexpr std::int32_t kSysTypeOffset = 16;
inline constexpr std::int32_t kSysTypeSpeedLog = 30;
inline constexpr std::int32_t kSysTypeUnderwaterSensor = 31;
inline constexpr std::int32_t kSysTypeMagnetometer = 35;
inline constexpr std::int32_t kSysTypeComputedAttitude = 41;
inline constexpr std::int32_t kSysTypeAdcp = 45;
inline constexpr std::int32_t kSysTypeComputedHeight = 46;
inline constexpr std::int32_t kSysTypeForwardLookingSonar = 47;

inline constexpr std::int32_t kAsciiLoggerDriverCode = 150133;
