#include "legacy_geodesy/geoid/ModelFileHeaders.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "project/file/BinaryFile.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "the header records are read as stored");

namespace {

template <typename Record>
bool ReadRecord(Orv::Project::BinaryFile& file, Record& record) {
    unsigned char bytes[sizeof(Record)];
    if (file.Read(bytes, sizeof bytes) != sizeof bytes) return false;
    std::memcpy(&record, bytes, sizeof bytes);
    return true;
}

std::int32_t Reversed(std::int32_t v) {
    return static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
}

double Reversed(double v) {
    return std::bit_cast<double>(__builtin_bswap64(std::bit_cast<std::uint64_t>(v)));
}

}  // namespace

bool ReadGridHeader(Orv::Project::BinaryFile& file, FloatGridHeader& header) { return ReadRecord(file, header); }
bool ReadGridHeader(Orv::Project::BinaryFile& file, IfeGridHeader& header) { return ReadRecord(file, header); }
bool ReadGridHeader(Orv::Project::BinaryFile& file, NgsGridHeader& header) { return ReadRecord(file, header); }
bool ReadGridHeader(Orv::Project::BinaryFile& file, NgaGridHeader& header) { return ReadRecord(file, header); }
bool ReadGridHeader(Orv::Project::BinaryFile& file, NrcanGridHeader& header) { return ReadRecord(file, header); }
bool ReadGridHeader(Orv::Project::BinaryFile& file, SurferGridHeader& header) { return ReadRecord(file, header); }

bool ReadGridHeader(Orv::Project::BinaryFile& file, GtxGridHeader& header, bool& bigEndian) {
    bigEndian = false;
    if (!ReadRecord(file, header)) return false;
    bigEndian = IsBigEndianGtx(header);
    if (bigEndian) {
        header.latitude0 = Reversed(header.latitude0);
        header.longitude0 = Reversed(header.longitude0);
        header.deltaLatitude = Reversed(header.deltaLatitude);
        header.deltaLongitude = Reversed(header.deltaLongitude);
        header.rows = Reversed(header.rows);
        header.columns = Reversed(header.columns);
    }
    return true;
}

GridArea AreaFromFloatHeader(const FloatGridHeader& header, int fileOption) {
    const float* v = header.values;
    GridArea area;
    switch (fileOption) {
    case 10:
    case 20:
    case 25: area = {v[0], v[1], v[2], v[3], v[4], v[5]}; break;
    case 11:
    case 21:
    case 26: area = {v[0], v[1], v[4], v[2], v[3], v[5]}; break;
    default: return area;
    }
    if (fileOption == 10 || fileOption == 11) {
        for (double* value : {&area.min1, &area.max1, &area.step1, &area.min2, &area.max2, &area.step2})
            *value *= kArcSecondDegrees;
    }
    return area;
}

double IfeGroupDegrees(const std::int32_t group[3]) {
    // Widened first: abs of the most negative int32 has no int32 value.
    const double degrees = std::abs(static_cast<double>(group[0]));
    const double minutes = std::abs(static_cast<double>(group[1]));
    const double seconds = std::abs(static_cast<double>(group[2]));
    const double value = degrees + minutes / 60.0 + seconds / 3600.0 / 10000.0;
    return group[0] < 0 ? -value : value;
}

GridArea AreaFromIfeHeader(const IfeGridHeader& header) {
    GridArea area;
    area.min1 = IfeGroupDegrees(header.groups[0]);
    area.max1 = IfeGroupDegrees(header.groups[1]);
    area.min2 = IfeGroupDegrees(header.groups[2]);
    area.max2 = IfeGroupDegrees(header.groups[3]);
    area.step1 = IfeGroupDegrees(header.groups[4]);
    area.step2 = IfeGroupDegrees(header.groups[5]);
    return area;
}

bool IsBigEndianGtx(const GtxGridHeader& raw) {
    return (static_cast<std::uint32_t>(raw.rows) >> 16) != 0 || (static_cast<std::uint32_t>(raw.columns) >> 16) != 0;
}

std::int64_t HeaderAxisNodes(double minimum, double maximum, double step) {
    // Not within the limit also takes NaN and the infinities.
    const auto usable = [](double v) { return std::fabs(v) <= kLargestBoxValue; };
    if (!usable(minimum) || !usable(maximum) || !usable(step) || !(step > 0.0)) return -1;
    const double steps = (maximum - minimum) / step;
    if (!std::isfinite(steps) || steps < -0.5 || steps >= std::numeric_limits<std::int32_t>::max()) return -1;
    return std::int64_t{RoundToInt(steps)} + 1;
}

bool GridFitsFile(std::int64_t nodes1, std::int64_t nodes2, std::size_t valueSize, std::uint64_t bytesLeft) {
    constexpr std::int64_t kMaxNodes = std::numeric_limits<std::int32_t>::max();
    if (nodes1 < 1 || nodes2 < 1 || nodes1 > kMaxNodes || nodes2 > kMaxNodes) return false;
    if (nodes1 > kMaxNodes / nodes2) return false;
    const auto nodes = static_cast<std::uint64_t>(nodes1 * nodes2);
    return nodes * valueSize <= bytesLeft;
}

bool AreaFitsFile(const GridArea& area, std::size_t valueSize, std::uint64_t bytesLeft) {
    return GridFitsFile(HeaderAxisNodes(area.min1, area.max1, area.step1),
                        HeaderAxisNodes(area.min2, area.max2, area.step2), valueSize, bytesLeft);
}

double NrcanValueFactor(double divisor) {
    if (divisor == 0.0) return 1.0;
    constexpr double kLargestStoredValue = 1.0e6;
    if (!std::isfinite(divisor) || !std::isfinite(kLargestStoredValue / divisor) || !std::isfinite(9999.0 * divisor))
        return 0.0;
    return 1.0 / divisor;
}
