#pragma once
// What the host tells the channel test driver to decode, and what the driver
// reports back.
//
// At CMD_RECORD the driver reads one ChannelStimulus from record 1 of
// command-buffer block kStimulusBlock; on the same pass its decoders offer
// exactly what the stimulus lists (a count of 0 offers nothing), the
// channels update, and everything is published. After every command and
// every stimulus pass it rewrites one ChannelDriverReport in a block of type
// kChannelReportBlockType of the output buffer.
//
// At CMD_SETTINGS the driver sets up its datum transformation from the
// project header list the host sent (survey datum 1, target datum 2); the
// position channel converts grid-only positions with it and the navigation
// channel corrects angles by its convergence. With the environment variable
// kChartDatumVariable set to "catalogue" the transformation is a chart
// datum whose vertical reference is the set-up's first one, its model
// descriptions read from the model catalogue.
//
// Little-endian fixed layouts shared by the driver and the test.

#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>

namespace ChannelDriver {

inline constexpr int kStimulusBlock = 36;
inline constexpr const char* kChartDatumVariable = "ORV_CHANNEL_DRIVER_CHART_DATUM";
inline constexpr std::int32_t kChannelReportBlockType = 901;
// The ring record size the driver registers the raw channel with.
inline constexpr std::uint32_t kRawRecordSize = 256;

inline constexpr int kMaxNav = 6;
inline constexpr int kMaxVru = 2;
inline constexpr int kMaxPos = 2;
inline constexpr int kMaxUsbl = 2;
inline constexpr int kMaxRaw = 2;
inline constexpr int kMaxSidescanChannels = 4;

struct NavStimulus {
    char name[24];
    SYSTEMTIME time;
    double value;
    double stdDev;
    std::int32_t valid;
    // Non-zero: the value is an angle that the grid convergence corrects
    // (value minus the convergence in degrees).
    std::int32_t angleCorrected;
};
static_assert(sizeof(NavStimulus) == 64);

// Presence bits of VruStimulus::has.
inline constexpr std::int32_t kHasHeave = 1;
inline constexpr std::int32_t kHasRoll = 2;
inline constexpr std::int32_t kHasPitch = 4;

struct VruStimulus {
    char name[24];
    SYSTEMTIME time;
    double roll, pitch, heave;
    double rollStdDev, pitchStdDev, heaveStdDev;
    std::int32_t has;
    std::int32_t reserved;
};
static_assert(sizeof(VruStimulus) == 96);

struct PosStimulus {
    char name[24];
    SYSTEMTIME time;
    SYSTEMTIME fixTime;
    double latitude, longitude, height;
    double latitudeStdDev, longitudeStdDev, heightStdDev, stdDev3d;
    std::int32_t quality;
    std::int32_t satelliteCount;
};
static_assert(sizeof(PosStimulus) == 120);

struct UsblStimulus {
    char name[24];
    SYSTEMTIME time;
    double dx, dy, dz;
    double quality, value1, value2, value3;
    double dxStdDev, dyStdDev, dzStdDev;
};
static_assert(sizeof(UsblStimulus) == 120);

struct TimetagStimulus {
    std::int32_t valid;
    std::int32_t reserved;
    SYSTEMTIME time;
    double latency;  // seconds
    char text[104];
};
static_assert(sizeof(TimetagStimulus) == 136);

struct RawStimulus {
    char name[24];
    SYSTEMTIME time;
    std::int32_t category;
    std::int32_t manufacturerId;
    std::int32_t deviceId;
    std::int32_t packetType;
    std::int32_t pingNumber;
    std::int32_t dataSize;  // bytes of data, at most 64
    std::uint8_t data[64];
};
static_assert(sizeof(RawStimulus) == 128);

struct SidescanChannelStimulus {
    std::int32_t channelId;
    std::int32_t side;
    std::int32_t channelNumber;
    std::int32_t sampleCount;  // samples come from SidescanSample
    double sampleRate;
    double sampleDelay;
    double soundVelocity;
    double value1;
    double value2;
    std::int32_t lineValue;
    std::int32_t reserved;
};
static_assert(sizeof(SidescanChannelStimulus) == 64);

struct SidescanStimulus {
    char name[24];
    SYSTEMTIME time;
    std::int32_t channelCount;
    std::int32_t reserved;
    SidescanChannelStimulus channels[kMaxSidescanChannels];
};
static_assert(sizeof(SidescanStimulus) == 304);

// The easting and northing of a grid-only position.
struct GridStimulus {
    double easting, northing;
};
static_assert(sizeof(GridStimulus) == 16);

struct ChannelStimulus {
    std::int32_t navCount;
    std::int32_t vruCount;
    std::int32_t posCount;
    std::int32_t usblCount;
    std::int32_t rawCount;
    // Bit c set: position c offers only its grid[c] position (and its
    // height), no geographic one.
    std::int32_t gridOnly;
    std::int32_t reserved[2];
    NavStimulus nav[kMaxNav];
    VruStimulus vru[kMaxVru];
    PosStimulus pos[kMaxPos];
    UsblStimulus usbl[kMaxUsbl];
    RawStimulus raw[kMaxRaw];
    TimetagStimulus timetag;
    SidescanStimulus sidescan;  // channelCount 0: no sidescan message
    GridStimulus grid[kMaxPos];
};
static_assert(sizeof(ChannelStimulus) == 1816);

// The float sample k of sidescan channel c (exact in a float).
inline float SidescanSample(int channel, int k) {
    return static_cast<float>(k % 1000) * 0.5f + static_cast<float>(channel);
}

struct ChannelDriverReport {
    std::int32_t inputResults[9];  // the registration results, by channel index
    std::int32_t settingsCalls;
    std::int32_t passes;           // stimulus passes handled
    std::int32_t updateIpcBlocks;  // the update step's result on the last pass
    // What the channels' updates and own publications answered on the last pass.
    std::int32_t navUpdated, vruUpdated, posUpdated, usblUpdated;
    std::int32_t timetagUpdated, rawUpdated, sidescanUpdated;
    std::int32_t timetagWritten, rawWritten, sidescanWritten;
    SYSTEMTIME cycleTime;  // as the update step left it
    // With a chart datum: its vertical reference set-up's result and its
    // status after it, and the grid positions the channels converted
    // through it so far; 0 otherwise.
    std::int32_t chartDatumCode, chartDatumStatus, chartConversions;
};
static_assert(sizeof(ChannelDriverReport) == 116);

}  // namespace ChannelDriver
