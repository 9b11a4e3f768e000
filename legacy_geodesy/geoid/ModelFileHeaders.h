#pragma once
// The binary headers of the grid model files, read once for every user: the
// description's area (CGeoidInfo::ReadFileHeader) and the grid loaders.
//
// Records are little-endian as stored (GTX may be big-endian, see
// IsBigEndianGtx). A record is read whole or not at all; a read failure of
// the file raises Orv::Project::FileError to the caller.
//
// Counts in a header are outside input: GridFitsFile is the one test that
// a grid described by a header is small enough for 32-bit counts and that
// its values can be in the file at all, before anything sizes or reads a
// grid from it.

#include <cstddef>
#include <cstdint>

namespace Orv::Project {
class BinaryFile;
}

// One arc-second in degrees.
inline constexpr double kArcSecondDegrees = 0.0002777777777777778;

// A grid box in the internal order.
struct GridArea {
    double min1 = 0.0;
    double max1 = 0.0;
    double step1 = 0.0;
    double min2 = 0.0;
    double max2 = 0.0;
    double step2 = 0.0;
};

#pragma pack(push, 1)
// Six float32 (file options 10, 11, 20, 21, 25, 26), in the file's order.
struct FloatGridHeader {
    float values[6];
};
// Six groups of (degrees, minutes, seconds x 10000) (file option 12).
struct IfeGridHeader {
    std::int32_t groups[6][3];
};
// File option 13.
struct NgsGridHeader {
    double south;
    double west;
    double deltaLatitude;
    double deltaLongitude;
    std::int32_t rows;
    std::int32_t columns;
    std::int32_t kind;
};
// File option 16: the length of one record of values.
struct NgaGridHeader {
    std::int32_t recordLength;
};
// File option 17; limits and steps in arc-seconds.
struct NrcanGridHeader {
    std::int32_t south;
    std::int32_t north;
    std::int32_t west;
    std::int32_t east;
    std::uint16_t deltaLatitude;
    std::uint16_t deltaLongitude;
    std::uint16_t unused[2];
    double divisor;
    std::uint16_t wordSize;
};
// File option 19.
struct SurferGridHeader {
    char identifier[4];
    std::int16_t nx;
    std::int16_t ny;
    double xlo;
    double xhi;
    double ylo;
    double yhi;
    double zlo;
    double zhi;
};
// File option 28.
struct GtxGridHeader {
    double latitude0;
    double longitude0;
    double deltaLatitude;
    double deltaLongitude;
    std::int32_t rows;
    std::int32_t columns;
};
#pragma pack(pop)

static_assert(sizeof(FloatGridHeader) == 24);
static_assert(sizeof(IfeGridHeader) == 72);
static_assert(sizeof(NgsGridHeader) == 44);
static_assert(sizeof(NgaGridHeader) == 4);
static_assert(sizeof(NrcanGridHeader) == 34);
static_assert(sizeof(SurferGridHeader) == 56);
static_assert(sizeof(GtxGridHeader) == 40);

// The record at the file's position; false, the position moved by what was
// there, when the file ends first.
bool ReadGridHeader(Orv::Project::BinaryFile& file, FloatGridHeader& header);
bool ReadGridHeader(Orv::Project::BinaryFile& file, IfeGridHeader& header);
bool ReadGridHeader(Orv::Project::BinaryFile& file, NgsGridHeader& header);
bool ReadGridHeader(Orv::Project::BinaryFile& file, NgaGridHeader& header);
bool ReadGridHeader(Orv::Project::BinaryFile& file, NrcanGridHeader& header);
bool ReadGridHeader(Orv::Project::BinaryFile& file, SurferGridHeader& header);
// Byte-reversed into host order when IsBigEndianGtx; `bigEndian` says so.
bool ReadGridHeader(Orv::Project::BinaryFile& file, GtxGridHeader& header, bool& bigEndian);

// The six values in the internal order: 10 and 11 in arc-seconds, 20, 21,
// 25, 26 unchanged; 11, 21 and 26 hold both steps last. Other options give
// an empty area.
GridArea AreaFromFloatHeader(const FloatGridHeader& header, int fileOption);
// abs(d) + abs(m)/60 + abs(s)/3600/10000, negated when d < 0.
double IfeGroupDegrees(const std::int32_t group[3]);
// min1, max1, min2, max2, step1, step2 of the six groups.
GridArea AreaFromIfeHeader(const IfeGridHeader& header);
// The upper 16 bits of rows or columns, read little-endian, are set.
bool IsBigEndianGtx(const GtxGridHeader& raw);

// No box value of a model grid, in degrees or metres, comes near this; within
// it the cell arithmetic (products of two steps) stays far from overflow.
inline constexpr double kLargestBoxValue = 1.0e15;

// Nodes along one axis of (min, max, step): -1 unless all three are finite
// and within kLargestBoxValue in magnitude, the step is positive, min <= max
// and the count fits 32 bits.
std::int64_t HeaderAxisNodes(double minimum, double maximum, double step);

// The factor of the stored integers of an NRCan grid from its header's
// divisor: 1 for a divisor of 0, else 1 / divisor. 0 (no grid) when the
// divisor is not finite, or when a stored value below 1e6 in magnitude or
// the no-data mark (9999 times the divisor) would leave double range.
double NrcanValueFactor(double divisor);

// At least one node along each axis, a node count within int32, and the
// values (valueSize bytes each) no more than the bytes left in the file.
bool GridFitsFile(std::int64_t nodes1, std::int64_t nodes2, std::size_t valueSize, std::uint64_t bytesLeft);
// GridFitsFile of the area's counts.
bool AreaFitsFile(const GridArea& area, std::size_t valueSize, std::uint64_t bytesLeft);
