/*
 * Holds an ellipsoid's axes and derived constants and uses them to convert between geographic and
 * geocentric coordinates. The constructors bring the axes into the wanted length unit, then
 * SetAxes or SetAxisAndFlattening fills the eccentricities and flattening that the radius
 * functions and conversions read. An attached prime meridian is applied within the geocentric
 * conversions, while a datum grid acts only through its own calls. Lengths passed to the
 * conversions must be in the same unit as the axes, and angles are in radians.
 */
#include "legacy_geodesy/Ellipsoid.h"

#include "geo2/items/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/shifts/NadconGrid.h"
#include "legacy_geodesy/shifts/PrimeMeridian.h"
#include "platform/units/UnitLibrary.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>

namespace Units = Orv::Platform::Units;

namespace {

// Metres per survey unit, 1 when the unit library gives none.
double FactorOrOne(double factor) { return factor == 0.0 ? 1.0 : factor; }

// The name of a "Datum Ellipsoid" record: at most 20 characters, without
// trailing white space (the first character always stays).
std::string EntryEllipsoidName(const DatumEntry& entry) {
    // The count stops at 20 even without a terminating zero, and the string is built from that
    // length. The cast to unsigned char below keeps isspace defined for characters above 127.
    std::size_t length = strnlen(entry.ellipsoidName, 20);
    while (length > 1 && std::isspace(static_cast<unsigned char>(entry.ellipsoidName[length - 1]))) --length;
    return std::string(entry.ellipsoidName, length);
}

}  // namespace

// The axis functions are geo2's; only the first eccentricity of a sphere
// differs: 1 here, where geo2 answers 0.
double SemiMinorAxis(double a, double inverseFlattening) { return Orv::geo2::semi_minor_axis(a, inverseFlattening); }

double InverseFlattening(double a, double b) { return Orv::geo2::inverse_flattening(a, b); }

double Flattening(double a, double b) { return Orv::geo2::flattening(a, b); }

double FirstEccentricity(double inverseFlattening, bool squared) {
    if (inverseFlattening == 0.0) return 1.0;
    return Orv::geo2::eccentricity(inverseFlattening, squared);
}

double SecondEccentricity(double inverseFlattening, bool squared) {
    return Orv::geo2::second_eccentricity(inverseFlattening, squared);
}

CEllipsoid::CEllipsoid(const char* name, double a, double b, double unitFactor) {
    SetName(name);
    const double conv = Units::GetConvToMeters();
    // Rescales only when the units differ. An axis of 6378137 m with a survey unit of 0.3048 m is
    // held as about 20925646.33. With a survey factor of 0 the axes stay as given and the stored
    // factor is 1.
    if (!Units::CompareConvToMeters(conv, unitFactor) && conv != 0.0) {
        a *= unitFactor / conv;
        b *= unitFactor / conv;
    }
    SetAxes(a, b);
    unitFactor_ = FactorOrOne(conv);
}

CEllipsoid::CEllipsoid(const char* name, double a, double, double inverseFlattening, double unitFactor,
                       double targetFactor) {
    SetName(name);
    if (targetFactor == 0.0) targetFactor = Units::GetConvToMeters();
    // Only the semi-major axis needs scaling, because the semi-minor one is derived from it
    // afterwards and the inverse flattening has no unit.
    if (!Units::CompareConvToMeters(targetFactor, unitFactor) && targetFactor != 0.0) a *= unitFactor / targetFactor;
    SetAxisAndFlattening(a, inverseFlattening);
    unitFactor_ = FactorOrOne(targetFactor);
}

CEllipsoid::CEllipsoid(const DatumEntry& entry)
    : CEllipsoid(EntryEllipsoidName(entry).c_str(), entry.semiMajorAxis, 0.0, entry.inverseFlattening,
                 entry.unitFactor, 0.0) {}

CEllipsoid::~CEllipsoid() = default;

void CEllipsoid::SetName(const char* name) {
    if (name)
        name_.emplace(name);
    else
        name_.reset();
}

void CEllipsoid::SetAxes(double a, double b) {
    a_ = a;
    b_ = b;
    // The squared eccentricities share this numerator: over a squared it gives the first, over b
    // squared the second. They are ratios, so the unit of the axes cancels out.
    const double d = a * a - b * b;
    e2_ = d / (a * a);
    ep2_ = d / (b * b);
    f_ = 1.0 - b / a;
}

void CEllipsoid::SetAxisAndFlattening(double a, double inverseFlattening) {
    a_ = a;
    // Zero stands for a sphere and is handled apart, since the reciprocal below would be infinite.
    if (inverseFlattening == 0.0) {
        b_ = a;
        f_ = e2_ = ep2_ = 0.0;
        return;
    }
    // For example, 6378137 with 298.257223563 gives f of about 0.00335281 and b of about
    // 6356752.314.
    f_ = 1.0 / inverseFlattening;
    b_ = (1.0 - f_) * a;
    const double d = a * a - b_ * b_;
    e2_ = d / (a * a);
    ep2_ = d / (b_ * b_);
}

// Runs through all the checks rather than stopping at the first failure, so one call reports every
// problem. The negated comparisons also reject NaN. A sphere does not pass, as its eccentricities
// are 0.
bool CEllipsoid::IsValid() const {
    bool valid = true;
    auto fail = [&valid](const char* text) {
        std::fputs(text, stdout);
        valid = false;
    };
    if (!name_) fail("Invalid Name\n");
    if (!(a_ > 0.0)) fail("Invalid SemiMajor Axis\n");
    if (!(b_ > 0.0)) fail("Invalid SemiMinor Axis\n");
    if (!(e2_ > 0.0)) fail("Invalid First Eccentricity\n");
    if (!(ep2_ > 0.0)) fail("Invalid Second Eccentricity\n");
    return valid;
}

double CEllipsoid::MeridianRadius(double s) const {
    const double w2 = 1.0 - e2_ * s * s;
    // The divisor is W cubed, formed without a call to pow. The radius grows from a(1 - e^2) at
    // the equator to a^2/b at the pole.
    return a_ * (1.0 - e2_) / (w2 * std::sqrt(w2));
}

// Equals a at the equator and a^2/b at the pole, where it meets the meridian radius.
double CEllipsoid::PrimeVerticalRadius(double s) const { return a_ / std::sqrt(1.0 - e2_ * s * s); }

double CEllipsoid::LatitudeFunctionW(double s) const { return std::sqrt(1.0 - e2_ * s * s); }

double CEllipsoid::LatitudeFunctionV(double c) const { return std::sqrt(1.0 + ep2_ * c * c); }

void CEllipsoid::GeographicToCartesian(const CGeographicPoint& geographic, CCartesianPoint& cartesian) const {
    const double phi = geographic.Latitude();
    double lambda = geographic.Longitude();
    // Geocentric axes count longitude from Greenwich, so the datum's own meridian has to be added
    // before the sines and cosines are taken.
    if (primeMeridian_) lambda = primeMeridian_->AddTo(lambda);
    const double h = geographic.Height();
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double n = PrimeVerticalRadius(s);
    cartesian.Set((n + h) * c * std::cos(lambda), (n + h) * c * std::sin(lambda), ((1.0 - e2_) * n + h) * s);
    // Ties the result to this ellipsoid, which assigning it back to a geographic point relies on
    // to find its conversion.
    cartesian.SetEllipsoid(this);
}

// Solves for latitude and height by fixed-point iteration, since each depends on the other.
// Non-finite input gives a failed point, and points close to the polar axis are answered directly
// because the quotient z / p breaks down there.
void CEllipsoid::CartesianToGeographic(const CCartesianPoint& cartesian, CGeographicPoint& geographic) const {
    const double x = cartesian.X();
    const double y = cartesian.Y();
    const double z = cartesian.Z();
    geographic.SetEllipsoid(this);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        geographic.SetFailed();
        return;
    }
    const double p2 = x * x + y * y;
    // This compares a squared distance, so the branch covers points within about 0.032 axis units
    // of the polar axis.
    if (p2 < 0.001) {
        // On the polar axis the longitude is undefined; the centre has no latitude.
        if (z > 0.001 || z < -0.001) {
            geographic.SetLatitude(z > 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0);
            geographic.SetHeight(std::fabs(z) - b_);
        } else {
            geographic.SetLatitude(0.0);
            // At the centre, latitude 0 is a chosen answer, and the height is then measured down
            // from the equator.
            geographic.SetHeight(-a_);
        }
        geographic.SetLongitude(0.0);
        return;
    }
    const double r = std::sqrt(p2 + z * z);
    double h = r - a_;
    const double lambda = std::atan2(y, x);
    const double p = std::sqrt(p2);
    const double t = z / p;
    // The starting latitude puts a / r in place of N / (N + h), which is already close for points
    // near the surface.
    double phi = std::atan(t / (1.0 - e2_ * a_ / r));
    // The height along the normal as p cos(phi) + z sin(phi) - a w: the form
    // p / cos(phi) - N divides by a cosine that near the polar axis holds
    // few correct digits (0.15 m of height at 3 cm from the axis).
    auto heightAt = [&](double latitude) {
        const double s = std::sin(latitude);
        return p * std::cos(latitude) + z * s - a_ * std::sqrt(1.0 - e2_ * s * s);
    };
    for (int i = 0; i < 50; ++i) {
        const double s = std::sin(phi);
        const double n = a_ / std::sqrt(1.0 - e2_ * s * s);
        const double hNext = heightAt(phi);
        // From tan(phi) = (z / p) / (1 - e^2 N / (N + h)), with N and h taken at the previous
        // latitude.
        const double phiNext = std::atan(t / (1.0 - e2_ * n / (hNext + n)));
        // Both values must settle: 2e-11 radians is about 0.13 mm on an Earth-sized ellipsoid.
        // After 50 rounds the latest values are used as they are.
        const bool done = std::fabs(phiNext - phi) < 2e-11 && std::fabs(hNext - h) < 1e-4;
        phi = phiNext;
        h = hNext;
        if (done) break;
    }
    // The height of the latitude found (first-order insensitive to its
    // last step).
    h = heightAt(phi);
    geographic.SetLatitude(phi);
    geographic.SetHeight(h);
    double longitude = lambda;
    if (primeMeridian_) {
        longitude = primeMeridian_->SubtractFrom(longitude);
        // Taking off the meridian can leave the range of one turn around zero: a result of -3.4
        // comes back as about 2.883.
        NormalizeLongitude(longitude);
    }
    geographic.SetLongitude(longitude);
}

void CEllipsoid::ApplyDatumGrid(CGeographicPoint& geographic, bool forward) const {
    // Grids of another kind are passed over here and are reached only through ApplyAnyDatumGrid.
    if (datumGrid_ && datumGrid_->Kind() == 3) ApplyAnyDatumGrid(geographic, forward);
}

void CEllipsoid::ApplyAnyDatumGrid(CGeographicPoint& geographic, bool forward) const {
    if (!datumGrid_) return;
    // The grid works on local copies, and the point is written once both coordinates have been
    // through it.
    double latitude = geographic.Latitude();
    double longitude = geographic.Longitude();
    if (forward)
        datumGrid_->Forward(latitude, longitude);
    else
        datumGrid_->Backward(latitude, longitude);
    geographic.SetLatitude(latitude);
    geographic.SetLongitude(longitude);
}

void CEllipsoid::ApplyPrimeMeridian(CGeographicPoint& geographic, bool toGreenwich) const {
    if (!primeMeridian_) return;
    const double longitude = geographic.Longitude();
    // SetLongitude wraps the sum or difference back into range, so no extra normalising is needed
    // here.
    geographic.SetLongitude(toGreenwich ? primeMeridian_->AddTo(longitude) : primeMeridian_->SubtractFrom(longitude));
}

int CEllipsoid::Identify(double referenceAxis, double referenceInverseFlattening, const char* prefix,
                         const char* part) const {
    const std::string name = name_.value_or(std::string());
    // A sphere is described by an infinite inverse flattening, not by the 0 that the constructors
    // accept for it.
    const double inverseFlattening = f_ == 0.0 ? std::numeric_limits<double>::infinity() : 1.0 / f_;
    // The reference axes are in metres, so the held axis is multiplied by its unit factor first;
    // otherwise an ellipsoid held in feet could not match.
    return MatchDatumDescriptions({a_ * unitFactor_, inverseFlattening, name, name},
                                  {referenceAxis, referenceInverseFlattening, prefix, part});
}

int CEllipsoid::IsWgs84() const { return Identify(6378137.0, 298.257223563, "WGS", "84"); }
// Shares its axis with WGS 84 and differs by only about 1.5e-6 in inverse flattening, so the
// digits of both constants matter.
int CEllipsoid::IsGrs80() const { return Identify(6378137.0, 298.257222101, "GRS", "80"); }
int CEllipsoid::IsInternational1924() const { return Identify(6378388.0, 297.0, "Int", "1924"); }
int CEllipsoid::IsClarke1866() const { return Identify(6378206.4, 294.9786982139, "Clarke", "1866"); }
int CEllipsoid::IsBessel1841() const { return Identify(6377397.155, 299.1528128, "Bessel", "1841"); }
int CEllipsoid::IsAiry1830() const { return Identify(6377563.396, 299.3249646, "Airy", "1830"); }
// Has the same inverse flattening as Airy 1830; the axes, about 223 m apart, and the year tell
// them apart.
int CEllipsoid::IsAiryModified1849() const { return Identify(6377340.189, 299.3249646, "Airy", "1849"); }

std::ostream& operator<<(std::ostream& out, const CEllipsoid& ellipsoid) {
    const char* name = ellipsoid.GetName();
    // A missing name is printed as empty text, because a null character pointer must not be
    // streamed. The axes below appear in the held unit, not in metres.
    out << "Datum ellipsoid: " << (name ? name : "") << std::endl;
    out << "Semi-major axis: " << ellipsoid.GetSemiMajorAxis() << std::endl;
    out << "Semi-minor axis: " << ellipsoid.GetSemiMinorAxis() << std::endl;
    return out;
}
