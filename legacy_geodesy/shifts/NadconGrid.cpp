/*
 * Reads a pair of shift grids into memory and evaluates them at a point, forwards by bilinear
 * interpolation and backwards by iterating on the forward result. Load opens the two files and
 * hands them to Read, which checks headers and lengths before it sizes the rows, derives the
 * bounds and sets the kind last. That kind is the gate: Interpolate, Forward and Backward refuse
 * while it is negative. Forward and Backward take radians, work in degrees on the grid's own turn
 * of longitude and write their arguments back only on success.
 */
#include "legacy_geodesy/shifts/NadconGrid.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "project/file/BinaryFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <system_error>

namespace {

using Orv::Project::BinaryFile;
using Orv::Project::DiskFile;

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// A hundredth of a cell: the grid-edge tolerance of the program's grids.
constexpr double kEdgeTolerance = 0.01;
// Where a point on or just beyond an edge is evaluated.
constexpr double kEdgeInset = 1e-6;
// In degrees, about a hundredth of a millimetre on the ground.
constexpr double kBackwardTolerance = 1e-10;
constexpr int kBackwardEvaluations = 10;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string LowerNadcon(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Turns the open error into null, so that Load can treat a file that does not open as an ordinary
// failure.
std::unique_ptr<BinaryFile> OpenNadconFile(const std::string& path) {
    try {
        return std::make_unique<DiskFile>(path, DiskFile::Mode::Read);
    } catch (const Orv::Project::FileError&) {
        return nullptr;
    }
}

// A short read counts as a failure just like a thrown error; the buffer may then be partly filled.
bool ReadNadconBytes(BinaryFile& file, std::uint64_t position, void* buffer, std::size_t count) {
    try {
        file.Seek(static_cast<std::int64_t>(position), BinaryFile::SeekFrom::Begin);
        return file.Read(buffer, count) == count;
    } catch (const Orv::Project::FileError&) {
        return false;
    }
}

// The identification text is left out, so the two files may differ there. A NaN in any compared
// float makes the headers unequal, even to themselves.
bool SameHeader(const NadconHeader& a, const NadconHeader& b) {
    return a.columns == b.columns && a.rows == b.rows && a.nz == b.nz && a.xMin == b.xMin && a.dx == b.dx &&
           a.yMin == b.yMin && a.dy == b.dy && a.angle == b.angle;
}

// Counts and spacings that size the rows; the origin must be a number too,
// or every cell lookup would compare against NaN.
bool UsableHeader(const NadconHeader& h) {
    // A cell needs a node on either side, hence two columns and two rows. This also rules out
    // negative counts, which the unsigned casts in HoldsAllRecords and ReadRows rely on.
    return h.columns >= 2 && h.rows >= 2 && std::isfinite(h.dx) && h.dx != 0.0f && std::isfinite(h.dy) &&
           h.dy != 0.0f && std::isfinite(h.xMin) && std::isfinite(h.yMin);
}

// The file holds (NC + 1) x 4 x (NR + 1) bytes, in 64 bits without overflow.
bool HoldsAllRecords(const BinaryFile& file, const NadconHeader& h) {
    const std::uint64_t recordBytes = (static_cast<std::uint64_t>(h.columns) + 1) * 4;
    const std::uint64_t records = static_cast<std::uint64_t>(h.rows) + 1;
    std::uint64_t length = 0;
    try {
        length = file.GetLength();
    } catch (const Orv::Project::FileError&) {
        return false;
    }
    // Dividing avoids a product that could overflow. With 23 columns and 10 rows a record is 96
    // bytes and 11 are needed: 1056 bytes pass, while 1055 / 96 gives 10 and is refused.
    return records <= length / recordBytes;
}

// HoldsAllRecords must have passed first, because the resize takes the header's counts at face
// value.
bool ReadRows(BinaryFile& file, const NadconHeader& h, std::vector<float>& values) {
    const std::size_t columns = static_cast<std::size_t>(h.columns);
    const std::uint64_t recordBytes = (static_cast<std::uint64_t>(h.columns) + 1) * 4;
    std::vector<std::uint8_t> row(columns * 4);
    values.resize(columns * static_cast<std::size_t>(h.rows));
    // Row r starts one record further on, past the header record, plus four bytes: with 23
    // columns, row 0 is read from byte 100.
    for (std::int32_t r = 0; r < h.rows; ++r) {
        // Skip the record's lead word.
        if (!ReadNadconBytes(file, recordBytes * (static_cast<std::uint64_t>(r) + 1) + 4, row.data(), row.size()))
            return false;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::uint8_t* b = row.data() + 4 * c;
            // Assembles the word lowest byte first whatever the host's byte order, then copies the
            // bits, as reading them through a float pointer would break the aliasing rules.
            const std::uint32_t bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                       std::uint32_t(b[3]) << 24;
            float v;
            std::memcpy(&v, &bits, sizeof v);
            values[static_cast<std::size_t>(r) * columns + c] = v;
        }
    }
    return true;
}

// Brings a value at or beyond an edge onto the inset edge; false when it is
// further out than the tolerance.
bool ClampToEdge(double& v, double min, double max, double tolerance) {
    // A value exactly on the maximum must move inwards, or floor would pick a cell with no far
    // node. With nodes at 0, 1 and 2 and a tolerance of 0.01, both 2 and 2.005 become 1.999999 and
    // fall in cell 1, while 2.02 is refused. NaN fails both comparisons and is caught by the final
    // test.
    if (v >= max) {
        if (!(v < max + tolerance)) return false;
        v = max - kEdgeInset;
    } else if (v <= min) {
        if (!(v > min - tolerance)) return false;
        v = min + kEdgeInset;
    }
    return std::isfinite(v);
}

}  // namespace

std::string NadconFilePath(const std::string& name, const std::string& extension) {
    std::string file = GetFileNameFromPath(name, true);
    // The comparison ignores case and accepts the extension anywhere in the name, so a name
    // holding ".LAS" is kept as it is and one without it gets ".las" appended.
    if (LowerNadcon(file).find(LowerNadcon(extension)) == std::string::npos) file += extension;
    return FindShiftFileInSearchPaths(file, "NadCon");
}

// The error_code overloads make a path that cannot be queried count as absent instead of throwing.
bool NadconFilesExist(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(NadconFilePath(name, ".las"), ec) &&
           std::filesystem::is_regular_file(NadconFilePath(name, ".los"), ec);
}

// Header and bounds keep their old values; the kind and the empty vectors are what mark the grid
// unusable.
void NadconGrid::Reset() {
    kind_ = -1;
    lat_.clear();
    lat_.shrink_to_fit();
    lon_.clear();
    lon_.shrink_to_fit();
}

bool NadconGrid::Load(const std::string& name, int kind) {
    Reset();
    const std::unique_ptr<BinaryFile> las = OpenNadconFile(NadconFilePath(name, ".las"));
    const std::unique_ptr<BinaryFile> los = OpenNadconFile(NadconFilePath(name, ".los"));
    if (!las || !los) return false;
    return Read(*las, *los, kind);
}

bool NadconGrid::Read(BinaryFile& las, BinaryFile& los, int kind) {
    Reset();
    NadconHeader first{};
    NadconHeader second{};
    if (!ReadNadconBytes(las, 0, &first, sizeof first) || !ReadNadconBytes(los, 0, &second, sizeof second)) return false;
    if (!SameHeader(first, second) || !UsableHeader(first)) return false;
    if (!HoldsAllRecords(las, first) || !HoldsAllRecords(los, first)) return false;

    header_ = first;
    // Only the size of a spacing counts from here on: the origin is taken as the west and south
    // edge, and the divisions and tolerances need positive steps.
    header_.dx = std::fabs(header_.dx);
    header_.dy = std::fabs(header_.dy);
    minLon_ = header_.xMin;
    minLat_ = header_.yMin;
    // Nodes lie on both edges, so n columns span n - 1 cells: 3 columns of 0.25 from -100 end at
    // -99.5. The bounds a turn away, here -459.5 and 260, serve TowardsGrid.
    maxLon_ = (header_.columns - 1.0) * header_.dx + header_.xMin;
    maxLat_ = (header_.rows - 1.0) * header_.dy + header_.yMin;
    maxLonWest_ = maxLon_ - 360.0;
    minLonEast_ = minLon_ + 360.0;
    tolLon_ = kEdgeTolerance * header_.dx;
    tolLat_ = kEdgeTolerance * header_.dy;
    // A failure in the second file must also discard the rows of the first, hence the Reset.
    if (!ReadRows(las, header_, lat_) || !ReadRows(los, header_, lon_)) {
        Reset();
        return false;
    }
    kind_ = kind;
    return true;
}

bool NadconGrid::Interpolate(double lonDeg, double latDeg, double& latShift, double& lonShift, double& shiftedLat,
                             double& shiftedLon) const {
    if (kind_ < 0 || lat_.empty()) return false;
    double lon = lonDeg;
    double lat = latDeg;
    if (!ClampToEdge(lon, minLon_, maxLon_, tolLon_) || !ClampToEdge(lat, minLat_, maxLat_, tolLat_)) return false;
    // Distance from the south-west node in cells: the whole part picks the cell, the fraction
    // weighs its corners.
    const double qx = (lon - minLon_) / header_.dx;
    const double qy = (lat - minLat_) / header_.dy;
    const double fx = std::floor(qx);
    const double fy = std::floor(qy);
    // Compared as doubles before any conversion: a huge quotient never
    // reaches an int.
    if (!(fy >= 0.0 && fy < header_.rows - 1.0 && fx >= 0.0 && fx < header_.columns - 1.0)) return false;
    const int row = static_cast<int>(fy);
    const int col = static_cast<int>(fx);
    const double t = qx - fx;
    const double u = qy - fy;
    const auto bilinear = [&](const std::vector<float>& v) {
        const double sw = v[Index(row, col)];
        const double se = v[Index(row, col + 1)];
        const double nw = v[Index(row + 1, col)];
        const double ne = v[Index(row + 1, col + 1)];
        // With corners sw 1, se 2, nw 3 and ne 5 and t = u = 0.5 this gives 1 + 0.5 + 1 + 0.25 =
        // 2.75, the mean of the four.
        return sw + (se - sw) * t + (nw - sw) * u + (ne - se - nw + sw) * t * u;
    };
    const double las = bilinear(lat_);
    const double los = bilinear(lon_);
    // The shifts are added to the caller's position, not to the clamped one, so the edge inset
    // never leaks into the result. Longitude is subtracted because its shift is west-positive: 36
    // arc-seconds move the point 0.01 degrees west.
    const double newLat = latDeg + las / 3600.0;
    const double newLon = lonDeg - los / 3600.0;
    // A node that is not a number (or too large to add) shifts nothing.
    if (!std::isfinite(newLat) || !std::isfinite(newLon)) return false;
    latShift = las;
    lonShift = los;
    shiftedLat = newLat;
    shiftedLon = newLon;
    return true;
}

// Tries a single turn. For a grid from 170 to 190, a longitude of -175 becomes 185; one that fits
// neither way comes back unchanged and is left for Interpolate to refuse.
double NadconGrid::TowardsGrid(double lonDeg) const {
    if (lonDeg >= minLonEast_) return lonDeg - 360.0;
    if (lonDeg <= maxLonWest_) return lonDeg + 360.0;
    return lonDeg;
}

namespace {

// Undoes the turn TowardsGrid may have added, so 185 is stored as -175.
void StoreNadconRadians(double latDeg, double lonDeg, double& latitude, double& longitude) {
    if (lonDeg <= -180.0)
        lonDeg += 360.0;
    else if (lonDeg >= 180.0)
        lonDeg -= 360.0;
    latitude = latDeg / kDegreesPerRadian;
    longitude = lonDeg / kDegreesPerRadian;
}

}  // namespace

void NadconGrid::ShiftInMetres(double latDeg, double latShift, double lonShift, double& north, double& east) {
    // In metres whatever the survey unit.
    static const CEllipsoid grs80("GRS 80", 6378137.0, 0.0, 298.257222101, 1.0, 1.0);
    constexpr double kRadiansPerSecond = 1.0 / (3600.0 * kDegreesPerRadian);
    const double phi = latDeg / kDegreesPerRadian;
    const double s = std::sin(phi);
    // First order in the shift: one arc-second north is about 30.9 m at latitude 45.
    north = latShift * kRadiansPerSecond * grs80.MeridianRadius(s);
    east = -lonShift * kRadiansPerSecond * grs80.PrimeVerticalRadius(s) * std::cos(phi);
}

bool NadconGrid::Forward(double& latitude, double& longitude) const {
    if (kind_ < 0) return false;
    const double lon = TowardsGrid(longitude * kDegreesPerRadian);
    const double lat = latitude * kDegreesPerRadian;
    double dLat, dLon, shiftedLat, shiftedLon;
    if (!Interpolate(lon, lat, dLat, dLon, shiftedLat, shiftedLon)) return false;
    StoreNadconRadians(shiftedLat, shiftedLon, latitude, longitude);
    return true;
}

// Looks for the point whose forward shift lands on the target, starting at the target and
// subtracting the miss each time. A constant shift settles on the second evaluation. An iterate
// that leaves the grid ends the search with false, even if the target itself is inside.
bool NadconGrid::Backward(double& latitude, double& longitude) const {
    if (kind_ < 0) return false;
    const double targetLon = TowardsGrid(longitude * kDegreesPerRadian);
    const double targetLat = latitude * kDegreesPerRadian;
    double lon = targetLon;
    double lat = targetLat;
    for (int k = 0; k < kBackwardEvaluations; ++k) {
        double dLat, dLon, fLat, fLon;
        if (!Interpolate(lon, lat, dLat, dLon, fLat, fLon)) return false;
        const double errorLat = fLat - targetLat;
        // Both longitudes are on the grid's turn here, so the difference needs no wrapping.
        const double errorLon = fLon - targetLon;
        if (std::fabs(errorLat) <= kBackwardTolerance && std::fabs(errorLon) <= kBackwardTolerance) {
            StoreNadconRadians(lat, lon, latitude, longitude);
            return true;
        }
        lat -= errorLat;
        lon -= errorLon;
    }
    // The correction after the last evaluation is never tested; the arguments still hold their
    // input values.
    return false;
}
