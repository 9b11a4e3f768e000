/*
 * Keeps a regular grid of heights, either as floats in memory or as nodes read from the open file
 * on demand, and answers heights from a node, a cell or a window of nodes. The box of limits and
 * steps comes first: the counts are derived from it, the counts size the store, and header_ is a
 * float copy of it in the format's units. A query turns a position into fractional indices,
 * fetches nodes through GetNodeValue, GetIndex and GetValueAt, and finishes in ApplyValueRule.
 * After a change of the box the counts must be computed again before values are stored or asked
 * for.
 */
#include "legacy_geodesy/geoid/GeoidGrid.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "legacy_geodesy/GridInterpolation.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// nodeCount is an int32, so a larger grid cannot be described.
constexpr std::int64_t kMaxNodes = std::numeric_limits<std::int32_t>::max();
constexpr double kNoValue = kGeoidNoValue;

// A float index as an integer; a position far outside any grid stays far
// outside without overflowing (clamping brings it to the border).
std::int64_t ToIndex(double f) {
    // Beyond the largest node count yet well inside int64, so the conversion is defined. NaN
    // passes through clamp, so a caller has to rule it out first.
    constexpr double kFar = 4.0e9;
    return static_cast<std::int64_t>(std::clamp(f, -kFar, kFar));
}

// Half away from zero, as RoundToInt, without its int32 saturation.
std::int64_t RoundIndex(double f) { return ToIndex(f < 0.0 ? -std::floor(-f + 0.5) : std::floor(f + 0.5)); }

// From 40 to 50 by 0.25 there are 40 steps and so 41 nodes. Rounding absorbs a limit slightly off
// the step: 39.9996 steps still give 41. A step that is zero, negative or NaN, or a maximum a
// whole step below the minimum, gives 0, meaning no axis.
std::int64_t AxisNodes64(double minimum, double maximum, double step) {
    if (!(step > 0.0)) return 0;
    const double steps = (maximum - minimum) / step;
    if (!std::isfinite(steps) || steps < -1.0 || steps >= static_cast<double>(kMaxNodes)) return 0;
    const std::int64_t n = std::int64_t{RoundToInt(steps)} + 1;
    return n < 1 ? 0 : n;
}

// The characters sscanf took were those of a decimal number (no hex, NaN
// or infinity).
bool DecimalText(const char* text, int consumed) {
    // sscanf with %lf also takes forms such as 0x1A, nan and inf, and these letters give them
    // away. Staying below consumed matters too, since strchr would find the terminating zero.
    for (int k = 0; k < consumed; ++k)
        if (std::strchr("xXnNiIpP", text[k])) return false;
    return true;
}

}  // namespace

CGeoidGrid::CGeoidGrid(std::string path) : CGeoidFile(std::move(path)) {}

CGeoidGrid::CGeoidGrid(std::string path, const CGeoidData& other) : CGeoidFile(std::move(path), other) {
    // The box must be copied before the header and the counts are made from it. Allocate gets
    // scale 0, which keeps the scale and offset just copied, and leaves every node at no value.
    CopyGridShape(other);
    BuildHeader();
    Allocate(true, 0.0, 0.0);
}

// ---- counts and box ----

int CGeoidGrid::AxisCount(double minimum, double maximum, double step) {
    return static_cast<int>(AxisNodes64(minimum, maximum, step));
}

int CGeoidGrid::SecondAxisCount(const double box[6]) { return AxisCount(box[3], box[4], box[5]); }

// 50000 by 50000 nodes would be 2.5e9, above the int32 limit, and clears all three counts. One
// empty axis gives a nodeCount of 0 but leaves the other axis its own count.
int CGeoidGrid::ComputeCounts() {
    const std::int64_t n1 = AxisNodes64(min1, max1, step1);
    const std::int64_t n2 = AxisNodes64(min2, max2, step2);
    // In 64 bits: a product beyond int32 is no grid rather than a wrapped one.
    if (n1 > 0 && n2 > 0 && n1 * n2 > kMaxNodes) {
        nodes1 = nodes2 = nodeCount = 0;
        return 0;
    }
    nodes1 = static_cast<std::int32_t>(n1);
    nodes2 = static_cast<std::int32_t>(n2);
    nodeCount = static_cast<std::int32_t>(n1 * n2);
    return nodeCount;
}

// Sets this axis count alone; nodeCount follows when ComputeCounts runs.
int CGeoidGrid::ComputeCount1() { return nodes1 = AxisCount(min1, max1, step1); }
int CGeoidGrid::ComputeCount2() { return nodes2 = AxisCount(min2, max2, step2); }

// The slot order is min1, max1, step1, min2, max2, step2. The slot is not checked, so a caller
// must drop the -1 of GetHeaderSlot first.
double& CGeoidGrid::BoxValue(int slot) {
    double* const box[6] = {&min1, &max1, &step1, &min2, &max2, &step2};
    return *box[slot];
}

double CGeoidGrid::BoxValue(int slot) const { return const_cast<CGeoidGrid*>(this)->BoxValue(slot); }

// Rounds the box to thousandths of an arc-second (3600000 to a degree) or of a projected unit,
// which removes the noise of limits that passed through the float header. Other formats keep their
// box as it is.
void CGeoidGrid::NormalizeBox() {
    double scale = 0.0;
    if (IsGeographicGridFormat(formatCode))
        scale = 3600000.0;
    else if (IsProjectedGridFormat(formatCode))
        scale = 1000.0;
    else
        return;
    for (int k = 0; k < 6; ++k) BoxValue(k) = RoundToStep(BoxValue(k), scale);
}

// Maps position k in the format's own order to a box slot. Format 11 lists both steps last, so k =
// 2 is min2 (slot 3) and k = 4 is step1 (slot 2); format 18 puts axis 2 first, so k = 0 is min2. A
// result of -1 tells the caller to ignore the value.
int CGeoidGrid::GetHeaderSlot(int k) const {
    static constexpr int kSwappedSteps[6] = {0, 1, 3, 4, 2, 5};
    static constexpr int kAxesFirstSecond[6] = {3, 4, 0, 1, 5, 2};
    if (k < 0 || k > 5) return -1;
    switch (formatCode) {
    case 11:
    case 12:
    case 21:
    case 26: return kSwappedSteps[k];
    case 18: return kAxesFirstSecond[k];
    default: return formatCode >= 10 && formatCode <= 28 ? k : -1;
    }
}

// Changes the box alone: header_ and the counts keep their old values until BuildHeader and
// ComputeCounts run.
void CGeoidGrid::SetBoxValue(int k, double value, bool inSeconds) {
    const int slot = GetHeaderSlot(k);
    if (slot < 0) return;
    BoxValue(slot) = inSeconds ? value / 3600.0 : value;
}

void CGeoidGrid::SetBox(const double box[6], const double* steps) {
    for (int k = 0; k < 6; ++k) {
        const int slot = GetHeaderSlot(k);
        if (slot >= 0) BoxValue(slot) = box[k];
    }
    // Separate steps replace those of the box. They are indexed in the format's order like box,
    // and the entries that map to limits are ignored.
    if (steps) {
        const double scale = IsGeographicGridFormat(formatCode) ? 3600000.0 : 1000.0;
        for (int k = 0; k < 6; ++k) {
            const int slot = GetHeaderSlot(k);
            if (slot == 2 || slot == 5) BoxValue(slot) = RoundToStep(steps[k], scale);
        }
    }
    // Rounding comes before the header is filled, so that both describe the same box.
    NormalizeBox();
    FillHeaderFromBox();
}

// header_ is kept in slot order, not in the format's order, and in arc-seconds for geographic
// formats: a limit of 50.25 degrees becomes 180900.
void CGeoidGrid::FillHeaderFromBox() {
    if (!header_) header_ = std::make_unique<float[]>(6);
    const double factor = IsGeographicGridFormat(formatCode) ? 3600.0 : 1.0;
    for (int k = 0; k < 6; ++k) header_[k] = static_cast<float>(BoxValue(k) * factor);
}

void CGeoidGrid::BuildHeader(const double* box) {
    if (box)
        SetBox(box);
    else
        FillHeaderFromBox();
}

// header_ must exist already; SetHeader creates it before coming here.
void CGeoidGrid::DeriveBoxFromHeader() {
    const double factor = IsGeographicGridFormat(formatCode) ? 1.0 / 3600.0 : 1.0;
    for (int k = 0; k < 6; ++k) BoxValue(k) = header_[k] * factor;
    NormalizeBox();
}

void CGeoidGrid::SetHeader(const float* source, bool deriveBox) { SetHeader(source, nullptr, deriveBox); }

void CGeoidGrid::SetHeader(const float* source, const float* steps, bool deriveBox) {
    if (!header_) header_ = std::make_unique<float[]>(6);
    if (source) {
        for (int k = 0; k < 6; ++k) {
            const int slot = GetHeaderSlot(k);
            if (slot >= 0) header_[slot] = source[k];
        }
    }
    // Unlike source, steps is already in slot order, so its entries 2 and 5 are taken without
    // mapping.
    if (steps) {
        header_[2] = steps[2];
        header_[5] = steps[5];
    }
    if (deriveBox) DeriveBoxFromHeader();
}

void CGeoidGrid::SetHeaderValue(int k, double value, bool inSeconds) {
    const int slot = GetHeaderSlot(k);
    if (slot < 0) return;
    if (!header_) header_ = std::make_unique<float[]>(6);
    header_[slot] = static_cast<float>(inSeconds ? value : value * 3600.0);
}

// ---- the value store ----

int CGeoidGrid::Allocate(bool fill, double newScale, double newOffset) {
    SetScaleOffset(newScale, newOffset);
    // The counts have to be fresh here, because they size the array below.
    ComputeCounts();
    // The old array is released before the new one is allocated, so the two are not in memory
    // together. Without fill the store stays empty, and GetValueAt then reads from the file.
    values_.reset();
    valueCount_ = 0;
    if (fill && nodeCount > 0) {
        values_ = std::make_unique<float[]>(static_cast<std::size_t>(nodeCount));
        valueCount_ = nodeCount;
        std::fill_n(values_.get(), nodeCount, static_cast<float>(kNoValue));
    }
    return nodeCount;
}

void CGeoidGrid::SetScaleOffset(double newScale, double newOffset) {
    // Scale 0 means keep what is there: the offset passed with it is ignored as well.
    if (newScale == 0.0) return;
    scale = newScale;
    offset = newOffset;
}

// The box and the store are replaced before the counts are compared, so after a mismatch the grid
// has the new box with every node at no value. The source is copied as it stands, without
// conversion, and must already be in this grid's node order.
int CGeoidGrid::SetValues(const double box[6], const float* source, int a, int b) {
    SetBox(box);
    Allocate(true, 0.0, 0.0);
    if (a != nodes1 || b != nodes2) return 0;
    if (source && values_) std::copy_n(source, static_cast<std::size_t>(valueCount_), values_.get());
    return nodeCount;
}

void CGeoidGrid::ConvertValue(std::int64_t index, double raw, float* target, bool testNoData) const {
    if (!target || index < 0 || index >= nodeCount) return;
    // The raw value is compared before scaling, because noDataValue is in the file's units. With
    // scale 0.001 and offset 0, a raw 12345 is stored as 12.345.
    if (testNoData && std::fabs(raw - noDataValue) < 0.0001) {
        target[index] = static_cast<float>(kNoValue);
        return;
    }
    const double v = offset + (scale == 0.0 ? raw : raw * scale);
    // Not below 1e6 in magnitude, NaN included, is no value.
    target[index] = static_cast<float>(std::fabs(v) < 1000000.0 ? v : kNoValue);
}

void CGeoidGrid::StoreConvertedValue(std::int64_t index, double raw) {
    // Without an array valueCount_ is 0, so this test also keeps out a null store; a negative
    // index is refused in ConvertValue.
    if (index < valueCount_) ConvertValue(index, raw, values_.get(), true);
}

void CGeoidGrid::SetValueAt(std::int64_t index, float value) {
    // Both counts are tested because ComputeCounts can change nodeCount while the array keeps its
    // old size.
    if (values_ && index >= 0 && index < std::min<std::int64_t>(nodeCount, valueCount_)) values_[index] = value;
}

// Gives each node inside the box the nearest source node, without interpolation. The source array
// is read in this grid's own storage order and origin corner.
int CGeoidGrid::ResampleFrom(const double sourceBox[6], const float* sourceValues, int a, int b) {
    if (!values_ || !sourceValues || nodes2 <= 0 || !(sourceBox[2] > 0.0) || !(sourceBox[5] > 0.0)) return nodeCount;
    const std::int64_t sourceCount = std::int64_t{a} * b;
    for (std::int64_t k = 0; k < std::min<std::int64_t>(nodeCount, valueCount_); ++k) {
        // The target is filled row by row from max1 downward, axis 2 running fastest, which is
        // order 0 with corner 0 in GetIndex. With nodes2 = 10, k = 23 is the third row from the
        // top, column 3.
        const double latitude = max1 - static_cast<double>(k / nodes2) * step1;
        const double longitude = min2 + static_cast<double>(k % nodes2) * step2;
        if (!IsInside(latitude, longitude)) continue;
        const double wrapped = WrapLongitude(longitude, sourceBox);
        const std::int64_t i = RoundIndex((latitude - sourceBox[0]) / sourceBox[2]);
        const std::int64_t j = RoundIndex((wrapped - sourceBox[3]) / sourceBox[5]);
        // GetIndex clamps, so a node beyond the source box takes the value of the source's border.
        const std::int64_t index = GetIndex(i, j, a, b);
        values_[k] = index >= 0 && index < sourceCount ? sourceValues[index] : static_cast<float>(kNoValue);
    }
    return nodeCount;
}

// ---- box tests ----

bool CGeoidGrid::IsInside(double x, double y) const {
    // A hundredth of a step of slack keeps a border position inside in spite of rounding: 0.0025
    // for a step of 0.25. NaN counts as outside.
    return -0.01 * step1 <= x - min1 && x - max1 <= 0.01 * step1 && -0.01 * step2 <= y - min2 &&
           y - max2 <= 0.01 * step2;
}

// Brings a longitude into the convention of the box: -10 becomes 350 in a box from 0 to 360, and
// 350 becomes -10 in one from -180 to 180. Otherwise whole turns are dropped, so exactly 360 comes
// back as 0. Projected formats are left alone.
double CGeoidGrid::WrapLongitude(double x, const double* box) const {
    if (!IsGeographicGridFormat(formatCode)) return x;
    const double boxMin2 = box ? box[3] : min2;
    const double boxMax2 = box ? box[4] : max2;
    if (x < 0.0 && x < boxMin2 && boxMax2 >= 180.0) return x + 360.0;
    if (x >= 180.0 && x > boxMax2 && boxMin2 < 0.0) return x - 360.0;
    return std::fmod(x, 360.0);
}

// Shrinks the box to the common part and answers true when no limit had to move. The limits are
// compared after wrapping, but the one stored is the other box's own number. The counts are not
// updated.
bool CGeoidGrid::IntersectBox(const double box[6]) {
    bool same = true;
    if (min1 < box[0]) min1 = box[0], same = false;
    if (max1 > box[1]) max1 = box[1], same = false;
    if (WrapLongitude(min2, box) < box[3]) min2 = box[3], same = false;
    if (WrapLongitude(max2, box) > box[4]) max2 = box[4], same = false;
    return same;
}

bool CGeoidGrid::IntersectHeaderBox(const float* limits) {
    if (!header_ || !limits) return false;
    // The header holds arc-seconds for geographic formats: a turn in its units.
    const bool geographic = IsGeographicGridFormat(formatCode);
    // Half a turn is 648000 arc-seconds in the header's units; the wrap below follows
    // WrapLongitude with it.
    const double half = geographic ? 180.0 * 3600.0 : 180.0;
    const auto wrap = [&](double x) {
        if (!geographic) return x;
        if (x < 0.0 && x < limits[3] && limits[4] >= half) return x + 2.0 * half;
        if (x > half && x > limits[4] && limits[3] < 0.0) return x - 2.0 * half;
        return std::fmod(x, 2.0 * half);
    };
    bool same = true;
    if (header_[0] < limits[0]) header_[0] = limits[0], same = false;
    if (header_[1] > limits[1]) header_[1] = limits[1], same = false;
    if (wrap(header_[3]) < limits[3]) header_[3] = limits[3], same = false;
    if (wrap(header_[4]) > limits[4]) header_[4] = limits[4], same = false;
    return same;
}

// ---- value access ----

std::int64_t CGeoidGrid::GetIndex(std::int64_t i, std::int64_t j, std::int64_t n1, std::int64_t n2) const {
    if (n1 <= 0 || n2 <= 0) return -1;
    // Both axes both ways: an index past either end reads the border node,
    // never a node of a neighbouring row.
    const std::int64_t a1 = std::clamp<std::int64_t>(i, 0, n1 - 1);
    const std::int64_t a2 = std::clamp<std::int64_t>(j, 0, n2 - 1);
    // Order 1 and order 0 exchange the axis that runs fastest, and the corner says which ends come
    // first. In order 0, corner 0, on 3 by 4 nodes, i = 0 and j = 1 give (3 - 1 - 0) * 4 + 1 = 9,
    // in the last row. An unknown corner gives index 0.
    if (storageOrder == 1) {
        switch (originCorner) {
        case 0: return (n2 - 1 - a2) * n1 + a1;
        case 1: return a2 * n1 + a1;
        case 2: return a1 * n2 + (n2 - 1 - a2);
        case 3: return a1 * n2 + a2;
        default: return 0;
        }
    }
    switch (originCorner) {
    case 0: return (n1 - 1 - a1) * n2 + a2;
    case 1: return a1 * n2 + a2;
    case 2: return a2 * n1 + (n1 - 1 - a1);
    case 3: return a2 * n1 + a1;
    default: return 0;
    }
}

float CGeoidGrid::GetValueAt(std::int64_t index) {
    if (values_) {
        // Outside the array is no value, never a height of 0.
        return index >= 0 && index < nodeCount && index < valueCount_ ? values_[index] : static_cast<float>(kNoValue);
    }
    // No array means one file read for each call, and the value comes back unscaled.
    const float v = ReadFileValue(index);
    // A noDataValue of 0 switches the test off, since 0 can be a real height. The tolerance is
    // needed because v is a float: -88.8888 as a float is not equal to the double.
    if (noDataValue != 0.0 && std::fabs(v - noDataValue) < 0.0001) return static_cast<float>(kNoValue);
    // NaN and infinities fail the magnitude test too.
    if (!(std::fabs(v) < 1000000.0)) return static_cast<float>(kNoValue);
    return v;
}

float CGeoidGrid::ReadFileValue(std::int64_t index) {
    constexpr float kMissing = static_cast<float>(kNoValue);
    Orv::Project::BinaryFile* file = File();
    if (!file || index < 0 || index >= nodeCount) return kMissing;
    int size = 0;
    switch (valueType) {
    case 0:
    case 2: size = 4; break;
    case 1: size = 8; break;
    case 3: size = 2; break;
    default: return kMissing;
    }
    unsigned char bytes[8] = {};
    try {
        // The index is 64 bits wide, so the product stays right beyond 2 GB: node 600 million of a
        // float grid lies at byte 2.4e9 of the data.
        file->Seek(dataOffset + index * size, Orv::Project::BinaryFile::SeekFrom::Begin);
        if (file->Read(bytes, static_cast<std::size_t>(size)) != static_cast<std::size_t>(size)) return kMissing;
    } catch (const Orv::Project::FileError&) {
        return kMissing;
    }
    // The swap has to happen on the raw bytes, before they are copied into a number.
    if (byteOrder == -1) std::reverse(bytes, bytes + size);
    switch (valueType) {
    case 0: {
        float v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    case 1: {
        double v;
        std::memcpy(&v, bytes, 8);
        return static_cast<float>(v);
    }
    case 2: {
        std::int32_t v;
        std::memcpy(&v, bytes, 4);
        return static_cast<float>(v);
    }
    default: {
        std::int16_t v;
        std::memcpy(&v, bytes, 2);
        return static_cast<float>(v);
    }
    }
}

// Both steps must be above zero. A position off the grid gives the index of the nearest border
// node.
std::int64_t CGeoidGrid::GetNodeIndex(double x, double y) const {
    return GetIndex(RoundIndex((x - min1) / step1), RoundIndex((y - min2) / step2), nodes1, nodes2);
}

std::int64_t CGeoidGrid::GetNodeIndex(double x, double y, const double box[6], int n1, int n2) const {
    return GetIndex(RoundIndex((x - box[0]) / box[2]), RoundIndex((y - box[3]) / box[5]), n1, n2);
}

// True when one more step after max2 arrives at min2 again: 0 to 359.75 by 0.25 closes, while 0 to
// 360 holds the first meridian twice and does not.
bool CGeoidGrid::ClosesTurn() const {
    return IsGeographicGridFormat(formatCode) && step2 > 0.0 && nodes2 > 1 &&
           std::fabs(max2 - min2 + step2 - 360.0) < 0.01 * step2;
}

float CGeoidGrid::GetNodeValue(std::int64_t i, std::int64_t j) {
    // % keeps the sign in C++, hence the second one: with 1440 columns, j = -1 becomes 1439. Axis
    // 1 is not wrapped; GetIndex clamps it.
    if (nodes2 > 0 && (j < 0 || j >= nodes2) && ClosesTurn()) j = ((j % nodes2) + nodes2) % nodes2;
    return GetValueAt(GetIndex(i, j, nodes1, nodes2));
}

// ---- heights ----

bool CGeoidGrid::NearNode(double fi, double fj, std::int64_t& i, std::int64_t& j) const {
    // Within a thousandth of a step the node itself answers, so a missing neighbour cannot affect
    // it. i and j are set even when the result is false.
    i = RoundIndex(fi);
    j = RoundIndex(fj);
    return std::fabs(fi - static_cast<double>(i)) < 0.001 && std::fabs(fj - static_cast<double>(j)) < 0.001;
}

double CGeoidGrid::CellValue(double fi, double fj, double x, double y) {
    // In the corner names the first digit belongs to axis 1 and the second to axis 2. On a grid
    // line floor and ceil agree, and two corners are the same node.
    const std::int64_t i0 = ToIndex(std::floor(fi));
    const std::int64_t i1 = ToIndex(std::ceil(fi));
    const std::int64_t j0 = ToIndex(std::floor(fj));
    const std::int64_t j1 = ToIndex(std::ceil(fj));
    const double z00 = GetNodeValue(i0, j0);
    const double z10 = GetNodeValue(i1, j0);
    const double z01 = GetNodeValue(i0, j1);
    const double z11 = GetNodeValue(i1, j1);
    const double dx = x - min1 - static_cast<double>(i0) * step1;
    const double dy = y - min2 - static_cast<double>(j0) * step2;
    const double s1 = step1;
    const double s2 = step2;
    // One bit for each corner that has a value: with z11 missing the mask is 7, and the triangle
    // of the other three answers.
    const int mask = (z00 != kNoValue ? 1 : 0) | (z10 != kNoValue ? 2 : 0) | (z01 != kNoValue ? 4 : 0) |
                     (z11 != kNoValue ? 8 : 0);
    // Each routine expects its offsets from a particular corner, so the other cases turn the cell:
    // case 8 measures from z11 with s1 - dx and s2 - dy.
    switch (mask) {
    case 15: return GridInterpolateBilinear(z00, z10, z01, z11, dx, s1, dy, s2);
    case 1: return GridNearestValue(z00, dx, s1, dy, s2);
    case 2: return GridNearestValue(z10, dy, s2, s1 - dx, s1);
    case 3: return GridInterpolateEdge(z00, z10, dx, s1, dy, s2);
    case 4: return GridNearestValue(z01, s2 - dy, s2, dx, s1);
    case 5: return GridInterpolateEdge(z01, z00, s2 - dy, s2, dx, s1);
    case 6: return GridInterpolateDiagonal(z10, z01, dy, s2, s1 - dx, s1);
    case 7: return GridInterpolateTriangle(z00, z10, z01, dx, s1, dy, s2);
    case 8: return GridNearestValue(z11, s1 - dx, s1, s2 - dy, s2);
    case 9: return GridInterpolateDiagonal(z00, z11, dx, s1, dy, s2);
    case 10: return GridInterpolateEdge(z10, z11, dy, s2, s1 - dx, s1);
    case 11: return GridInterpolateTriangle(z10, z11, z00, dy, s2, s1 - dx, s1);
    case 12: return GridInterpolateEdge(z11, z01, s1 - dx, s1, s2 - dy, s2);
    case 13: return GridInterpolateTriangle(z01, z00, z11, s2 - dy, s2, dx, s1);
    case 14: return GridInterpolateTriangle(z11, z01, z10, s1 - dx, s1, s2 - dy, s2);
    default: return kNoValue;
    }
}

// There is no box test: a position off the grid is answered from border nodes, so a caller who
// wants none there asks IsInside first.
double CGeoidGrid::GetHeight(double x, double y, double reference) {
    if (!(step1 > 0.0) || !(step2 > 0.0) || nodeCount <= 0) return kNoValue;
    const double fi = (x - min1) / step1;
    const double fj = (y - min2) / step2;
    if (!std::isfinite(fi) || !std::isfinite(fj)) return kNoValue;
    std::int64_t i = 0, j = 0;
    const double raw = NearNode(fi, fj, i, j) ? GetNodeValue(i, j) : CellValue(fi, fj, x, y);
    return ApplyValueRule(raw, reference);
}

// Interpolates in a window of n by n nodes and steps down where that is impossible: to GetHeight
// for an unsuitable n or grid, and to the single cell when the window leaves the grid or holds a
// missing node.
double CGeoidGrid::GetHeightInterpolated(int n, double x, double y, double reference) {
    // The spline work areas hold four values; one node is no window.
    if (storageOrder == 1 || n < 2 || n > 4 || nodes1 < n || nodes2 < n) return GetHeight(x, y, reference);
    if (!(step1 > 0.0) || !(step2 > 0.0) || nodeCount <= 0) return kNoValue;
    const double fi = (x - min1) / step1;
    const double fj = (y - min2) / step2;
    if (!std::isfinite(fi) || !std::isfinite(fj)) return kNoValue;
    std::int64_t i = 0, j = 0;
    if (NearNode(fi, fj, i, j)) return ApplyValueRule(GetNodeValue(i, j), reference);

    std::int64_t u = ToIndex(std::floor(fi));
    std::int64_t v = ToIndex(std::floor(fj));
    // An odd window is centred on the nearest node, an even one on the cell. For n = 3, fi = 5.3
    // gives nodes 4 to 6 and fi = 5.7 gives 5 to 7; for n = 4, fi = 5.3 gives 4 to 7.
    if (n % 2 == 1) {
        if ((x - min1 - static_cast<double>(u) * step1) / step1 < 0.5) --u;
        if ((y - min2 - static_cast<double>(v) * step2) / step2 < 0.5) --v;
    }
    u += 1 - n / 2;
    v += 1 - n / 2;
    // Across the seam of a full turn the window may leave axis 2, because GetNodeValue wraps the
    // column; on axis 1 it may not.
    if (u < 0 || u + n - 1 >= nodes1 || ((v < 0 || v + n - 1 >= nodes2) && !ClosesTurn()))
        return ApplyValueRule(CellValue(fi, fj, x, y), reference);

    double window[16];
    for (int k = 0; k < n; ++k) {
        for (int m = 0; m < n; ++m) {
            const double value = GetNodeValue(u + k, v + m);
            // A single missing node would spoil the whole window, while CellValue can work with
            // the corners that are left.
            if (value == kNoValue) return ApplyValueRule(CellValue(fi, fj, x, y), reference);
            window[k * n + m] = value;
        }
    }
    const double du = fi - static_cast<double>(u);
    const double dv = fj - static_cast<double>(v);
    double raw;
    if (n == 4) {
        // Both fractions belong to the middle cell, hence the 1 taken off. Axis 1 is passed from
        // the cell's far side: du = 1.3 gives 0.7.
        raw = CubicConvolution4x4(dv - 1.0, 1.0 - (du - 1.0), window);
    } else {
        const auto count = static_cast<std::size_t>(n);
        // Each row is reduced to its value at dv, then one spline through these results is
        // evaluated at du. The work arrays are members and are overwritten for each row, so one
        // object cannot serve two threads at once.
        for (int k = 0; k < n; ++k) {
            std::copy_n(window + k * n, n, rowValues_);
            SplineSecondDerivatives(count, rowValues_, secondDerivatives_);
            columnResults_[k] = SplineEvaluate(count, dv, rowValues_, secondDerivatives_);
        }
        SplineSecondDerivatives(count, columnResults_, secondDerivatives_);
        raw = SplineEvaluate(count, du, columnResults_, secondDerivatives_);
    }
    return ApplyValueRule(raw, reference);
}

// ---- text records ----

bool CGeoidGrid::ParseDmsCorners(const std::string& record, double& latitude, double& longitude, double& value) {
    if (record.size() < 40 || record.compare(0, 3, "GEO") != 0) return false;
    const std::size_t s = record.find('S', 3);
    const std::size_t e = record.find('E', 3);
    if (s == std::string::npos || e == std::string::npos) return false;
    // The value stands between position 3 and the S, the latitude between
    // the S and the E: an S at 3 or an E before the S leaves no such texts.
    if (s < 4 || e < s + 2) return false;
    const std::string valueText = record.substr(3, s - 4);
    const std::string latitudeText = record.substr(s + 1, e - s - 2);
    const std::string longitudeText = record.substr(e + 1, e - s - 1);

    double number = 0.0;
    int used = 0;
    // %n is not counted in the result of sscanf, so 1 means that the number was read.
    if (std::sscanf(valueText.c_str(), "%lf%n", &number, &used) != 1 || !DecimalText(valueText.c_str(), used))
        return false;
    int degrees = 0, minutes = 0;
    double seconds = 0.0;
    if (std::sscanf(latitudeText.c_str(), "%2d%3d%lf%n", &degrees, &minutes, &seconds, &used) != 3 ||
        !DecimalText(latitudeText.c_str(), used))
        return false;
    // South is negative, so all three parts are subtracted: 30 degrees, 15 minutes and 36 seconds
    // give -0.01 - 0.25 - 30 = -30.26.
    const double lat = -(seconds / 3600.0) - minutes / 60.0 - degrees;
    if (std::sscanf(longitudeText.c_str(), "%3d%3d%lf%n", &degrees, &minutes, &seconds, &used) != 3 ||
        !DecimalText(longitudeText.c_str(), used))
        return false;
    const double lon = degrees + minutes / 60.0 + seconds / 3600.0;
    if (!std::isfinite(number) || !std::isfinite(lat) || !std::isfinite(lon)) return false;
    // The results are assigned after the last check, so a rejected record leaves the caller's
    // values as they were.
    value = number;
    latitude = lat;
    longitude = lon;
    return true;
}
