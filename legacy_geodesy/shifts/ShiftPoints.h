#pragma once
// The point conversions and result stores the datum shifts share: a shift
// works in one form (geographic or cartesian) and converts its inputs and
// results on their own ellipsoids, then hands the out record the result's
// coordinates and ellipsoid with the input's name.

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"

namespace ShiftPoints {

// The name of `in` into `out`; nothing when they are one record (the name
// would be read from the string being replaced).
inline void CopyName(const CGeoPoint& in, CGeoPoint& out) {
    if (&in != &out) out.SetName(in.GetName());
}

// The geographic form of a cartesian point on its own ellipsoid; the
// coordinates stay zero without one.
inline CGeographicPoint GeographicOf(const CCartesianPoint& cartesian) {
    CGeographicPoint geographic(cartesian.GetEllipsoid());
    if (const CEllipsoid* e = cartesian.GetEllipsoid()) e->CartesianToGeographic(cartesian, geographic);
    return geographic;
}

inline CCartesianPoint CartesianOf(const CGeographicPoint& geographic) {
    CCartesianPoint cartesian(geographic.GetEllipsoid());
    if (const CEllipsoid* e = geographic.GetEllipsoid()) e->GeographicToCartesian(geographic, cartesian);
    return cartesian;
}

// The out record of a shift's cartesian core before it runs: a shift that
// leaves the point alone leaves it without an ellipsoid.
inline CCartesianPoint Unshifted() { return CCartesianPoint(static_cast<const CEllipsoid*>(nullptr)); }

// `result`'s coordinates and ellipsoid with `in`'s name into `out`.
inline void Store(const CGeoPoint& in, const CGeographicPoint& result, CGeographicPoint& out) {
    CopyName(in, out);
    out.SetEllipsoid(result.GetEllipsoid());
    SetGeographicPoint(out, result.Latitude(), result.Longitude(), result.Height());
}

inline void Store(const CGeoPoint& in, const CCartesianPoint& result, CCartesianPoint& out) {
    CopyName(in, out);
    out.SetEllipsoid(result.GetEllipsoid());
    out.Set(result.X(), result.Y(), result.Z());
}

}  // namespace ShiftPoints
