/*
 * Maps points as polar coordinates about the apex of a cone: the latitude gives the radius rho,
 * and the longitude difference times the cone constant n_ gives the angle theta. Init derives n_
 * and the radii from the standard parallels and the origin, so the setters come first and the
 * conversions after. The two-parallel conformal class replaces Init and the texts but inherits
 * both conversions; the equal-area class has its own. For a southern cone n_ is negative and rho
 * turns negative with it, so the inverses flip signs to recover the angle.
 */
#include "legacy_geodesy/projections/ProjConic.h"

#include "legacy_geodesy/AuxiliaryLatitude.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/ProjectionSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>

using LegacyProjection::Eccentricity;
using LegacyProjection::FinishGeographic;
using LegacyProjection::FinishGrid;
using LegacyProjection::LongitudeDifference;
using LegacyProjection::UncorrectedGrid;

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;
// 29.2985 arc-seconds: the Belgian grid's turn of the cone.
constexpr double kBelgianBeta = 0.0001420431363598774;
constexpr double kMichiganScale = 1.0000382;

// nu(phi) cos(phi): the radius of the parallel.
double ParallelRadius(const CEllipsoid* ellipsoid, double e, double phi) {
    const double s = std::sin(phi);
    return ellipsoid->GetSemiMajorAxis() / std::sqrt(1.0 - e * e * s * s) * std::cos(phi);
}

void DumpParallel(std::ostream& out, const char* label, double phi) {
    char text[24];
    out << label << FormatDms(1, phi, text, sizeof text) << "\n";
}

}  // namespace

// ---- ProjLambert1 ---------------------------------------------------------

ProjLambert1::ProjLambert1(const CEllipsoid* ellipsoid) : CProjection(ellipsoid), e_(Eccentricity(ellipsoid)) {}

// Expects n_ to be set and non-zero, as it divides. k_ is chosen so that rho at phi1_ equals
// scaleFactor_ times the parallel's radius over n_, which makes the map scale along that parallel
// scaleFactor_. k_, and with it rho, takes the sign of n_.
void ProjLambert1::SetRadii() {
    k_ = scaleFactor_ * ParallelRadius(GetEllipsoid(), e_, phi1_) * std::exp(n_ * IsometricLatitude(phi1_, e_)) / n_;
    rho0_ = k_ / std::exp(n_ * IsometricLatitude(latitudeOfOrigin_, e_));
}

void ProjLambert1::Init() {
    // The conversions work in mirrored eastings: a false easting of 500000 and a rho sin(theta) of
    // 1000 give -499000, which GeographicToGrid negates to 499000. The negated false easting is
    // stored, so a second Init without setting it again would undo the flip.
    if (mode_ == kWestOrientated) falseEasting_ = -falseEasting_;
    n_ = std::sin(phi1_);
    if (std::fabs(n_) < 1e-8) n_ = 1.0;
    SetRadii();
}

const char* ProjLambert1::GetName() const {
    return mode_ == kWestOrientated ? "Lambert Conic Conformal (1SP West Orientated)"
                                    : "Lambert Conic Conformal (One Standard Parallel)";
}

int ProjLambert1::IsConformal() const { return 1; }

CProjectedPoint& ProjLambert1::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    const double rho = k_ / std::exp(n_ * IsometricLatitude(in.Latitude(), e_));
    const double theta = n_ * LongitudeDifference(in.Longitude(), centralMeridian_) - beta_;
    double easting = rho * std::sin(theta) + falseEasting_;
    const double northing = falseNorthing_ + rho0_ - rho * std::cos(theta);
    if (mode_ == kWestOrientated) easting = -easting;
    return FinishGrid(*this, in, northing, easting, out);
}

CGeographicPoint& ProjLambert1::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = UncorrectedGrid(*this, in);
    const double easting = mode_ == kWestOrientated ? -grid.Easting() : grid.Easting();
    double x = easting - falseEasting_;
    double y = rho0_ - (grid.Northing() - falseNorthing_);
    double rho = std::hypot(x, y);
    // The cone's sign, not that of the parallels, says which pole is the apex.
    if (rho < 1.0) return FinishGeographic(in, n_ < 0.0 ? -kHalfPi : kHalfPi, centralMeridian_, out);
    // For a southern cone the forward rho was negative, but hypot returns it positive. Flipping
    // all three values restores the forward signs, so atan2 returns theta itself and k_ / rho
    // stays positive for the logarithm.
    if (n_ < 0.0) {
        rho = -rho;
        x = -x;
        y = -y;
    }
    const double longitude = (std::atan2(x, y) + beta_) / n_ + centralMeridian_;
    const double latitude = InverseIsometricLatitude(std::log(k_ / rho) / n_, e_);
    return FinishGeographic(in, latitude, longitude, out);
}

double ProjLambert1::GetConvergence(const CGeographicPoint& point) const {
    // The angle of the forward conversion, continuous across the equator and
    // with the Belgian turn.
    return n_ * LongitudeDifference(point.Longitude(), centralMeridian_) - beta_;
}

std::ostream& ProjLambert1::Dump(std::ostream& out) const {
    CProjection::Dump(out);
    DumpParallel(out, "Standard parallel 1:  ", phi1_);
    return out;
}

// ---- ProjLambert2 ---------------------------------------------------------

ProjLambert2::ProjLambert2(const CEllipsoid* ellipsoid) : ProjLambert1(ellipsoid) { mode_ = kTwoParallels; }

void ProjLambert2::Init() {
    beta_ = mode_ == kBelgium ? kBelgianBeta : 0.0;
    // Replaces whatever scaleFactor_ held, and must do so before SetRadii, which multiplies it
    // into k_.
    if (mode_ == kMichigan) scaleFactor_ = kMichiganScale;
    // Equal scale on both parallels requires r1 exp(n psi1) = r2 exp(n psi2), which solves to the
    // quotient below. When the parallels coincide that is 0 / 0, and its limit sin(phi1) is used.
    // As k_ is then the same from either parallel, SetRadii can work from phi1_ alone.
    if (std::fabs(phi1_ - phi2_) < 1e-8) {
        n_ = std::sin(phi1_);
    } else {
        n_ = std::log(ParallelRadius(GetEllipsoid(), e_, phi1_) / ParallelRadius(GetEllipsoid(), e_, phi2_)) /
             (IsometricLatitude(phi2_, e_) - IsometricLatitude(phi1_, e_));
    }
    if (std::fabs(n_) < 1e-8) n_ = 1.0;
    SetRadii();
}

const char* ProjLambert2::GetName() const {
    switch (mode_) {
        case kBelgium: return "Lambert Conic Conformal (2SP Belgium)";
        case kMichigan: return "Lambert Conic Conformal (2SP Michigan)";
        default: return "Lambert Conic Conformal (Two Standard Parallels)";
    }
}

std::ostream& ProjLambert2::Dump(std::ostream& out) const {
    ProjLambert1::Dump(out);
    DumpParallel(out, "Standard parallel 2:  ", phi2_);
    return out;
}

// ---- ProjAlbers -----------------------------------------------------------

ProjAlbers::ProjAlbers(const CEllipsoid* ellipsoid) : CProjection(ellipsoid), e_(Eccentricity(ellipsoid)) {}

double ProjAlbers::Q(double phi) const { return AuthalicQ(phi, e_); }

void ProjAlbers::Init() {
    const double e2 = e_ * e_;
    // m2 is the squared radius of a parallel in units of a. On a sphere, where q is 2 sin(phi),
    // parallels at 30 and 90 degrees give n_ = (0.75 - 0) / (2 - 1) = 0.75.
    const auto m2 = [e2](double phi) {
        const double s = std::sin(phi), c = std::cos(phi);
        return c * c / (1.0 - e2 * s * s);
    };
    qp_ = Q(kHalfPi);
    // Equal parallels: the limit of the cone constant as they meet.
    n_ = std::fabs(phi1_ - phi2_) < 1e-8 ? std::sin(phi1_) : (m2(phi1_) - m2(phi2_)) / (Q(phi2_) - Q(phi1_));
    // Makes c_ - n_ q equal m2(phi1_) at the first parallel, so rho there is a sqrt(m2) / n_ and
    // the parallel keeps its true length.
    c_ = m2(phi1_) + n_ * Q(phi1_);
    if (IsDegenerate()) {
        aOverN_ = rho0_ = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    aOverN_ = GetEllipsoid()->GetSemiMajorAxis() / n_;
    rho0_ = aOverN_ * std::sqrt(c_ - n_ * Q(latitudeOfOrigin_));
}

const char* ProjAlbers::GetName() const { return "Albers Equal Area"; }

int ProjAlbers::IsConformal() const { return 0; }

CProjectedPoint& ProjAlbers::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    // A degenerate cone gives NaN through rho0 and a/n.
    const double rho = aOverN_ * std::sqrt(c_ - n_ * Q(in.Latitude()));
    const double theta = n_ * LongitudeDifference(in.Longitude(), centralMeridian_);
    const double easting = falseEasting_ + rho * std::sin(theta);
    const double northing = falseNorthing_ + rho0_ - rho * std::cos(theta);
    return FinishGrid(*this, in, northing, easting, out);
}

CGeographicPoint& ProjAlbers::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    // The point record takes no NaN longitude: a degenerate cone says so by
    // the latitude, on the central meridian.
    if (IsDegenerate())
        return FinishGeographic(in, std::numeric_limits<double>::quiet_NaN(), centralMeridian_, out);
    const CProjectedPoint grid = UncorrectedGrid(*this, in);
    double x = grid.Easting() - falseEasting_;
    double y = rho0_ - (grid.Northing() - falseNorthing_);
    const double r = std::hypot(x, y) / aOverN_;
    if (std::fabs(r) < 0.0001) return FinishGeographic(in, latitudeOfOrigin_, centralMeridian_, out);
    if (n_ < 0.0) {
        x = -x;
        y = -y;
    }
    const double longitude = std::atan2(x, y) / n_ + centralMeridian_;
    // Solves r^2 = c_ - n_ q for q, then takes q / qp_ as a sine. The clamp sends positions that
    // match no latitude to a pole instead of NaN.
    const double beta = std::asin(std::clamp((c_ - r * r) / n_ / qp_, -1.0, 1.0));
    return FinishGeographic(in, LatitudeFromAuthalic(beta, e_, 0), longitude, out);
}

std::ostream& ProjAlbers::Dump(std::ostream& out) const {
    CProjection::Dump(out);
    DumpParallel(out, "Standard parallel 1:  ", phi1_);
    DumpParallel(out, "Standard parallel 2:  ", phi2_);
    return out;
}
