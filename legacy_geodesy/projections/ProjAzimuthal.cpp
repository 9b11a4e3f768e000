/*
 * Converts between latitude and longitude and plane coordinates in three independent ways: an
 * equal-area azimuthal map, a local tangent plane, and a grid built on complex polynomials. The
 * first two cache constants in Init, derived from the ellipsoid, the origin and their own
 * settings, so Init must follow the setters and precede a conversion; the polynomial grid caches
 * nothing and reads its origin fields on each call. The equal-area map and the polynomial grid
 * share the UncorrectedGrid, FinishGrid and FinishGeographic steps, while the tangent plane goes
 * through Cartesian coordinates and fills its results itself.
 */
#include "legacy_geodesy/projections/ProjAzimuthal.h"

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

double Asin(double x) { return std::asin(std::clamp(x, -1.0, 1.0)); }

}  // namespace

// ---- ProjLambert ----------------------------------------------------------

ProjLambert::ProjLambert(const CEllipsoid* ellipsoid) : CProjection(ellipsoid), e_(Eccentricity(ellipsoid)) {}

// The oblique branch records the aspect but not the latitude, so Init works from whatever
// latitudeOfOrigin_ already holds. The polar branch snaps the origin to the exact pole.
void ProjLambert::SetPolarAspect(double latitudeOfOrigin) {
    if (std::fabs(latitudeOfOrigin) < kPolarLimit) {
        aspect_ = kOblique;
        return;
    }
    aspect_ = latitudeOfOrigin > 0.0 ? kNorthPolar : kSouthPolar;
    latitudeOfOrigin_ = aspect_ == kNorthPolar ? kHalfPi : -kHalfPi;
}

void ProjLambert::Init() {
    qp_ = AuthalicQ(kHalfPi, e_);
    if (aspect_ != kOblique) {
        latitudeOfOrigin_ = aspect_ == kNorthPolar ? kHalfPi : -kHalfPi;
        // The polar formulas use neither rq_ nor the beta0 terms, so those are left alone here. d_
        // still has to be 1, because GridToGeographic divides dE by it and multiplies dN by it
        // before looking at the aspect.
        d_ = 1.0;
        return;
    }
    const double a = GetEllipsoid()->GetSemiMajorAxis();
    rq_ = a * std::sqrt(qp_ / 2.0);
    halfInverseRq_ = 0.5 / rq_;
    const double beta0 = Asin(AuthalicQ(latitudeOfOrigin_, e_) / qp_);
    sinBeta0_ = std::sin(beta0);
    cosBeta0_ = std::cos(beta0);
    const double s = std::sin(latitudeOfOrigin_);
    // d_ stretches eastings and shrinks northings by the same factor, which keeps areas while
    // making the scale at the origin equal in both directions. It divides by cosBeta0_, which
    // vanishes at a pole, so polar origins need their own branch.
    d_ = a * std::cos(latitudeOfOrigin_) / (std::sqrt(1.0 - e_ * e_ * s * s) * rq_ * cosBeta0_);
}

const char* ProjLambert::GetName() const { return "Lambert Azimuthal Equal Area"; }

int ProjLambert::IsConformal() const { return 0; }

CProjectedPoint& ProjLambert::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    const double dLambda = LongitudeDifference(in.Longitude(), centralMeridian_);
    const double q = AuthalicQ(in.Latitude(), e_);
    const double a = GetEllipsoid()->GetSemiMajorAxis();
    double easting = 0.0, northing = 0.0;
    if (aspect_ == kNorthPolar) {
        // Near the north pole q approaches qp_ and rounding may leave the difference slightly
        // negative; max turns that into rho = 0 instead of NaN.
        const double rho = a * std::sqrt(std::max(qp_ - q, 0.0));
        easting = falseEasting_ + rho * std::sin(dLambda);
        northing = falseNorthing_ - rho * std::cos(dLambda);
    } else if (aspect_ == kSouthPolar) {
        const double rho = a * std::sqrt(std::max(qp_ + q, 0.0));
        easting = falseEasting_ + rho * std::sin(dLambda);
        northing = falseNorthing_ + rho * std::cos(dLambda);
    } else {
        const double beta = Asin(q / qp_);
        const double sinBeta = std::sin(beta), cosBeta = std::cos(beta);
        // The bracket is 1 plus the cosine of the angular distance from the origin on the authalic
        // sphere. At the origin it is 2, so b = rq_. It falls towards 0 near the opposite point,
        // which this projection spreads into a circle, so b grows without bound there.
        const double b = rq_ * std::sqrt(2.0 / (1.0 + sinBeta0_ * sinBeta + cosBeta0_ * cosBeta * std::cos(dLambda)));
        easting = falseEasting_ + b * d_ * cosBeta * std::sin(dLambda);
        northing = falseNorthing_ + (b / d_) * (cosBeta0_ * sinBeta - sinBeta0_ * cosBeta * std::cos(dLambda));
    }
    return FinishGrid(*this, in, northing, easting, out);
}

CGeographicPoint& ProjLambert::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = UncorrectedGrid(*this, in);
    const double dE = grid.Easting() - falseEasting_;
    const double dN = grid.Northing() - falseNorthing_;
    const double x = dE / d_, y = d_ * dN;
    const double rho = std::hypot(x, y);
    // At the origin the direction is undefined and the oblique formula would divide by rho = 0, so
    // a point within 1e-4 grid units gets the origin's own coordinates.
    if (rho <= 1e-4) return FinishGeographic(in, latitudeOfOrigin_, centralMeridian_, out);
    const double a = GetEllipsoid()->GetSemiMajorAxis();
    double beta = 0.0, longitude = 0.0;
    if (aspect_ == kNorthPolar) {
        beta = Asin((qp_ - (rho / a) * (rho / a)) / qp_);
        longitude = centralMeridian_ + std::atan2(dE, -dN);
    } else if (aspect_ == kSouthPolar) {
        beta = -Asin((qp_ - (rho / a) * (rho / a)) / qp_);
        longitude = centralMeridian_ + std::atan2(dE, dN);
    } else {
        // c is the angular distance from the origin, recovered from the chord rho = 2 rq_ sin(c /
        // 2). Beyond rho = 2 rq_ the clamp in Asin holds c at pi.
        const double c = 2.0 * Asin(rho * halfInverseRq_);
        const double sinC = std::sin(c), cosC = std::cos(c);
        beta = Asin(cosBeta0_ * sinC * y / rho + sinBeta0_ * cosC);
        longitude = centralMeridian_ + std::atan2(sinC * x, rho * cosBeta0_ * cosC - sinC * y * sinBeta0_);
    }
    return FinishGeographic(in, LatitudeFromAuthalic(beta, e_, 0), longitude, out);
}

// ---- ProjTangent ---------------------------------------------------------

ProjTangent::ProjTangent(const CEllipsoid* ellipsoid) : CProjection(ellipsoid) {}

// A later SetOrientation or SetPlaneHeight reaches the conversions only after another Init,
// because they read the cached sine, cosine and Cartesian origin. GetConvergence reads theta_
// directly.
void ProjTangent::Init() {
    sinTheta_ = std::sin(theta_);
    cosTheta_ = std::cos(theta_);
    const double sp = std::sin(latitudeOfOrigin_), cp = std::cos(latitudeOfOrigin_);
    const double sl = std::sin(centralMeridian_), cl = std::cos(centralMeridian_);
    // At latitude 0, longitude 0 this is {0, 0, 1, 1, 0, 0, 0, 1, 0}: east is Y, north is Z and up
    // is X. The columns are orthogonal unit vectors, so the inverse is the transpose and
    // GridToGeographic needs no matrix inversion.
    const double r[9] = {-sl, -cl * sp, cl * cp, cl, -sl * sp, sl * cp, 0.0, cp, sp};
    std::copy(r, r + 9, r_);
    const double e2 = GetEllipsoid()->GetFirstEccentricitySquared();
    const double n0 = GetEllipsoid()->GetSemiMajorAxis() / std::sqrt(1.0 - e2 * sp * sp);
    x0_ = (n0 + h0_) * cp * cl;
    y0_ = (n0 + h0_) * cp * sl;
    z0_ = ((1.0 - e2) * n0 + h0_) * sp;
}

const char* ProjTangent::GetName() const { return "Tangent Plane"; }

int ProjTangent::IsConformal() const { return 0; }

CProjectedPoint& ProjTangent::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    CGeographicPoint scaled = in;
    scaled.SetHeight(in.Height() * scaleFactor_);
    CCartesianPoint c;
    // A point that names its own ellipsoid is converted with that one; the projection's serves
    // when the point has none. GridToGeographic uses the projection's in either case.
    const CEllipsoid* ellipsoid = in.GetEllipsoid() ? in.GetEllipsoid() : GetEllipsoid();
    ellipsoid->GeographicToCartesian(scaled, c);
    const double dX = c.X() - x0_, dY = c.Y() - y0_, dZ = c.Z() - z0_;
    // The false origin is subtracted in unrotated, unscaled east and north, before the turn and
    // the division by scaleFactor_. GridToGeographic therefore adds it after undoing both.
    const double e = r_[0] * dX + r_[3] * dY + r_[6] * dZ - falseEasting_;
    const double n = r_[1] * dX + r_[4] * dY + r_[7] * dZ - falseNorthing_;
    const double u = r_[2] * dX + r_[5] * dY + r_[8] * dZ;
    // With theta_ = 90 degrees, a point with e = 100 and n = 0 gets easting 0 and northing 100 /
    // scaleFactor_.
    out.SetEasting((cosTheta_ * e - sinTheta_ * n) / scaleFactor_);
    out.SetNorthing((cosTheta_ * n + sinTheta_ * e) / scaleFactor_);
    out.SetHeight(u / scaleFactor_);
    out.SetProjection(this);
    return out;
}

CGeographicPoint& ProjTangent::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const double n = scaleFactor_ * (cosTheta_ * in.Northing() - sinTheta_ * in.Easting()) + falseNorthing_;
    const double e = scaleFactor_ * (cosTheta_ * in.Easting() + sinTheta_ * in.Northing()) + falseEasting_;
    const double u = scaleFactor_ * in.Height();
    const CCartesianPoint c(x0_ + r_[1] * n + r_[0] * e + r_[2] * u, y0_ + r_[4] * n + r_[3] * e + r_[5] * u,
                            z0_ + r_[7] * n + r_[8] * u);
    GetEllipsoid()->CartesianToGeographic(c, out);
    out.SetHeight(out.Height() / scaleFactor_);
    return out;
}

double ProjTangent::GetConvergence(const CGeographicPoint&) const { return theta_; }

int ProjTangent::ComputeLineFactors(int, const CProjectedPoint&, const CProjectedPoint&, double* scaleAlong,
                                    double* scaleAcross, double* convergenceA, double* correctionA,
                                    double* convergenceB, double* correctionB) const {
    for (double* scale : {scaleAlong, scaleAcross})
        if (scale) *scale = scaleFactor_;
    for (double* convergence : {convergenceA, convergenceB})
        if (convergence) *convergence = theta_;
    for (double* correction : {correctionA, correctionB})
        if (correction) *correction = 0.0;
    return 0xF3;
}

double ProjTangent::GetLineScaleFactor(const CProjectedPoint&, const CProjectedPoint&) const { return scaleFactor_; }

double ProjTangent::GetPointScaleFactor(const CGeographicPoint&) const { return scaleFactor_; }

std::ostream& ProjTangent::Dump(std::ostream& out) const {
    CProjection::Dump(out);
    out << "MeanSeaLevel height:  " << h0_ << "\n";
    char text[64];
    out << "Grid orientation:     " << FormatDms(4, theta_, text, sizeof text) << "\n";
    return out;
}

// ---- Plane points ---------------------------------------------------------

PlanePoint& PointAdd(const PlanePoint& p, const PlanePoint& q, PlanePoint& out) {
    // Both components are computed before out is assigned, so out may be the same object as p or
    // q. ComplexSeries and the Newton loop depend on this to work in place, and the other helpers
    // follow the same pattern.
    out = {p.x + q.x, p.y + q.y};
    return out;
}

PlanePoint& PointSubtract(const PlanePoint& p, const PlanePoint& q, PlanePoint& out) {
    out = {p.x - q.x, p.y - q.y};
    return out;
}

PlanePoint& ComplexMultiply(const PlanePoint& p, const PlanePoint& q, PlanePoint& out) {
    out = {p.x * q.x - p.y * q.y, p.x * q.y + p.y * q.x};
    return out;
}

PlanePoint& ComplexDivide(const PlanePoint& p, const PlanePoint& q, PlanePoint& out) {
    const double norm = q.x * q.x + q.y * q.y;
    out = {(p.x * q.x + p.y * q.y) / norm, (p.y * q.x - p.x * q.y) / norm};
    return out;
}

PlanePoint& PointScale(const PlanePoint& p, double s, PlanePoint& out) {
    out = {p.x * s, p.y * s};
    return out;
}

// ---- ProjNZMG -------------------------------------------------------------

namespace {

// The published coefficients of the method.
constexpr double kA[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                           -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
constexpr PlanePoint kB[6] = {{0.7557853228, 0.0},        {0.249204646, 0.003371507}, {-0.001541739, 0.041058560},
                              {-0.10162907, 0.01727609},  {-0.26623489, -0.36249218}, {-0.6870983, -1.1651967}};
constexpr PlanePoint kC[6] = {{1.3231270439, 0.0},       {-0.577245789, -0.007809598}, {0.508307513, -0.112208952},
                              {-0.15094762, 0.18200602}, {1.01418179, 1.64497696},     {1.9660549, 2.5127645}};
constexpr double kD[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                          0.007317,     0.01220,      0.00394,     -0.0013};
// Degrees to units of 1e5 arc-seconds.
constexpr double kDeltaUnits = 0.036;

// sum c[i] x^(i+1) by Horner's rule.
double RealSeries(const double* c, int count, double x) {
    // There is no constant term, so x = 0 gives 0. With c = {2, 3} and x = 2 the sum goes 0, 6,
    // 16, which is 2*2 + 3*4.
    double sum = 0.0;
    for (int i = count - 1; i >= 0; --i) sum = (sum + c[i]) * x;
    return sum;
}

PlanePoint ComplexSeries(const PlanePoint* c, PlanePoint z) {
    PlanePoint sum;
    for (int i = 5; i >= 0; --i) {
        PointAdd(sum, c[i], sum);
        ComplexMultiply(sum, z, sum);
    }
    return sum;
}

}  // namespace

ProjNZMG::ProjNZMG(const CEllipsoid* ellipsoid) : CProjection(ellipsoid) {}

const char* ProjNZMG::GetName() const { return "New Zealand Map Grid"; }

int ProjNZMG::IsConformal() const { return 1; }

void ProjNZMG::GridPosition(double latitude, double longitude, double& easting, double& northing) const {
    const double dPhi = (latitude - latitudeOfOrigin_) * (180.0 / kPi) * kDeltaUnits;
    // The longitude difference is not reduced: the method holds only near New Zealand.
    const PlanePoint z{RealSeries(kA, 10, dPhi), longitude - centralMeridian_};
    const PlanePoint zeta = ComplexSeries(kB, z);
    const double a = GetEllipsoid()->GetSemiMajorAxis();
    // The real part of zeta is north and the imaginary part east; GridToGeographic builds its zeta
    // the same way round.
    northing = falseNorthing_ + a * zeta.x;
    easting = falseEasting_ + a * zeta.y;
}

CProjectedPoint& ProjNZMG::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    double easting = 0.0, northing = 0.0;
    GridPosition(in.Latitude(), in.Longitude(), easting, northing);
    return FinishGrid(*this, in, northing, easting, out);
}

CGeographicPoint& ProjNZMG::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = UncorrectedGrid(*this, in);
    const double a = GetEllipsoid()->GetSemiMajorAxis();
    const PlanePoint zeta{(grid.Northing() - falseNorthing_) / a, (grid.Easting() - falseEasting_) / a};
    PlanePoint theta = ComplexSeries(kC, zeta);
    for (int step = 0; step < 2; ++step) {
        // Newton's step for sum B_n theta^n = zeta, rearranged as theta = (zeta + sum (n-1) B_n
        // theta^n) / (sum n B_n theta^(n-1)). The accumulators start with zeta and the n = 1 term
        // and are rebuilt in each pass from the latest theta.
        PlanePoint numerator = zeta, denominator = kB[0], power = theta, term;
        for (int n = 2; n <= 6; ++n) {
            // power = theta^(n-1) here.
            PointAdd(denominator, PointScale(ComplexMultiply(kB[n - 1], power, term), n, term), denominator);
            // The denominator needs theta^(n-1) and the numerator theta^n, so the power is raised
            // between the two sums; moving this line would put the wrong power in one of them.
            ComplexMultiply(power, theta, power);
            PointAdd(numerator, PointScale(ComplexMultiply(kB[n - 1], power, term), n - 1, term), numerator);
        }
        ComplexDivide(numerator, denominator, theta);
    }
    const double dPhi = RealSeries(kD, 9, theta.x);
    const double latitude = latitudeOfOrigin_ + (dPhi / kDeltaUnits) * kPi / 180.0;
    return FinishGeographic(in, latitude, centralMeridian_ + theta.y, out);
}
