#pragma once
// Steps every projection's conversions share: the longitude difference, the
// correction grid at the end of a forward conversion and at the start of an
// inverse one, and the finished output points.

class CProjection;
class CGeographicPoint;
class CProjectedPoint;

class CEllipsoid;

namespace LegacyProjection {

// pi/2 - 2e-5: the polar limit of the layer.
inline constexpr double kPolarLimit = 1.5707763267948966;

// The ellipsoid's first eccentricity.
double Eccentricity(const CEllipsoid* ellipsoid);

// longitude - centralMeridian brought into [-pi, pi] by one step of 2 pi.
double LongitudeDifference(double longitude, double centralMeridian);
// Northing, easting, the input's height and `projection`, then the forward
// correction grid; NaN easting and northing for a NaN or infinite input. These steps take the attached grid of the base class even
// where a projection replaces ApplyCorrectionGrid: the RD grid applies its
// own correction after the stereographic conversion, not inside it.
CProjectedPoint& FinishGrid(const CProjection& projection, const CGeographicPoint& in, double northing,
                            double easting, CProjectedPoint& out);
// The grid point through the inverse correction grid.
CProjectedPoint UncorrectedGrid(const CProjection& projection, const CProjectedPoint& in);
// Latitude, normalised longitude and the input's height; a failed point
// (NaN) from a NaN or infinite input, or a longitude beyond +-3 pi, never
// the out record's earlier longitude.
CGeographicPoint& FinishGeographic(const CProjectedPoint& in, double latitude, double longitude,
                                   CGeographicPoint& out);

}  // namespace LegacyProjection
