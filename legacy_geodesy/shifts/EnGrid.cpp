/*
 * Corrects projected coordinates by east and north offsets read on demand from a pair of grid
 * files. Opening checks both headers and file sizes before any member is set, so a grid is either
 * fully described or unusable with type -1. Apply turns a point into fractional column and row
 * numbers, ElementIndex maps these nodes to stored positions, and ReadNode fetches both offsets
 * from the same place in the two files. Inverse has no grid of its own and finds its result by
 * calling Apply repeatedly.
 */
#include "legacy_geodesy/shifts/EnGrid.h"

#include "foundation/text/StringUtils.h"
#include "legacy_geodesy/GridInterpolation.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "project/file/BinaryFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using Orv::Project::BinaryFile;
using Orv::Project::DiskFile;

// Measured in cells, not in length units: with a spacing of 1000 it is 0.1.
constexpr double kNodeTolerance = 1e-4;
constexpr double kNullTolerance = 1e-4;
constexpr double kInverseTolerance = 0.001;
// Far above any grid a file can hold, so that the counts stay exact in
// 64 bits; the file size is the real bound.
constexpr double kMaxAxisNodes = 1 << 30;

bool UsesRowLayout(int type) { return type == 6 || type == 15 || type == 16; }

// Assembled from the highest byte down, so the result does not depend on the host's byte order: 00
// 00 80 3F gives 0x3F800000, which is 1.0.
float LittleEndianFloat(const std::uint8_t* p) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | p[i];
    return std::bit_cast<float>(bits);
}

// The nodes along one axis: round((max - min) / spacing) + 1, halves away from
// zero; 0 when the values do not describe an axis.
std::int64_t AxisNodes(double min, double max, double spacing) {
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(spacing) || !(spacing > 0.0) || !(min < max))
        return 0;
    // For example, 0 to 700000 with spacing 1000 gives 700 steps and 701 nodes.
    const double steps = std::round((max - min) / spacing);
    if (!(steps >= 0.0 && steps < kMaxAxisNodes)) return 0;
    return static_cast<std::int64_t>(steps) + 1;
}

std::unique_ptr<BinaryFile> OpenForReading(const std::string& name) {
    try {
        return std::make_unique<DiskFile>(CompleteEnGridFileName(name), DiskFile::Mode::Read);
    } catch (const Orv::Project::FileError&) {
        return nullptr;
    }
}

bool ReadHeader(BinaryFile& file, std::array<std::uint8_t, kEnGridHeaderBytes>& header) {
    try {
        // A file handed to Open may stand at any position.
        file.SeekToBegin();
        return file.Read(header.data(), header.size()) == header.size();
    } catch (const Orv::Project::FileError&) {
        return false;
    }
}

}  // namespace

std::string CompleteEnGridFileName(const std::string& name) {
    std::string file = GetFileNameFromPath(name, false);
    if (Orv::to_lower(file).find(".bin") == std::string::npos) file += ".bin";
    return FindShiftFileInSearchPaths(file, "Shift");
}

bool EnGridFilesExist(const std::string& baseName) {
    std::error_code ec;
    // The error-code form does not throw; a file that cannot be examined counts as missing.
    // Headers are not checked here.
    return std::filesystem::is_regular_file(CompleteEnGridFileName(baseName + "E"), ec) &&
           std::filesystem::is_regular_file(CompleteEnGridFileName(baseName + "N"), ec);
}

EnGrid::EnGrid() = default;

// Sets a type without files, for derived grids that bring their own Apply; the base Apply still
// refuses without files.
EnGrid::EnGrid(int type) : type_(type) {}

EnGrid::~EnGrid() = default;

bool EnGrid::OpenPair(const std::string& baseName, double nullValue, int type) {
    return OpenFiles(baseName + "E", baseName + "N", nullValue, type);
}

bool EnGrid::OpenFiles(const std::string& eastName, const std::string& northName, double nullValue, int type) {
    Close();
    std::unique_ptr<BinaryFile> east = OpenForReading(eastName);
    if (!east) return false;
    std::unique_ptr<BinaryFile> north = OpenForReading(northName);
    if (!north) return false;
    return Open(std::move(east), std::move(north), nullValue, type);
}

bool EnGrid::Open(std::unique_ptr<BinaryFile> east, std::unique_ptr<BinaryFile> north, double nullValue, int type) {
    // Closing first means that a failed open leaves an unusable grid, not the previous one. The
    // files passed in are released on failure.
    Close();
    if (!east || !north) return false;
    // Both headers must agree: the north file is read at the east file's nodes.
    std::array<std::uint8_t, kEnGridHeaderBytes> header{}, northHeader{};
    if (!ReadHeader(*east, header) || !ReadHeader(*north, northHeader) || header != northHeader) return false;
    double h[6];
    for (int i = 0; i < 6; ++i) h[i] = LittleEndianFloat(header.data() + 4 * i);
    const std::int64_t columns = AxisNodes(h[0], h[1], h[2]);
    const std::int64_t rows = AxisNodes(h[3], h[4], h[5]);
    if (columns == 0 || rows == 0) return false;
    // Every node must lie inside both files; the division keeps the product
    // from overflowing.
    for (const BinaryFile* file : {east.get(), north.get()}) {
        const std::uint64_t length = file->GetLength();
        if (length < kEnGridHeaderBytes) return false;
        const std::uint64_t nodes = (length - kEnGridHeaderBytes) / 4;
        // A grid of 3 columns and 2 rows needs 6 nodes, hence at least 48 bytes; longer files are
        // accepted.
        if (static_cast<std::uint64_t>(rows) > nodes / static_cast<std::uint64_t>(columns)) return false;
    }
    east_ = std::move(east);
    north_ = std::move(north);
    minE_ = h[0];
    maxE_ = h[1];
    dE_ = h[2];
    minN_ = h[3];
    maxN_ = h[4];
    dN_ = h[5];
    columns_ = columns;
    rows_ = rows;
    count_ = columns * rows;
    dataOffset_ = kEnGridHeaderBytes;
    nullValue_ = nullValue;
    storageOrder_ = 0;
    axisFlag_ = UsesRowLayout(type) ? 1 : 0;
    type_ = type;
    return true;
}

void EnGrid::Close() {
    east_.reset();
    north_.reset();
    type_ = -1;
    count_ = columns_ = rows_ = 0;
    axisFlag_ = storageOrder_ = 0;
    minE_ = maxE_ = dE_ = minN_ = maxN_ = dN_ = 0.0;
    dataOffset_ = 0;
}

// With 3 columns and 2 rows, the south-west node (0, 0) is element 3 in the row layout and 4 in
// the column layout. The clamp serves points beyond the last node: a range of 2.4 spacings rounds
// to 3 nodes, yet x = 2.4 asks for column 3 and gets column 2. Negative indices are not clamped;
// the range check in Apply keeps them out.
std::int64_t EnGrid::ElementIndex(std::int64_t column, std::int64_t row) const {
    if (axisFlag_ == 1)
        return std::min(columns_ - 1, column) + columns_ * std::max<std::int64_t>(0, rows_ - 1 - row);
    return std::min(rows_ - 1, row) + rows_ * std::max<std::int64_t>(0, columns_ - 1 - column);
}

bool EnGrid::ReadNode(std::int64_t column, std::int64_t row, double& east, double& north) const {
    const std::int64_t offset = dataOffset_ + 4 * ElementIndex(column, row);
    std::uint8_t bytes[4];
    try {
        // Although the method is const, it moves the position of both files, so two threads must
        // not use one grid at the same time.
        east_->Seek(offset, BinaryFile::SeekFrom::Begin);
        if (east_->Read(bytes, 4) != 4) return false;
        east = LittleEndianFloat(bytes);
        north_->Seek(offset, BinaryFile::SeekFrom::Begin);
        if (north_->Read(bytes, 4) != 4) return false;
        north = LittleEndianFloat(bytes);
    } catch (const Orv::Project::FileError&) {
        return false;
    }
    return true;
}

bool EnGrid::IsNoData(double value) const {
    return !std::isfinite(value) || std::fabs(value - nullValue_) <= kNullTolerance;
}

bool EnGrid::Apply(double& easting, double& northing) const {
    if (type_ < 0 || !east_ || !north_) return false;
    // Negated as a whole so that a NaN coordinate is refused too.
    if (!(easting >= minE_ && easting <= maxE_ && northing >= minN_ && northing <= maxN_)) return false;
    const double x = (easting - minE_) / dE_;
    const double y = (northing - minN_) / dN_;
    const double nodeX = std::round(x), nodeY = std::round(y);
    // On a node, one value per file is enough, and neighbours without data do not matter. With
    // minimum 0 and spacing 1000, easting 5000.05 gives x = 5.00005 and uses column 5 directly.
    if (std::fabs(x - nodeX) <= kNodeTolerance && std::fabs(y - nodeY) <= kNodeTolerance) {
        double e = 0.0, n = 0.0;
        if (!ReadNode(static_cast<std::int64_t>(nodeX), static_cast<std::int64_t>(nodeY), e, n)) return false;
        if (IsNoData(e) || IsNoData(n)) return false;
        easting += e;
        northing += n;
        return true;
    }
    const double fx = std::floor(x), fy = std::floor(y);
    const auto c0 = static_cast<std::int64_t>(fx), r0 = static_cast<std::int64_t>(fy);
    const auto c1 = static_cast<std::int64_t>(std::ceil(x)), r1 = static_cast<std::int64_t>(std::ceil(y));
    // Corners (floor x, floor y), (ceil x, floor y), (floor x, ceil y), (ceil x, ceil y).
    const std::int64_t columns[4] = {c0, c1, c0, c1};
    const std::int64_t rows[4] = {r0, r0, r1, r1};
    double e[4], n[4];
    for (int i = 0; i < 4; ++i) {
        if (!ReadNode(columns[i], rows[i], e[i], n[i])) return false;
        // Either file without data at a corner: no correction for the cell.
        if (IsNoData(e[i]) || IsNoData(n[i])) return false;
    }
    // Distances from the cell's south-west corner in length units, not fractions: easting 5250 in
    // the grid above gives 250.
    const double d1 = easting - minE_ - fx * dE_;
    const double d2 = northing - minN_ - fy * dN_;
    const double de = GridInterpolateBilinear(e[0], e[1], e[2], e[3], d1, dE_, d2, dN_);
    if (de == kGridNoValue) return false;
    const double dn = GridInterpolateBilinear(n[0], n[1], n[2], n[3], d1, dE_, d2, dN_);
    if (dn == kGridNoValue) return false;
    // Both corrections are known before either coordinate changes, so a failure leaves the pair
    // untouched.
    easting += de;
    northing += dn;
    return true;
}

bool EnGrid::Inverse(double& easting, double& northing) const {
    if (!std::isfinite(easting) || !std::isfinite(northing)) return false;
    double e = easting, n = northing;
    for (int i = 0; i < kEnGridInverseIterations; ++i) {
        // The given point is the first guess, so it and each later guess must lie where Apply
        // works.
        double shiftedE = e, shiftedN = n;
        if (!Apply(shiftedE, shiftedN)) return false;
        if (std::fabs(shiftedE - easting) <= kInverseTolerance && std::fabs(shiftedN - northing) <= kInverseTolerance) {
            easting = e;
            northing = n;
            return true;
        }
        // Subtracting the miss makes the next guess the given point less the correction found at
        // this guess. With a constant correction of 5 and a target of 1000, the guess 1000 gives
        // 1005, and the next guess 995 gives 1000 and is accepted.
        e -= shiftedE - easting;
        n -= shiftedN - northing;
    }
    return false;
}
