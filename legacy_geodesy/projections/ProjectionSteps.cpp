#include "legacy_geodesy/projections/ProjectionSteps.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/Projection.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace LegacyProjection {

double Eccentricity(const CEllipsoid* ellipsoid) { return std::sqrt(ellipsoid->GetFirstEccentricitySquared()); }

double LongitudeDifference(double longitude, double centralMeridian) {
    constexpr double kPi = std::numbers::pi;
    double d = longitude - centralMeridian;
    if (d > kPi)
        d -= 2.0 * kPi;
    else if (d < -kPi)
        d += 2.0 * kPi;
    return d;
}

CProjectedPoint& FinishGrid(const CProjection& projection, const CGeographicPoint& in, double northing,
                            double easting, CProjectedPoint& out) {
    // An infinite input can come out finite (an atan, a clamp): not a position.
    const bool finite = std::isfinite(in.Latitude()) && std::isfinite(in.Longitude());
    out.SetNorthing(finite ? northing : std::numeric_limits<double>::quiet_NaN());
    out.SetEasting(finite ? easting : std::numeric_limits<double>::quiet_NaN());
    out.SetHeight(in.Height());
    out.SetProjection(&projection);
    projection.CProjection::ApplyCorrectionGrid(out, true);
    return out;
}

CProjectedPoint UncorrectedGrid(const CProjection& projection, const CProjectedPoint& in) {
    CProjectedPoint grid = in;
    projection.CProjection::ApplyCorrectionGrid(grid, false);
    return grid;
}

CGeographicPoint& FinishGeographic(const CProjectedPoint& in, double latitude, double longitude,
                                   CGeographicPoint& out) {
    if (!std::isfinite(in.Easting()) || !std::isfinite(in.Northing())) {
        out.SetFailed();
        return out;
    }
    SetGeographicPoint(out, latitude, longitude, in.Height());
    return out;
}

}  // namespace LegacyProjection
