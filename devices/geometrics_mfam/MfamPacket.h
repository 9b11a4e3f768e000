#pragma once
// The Geometrics MFAM magnetometer's UDP packet and the 80-byte sensor
// record of output block 48.
//
// A packet is one datagram of exactly 1380 bytes, 'G' at byte 0 and 'M' at
// byte 11, with 40 samples of 32 bytes from byte 16 (little-endian):
//   0  int16   sample counter, low 11 bits used
//   4  uint32  sensor 1 field, counts
//   8  uint16  sensor 1 status
//   10 uint16  sensor 2 status
//   12 uint32  sensor 2 field, counts
// A field value is counts x 5e-5 x 0.001.

#include "platform/SystemTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

namespace Orv::Devices::Mfam {

inline constexpr std::size_t kPacketSize = 1380;
inline constexpr std::size_t kSamplesPerPacket = 40;
inline constexpr std::size_t kSampleSize = 32;
inline constexpr std::size_t kFirstSampleOffset = 16;
inline constexpr std::int32_t kSensorBlockType = 48;
inline constexpr std::int32_t kRecordKind = 786434;  // 0xC0002, read by the host

struct MfamSample {
    std::int16_t counter = 0;  // as sent
    std::uint32_t field1 = 0;
    std::uint16_t status1 = 0;
    std::uint16_t status2 = 0;
    std::uint32_t field2 = 0;
};
using MfamSamples = std::array<MfamSample, kSamplesPerPacket>;

// The packet check and the sample extraction: false, `samples` untouched,
// for a datagram that is not an MFAM packet.
bool ExtractSamples(std::span<const std::uint8_t> datagram, MfamSamples& samples);

inline double FieldValue(std::uint32_t counts) { return static_cast<double>(counts) * 5e-5 * 0.001; }
inline std::int32_t SampleCounter(std::int16_t counter) {
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(counter) & 0x7FFu);
}

struct MfamSensorRecord {
    std::uint8_t one = 1;              //  0
    std::uint8_t zero = 0;             //  1
    SYSTEMTIME ppsTime{};              //  2: PPS time of the sample
    std::uint8_t reserved18[2] = {};   // 18
    std::int32_t definitionId = 0;     // 20: the definition's first field
    std::int32_t kind = kRecordKind;   // 24
    std::uint8_t reserved28[12] = {};  // 28
    double field = 0.0;                // 40
    double status = 0.0;               // 48
    std::uint8_t reserved56[16] = {};  // 56
    std::int32_t counter = 0;          // 72: 0 .. 2047
    std::int32_t one76 = 1;            // 76
};
static_assert(sizeof(MfamSensorRecord) == 80, "the MFAM sensor record is 80 bytes");
static_assert(offsetof(MfamSensorRecord, ppsTime) == 2);
static_assert(offsetof(MfamSensorRecord, definitionId) == 20);
static_assert(offsetof(MfamSensorRecord, kind) == 24);
static_assert(offsetof(MfamSensorRecord, field) == 40);
static_assert(offsetof(MfamSensorRecord, status) == 48);
static_assert(offsetof(MfamSensorRecord, counter) == 72);
static_assert(offsetof(MfamSensorRecord, one76) == 76);

// Sensor number (1 or 2) to its record, in ascending number.
using SensorMap = std::map<std::int32_t, MfamSensorRecord>;

// One sample into every sensor's record: field, status, PPS time, counter.
void ApplySample(SensorMap& sensors, const MfamSample& sample, const SYSTEMTIME& ppsTime);

}  // namespace Orv::Devices::Mfam
