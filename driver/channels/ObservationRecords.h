#pragma once
// The fixed observation records of the navigation block (11, rings 86) and
// the motion block (40, rings 49). Little-endian, the layout the host reads.

#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>

// One single-value navigation observation, 56 bytes.
struct NavObsRecord {
    SYSTEMTIME time;          //  0: UTC; year 0 = never filled
    std::int32_t obsId;       // 16: -1 until a definition is assigned
    std::int32_t secondId;    // 20
    double value;             // 24
    float stdDev;             // 32: -1 none; negative marks the value invalid
    std::uint8_t reserved[20];
};
static_assert(sizeof(NavObsRecord) == 56, "navigation record is 56 bytes");
static_assert(offsetof(NavObsRecord, obsId) == 16);
static_assert(offsetof(NavObsRecord, value) == 24);
static_assert(offsetof(NavObsRecord, stdDev) == 32);

// Presence flags of a motion record.
inline constexpr std::int32_t kVruHasHeave = 1;
inline constexpr std::int32_t kVruHasRoll = 2;
inline constexpr std::int32_t kVruHasPitch = 4;

// Pitch, roll and heave of one sensor with the running means, 120 bytes.
struct VruObsRecord {
    SYSTEMTIME time;              //   0: UTC
    std::int32_t pitchId;         //  16: -1 none
    std::uint8_t reserved20[4];   //  20
    double pitch;                 //  24: degrees
    float pitchStdDev;            //  32: -1 none
    std::int32_t rollId;          //  36
    double roll;                  //  40: degrees
    float rollStdDev;             //  48
    std::int32_t heaveId;         //  52
    double heave;                 //  56: metres
    float heaveStdDev;            //  64
    std::int32_t flags;           //  68: kVruHas*
    double meanPitch;             //  72: over the ring window
    double meanRoll;              //  80
    double meanHeave;             //  88: faded while the ring fills
    double window;                //  96: seconds used
    std::uint8_t reserved104[16]; // 104
};
static_assert(sizeof(VruObsRecord) == 120, "motion record is 120 bytes");
static_assert(offsetof(VruObsRecord, pitch) == 24);
static_assert(offsetof(VruObsRecord, rollId) == 36);
static_assert(offsetof(VruObsRecord, heaveId) == 52);
static_assert(offsetof(VruObsRecord, flags) == 68);
static_assert(offsetof(VruObsRecord, meanPitch) == 72);
static_assert(offsetof(VruObsRecord, window) == 96);
