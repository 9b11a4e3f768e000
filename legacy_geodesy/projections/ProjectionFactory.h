#pragma once
// The one place where projection objects are made: a projection type code
// and seven parameters become a ready projection on an ellipsoid, with an
// optional east/north correction grid named by a shift definition, and
// optionally wrapped in a local grid.
//
// Parameters: latitude of origin and central meridian (radians), false
// easting, false northing, scale factor, then two values of the type's own.
// Local grid parameters: two groups of six (the site's side, then the
// projection's).

#include <memory>

class CEllipsoid;
class CProjection;
struct GeodeticSetup;

inline constexpr int kLocalGridPointAndAzimuth = 1001;
inline constexpr int kLocalGridTwoPoints = 1002;

// Null for a type outside 1..23, and for an Albers projection whose standard
// parallels leave no cone. The ellipsoid is not owned.
std::unique_ptr<CProjection> CreateProjection(int type, int localGridType, int correctionShiftCode,
                                              int correctionGridType, const double parameters[7],
                                              const double localGrid[12], const CEllipsoid* ellipsoid);
// From the projection part of a set-up record.
std::unique_ptr<CProjection> CreateProjectionFromSetup(const GeodeticSetup& setup, const CEllipsoid* ellipsoid);
// Without a correction grid.
std::unique_ptr<CProjection> CreateProjectionNoCorrection(int type, int localGridType, const double parameters[7],
                                                          const double localGrid[12], const CEllipsoid* ellipsoid);
