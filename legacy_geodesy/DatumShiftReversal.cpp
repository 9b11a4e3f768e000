/*
 * Turns a stored datum shift from A to B into the shift from B to A by rewriting its byte records.
 * ReverseDatumShift first copies both Helmert sets into Working values, then inverts them either
 * about the geocentre or about the stored origin, negates the rotations not yet inverted, swaps
 * the datum numbers and flushes tiny values to zero. Parameters and rates go through the same
 * steps, each by the convention in its own record. ReverseDatumEpoch reuses that path with
 * temporary parameter and origin records.
 */
#include "legacy_geodesy/DatumShiftReversal.h"

#include "legacy_geodesy/RecordBytes.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

namespace R = DatumShiftRecord;
namespace O = DatumShiftOrigin;

// One arc-second in radians: pi/180 divided by 3600.
constexpr double kArcSecond = 0.017453292519943295 / 3600.0;
constexpr double kMicroRadian = 1e-6;
// Magnitudes below these floors are stored as plain zero by CleanUp; the first serves translations
// and origins, the second rotations and scale.
constexpr double kTranslationFloor = 1e-6;
constexpr double kParameterFloor = 1e-9;

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

using RecordBytes::ReadField;
using RecordBytes::WriteField;

Vec GetVec(const std::uint8_t* p, std::size_t at) {
    return {ReadField<double>(p, at), ReadField<double>(p, at + 8), ReadField<double>(p, at + 16)};
}

void PutVec(std::uint8_t* p, std::size_t at, const Vec& v) {
    for (std::size_t i = 0; i < 3; ++i) WriteField(p, at + 8 * i, v[i]);
}

// Radians per stored unit, with the sign of the frame convention folded in.
double AngleFactor(const std::uint8_t* record) {
    // Only the value 1 selects micro-radians; any other unit code is read as arc-seconds.
    const double unit = ReadField<std::int32_t>(record, R::kRotationUnit) == 1 ? kMicroRadian : kArcSecond;
    return ReadField<std::int32_t>(record, R::kFrameFlag) == 1 ? -unit : unit;
}

// R1(rx)·R2(ry)·R3(rz): the transpose of the forward rotation Rz·Ry·Rx.
Mat Rotation(const Vec& r) {
    const double cx = std::cos(r[0]), sx = std::sin(r[0]);
    const double cy = std::cos(r[1]), sy = std::sin(r[1]);
    const double cz = std::cos(r[2]), sz = std::sin(r[2]);
    return {{{cz * cy, sz * cy, -sy},
             {cz * sy * sx - sz * cx, cz * cx + sz * sy * sx, cy * sx},
             {cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx}}};
}

// The angles whose forward rotation Rz·Ry·Rx is m (a Z-Y-X decomposition).
// Negated angles only invert the rotation to first order.
Vec ForwardAngles(const Mat& m) {
    return {std::atan2(m[2][1], m[2][2]), std::asin(-m[2][0]), std::atan2(m[1][0], m[0][0])};
}

// A decoded copy of one record, so the inversion can overwrite the record while still reading the
// old values. Here k is the reciprocal scale: 10 ppm gives 1 / 1.00001, about 0.99999.
struct Working {
    Vec t;
    Vec r;  // radians, frame sign applied
    double scale;
    double k;
};

Working Read(const std::uint8_t* record) {
    Working w;
    w.t = GetVec(record, R::kTranslation);
    const double factor = AngleFactor(record);
    w.r = GetVec(record, R::kRotation);
    // Unit and frame sign both go in here, so the formulas below need a single sign convention.
    // InvertAboutGeocentre divides by the same factor before it stores angles again.
    for (double& a : w.r) a *= factor;
    w.scale = ReadField<double>(record, R::kScale);
    w.k = 1.0 / (1.0 + w.scale * 1e-6);
    return w;
}

// Inverts translations, scale and (for the rigorous convention) rotations of
// a record about the geocentre; the other conventions' rotations are negated
// later with everyone else's. Returns whether the rotations were written.
bool InvertAboutGeocentre(std::uint8_t* record, const Working& w) {
    const std::int32_t convention = ReadField<std::int32_t>(record, R::kConvention);
    const Vec& t = w.t;
    // These conventions are inverted by sign alone. The false result leaves the rotations to
    // NegateRotations.
    if (convention == 1 || convention == 2) {
        PutVec(record, R::kTranslation, {-t[0], -t[1], -t[2]});
        WriteField(record, R::kScale, -w.scale);
        return false;
    }
    const double rx = w.r[0], ry = w.r[1], rz = w.r[2], k = w.k;
    if (convention == -1) {
        // The transposed rotation to first order, with angles in place of sines, k on the
        // diagonal, applied to the negated translation. With no rotations, a translation of 100
        // and a scale of 10 ppm become about -99.999.
        PutVec(record, R::kTranslation,
               {-k * t[0] - rz * t[1] + ry * t[2], rz * t[0] - k * t[1] - rx * t[2], -ry * t[0] + rx * t[1] - k * t[2]});
        // The reciprocal scale to second order: 10 ppm becomes -10 + 0.0001 = -9.9999 ppm.
        WriteField(record, R::kScale, -w.scale + w.scale * w.scale * 1e-6);
        return false;
    }
    const Mat m = Rotation(w.r);
    Vec inverse{};
    // Solving x' = t + (1 + s) R x for x gives the translation -k times the transposed R times t,
    // which is why t is rotated and scaled as well as negated.
    for (std::size_t i = 0; i < 3; ++i) inverse[i] = -k * (m[i][0] * t[0] + m[i][1] * t[1] + m[i][2] * t[2]);
    PutVec(record, R::kTranslation, inverse);
    WriteField(record, R::kScale, (k - 1.0) * 1e6);
    Vec angles = ForwardAngles(m);
    const double factor = AngleFactor(record);
    // Dividing by the factor restores the record's own unit and frame sign, so the flag and unit
    // fields stay valid unchanged.
    for (double& a : angles) a /= factor;
    PutVec(record, R::kRotation, angles);
    return true;
}

void NegateTranslationAndScale(std::uint8_t* record) {
    const Vec t = GetVec(record, R::kTranslation);
    PutVec(record, R::kTranslation, {-t[0], -t[1], -t[2]});
    WriteField(record, R::kScale, -ReadField<double>(record, R::kScale));
}

void NegateRotations(std::uint8_t* record) {
    const Vec r = GetVec(record, R::kRotation);
    PutVec(record, R::kRotation, {-r[0], -r[1], -r[2]});
}

// The numbers come from the parameter record and are written into every record passed, whatever
// pair it held before. The two offsets are the same in the three record layouts, so one function
// serves them all.
void SwapDatums(std::uint8_t* record, std::int32_t a, std::int32_t b) {
    if (!record) return;
    WriteField(record, R::kDatumA, b);
    WriteField(record, R::kDatumB, a);
}

// Also turns the -0.0 left by negating a zero into 0.0. A NaN fails the comparison and is kept.
double Floor(double v, double limit) { return std::fabs(v) < limit ? 0.0 : v; }

void CleanUp(std::uint8_t* record) {
    Vec t = GetVec(record, R::kTranslation);
    Vec r = GetVec(record, R::kRotation);
    for (double& v : t) v = Floor(v, kTranslationFloor);
    for (double& v : r) v = Floor(v, kParameterFloor);
    PutVec(record, R::kTranslation, t);
    PutVec(record, R::kRotation, r);
    WriteField(record, R::kScale, Floor(ReadField<double>(record, R::kScale), kParameterFloor));
}

}  // namespace

void ReverseDatumShift(std::uint8_t* parameters, std::uint8_t* origin, std::uint8_t* rates, std::uint8_t* epoch) {
    if (!parameters || !rates) return;
    // Everything is decoded before the first write, since the steps below overwrite the same
    // bytes.
    const Working p = Read(parameters);
    const Working v = Read(rates);
    const std::int32_t a = ReadField<std::int32_t>(parameters, R::kDatumA);
    const std::int32_t b = ReadField<std::int32_t>(parameters, R::kDatumB);
    const std::int32_t mode = origin ? ReadField<std::int32_t>(origin, O::kOriginMode) : 0;

    bool parametersRotated = false;
    bool ratesRotated = false;
    if (mode == 0) {
        parametersRotated = InvertAboutGeocentre(parameters, p);
        ratesRotated = InvertAboutGeocentre(rates, v);
        // A shift about the geocentre needs no origin, so the stored coordinates are cleared.
        if (origin) PutVec(origin, O::kOrigin, {0.0, 0.0, 0.0});
    } else if (mode == 1) {
        const Vec o = GetVec(origin, O::kOrigin);
        // The reverse shift turns about the image of the origin in the other datum: an origin X0
        // of 1000 with a translation of 50 becomes 1050. After that, plain negation of translation
        // and scale is enough.
        PutVec(origin, O::kOrigin, {o[0] + p.t[0], o[1] + p.t[1], o[2] + p.t[2]});
        NegateTranslationAndScale(parameters);
        NegateTranslationAndScale(rates);
    }
    // A rigorous record already holds its inverse angles; negating them again would undo the
    // inversion.
    if (!parametersRotated) NegateRotations(parameters);
    if (!ratesRotated) NegateRotations(rates);

    SwapDatums(parameters, a, b);
    SwapDatums(rates, a, b);
    SwapDatums(origin, a, b);
    SwapDatums(epoch, a, b);

    CleanUp(parameters);
    CleanUp(rates);
    if (origin) {
        Vec o = GetVec(origin, O::kOrigin);
        for (double& x : o) x = Floor(x, kTranslationFloor);
        PutVec(origin, O::kOrigin, o);
    }
}

void ReverseDatumEpoch(std::uint8_t* rates, std::uint8_t* epoch) {
    if (!rates) return;
    std::uint8_t parameters[R::kSize] = {};
    // The eight words are the 32 bytes ahead of the translation, so the datum numbers, frame flag,
    // unit and convention match the rates while the shift values stay zero.
    std::memcpy(parameters, rates, 8 * sizeof(std::int32_t));
    // A zero origin record has mode 0, which sends the rates through the geocentre branch. Both
    // local records are discarded afterwards.
    std::uint8_t origin[O::kSize] = {};
    ReverseDatumShift(parameters, origin, rates, epoch);
}
