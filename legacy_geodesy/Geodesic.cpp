#include "legacy_geodesy/Geodesic.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeodeticHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2.0;
constexpr int kMaxSeriesTerms = 20;
constexpr int kMaxIterations = 25;

// What the series read of the ellipsoid.
struct AuxiliarySphere {
    explicit AuxiliarySphere(const CEllipsoid& e)
        : b(e.GetSemiMinorAxis()),
          ep2(e.GetSecondEccentricitySquared()),
          bOverA(b / e.GetSemiMajorAxis()),
          aOverB(e.GetSemiMajorAxis() / b) {}
    double b, ep2, bOverA, aOverB;
};

// Reduced latitude from geodetic latitude and back, with b/a. The atan2 form
// holds up to the poles, so no latitude needs to be left unconverted.
double ReducedLatitude(double phi, double bOverA) { return std::atan2(bOverA * std::sin(phi), std::cos(phi)); }
double GeodeticLatitude(double beta, double bOverA) { return std::atan2(std::sin(beta), bOverA * std::cos(beta)); }

double Clamp1(double x) { return std::clamp(x, -1.0, 1.0); }

// Arc from the equator crossing of the great circle with azimuth alpha0 to
// the point at reduced latitude beta; `previous` where the circle is the
// equator itself and the arc does not matter.
double ArcFromNode(double sinBeta, double cosAlpha0, double previous) {
    if (std::fabs(cosAlpha0) > 1e-8) return std::asin(Clamp1(sinBeta / cosAlpha0));
    return previous;
}

bool HeadsSouth(double alpha) { return alpha > kHalfPi && alpha < 3.0 * kHalfPi; }

// The line as a function of its start azimuth: for the canonical order of
// the points (beta1 <= 0, |beta2| <= |beta1|, eastwards) the longitude
// reached at beta2, crossing it northwards, grows with alpha1 from 0 at
// alpha1 = 0 to pi at alpha1 = pi, so a bracketed root search on alpha1
// converges wherever the longitude iteration on the sphere does not: near
// the antipode.
struct LineAtLatitude {
    double lambda12;
    double sigma1;
    double sigma2;
    double cosAlpha0;
    double sinAlpha2;
    double cosAlpha2;
};

LineAtLatitude ReachLatitude(double alpha1, double sinBeta1, double cosBeta1, double sinBeta2, double cosBeta2,
                             double ep2, double aOverB, double tolerance) {
    const double sinAlpha1 = std::sin(alpha1);
    const double cosAlpha1 = std::cos(alpha1);
    const double sinAlpha0 = sinAlpha1 * cosBeta1;
    const double cosAlpha0 = std::hypot(cosAlpha1, sinAlpha1 * sinBeta1);
    const double sigma1 = std::atan2(sinBeta1, cosAlpha1 * cosBeta1);
    const double omega1 = std::atan2(sinAlpha0 * sinBeta1, cosAlpha1 * cosBeta1);
    const double sinAlpha2 = sinAlpha0 / cosBeta2;
    const double c1 = cosAlpha1 * cosBeta1;
    const double cosAlpha2 =
        std::sqrt(std::max(0.0, c1 * c1 + (cosBeta2 - cosBeta1) * (cosBeta2 + cosBeta1))) / cosBeta2;
    const double sigma2 = std::atan2(sinBeta2, cosAlpha2 * cosBeta2);
    const double omega2 = std::atan2(sinAlpha0 * sinBeta2, cosAlpha2 * cosBeta2);
    const double sigma12 = std::atan2(std::max(0.0, std::sin(sigma2 - sigma1)), std::cos(sigma2 - sigma1));
    const double omega12 = std::atan2(std::max(0.0, std::sin(omega2 - omega1)), std::cos(omega2 - omega1));
    const double end = sigma1 + sigma12;
    const double correction =
        std::fabs(GeodesicSeries(1, ep2, aOverB, cosAlpha0, sigma1, end, tolerance)) * sinAlpha0 / aOverB;
    return {omega12 - correction, sigma1, end, cosAlpha0, sinAlpha2, cosAlpha2};
}

// Distance and forward azimuths at both ends by a root search on the start
// azimuth (see LineAtLatitude).
void InverseByStartAzimuth(double beta1, double beta2, double lambda12, double ep2, double aOverB, double b,
                           double tolerance, double& distance, double& alpha1, double& alpha2) {
    // Canonical order: eastwards, the point farther from the equator first and
    // in the south (taking the line from its other end mirrors it east to
    // west as well). -0 keeps an equatorial start on the southern side, so that
    // a line leaving it southwards meets the equator again after half a turn.
    const bool west = lambda12 < 0.0;
    if (west) lambda12 = -lambda12;
    const bool swapped = std::fabs(beta1) < std::fabs(beta2);
    if (swapped) std::swap(beta1, beta2);
    const bool north = beta1 > 0.0;
    if (north) {
        beta1 = -beta1;
        beta2 = -beta2;
    }
    if (beta1 == 0.0) beta1 = -0.0;
    const double sinBeta1 = std::sin(beta1), cosBeta1 = std::cos(beta1);
    const double sinBeta2 = std::sin(beta2), cosBeta2 = std::cos(beta2);

    auto reach = [&](double a) { return ReachLatitude(a, sinBeta1, cosBeta1, sinBeta2, cosBeta2, ep2, aOverB, tolerance); };
    // Bisection with false-position steps (Illinois), on a bracket that always
    // holds the root.
    double lo = 0.0, hi = kPi;
    double gLo = reach(lo).lambda12 - lambda12, gHi = reach(hi).lambda12 - lambda12;
    double a = kHalfPi;
    LineAtLatitude line = reach(a);
    int side = 0;
    for (int i = 0; i < 200; ++i) {
        double candidate = (gHi != gLo) ? hi - gHi * (hi - lo) / (gHi - gLo) : 0.5 * (lo + hi);
        if (!(candidate > lo && candidate < hi) || i % 3 == 2) candidate = 0.5 * (lo + hi);
        a = candidate;
        line = reach(a);
        const double g = line.lambda12 - lambda12;
        if (std::fabs(g) <= tolerance || hi - lo <= 1e-15) break;
        if (g < 0.0) {
            lo = a;
            gLo = g;
            if (side == -1) gHi *= 0.5;
            side = -1;
        } else {
            hi = a;
            gHi = g;
            if (side == 1) gLo *= 0.5;
            side = 1;
        }
    }
    distance = std::fabs(GeodesicSeries(0, ep2, aOverB, line.cosAlpha0, line.sigma1, line.sigma2, tolerance)) * b;
    alpha1 = a;
    alpha2 = std::atan2(line.sinAlpha2, line.cosAlpha2);
    // Back to the points as given.
    if (north) {
        alpha1 = kPi - alpha1;
        alpha2 = kPi - alpha2;
    }
    if (swapped) {
        // The line taken from its other end, mirrored east to west so that
        // it still runs eastwards.
        const double start = -alpha2 - kPi;
        alpha2 = -alpha1 - kPi;
        alpha1 = start;
    }
    if (west) {
        alpha1 = -alpha1;
        alpha2 = -alpha2;
    }
}

void To2Pi(double& angle) {
    angle = std::fmod(angle, 2.0 * kPi);
    NormalizeAngle2Pi(angle);
}

}  // namespace

double GeodesicSeries(int mode, double ep2, double aOverB, double cosAlpha0, double sigma1, double sigma2,
                      double tolerance) {
    if (mode != 0 && mode != 1) return 0.0;
    const double s1 = std::sin(sigma1), c1 = std::cos(sigma1);
    const double s2 = std::sin(sigma2), c2 = std::cos(sigma2);
    const double k = cosAlpha0 * cosAlpha0;
    const double dSigma = sigma2 - sigma1;
    // J_n, the integral of sin^(2n) from sigma1 to sigma2, by its recurrence.
    double j = dSigma;
    double p1 = s1, p2 = s2;  // sin^(2n-1)
    double g = 0.5;
    double ep2n = 1.0, kn = 1.0;
    double f = 1.0 - aOverB;
    double result = mode == 0 ? dSigma : f * dSigma;
    for (int n = 1; n <= kMaxSeriesTerms; ++n) {
        j = ((2.0 * n - 1.0) * j - c2 * p2 + c1 * p1) / (2.0 * n);
        p1 *= s1 * s1;
        p2 *= s2 * s2;
        ep2n *= ep2;
        kn *= k;
        double term;
        if (mode == 0) {
            term = g * ep2n * kn * j;
        } else {
            f += g * ep2n;
            term = f * kn * j;
        }
        result += term;
        if (std::fabs(term) <= tolerance) break;
        g *= (0.5 - n) / (n + 1.0);
    }
    return result;
}

void SphericalInverse(double phi1, double lambda1, double phi2, double lambda2, double& sigma, double& alpha12,
                      double& alpha21) {
    const double dLambda = lambda2 - lambda1;
    const double dPhi = phi2 - phi1;
    if (std::fabs(dLambda) < kGeodesicSmallAngle) {
        sigma = std::fabs(dPhi);
        alpha12 = dPhi >= 0.0 ? 0.0 : kPi;
        alpha21 = dPhi > 0.0 ? kPi : 0.0;
        return;
    }
    const double s1 = std::sin(phi1), c1 = std::cos(phi1);
    const double s2 = std::sin(phi2), c2 = std::cos(phi2);
    const double sl = std::sin(dLambda), cl = std::cos(dLambda);
    alpha12 = std::atan2(sl * c2, c1 * s2 - s1 * c2 * cl);
    alpha21 = std::atan2(-sl * c1, s1 * c2 - c1 * s2 * cl);
    const double h = std::sin(dPhi / 2.0);
    const double hl = std::sin(dLambda / 2.0);
    sigma = 2.0 * std::asin(std::min(1.0, std::sqrt(h * h + c1 * c2 * hl * hl)));
    NormalizeAngle2Pi(alpha12);
    NormalizeAngle2Pi(alpha21);
}

void SphericalDirect(double phi1, double lambda1, double alpha, double sigma, double& phi2, double& lambda2,
                     double& alpha21) {
    const bool northwards = std::fabs(alpha) < kGeodesicSmallAngle;
    if (northwards || std::fabs(alpha - kPi) < kGeodesicSmallAngle) {
        // Along the meridian, over the pole onto the opposite meridian when the
        // arc passes it.
        double phi = northwards ? phi1 + sigma : phi1 - sigma;
        bool towardsStart = northwards;  // point 1 lies south of point 2
        lambda2 = lambda1;
        for (int i = 0; i < 4 && (phi > kHalfPi || phi < -kHalfPi); ++i) {
            phi = phi > kHalfPi ? kPi - phi : -kPi - phi;
            lambda2 += kPi;
            towardsStart = !towardsStart;
        }
        phi2 = phi;
        if (lambda2 > kPi) lambda2 -= 2.0 * kPi;
        alpha21 = towardsStart ? kPi : 0.0;
        return;
    }
    const double s1 = std::sin(phi1), c1 = std::cos(phi1);
    const double ss = std::sin(sigma), cs = std::cos(sigma);
    const double sa = std::sin(alpha), ca = std::cos(alpha);
    const double dLambda = std::atan2(sa * ss, cs * c1 - ss * s1 * ca);
    const double sinPhi2 = ss * c1 * ca + cs * s1;
    const double x = cs * c1 - ss * s1 * ca;
    phi2 = std::atan2(sinPhi2, std::hypot(x, sa * ss));
    lambda2 = lambda1 + dLambda;
    alpha21 = std::atan2(-std::sin(dLambda) * c1, std::cos(phi2) * s1 - std::cos(dLambda) * std::sin(phi2) * c1);
    NormalizeAngle2Pi(alpha21);
}

void GeodesicInverse(const CEllipsoid& ellipsoid, double phi1, double lambda1, double phi2, double lambda2,
                     double tolerance, double& distance, double& alpha12, double& alpha21) {
    const AuxiliarySphere sphere(ellipsoid);
    const double b = sphere.b, ep2 = sphere.ep2, bOverA = sphere.bOverA, aOverB = sphere.aOverB;
    const double beta1 = ReducedLatitude(phi1, bOverA);
    const double beta2 = ReducedLatitude(phi2, bOverA);
    const double sinBeta1 = std::sin(beta1), cosBeta1 = std::cos(beta1);

    double omega = lambda2;
    double sigma1 = lambda1;
    double sigma2 = lambda1;
    double sinAlpha0 = 0.0;
    double cosAlpha0 = 1.0;
    // The line on the auxiliary sphere to the spherical longitude omega.
    auto solveOnSphere = [&] {
        double sigma12 = 0.0;
        SphericalInverse(beta1, lambda1, beta2, omega, sigma12, alpha12, alpha21);
        sinAlpha0 = std::sin(alpha12) * cosBeta1;
        cosAlpha0 = std::sqrt(1.0 - sinAlpha0 * sinAlpha0);
        sigma1 = ArcFromNode(sinBeta1, cosAlpha0, sigma1);
        sigma2 = HeadsSouth(alpha12) ? sigma1 - sigma12 : sigma1 + sigma12;
    };
    for (int i = 0; i < kMaxIterations; ++i) {
        solveOnSphere();
        const double l = GeodesicSeries(1, ep2, aOverB, cosAlpha0, sigma1, sigma2, tolerance);
        const double r = omega - lambda2 - std::fabs(l) * sinAlpha0 * bOverA;
        omega -= r;
        if (std::fabs(r) <= tolerance) {
            // Azimuths at the settled longitude: the residual last removed,
            // though below the tolerance, would turn a line of a few metres
            // by 1e-8 rad.
            solveOnSphere();
            distance = std::fabs(GeodesicSeries(0, ep2, aOverB, cosAlpha0, sigma1, sigma2, tolerance)) * b;
            return;
        }
    }
    // The longitude iteration on the sphere does not settle (near the
    // antipode it swings between the two sides): search the start azimuth.
    double lambda12 = lambda2 - lambda1;
    lambda12 = std::remainder(lambda12, 2.0 * kPi);
    double forward2 = 0.0;
    InverseByStartAzimuth(beta1, beta2, lambda12, ep2, aOverB, b, tolerance, distance, alpha12, forward2);
    alpha21 = forward2 + kPi;
    To2Pi(alpha12);
    To2Pi(alpha21);
}

void GeodesicDirect(const CEllipsoid& ellipsoid, double phi1, double lambda1, double alpha1, double distance,
                    double tolerance, double& phi2, double& lambda2, double& alpha21) {
    const AuxiliarySphere sphere(ellipsoid);
    const double b = sphere.b, ep2 = sphere.ep2, bOverA = sphere.bOverA, aOverB = sphere.aOverB;
    const double beta1 = ReducedLatitude(phi1, bOverA);
    const double sinAlpha0 = std::cos(beta1) * std::sin(alpha1);
    const double cosAlpha0 = std::sqrt(1.0 - sinAlpha0 * sinAlpha0);
    const double sigma1 = ArcFromNode(std::sin(beta1), cosAlpha0, lambda1);

    NormalizeAngle2Pi(alpha1);
    double arc = distance / b;
    if (HeadsSouth(alpha1)) arc = -arc;
    double sigma = sigma1 + arc;
    for (int i = 0; i < kMaxIterations; ++i) {
        const double u = GeodesicSeries(0, ep2, aOverB, cosAlpha0, sigma1, sigma, tolerance);
        sigma -= u - arc;
        if (std::fabs(u - arc) <= tolerance) break;
    }
    double beta2 = 0.0, omega2 = 0.0;
    SphericalDirect(beta1, lambda1, alpha1, std::fabs(sigma - sigma1), beta2, omega2, alpha21);
    phi2 = GeodeticLatitude(beta2, bOverA);
    lambda2 = omega2 - std::fabs(GeodesicSeries(1, ep2, aOverB, cosAlpha0, sigma1, sigma, tolerance)) * sinAlpha0 * bOverA;
    while (lambda2 > kPi) lambda2 -= 2.0 * kPi;
    while (lambda2 < -kPi) lambda2 += 2.0 * kPi;
}

int GeodesicIntersection(const CEllipsoid& ellipsoid, double phiA, double lambdaA, double phiB, double lambdaB,
                         double phiC, double lambdaC, double phiD, double lambdaD, double& phi, double& lambda,
                         int direction1, int direction2) {
    const double start1[2] = {direction1 > 0 ? phiA : phiB, direction1 > 0 ? lambdaA : lambdaB};
    const double end1[2] = {direction1 > 0 ? phiB : phiA, direction1 > 0 ? lambdaB : lambdaA};
    const double start2[2] = {direction2 > 0 ? phiC : phiD, direction2 > 0 ? lambdaC : lambdaD};
    const double end2[2] = {direction2 > 0 ? phiD : phiC, direction2 > 0 ? lambdaD : lambdaC};
    double s = 0.0, az1 = 0.0, az2 = 0.0, back = 0.0;
    GeodesicInverse(ellipsoid, start1[0], start1[1], end1[0], end1[1], kGeodesicSmallAngle, s, az1, back);
    GeodesicInverse(ellipsoid, start2[0], start2[1], end2[0], end2[1], kGeodesicSmallAngle, s, az2, back);
    for (int i = 0; i < kMaxIterations; ++i) {
        double s1 = 0.0, s2 = 0.0, t1 = 0.0, t2 = 0.0;
        GeodesicInverse(ellipsoid, start1[0], start1[1], phi, lambda, kGeodesicSmallAngle, s1, t1, back);
        GeodesicInverse(ellipsoid, start2[0], start2[1], phi, lambda, kGeodesicSmallAngle, s2, t2, back);
        // Azimuth residuals the short way round: a line heading north has its
        // azimuth next to both 0 and 2 pi.
        double d1 = t1 - az1, d2 = t2 - az2;
        NormalizeAnglePi(d1);
        NormalizeAnglePi(d2);
        const double sinPhi = std::sin(phi);
        const double m = ellipsoid.MeridianRadius(sinPhi);
        const double p = ellipsoid.PrimeVerticalRadius(sinPhi) * std::cos(phi);
        const double dd = std::sin(t1) / s1 * m;
        const double e = -std::cos(t1) / s1 * p;
        const double c = std::sin(t2) / s2 * m;
        const double f = -std::cos(t2) / s2 * p;
        const double det = f * dd - c * e;
        if (std::fabs(det) <= kGeodesicSmallAngle) break;
        double dPhi = 0.0, dLambda = 0.0;
        if (std::fabs(det) > 1e-10) {
            dPhi = (f * d1 - e * d2) / det;
            dLambda = (dd * d2 - c * d1) / det;
            phi += dPhi;
            lambda += dLambda;
        }
        if (std::fabs(dPhi) <= kGeodesicSmallAngle && std::fabs(dLambda) <= kGeodesicSmallAngle) break;
    }
    return 0;
}
