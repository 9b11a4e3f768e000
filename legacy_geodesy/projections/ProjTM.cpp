#include "legacy_geodesy/projections/ProjTM.h"

#include "legacy_geodesy/AuxiliaryLatitude.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/GeodeticHelpers.h"
#include "legacy_geodesy/projections/ProjectionSteps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using LegacyProjection::kPolarLimit;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2.0;
// 0.1 mm on a sphere of radius 6371007 m.
constexpr double kSmallAngle = 1.5696105811844188e-11;
constexpr double kRadiansToDegrees = 180.0 / kPi;

// A longitude difference beyond 90 degrees, folded over the pole.
double FoldLongitude(double dLambda) { return dLambda >= 0.0 ? kPi - dLambda : -kPi - dLambda; }

}  // namespace

// ---- ProjTM ---------------------------------------------------------------

ProjTM::ProjTM(const CEllipsoid* ellipsoid, NoCoefficients)
    : CProjection(ellipsoid), e_(std::sqrt(ellipsoid->GetFirstEccentricitySquared())) {}

ProjTM::ProjTM(const CEllipsoid* ellipsoid) : ProjTM(ellipsoid, NoCoefficients{}) {
    const double a = ellipsoid->GetSemiMajorAxis();
    const double f = 1.0 - std::sqrt(1.0 - ellipsoid->GetFirstEccentricitySquared());
    const double f2 = f * f, f3 = f2 * f;
    c_[0] = a * (1.0 - f / 2.0 + f2 / 16.0 + f3 / 32.0);
    c_[1] = a * (f / 4.0 - f2 / 6.0 - 11.0 * f3 / 384.0);
    c_[2] = a * (13.0 * f2 / 192.0 - 79.0 * f3 / 1920.0);
    c_[3] = 61.0 * a * f3 / 1920.0;
    c_[4] = f / 4.0 - f2 / 24.0 - 43.0 * f3 / 768.0;
    c_[5] = f2 / 192.0 + 13.0 * f3 / 960.0;
    c_[6] = 17.0 * f3 / 3840.0;
    c_[7] = 0.0;
}

double ProjTM::Reflect(double x) const {
    return (x >= 0.0 || mode_ == kUtmNorth || mode_ == kNorthOrientated) ? kPi - x : -kPi - x;
}

double ProjTM::LongitudeDifference(double longitude) const {
    return LegacyProjection::LongitudeDifference(longitude, centralMeridian_);
}

CProjectedPoint& ProjTM::Finish(const CGeographicPoint& in, double northing, double easting,
                                CProjectedPoint& out) const {
    return LegacyProjection::FinishGrid(*this, in, northing, easting, out);
}

CGeographicPoint& ProjTM::Finish(const CProjectedPoint& in, double latitude, double dLambda,
                                 CGeographicPoint& out) const {
    return LegacyProjection::FinishGeographic(in, latitude, centralMeridian_ + dLambda, out);
}

CProjectedPoint ProjTM::Uncorrected(const CProjectedPoint& in) const {
    return LegacyProjection::UncorrectedGrid(*this, in);
}

void ProjTM::Forward(double phi, double dLambda, double& x, double& y) const {
    const bool beyond = std::fabs(dLambda) > kHalfPi;
    if (beyond) dLambda = FoldLongitude(dLambda);
    const double chi = ConformalLatitude(phi, e_);
    const double cosChiSin = std::cos(chi) * std::sin(dLambda);
    double xi = std::atan(std::tan(chi) / std::cos(dLambda));
    const double eta = 0.5 * std::log((1.0 + cosChiSin) / (1.0 - cosChiSin));
    if (beyond && std::fabs(xi) <= kPolarLimit) xi = Reflect(xi);
    x = c_[0] * xi;
    y = c_[0] * eta;
    for (int j = 1; j <= 3; ++j) {
        x += c_[j] * std::sin(2.0 * j * xi) * std::cosh(2.0 * j * eta);
        y += c_[j] * std::cos(2.0 * j * xi) * std::sinh(2.0 * j * eta);
    }
}

void ProjTM::Inverse(double x, double y, double& phi, double& dLambda) const {
    const double xi0 = x / c_[0];
    const double eta0 = y / c_[0];
    double xi = xi0, eta = eta0;
    for (int j = 1; j <= 3; ++j) {
        xi -= c_[3 + j] * std::sin(2.0 * j * xi0) * std::cosh(2.0 * j * eta0);
        eta -= c_[3 + j] * std::cos(2.0 * j * xi0) * std::sinh(2.0 * j * eta0);
    }
    const bool beyond = std::fabs(xi) > kHalfPi;
    if (beyond) xi = Reflect(xi);
    dLambda = std::atan(std::sinh(eta) / std::cos(xi));
    const double chi = std::atan(std::sin(xi) / (std::sin(dLambda) * std::sinh(eta) + std::cos(dLambda) * std::cos(xi)));
    phi = LatitudeFromConformal(chi, e_);
    if (beyond) dLambda = FoldLongitude(dLambda);
}

void ProjTM::Init() {
    if (mode_ == kSouthOrientated) {
        falseEasting_ = -falseEasting_;
        falseNorthing_ = -falseNorthing_;
    }
    m0_ = 0.0;
    if (latitudeOfOrigin_ != 0.0) {
        double y = 0.0;
        Forward(latitudeOfOrigin_, 0.0, m0_, y);
    }
}

const char* ProjTM::GetName() const {
    switch (mode_) {
        case kUtmNorth: return "Universal Transverse Mercator (North Hemisphere)";
        case kUtmSouth: return "Universal Transverse Mercator (South Hemisphere)";
        case kNorthOrientated: return "Transverse Mercator (North Orientated)";
        case kSouthOrientated: return "Transverse Mercator (South Orientated)";
        default: return "Transverse Mercator";
    }
}

int ProjTM::GetZone() const { return UtmZoneOfMeridian(centralMeridian_ * kRadiansToDegrees); }

int ProjTM::IsConformal() const { return 1; }

CProjectedPoint& ProjTM::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    double x = 0.0, y = 0.0;
    Forward(in.Latitude(), LongitudeDifference(in.Longitude()), x, y);
    double northing = (x - m0_) * scaleFactor_ + falseNorthing_;
    double easting = y * scaleFactor_ + falseEasting_;
    if (mode_ == kSouthOrientated) {
        northing = -northing;
        easting = -easting;
    }
    return Finish(in, northing, easting, out);
}

CGeographicPoint& ProjTM::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = Uncorrected(in);
    double northing = grid.Northing(), easting = grid.Easting();
    if (mode_ == kSouthOrientated) {
        northing = -northing;
        easting = -easting;
    }
    double phi = 0.0, dLambda = 0.0;
    Inverse((northing - falseNorthing_) / scaleFactor_ + m0_, (easting - falseEasting_) / scaleFactor_, phi, dLambda);
    return Finish(in, phi, dLambda, out);
}

double ProjTM::GetConvergence(const CGeographicPoint& point) const {
    const double phi = point.Latitude();
    double dLambda = LongitudeDifference(point.Longitude());
    const bool beyond = std::fabs(dLambda) > kHalfPi;
    const bool west = dLambda < 0.0;
    if (beyond) dLambda = FoldLongitude(dLambda);
    const double c = std::cos(phi);
    const double t2 = std::tan(phi) * std::tan(phi);
    const double l2 = c * c * dLambda * dLambda;
    const double w = 1.0 + GetEllipsoid()->GetSecondEccentricitySquared() * c * c;
    const double p3 = (2.0 * w - 1.0) * w / 3.0;
    const double p5 = ((((11.0 - 24.0 * t2) * w - (11.0 - 36.0 * t2)) * w + 2.0 - 14.0 * t2) * w + t2) * w / 15.0;
    const double p7 = (17.0 - 26.0 * t2 + 2.0 * t2 * t2) / 315.0;
    double gamma = std::fabs(std::sin(phi) * dLambda * (1.0 + l2 * (p3 + l2 * (p5 + l2 * p7))));
    if (gamma > kPi) gamma = 2.0 * kPi - gamma;
    if (beyond) gamma = kPi - gamma;
    if (west) gamma = -gamma;
    if (phi < 0.0) gamma = -gamma;
    return gamma;
}

double ProjTM::GetPointScaleFactor(const CGeographicPoint& point) const {
    const double phi = point.Latitude();
    double dLambda = LongitudeDifference(point.Longitude());
    if (std::fabs(dLambda) > kHalfPi) dLambda = FoldLongitude(dLambda);
    const double c = std::cos(phi);
    const double t2 = std::tan(phi) * std::tan(phi);
    const double l2 = c * c * dLambda * dLambda;
    const double w = 1.0 + GetEllipsoid()->GetSecondEccentricitySquared() * c * c;
    const double p4 = (((4.0 - 24.0 * t2) * w + 1.0 + 24.0 * t2) * w - 4.0 * t2) * w / 24.0;
    const double p6 = (61.0 - 148.0 * t2 + 16.0 * t2 * t2) / 720.0;
    return scaleFactor_ * (1.0 + l2 * (w / 2.0 + l2 * (p4 + l2 * p6)));
}

// ---- ProjCassini ----------------------------------------------------------

ProjCassini::ProjCassini(const CEllipsoid* ellipsoid) : ProjTM(ellipsoid, NoCoefficients{}) {
    SetMeridianCoefficients(ellipsoid->GetSemiMajorAxis());
    const double root = std::sqrt(1.0 - ellipsoid->GetFirstEccentricitySquared());
    const double e1 = (1.0 - root) / (1.0 + root);
    const double e12 = e1 * e1, e13 = e12 * e1, e14 = e13 * e1, e15 = e14 * e1;
    c_[4] = 3.0 * e1 / 2.0 - 27.0 * e13 / 32.0 + 269.0 * e15 / 512.0;
    c_[5] = 21.0 * e12 / 16.0 - 55.0 * e14 / 32.0;
    c_[6] = 151.0 * e13 / 96.0 - 417.0 * e15 / 128.0;
    c_[7] = 1097.0 * e14 / 512.0;
}

void ProjCassini::SetMeridianCoefficients(double scale) {
    const double e2 = GetEllipsoid()->GetFirstEccentricitySquared();
    const double e4 = e2 * e2, e6 = e4 * e2;
    c_[0] = scale * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0);
    c_[1] = -scale * (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0);
    c_[2] = scale * (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0);
    c_[3] = -35.0 * scale * e6 / 3072.0;
}

double ProjCassini::MeridianDistance(double phi) const {
    return c_[0] * phi + c_[1] * std::sin(2.0 * phi) + c_[2] * std::sin(4.0 * phi) + c_[3] * std::sin(6.0 * phi);
}

void ProjCassini::Init() {
    m0_ = latitudeOfOrigin_ == 0.0 ? 0.0 : MeridianDistance(latitudeOfOrigin_);
    mode_ = latitudeOfOrigin_ >= 0.0 ? kUtmNorth : kUtmSouth;
}

const char* ProjCassini::GetName() const { return "Cassini-Soldner"; }

int ProjCassini::IsConformal() const { return 0; }

double ProjCassini::GetConvergence(const CGeographicPoint& point) const { return NumericalConvergence(point); }

double ProjCassini::GetPointScaleFactor(const CGeographicPoint& point) const {
    return NumericalPointScaleFactor(point);
}

CProjectedPoint& ProjCassini::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    double phi = in.Latitude();
    double dLambda = LongitudeDifference(in.Longitude());
    if (std::fabs(dLambda) > kHalfPi) {
        dLambda = FoldLongitude(dLambda);
        if (std::fabs(phi) <= kPolarLimit) phi = Reflect(phi);
    }
    const CEllipsoid& e = *GetEllipsoid();
    const double a = dLambda * std::cos(phi);
    const double tanPhi = std::tan(phi);
    const double t = tanPhi * tanPhi;
    const double c = e.GetSecondEccentricitySquared() * std::cos(phi) * std::cos(phi);
    const double nu = e.PrimeVerticalRadius(std::sin(phi));
    const double a2 = a * a;
    const double northing = falseNorthing_ + scaleFactor_ * (MeridianDistance(phi) - m0_ +
                                                             nu * tanPhi * (a2 / 2.0 + (5.0 - t + 6.0 * c) * a2 * a2 / 24.0));
    const double easting =
        falseEasting_ + scaleFactor_ * nu * (a - t * a2 * a / 6.0 - (8.0 - t + 8.0 * c) * t * a2 * a2 * a / 120.0);
    return Finish(in, northing, easting, out);
}

CGeographicPoint& ProjCassini::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = Uncorrected(in);
    const double x = (grid.Northing() - falseNorthing_) / scaleFactor_ + m0_;
    const double y = (grid.Easting() - falseEasting_) / scaleFactor_;
    const double mu = x / c_[0];
    const double phi1 = mu + c_[4] * std::sin(2.0 * mu) + c_[5] * std::sin(4.0 * mu) + c_[6] * std::sin(6.0 * mu) +
                        c_[7] * std::sin(8.0 * mu);
    const bool beyond = std::fabs(phi1) > kHalfPi;
    const CEllipsoid& e = *GetEllipsoid();
    const double e2 = e.GetFirstEccentricitySquared();
    const double s1 = std::sin(phi1);
    const double tan1 = std::tan(phi1);
    const double t1 = tan1 * tan1;
    const double nu1 = e.PrimeVerticalRadius(s1);
    const double w2 = 1.0 - e2 * s1 * s1;
    const double rho1 = e.GetSemiMajorAxis() * (1.0 - e2) / (w2 * std::sqrt(w2));
    const double d = y / nu1;
    const double d2 = d * d;
    double phi = phi1 - (nu1 * tan1 / rho1) * (d2 / 2.0 - (1.0 + 3.0 * t1) * d2 * d2 / 24.0);
    double dLambda = (d - t1 * d2 * d / 3.0 + (1.0 + 3.0 * t1) * t1 * d2 * d2 * d / 15.0) / std::cos(phi1);
    if (beyond) {
        // Folded back over the pole, the latitude together with the longitude.
        dLambda = FoldLongitude(dLambda);
        phi = Reflect(phi);
    }
    return Finish(in, phi, dLambda, out);
}

// ---- ProjPolyconic --------------------------------------------------------

ProjPolyconic::ProjPolyconic(const CEllipsoid* ellipsoid) : ProjCassini(ellipsoid) {
    SetMeridianCoefficients(1.0);
    c_[4] = 2.0 * c_[1];
    c_[5] = 4.0 * c_[2];
    c_[6] = 6.0 * c_[3];
    c_[7] = 0.0;
}

void ProjPolyconic::Init() {
    m0_ = latitudeOfOrigin_ == 0.0 ? 0.0 : GetEllipsoid()->GetSemiMajorAxis() * MeridianDistance(latitudeOfOrigin_);
    mode_ = latitudeOfOrigin_ >= 0.0 ? kUtmNorth : kUtmSouth;
}

const char* ProjPolyconic::GetName() const { return "American Polyconic"; }

CProjectedPoint& ProjPolyconic::GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const {
    const CEllipsoid& e = *GetEllipsoid();
    const double a = e.GetSemiMajorAxis();
    double phi = in.Latitude();
    double dLambda = LongitudeDifference(in.Longitude());
    if (std::fabs(phi) <= kSmallAngle)
        return Finish(in, falseNorthing_ - scaleFactor_ * m0_, falseEasting_ + scaleFactor_ * a * dLambda, out);
    if (std::fabs(dLambda) > kHalfPi) {
        dLambda = FoldLongitude(dLambda);
        if (std::fabs(phi) <= kPolarLimit) phi = Reflect(phi);
    }
    const double ePrime = dLambda * std::sin(phi);
    const double nuCot = e.PrimeVerticalRadius(std::sin(phi)) / std::tan(phi);
    // 1 - cos E as 2 sin^2(E/2): near the equator E is tiny and nu cot(phi)
    // huge, and the difference would lose the northing's millimetres.
    const double halfSin = std::sin(ePrime / 2.0);
    const double easting = falseEasting_ + scaleFactor_ * nuCot * std::sin(ePrime);
    const double northing =
        falseNorthing_ + scaleFactor_ * (a * MeridianDistance(phi) - m0_ + nuCot * 2.0 * halfSin * halfSin);
    return Finish(in, northing, easting, out);
}

CGeographicPoint& ProjPolyconic::GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const {
    const CProjectedPoint grid = Uncorrected(in);
    const CEllipsoid& e = *GetEllipsoid();
    const double a = e.GetSemiMajorAxis();
    const double e2 = e.GetFirstEccentricitySquared();
    const double x = (grid.Easting() - falseEasting_) / scaleFactor_;
    const double y = (grid.Northing() - falseNorthing_) / scaleFactor_ + m0_;
    if (std::fabs(y) <= 0.0001) return Finish(in, 0.0, x / a, out);
    const double A = y / a;
    const double B = x * x / (a * a) + A * A;
    double phi = A;
    auto cOf = [e2](double p) { return std::sqrt(1.0 - e2 * std::sin(p) * std::sin(p)) * std::tan(p); };
    for (int i = 0; i < 50 && std::fabs(phi) >= kSmallAngle; ++i) {
        const double c = cOf(phi);
        const double ma = MeridianDistance(phi);
        const double mPrime =
            c_[0] + c_[4] * std::cos(2.0 * phi) + c_[5] * std::cos(4.0 * phi) + c_[6] * std::cos(6.0 * phi);
        const double s2 = std::sin(2.0 * phi);
        const double d = e2 * s2 * (ma * ma + B - 2.0 * A * ma) / (4.0 * c) + (A - ma) * (c * mPrime - 2.0 / s2) - mPrime;
        if (std::fabs(d) < kSmallAngle) break;
        const double step = (A * (c * ma + 1.0) - ma - 0.5 * (ma * ma + B) * c) / d;
        phi -= step;
        if (std::fabs(step) < kSmallAngle) break;
    }
    // C of the latitude found: near the equator the last step still moves the
    // latitude by much of itself, and C (about tan phi) with it. Clamped: a
    // point beyond the projection's reach gives a longitude of +-90 degrees
    // over sin(phi), not NaN.
    const double c = cOf(phi);
    double dLambda = std::sin(phi) == 0.0 ? x / a : std::asin(std::clamp(x * c / a, -1.0, 1.0)) / std::sin(phi);
    if (std::fabs(phi) > kHalfPi) {
        phi = Reflect(phi);
        dLambda = FoldLongitude(dLambda);
    }
    return Finish(in, phi, dLambda, out);
}
