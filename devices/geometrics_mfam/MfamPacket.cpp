/*
 * Turns a raw datagram into typed samples and copies one sample into the records of the sensors in
 * use. ExtractSamples checks the datagram as a whole, so ApplySample takes its sample without a
 * check.
 */
#include "devices/geometrics_mfam/MfamPacket.h"

#include <cstring>

namespace Orv::Devices::Mfam {

namespace {

template <typename T>
T Read(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);  // little-endian host
    return value;
}

}  // namespace

bool ExtractSamples(std::span<const std::uint8_t> datagram, MfamSamples& samples) {
    // The size test runs first, so bytes 0 and 11 exist when they are read and the last sample,
    // which ends before byte 1296, lies inside.
    if (datagram.size() != kPacketSize || datagram[0] != 'G' || datagram[11] != 'M') return false;
    for (std::size_t i = 0; i < kSamplesPerPacket; ++i) {
        const std::uint8_t* s = datagram.data() + kFirstSampleOffset + i * kSampleSize;
        MfamSample& out = samples[i];
        out.counter = Read<std::int16_t>(s);
        out.field1 = Read<std::uint32_t>(s + 4);
        out.status1 = Read<std::uint16_t>(s + 8);
        out.status2 = Read<std::uint16_t>(s + 10);
        out.field2 = Read<std::uint32_t>(s + 12);
    }
    return true;
}

void ApplySample(SensorMap& sensors, const MfamSample& sample, const SYSTEMTIME& ppsTime) {
    for (auto& [number, record] : sensors) {
        // The map holds sensors 1 and 2 only (refused at set-up otherwise).
        const bool first = number == 1;
        record.field = FieldValue(first ? sample.field1 : sample.field2);
        record.status = static_cast<double>(first ? sample.status1 : sample.status2);
        record.ppsTime = ppsTime;
        // A counter sent as -1 becomes 2047.
        record.counter = SampleCounter(sample.counter);
    }
}

}  // namespace Orv::Devices::Mfam
