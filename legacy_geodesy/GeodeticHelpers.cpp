#include "legacy_geodesy/GeodeticHelpers.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "geo2/items/AngleText.h"
#include "geo2/operations/GeodesyMath.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kNoZone = -999;

// Index of (i, j), j <= i, in a packed lower triangle.
int Packed(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

}  // namespace

int UtmZoneOfMeridian(double x) {
    if (!(x >= -180.0 && x <= 360.0)) return kNoZone;
    // Measured from the nearest whole degree, so that a meridian a hair west
    // of a zone's is that zone too (not rejected, nor zone 0 west of -177).
    const double whole = std::round(x);
    if (std::fabs(x - whole) > 0.001 || std::fabs(std::fmod(whole - 3.0, 6.0)) > 0.001) return kNoZone;
    return static_cast<int>((whole + 177.0) / 6.0) + 1;
}

double MeridianOfUtmZone(int zone) {
    if (zone <= 0 || zone > 60) return kNoZone;
    return (zone - 1) * 6.0 - 177.0;
}

double DmsPackedToDegrees(double packed) { return Orv::geo2::sexagesimal_dms_to_degrees(packed); }

void NormalizeAngle2Pi(double& angle) { angle = WrapOnce(angle, 2.0 * kPi); }

void NormalizeAnglePi(double& angle) {
    if (angle <= -kPi)
        angle += 2.0 * kPi;
    else if (angle > kPi)
        angle -= 2.0 * kPi;
}

double DotProduct(int n, const double* x, const double* y) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += x[i] * y[i];
    return sum;
}

void TransformCovariance(int n, const double* p, const double* s, double* out) {
    // Row j of S P^T (column j of P S^T) once per j, then its products with
    // the rows of P on and below the diagonal.
    std::vector<double> work(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const double* pj = p + static_cast<std::ptrdiff_t>(j) * n;
        for (int k = 0; k < n; ++k) {
            double sum = 0.0;
            for (int l = 0; l < n; ++l) sum += s[Packed(k, l)] * pj[l];
            work[static_cast<std::size_t>(k)] = sum;
        }
        for (int i = j; i < n; ++i) out[Packed(i, j)] = DotProduct(n, p + static_cast<std::ptrdiff_t>(i) * n, work.data());
    }
}

void CovarianceToLocal(double longitude, double latitude, const double* covariance, double* local) {
    const double sl = std::sin(longitude), cl = std::cos(longitude);
    const double sp = std::sin(latitude), cp = std::cos(latitude);
    const double rotation[16] = {-sp * cl, -sp * sl, cp, 0.0,  //
                                 -sl,      cl,       0.0, 0.0,  //
                                 cp * cl,  cp * sl,  sp,  0.0,  //
                                 0.0,      0.0,      0.0, 1.0};
    TransformCovariance(4, rotation, covariance, local);
}

void VariancesToLocal(double longitude, double latitude, const double xyz[3], double neu[3]) {
    // geo2's answer is east, north, up.
    const Orv::vertex<double> enu = Orv::geo2::local_variances(longitude, latitude, {xyz[0], xyz[1], xyz[2]});
    neu[0] = enu.y;
    neu[1] = enu.x;
    neu[2] = enu.z;
}
