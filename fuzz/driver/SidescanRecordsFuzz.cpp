// The sidescan record readers on arbitrary bytes: a line record (read, then
// written and read again to the same bytes), an 'H' record of one side and
// of a line, the record measure, and a sidescan device built from header
// records of the three kinds the project stores it in. No read outside the
// input; the one refusal allowed to throw is the uint32 amplitude kind.
#include "driver/sidescan/SidescanDevice.h"
#include "driver/sidescan/SidescanLine.h"
#include "project/header/HdrList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

volatile double g_sink = 0.0;

void Check(bool condition) {
    if (!condition) std::abort();
}

void Line(std::span<const std::uint8_t> bytes) {
    C6041SideScanLine line;
    int read = 0;
    try {
        read = line.ReadRecord(bytes);
    } catch (const std::logic_error&) {
        return;
    }
    // A record of another version is taken as a header alone, with nothing to write.
    if (!read || line.GetRecordSize() == 0) return;
    std::vector<std::uint8_t> written(line.GetRecordSize());
    Check(line.WriteRecord(written) == written.size());
    C6041SideScanLine again;
    Check(again.ReadRecord(written) == 1);
    std::vector<std::uint8_t> rewritten(again.GetRecordSize());
    Check(again.WriteRecord(rewritten) == rewritten.size());
    Check(rewritten == written);
    g_sink = g_sink + static_cast<double>(line.GetTotalSampleCount()) + line.FindFirstReturnRange(true, 0.0);
}

void HRecords(std::span<const std::uint8_t> bytes) {
    C6041SideScanLine line;
    g_sink = g_sink + line.ImportHRecord(bytes);
    for (const int version : {1, 2}) {
        for (const bool secondary : {false, true}) {
            std::uint8_t type = 0;
            const std::size_t n = C6041SideScanChannelData::MeasureRecord(bytes, version, secondary, &type);
            Check(n <= bytes.size());
        }
        for (const int side : {0, 1}) {
            C6041SideScanChannelData channel;
            const std::size_t end = channel.ImportHRecord(side, bytes, version);
            Check(end <= bytes.size());
            g_sink = g_sink + channel.GetMaxSample(0, channel.sampleCount);
        }
    }
}

// Records of the input: type (int32), size (uint16) and that many bytes.
void Device(const std::uint8_t* data, std::size_t size) {
    CHdrList headers;
    std::int32_t systemId = 0;
    if (size >= 4) {
        std::memcpy(&systemId, data, 4);
        data += 4;
        size -= 4;
    }
    while (size >= 3) {
        static constexpr std::int32_t kTypes[] = {155, 173, 174, 201, 220, 243};
        const std::int32_t type = kTypes[data[0] % 6];
        const std::size_t n = std::min<std::size_t>(size - 3, data[1] | (data[2] << 8));
        headers.AddRecord(type, static_cast<std::int32_t>(n), data + 3, 0);
        data += 3 + n;
        size -= 3 + n;
    }
    C6041SideScanDevice device;
    const int loaded = device.LoadFromHeaders(7, systemId, &headers);
    g_sink = g_sink + loaded + device.FindChannelBySide(Orv::Sidescan::kSidePort) + device.FindChannelById(0, 1);
    C6041SideScanLine line;
    line.InitChannelsFromDevice(&device, 16);
    g_sink = g_sink + line.ApplyDevice(&device, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: Line(rest); break;
        case 1: HRecords(rest); break;
        default: Device(rest.data(), rest.size()); break;
    }
    return 0;
}
