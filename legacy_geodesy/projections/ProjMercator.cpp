/*
 * Holds three cylindrical mappings: Mercator on the ellipsoid, an oblique Mercator along a tilted
 * central line, and a plain scaling of latitude and longitude on a sphere. Init turns the
 * configured origin, scale and angles into the constants that the conversions read, so it has to
 * follow the setters. In the two Mercator classes it may also rewrite the origin fields
 * themselves. Forward conversions end in FinishGrid; the inverses start from UncorrectedGrid and
 * end in FinishGeographic.
 */
#include "legacy_geodesy/projections/ProjMercator.h"

#include "legacy_geodesy/AuxiliaryLatitude.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/ProjectionSteps.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

using LegacyProjection::Eccentricity;
using LegacyProjection::FinishGeographic;
using LegacyProjection::FinishGrid;
using LegacyProjection::kPolarLimit;
using LegacyProjection::LongitudeDifference;
using LegacyProjection::UncorrectedGrid;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2.0;

double ClampLatitude(double phi) { return std::clamp(phi, -kPolarLimit, kPolarLimit); }

}  // namespace

// ---- ProjMercator ---------------------------------------------------------

ProjMercator::ProjMercator(const CEllipsoid* ellipsoid) : CProjection(ellipsoid), e_(Eccentricity(ellipsoid)) {}

void ProjMercator::Init() {
    const double a = GetEllipsoid()->GetSemiMajorAxis();
    // With another scale factor a non-zero latitude stays the origin, and only the false origin is
    // adjusted below. On a sphere a true-scale latitude of 60 degrees gives k1 = 0.5, so scale_ is
    // a / 2.
    if (latitudeOfOrigin_ != 0.0 && scaleFactor_ == 1.0) {
        // A latitude of true scale: the scale of its parallel, origin on the equator.
        const double s = std::sin(latitudeOfOrigin_);
        const double k1 = std::cos(latitudeOfOrigin_) / std::sqrt(1.0 - e_ * e_ * s * s);
        scale_ = a * scaleFactor_ * k1;
        latitudeOfOrigin_ = 0.0;
    } else {
        scale_ = a * scaleFactor_;
    }
    // Projects the origin and shifts the false coordinates so that it lands on the values given,
    // which needs scale_ to be set first. Leaving grid corrections aside, if scale_ times the
    // origin's isometric latitude is 1000000 and the false northing is 0, the origin comes out at
    // 1000000, the false northing becomes -1000000 and the origin then maps to 0. A second Init
    // would shift again when the latitude of origin is not 0.
    CProjectedPoint origin(this);
    GeographicToGrid(CGeographicPoint(latitudeOfOrigin_, centralMeridian_, 0.0), origin);
    falseEasting_ = 2.0 * falseEasting_ - origin.Easting();
    falseNorthing_ = 2.0 * falseNorthing_ - origin.Northing();
}

const char* ProjMercator::GetName() const { return "Mercator"; }

int ProjMercator::IsConformal() const { return 1; }

CProjectedPoint& ProjMercator::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    const double easting = scale_ * LongitudeDifference(in.Longitude(), centralMeridian_) + falseEasting_;
    const double northing = scale_ * IsometricLatitude(in.Latitude(), e_) + falseNorthing_;
    return FinishGrid(*this, in, northing, easting, out);
}

CGeographicPoint& ProjMercator::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = UncorrectedGrid(*this, in);
    const double longitude = (grid.Easting() - falseEasting_) / scale_ + centralMeridian_;
    const double latitude = InverseIsometricLatitude((grid.Northing() - falseNorthing_) / scale_, e_);
    return FinishGeographic(in, latitude, longitude, out);
}

double ProjMercator::GetConvergence(const CGeographicPoint&) const { return 0.0; }

double ProjMercator::GetPointScaleFactor(const CGeographicPoint& point) const {
    const double s = std::sin(point.Latitude());
    return scale_ / GetEllipsoid()->GetSemiMajorAxis() * std::sqrt(1.0 - e_ * e_ * s * s) / std::cos(point.Latitude());
}

std::ostream& ProjMercator::Dump(std::ostream& out) const {
    CProjection::Dump(out);
    out << "Scale:                " << scale_ << "\n";
    return out;
}

// ---- ProjOblMercator ------------------------------------------------------

ProjOblMercator::ProjOblMercator(const CEllipsoid* ellipsoid) : CProjection(ellipsoid), e_(Eccentricity(ellipsoid)) {}

// Equals 1 at the equator, falls towards 0 at the north pole and grows without bound at the south
// pole, which is why the callers keep phi off the exact poles.
double ProjOblMercator::T(double phi) const {
    const double es = e_ * std::sin(phi);
    return std::tan(kPi / 4.0 - phi / 2.0) / std::pow((1.0 - es) / (1.0 + es), e_ / 2.0);
}

void ProjOblMercator::Init() {
    if (latitudeOfOrigin_ >= kHalfPi)
        latitudeOfOrigin_ = kPolarLimit;
    else if (latitudeOfOrigin_ <= -kHalfPi)
        latitudeOfOrigin_ = -kPolarLimit;
    const double phiC = latitudeOfOrigin_;
    const double e2 = e_ * e_;
    const double sinC = std::sin(phiC), cosC = std::cos(phiC);
    const double a = GetEllipsoid()->GetSemiMajorAxis();
    b_ = std::sqrt(1.0 + e2 * std::pow(cosC, 4) / (1.0 - e2));
    aOverB_ = a * scaleFactor_ * std::sqrt(1.0 - e2) / (1.0 - e2 * sinC * sinC);
    a_ = b_ * aOverB_;
    const double t0 = T(phiC);
    d_ = b_ * std::sqrt(1.0 - e2) / (cosC * std::sqrt(1.0 - e2 * sinC * sinC));
    // d_ is 1 for an origin on the equator and rounding may leave it just under, so max keeps the
    // root real. The root takes the sign of phiC in f_ and g, and drops out at the equator.
    const double root = std::sqrt(std::max(d_ * d_, 1.0) - 1.0);
    f_ = d_ + (phiC < 0.0 ? -root : phiC > 0.0 ? root : 0.0);
    // On a sphere b_ is 1; phiC = 30 degrees then gives d_ = 1.1547, root = 0.5774, f_ = 1.7321
    // and t0 = 0.5774, so h_ = 1.
    h_ = f_ * std::pow(t0, b_);
    // gamma0 = asin(sin alpha / D) and asin(G tan gamma0), G = (F - 1/F)/2
    // = +-sqrt(D^2 - 1), in their atan2 forms: at alpha = 90 degrees the
    // asin arguments are 1 in exact arithmetic and round just below it,
    // where asin turns an ulp into 1e-8 rad (9 cm on the ground).
    const double sinAlpha = std::sin(alphaC_), cosAlpha = std::fabs(std::cos(alphaC_));
    const double gamma0 = std::atan2(sinAlpha, std::sqrt(std::max(d_ * d_ - sinAlpha * sinAlpha, 0.0)));
    sinGamma0_ = std::sin(gamma0);
    cosGamma0_ = std::cos(gamma0);
    sinGammaC_ = std::sin(gammaC_);
    cosGammaC_ = std::cos(gammaC_);
    const double g = phiC < 0.0 ? -root : phiC > 0.0 ? root : 0.0;
    // The conversions measure longitude from lambda0_, not from centralMeridian_. cosAlpha is an
    // absolute value so that this atan2 stays within 90 degrees either side of 0, like the asin it
    // replaces.
    lambda0_ = LongitudeDifference(centralMeridian_ - std::atan2(g * sinAlpha, d_ * cosAlpha) / b_, 0.0);
    uc_ = 0.0;
    // Variant B counts u from the projection centre, so uc_ is the distance to it along the
    // central line. At an azimuth of 90 degrees the cosine is mere rounding noise, and the angle
    // is taken from alphaC_ itself.
    if (mode_ == kVariantB) {
        uc_ = std::fabs(alphaC_ - kHalfPi) < 1e-10 ? std::fabs(aOverB_ * alphaC_)
                                                  : std::fabs(aOverB_ * std::atan2(root, std::cos(alphaC_)));
        if (phiC < 0.0) uc_ = -uc_;
    }
}

const char* ProjOblMercator::GetName() const {
    return mode_ == kVariantB ? "Hotine Oblique Mercator (Variant B)" : "Hotine Oblique Mercator (Variant A)";
}

int ProjOblMercator::IsConformal() const { return 1; }

CProjectedPoint& ProjOblMercator::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    const double phi = ClampLatitude(in.Latitude());
    const double dLambda = LongitudeDifference(in.Longitude(), lambda0_);
    const double p = h_ / std::pow(T(phi), b_);
    // s and t are the hyperbolic sine and cosine of ln p, so t is at least 1 and can serve as a
    // divisor.
    const double s = (p - 1.0 / p) / 2.0;
    const double t = (p + 1.0 / p) / 2.0;
    const double v = std::sin(b_ * dLambda);
    const double bigU = (s * sinGamma0_ - v * cosGamma0_) / t;
    const double smallV = aOverB_ * std::log((1.0 - bigU) / (1.0 + bigU)) / 2.0;
    double u = aOverB_ * std::atan2(s * cosGamma0_ + v * sinGamma0_, std::cos(b_ * dLambda));
    if (mode_ == kVariantB) u -= uc_;
    // Turns the skewed axes by gammaC_ to grid east and north; at 90 degrees easting follows u and
    // northing follows -smallV. The inverse applies the transposed rotation before it restores
    // uc_.
    const double easting = smallV * cosGammaC_ + u * sinGammaC_ + falseEasting_;
    const double northing = u * cosGammaC_ - smallV * sinGammaC_ + falseNorthing_;
    return FinishGrid(*this, in, northing, easting, out);
}

CGeographicPoint& ProjOblMercator::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = UncorrectedGrid(*this, in);
    const double x = grid.Easting() - falseEasting_;
    const double y = grid.Northing() - falseNorthing_;
    const double v = x * cosGammaC_ - y * sinGammaC_;
    double u = y * cosGammaC_ + x * sinGammaC_;
    if (mode_ == kVariantB) u += uc_;
    const double p = std::exp(-v / aOverB_);
    const double s = (p - 1.0 / p) / 2.0;
    const double t = (p + 1.0 / p) / 2.0;
    const double bigV = std::sin(u / aOverB_);
    const double bigU = (bigV * cosGamma0_ + s * sinGamma0_) / t;
    const double tPrime = std::pow(h_ / std::sqrt((1.0 + bigU) / (1.0 - bigU)), 1.0 / b_);
    const double chi = kHalfPi - 2.0 * std::atan(tPrime);
    const double latitude = LatitudeFromConformal(chi, e_);
    const double longitude = lambda0_ - std::atan2(s * cosGamma0_ - bigV * sinGamma0_, std::cos(u / aOverB_)) / b_;
    return FinishGeographic(in, latitude, longitude, out);
}

std::ostream& ProjOblMercator::Dump(std::ostream& out) const {
    char text[24];
    CProjection::Dump(out);
    out << "Azimuth central line: " << FormatDms(4, alphaC_, text, sizeof text) << "\n";
    out << "Rectified skew angle: " << FormatDms(4, gammaC_, text, sizeof text) << "\n";
    return out;
}

// ---- ProjRectangular ------------------------------------------------------

ProjRectangular::ProjRectangular(const CEllipsoid* ellipsoid) : CProjection(ellipsoid) {}

void ProjRectangular::SetRadius(double radius) {
    // A radius of 0 or less, or NaN, is ignored and the previous one kept.
    if (radius > 0.0) radius_ = radius;
}

void ProjRectangular::SetReferenceLatitude(double phi1) {
    // At a pole the cosine would be practically 0, and kE_, which is built from it, is a divisor
    // in GridToGeographic. Such latitudes therefore fall back to the equator.
    if (phi1 == 0.0 || std::fabs(phi1) >= kHalfPi) {
        mode_ = kPlateCarree;
        phi1_ = 0.0;
        cosPhi1_ = 1.0;
    } else {
        mode_ = kEquirectangular;
        phi1_ = phi1;
        cosPhi1_ = std::cos(phi1);
    }
}

void ProjRectangular::Init() {
    kN_ = radius_ * scaleFactor_;
    // At phi1_ = 60 degrees kE_ is half kN_, so a degree of longitude is drawn half as wide as a
    // degree of latitude is high.
    kE_ = kN_ * cosPhi1_;
}

const char* ProjRectangular::GetName() const {
    // The literal is split because a hex escape takes in the hex digits that follow it: unsplit,
    // the final e would be read as part of \xE9.
    return mode_ == kEquirectangular ? "Equirectangular (Spherical Earth)" : "Plate Carr\xE9" "e (Spherical Earth)";
}

int ProjRectangular::IsConformal() const { return 0; }

CProjectedPoint& ProjRectangular::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    const double easting = kE_ * LongitudeDifference(in.Longitude(), centralMeridian_) + falseEasting_;
    const double northing = kN_ * (in.Latitude() - latitudeOfOrigin_) + falseNorthing_;
    return FinishGrid(*this, in, northing, easting, out);
}

CGeographicPoint& ProjRectangular::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = UncorrectedGrid(*this, in);
    const double longitude = (grid.Easting() - falseEasting_) / kE_ + centralMeridian_;
    const double latitude = (grid.Northing() - falseNorthing_) / kN_ + latitudeOfOrigin_;
    return FinishGeographic(in, latitude, longitude, out);
}

double ProjRectangular::GetConvergence(const CGeographicPoint&) const { return 0.0; }

std::ostream& ProjRectangular::Dump(std::ostream& out) const {
    char text[24];
    CProjection::Dump(out);
    out << "Reference latitude:   " << FormatDms(1, phi1_, text, sizeof text) << "\n";
    out << "Radius earth sphere:  " << radius_ << "\n";
    return out;
}
