/*
 * Solves navigation on a sphere where one nautical mile is one arc minute: great circles, rhumb
 * lines, cross-track offsets, closest approach and predicted turns. Positions and courses are in
 * degrees and speeds in knots, except in the two step functions at the end, which take metres per
 * second. The code keeps no state and returns results through reference outputs. Most great-circle
 * work goes through GreatCircleDistanceCourse and GreatCircleDestination. The rhumb-line functions
 * work in isometric latitude, which has no finite value at a pole, so they switch to great circles
 * there or give up. The last part integrates a curved path into a displacement and lays it on the
 * sphere with the same destination function.
 */
#include "foundation/geometry/SphereNavigation.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/geometry/PlaneGeometry.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDeg = 57.29577951308232;      // degrees per radian
constexpr double kRad = 0.017453292519943295;   // radians per degree
// 1e-8 degrees short of the pole, about a millimetre on the ground.
constexpr double kPolar = 89.99999999;
constexpr double kMetresPerNm = 1852.0;

bool IsPolar(double lat) { return std::fabs(lat) > kPolar; }

// Central angle in radians from arc minutes, and back.
double NmToRad(double nm) { return nm / 60.0 * kRad; }
double RadToNm(double s) { return s * kDeg * 60.0; }

// Rounding can push a sine or cosine slightly past 1, where asin and acos return NaN.
double ClampUnit(double v) { return std::clamp(v, -1.0, 1.0); }

// The haversine of two points as the sine of half their central angle;
// false for a value beyond 1 by more than rounding (a latitude outside +-90).
bool HalfChord(double lat1, double lat2, double dlonDeg, double& x) {
    const double p1 = lat1 * kRad, p2 = lat2 * kRad;
    const double sl = std::sin(dlonDeg * kRad / 2.0), sp = std::sin((p2 - p1) / 2.0);
    // Callers take 2 asin(x) as the central angle. Two equator points 90 degrees apart give x =
    // 0.7071 and so 90 degrees, or 5400 miles. Unlike the arc cosine form, this keeps its digits
    // for points close together.
    x = std::sqrt(std::cos(p2) * std::cos(p1) * sl * sl + sp * sp);
    if (std::fabs(x) > 1.0) {
        // Nearly antipodal points come out a rounding step above 1.
        if (std::fabs(x) > 1.0 + 1e-12) return false;
        x = 1.0;
    }
    return true;
}

// Course at point 1 towards point 2, in [0, 360). Both atan2 arguments are the usual ones divided
// by cos(p2), which is positive between the poles and so leaves the quadrant alone.
double InitialCourse(double lat1, double lat2, double dlonDeg) {
    const double p1 = lat1 * kRad, p2 = lat2 * kRad, dl = dlonDeg * kRad;
    double course = std::atan2(std::sin(dl), std::tan(p2) * std::cos(p1) - std::cos(dl) * std::sin(p1)) * kDeg;
    // A tiny negative angle would otherwise normalise to just under 360 instead of 0.
    if (std::fabs(course) < 1e-8) course = 0.0;
    return NormalizeDeg360(course);
}

double Distance(double lat1, double lon1, double lat2, double lon2) {
    double dist = 0.0, course = 0.0;
    GreatCircleDistanceCourse(lat1, lon1, lat2, lon2, dist, course);
    return dist;
}

// x^2 reduced modulo 4 without losing the low bits of the square, so that the
// phase pi x^2 / 2 of a large argument keeps its accuracy.
double SquareModFour(double x) {
    const double p = x * x;
    // The fma returns the exact rounding error of x * x, and fmod is exact, so only the final sum
    // rounds. The result may fall slightly outside [0, 4), which does not matter to a sine or
    // cosine.
    const double e = std::fma(x, x, -p);
    return std::fmod(p, 4.0) + e;
}

}  // namespace

// m is the radius of curvature along the meridian and n the one across it; an inverse flattening
// of 0 selects a sphere. At the equator m = a(1 - e2) and n = a, while at the poles both equal a /
// sqrt(1 - e2).
void RadiiOfCurvature(double lat, double& m, double& n, double a, double fInv) {
    if (fInv == 0.0) {
        m = n = a;
        return;
    }
    const double e2 = (2.0 - 1.0 / fInv) / fInv;
    const double s = std::sin(lat * kRad);
    const double w = std::sqrt(1.0 - e2 * s * s);
    m = (1.0 - e2) * a / (w * w * w);
    n = a / w;
}

void DegreesToMetres(double lat, double dlat, double dlon, double& east, double& north, double a, double fInv) {
    double m = 0.0, n = 0.0;
    RadiiOfCurvature(lat, m, n, a, fInv);
    DegreesToMetresWithRadii(lat, dlat, dlon, east, north, m, n, 0.0);
}

// Treats the differences as small and uses the radii and cosine of a single latitude. dlon is used
// as given, so a difference across the 180 degree meridian must be wrapped beforehand. h is added
// to both radii.
void DegreesToMetresWithRadii(double lat, double dlat, double dlon, double& east, double& north, double m, double n,
                              double h) {
    east = std::cos(lat * kRad) * dlon * kRad * (n + h);
    north = dlat * kRad * (m + h);
}

void GeocentricToGeodeticApprox(double x, double y, double z, double& lat, double& lon, double fInv, bool degrees) {
    const double p = std::sqrt(x * x + y * y);
    if (fInv == 0.0) {
        lat = std::atan2(z, p);
    } else {
        const double e2 = (2.0 - 1.0 / fInv) / fInv;
        // Exact for a point on the ellipsoid's surface; the error grows with height, because the
        // closed form ignores it.
        lat = std::atan2(z, (1.0 - e2) * p);
    }
    lon = std::atan2(y, x);
    if (degrees) {
        lat *= kDeg;
        lon *= kDeg;
    }
}

// The start is taken by value, so callers may pass the same variables as start and result. A
// negative distance runs backwards along the course, which PredictTurn and the closest-point
// functions rely on.
void GreatCircleDestination(double lat1, double lon1, double course, double dist, double& lat2, double& lon2,
                            double& finalCourse) {
    const double s = NmToRad(dist);
    const double p1 = lat1 * kRad, c = course * kRad;
    const double p2 = std::asin(ClampUnit(std::sin(p1) * std::cos(s) + std::cos(c) * std::sin(s) * std::cos(p1)));
    lat2 = p2 * kDeg;
    // At a pole every longitude fits and both arguments of the atan2 below shrink to rounding
    // noise, so the start's longitude is kept.
    if (IsPolar(lat2)) {
        lon2 = NormalizeDeg180(lon1);
        finalCourse = NormalizeDeg360(course - 180.0);
        return;
    }
    const double dlon = std::atan2(std::sin(c) * std::sin(s) * std::cos(p1), std::cos(s) - std::sin(p2) * std::sin(p1));
    lon2 = NormalizeDeg180(lon1 + dlon * kDeg);
    // The atan2 is the bearing back to the start with its sign reversed, so 180 minus it is the
    // course on arrival. From (0, 0) on course 90 for 600 miles, dlon is 10, the atan2 gives 90
    // and the final course is 90.
    finalCourse = NormalizeDeg360(
        180.0 - std::atan2(std::sin(dlon), std::cos(p2) * std::tan(p1) - std::sin(p2) * std::cos(dlon)) * kDeg);
}

void GreatCircleDestinationPoint(double lat1, double lon1, double course, double dist, double& lat2, double& lon2) {
    double finalCourse = 0.0;
    GreatCircleDestination(lat1, lon1, course, dist, lat2, lon2, finalCourse);
}

void GreatCircleDistanceCourse(double lat1, double lon1, double lat2, double lon2, double& dist, double& course) {
    dist = course = 0.0;
    // Coincident points have no direction and keep distance 0 and course 0. The same zeros remain
    // when HalfChord rejects the input.
    if (std::fabs(lat1 - lat2) < 1e-8 && std::fabs(lon1 - lon2) < 1e-8) return;
    const double dlon = DeltaAngleDeg(lon2, lon1);
    double x = 0.0;
    if (!HalfChord(lat1, lat2, dlon, x)) return;
    dist = RadToNm(2.0 * std::asin(x));
    course = InitialCourse(lat1, lat2, dlon);
}

// course1 is the course leaving point 1 and course2 the one arriving at point 2, found by solving
// the way back and reversing it.
void GreatCircleInverse(double lat1, double lon1, double lat2, double lon2, double& dist, double& course1,
                        double& course2) {
    GreatCircleDistanceCourse(lat1, lon1, lat2, lon2, dist, course1);
    double back = 0.0, backCourse = 0.0;
    GreatCircleDistanceCourse(lat2, lon2, lat1, lon1, back, backCourse);
    course2 = NormalizeDeg360(backCourse + 180.0);
}

// Solves the spherical triangle formed by the two points and the crossing. For (0, 0) on course 45
// and (0, 90) on course 315, a1 and a2 are both -45, a3 is 120 and d13 is 54.74 degrees, which
// puts the crossing at 35.26 north, 45 east. On failure both outputs stay 0.
bool GreatCircleIntersection(double lat1, double lon1, double crs1, double lat2, double lon2, double crs2, double& lat,
                             double& lon) {
    lat = lon = 0.0;
    const double dlon = DeltaAngleDeg(lon2, lon1);
    double x = 0.0;
    if (!HalfChord(lat1, lat2, dlon, x)) return false;
    const double d12 = 2.0 * std::asin(x);
    if (d12 == 0.0) return false;
    const double p1 = lat1 * kRad, p2 = lat2 * kRad;
    const double c1 = crs1 * kRad, c2 = crs2 * kRad;
    const double ta = std::acos(ClampUnit((std::sin(p2) - std::sin(p1) * std::cos(d12)) / (std::sin(d12) * std::cos(p1))));
    const double tb = std::acos(ClampUnit((std::sin(p1) - std::sin(p2) * std::cos(d12)) / (std::sin(d12) * std::cos(p2))));
    double b12 = 0.0, b21 = 0.0;
    // The arc cosines only give angles from 0 to 180, so the side on which point 2 lies decides
    // which of the two has to be mirrored into a full-circle bearing.
    if (std::sin(dlon * kRad / 2.0) >= 0.0) {
        b12 = ta;
        b21 = kTwoPi - tb;
    } else {
        b12 = kTwoPi - ta;
        b21 = tb;
    }
    // a1 and a2 are the signed triangle angles at the two points. They are used only through sines
    // and cosines, so a value outside +-180 would do no harm.
    const double a1 = std::fmod(c1 - b12 + kPi, kTwoPi) - kPi;
    const double a2 = std::fmod(b21 - c2 + kPi, kTwoPi) - kPi;
    const double s1 = std::sin(a1), s2 = std::sin(a2);
    // One circle twice: both sines vanish up to the rounding of pi.
    if ((std::fabs(s1) < 1e-12 && std::fabs(s2) < 1e-12) || s1 * s2 < 0.0) return false;
    // a3 is the angle at the crossing, from the law of cosines for angles; d13 is the arc from
    // point 1 to it. The next two lines then solve the destination from point 1 at that distance.
    const double a3 = std::acos(ClampUnit(s1 * s2 * std::cos(d12) - std::cos(a1) * std::cos(a2)));
    const double d13 = std::atan2(std::sin(d12) * s1 * s2, std::cos(a2) + std::cos(a1) * std::cos(a3));
    const double p3 = std::asin(ClampUnit(std::sin(p1) * std::cos(d13) + std::cos(p1) * std::sin(d13) * std::cos(c1)));
    const double dl = std::atan2(std::sin(c1) * std::sin(d13) * std::cos(p1), std::cos(d13) - std::sin(p1) * std::sin(p3));
    lat = p3 * kDeg;
    lon = NormalizeDeg180(lon1 + dl * kDeg);
    return true;
}

// The vertex is where the circle turns back towards the equator. From latitude 45 on course 45, dl
// is 54.7 and vlat is 60. As dl stays within 90 degrees, the vertex takes the hemisphere of lat
// and may lie behind the vessel, as it does on course 135.
void GreatCircleVertex(double lat, double lon, double course, double& vlat, double& vlon) {
    const double dl = std::atan(1.0 / (std::tan(course * kRad) * std::sin(lat * kRad)));
    vlon = NormalizeDeg180(lon + dl * kDeg);
    vlat = std::atan(std::tan(lat * kRad) / std::cos(dl)) * kDeg;
}

// The circle reaches vlat at the vertex longitude and falls to the equator 90 degrees of longitude
// away.
void GreatCircleLatitudeAtLongitude(double vlat, double lon, double vlon, double& lat) {
    lat = std::atan(std::tan(vlat * kRad) * std::cos((lon - vlon) * kRad)) * kDeg;
}

// Inverts GreatCircleLatitudeAtLongitude. The two solutions lie symmetrically about the vertex,
// and the one nearer refLon is taken, the western one on a tie. With the vertex at 60 north, 0
// east, latitude 45 is reached at 54.7 west and east, and refLon 30 picks east. lon is untouched
// when the result is false.
bool GreatCircleLongitudeAtLatitude(double refLon, double vlat, double vlon, double lat, double& lon) {
    if (std::fabs(vlat) < 1e-8) return false;
    const double ratio = std::tan(lat * kRad) / std::tan(vlat * kRad);
    // Written as a negated comparison so that a NaN ratio is rejected as well.
    if (!(std::fabs(ratio) <= 1.0 + 1e-12)) return false;
    const double dl = std::acos(ClampUnit(ratio)) * kDeg;
    const double west = vlon - dl, east = vlon + dl;
    const double chosen = std::fabs(DeltaAngleDeg(east, refLon)) < std::fabs(DeltaAngleDeg(west, refLon)) ? east : west;
    lon = NormalizeDeg180(chosen);
    return true;
}

void GreatCircleMidpoint(double lat1, double lon1, double lat2, double lon2, double& lat, double& lon) {
    if (std::fabs(lat1 - lat2) < 1e-8) {
        lat = lat1;
        lon = NormalizeDeg180(MeanAngleDeg(lon1, lon2));
        return;
    }
    double dist = 0.0, course = 0.0;
    GreatCircleDistanceCourse(lat1, lon1, lat2, lon2, dist, course);
    GreatCircleDestinationPoint(lat1, lon1, course, dist / 2.0, lat, lon);
}

// xtd is positive to the right of the track from point 1 to point 2, and atd is negative behind
// point 1. For a track east along the equator from (0, 0), the point (1, 5) gives xtd = -60 and
// atd = 300.
void GreatCircleCrossAlongTrack(double lat1, double lon1, double lat2, double lon2, double lat3, double lon3,
                                double& xtd, double& atd) {
    double d13 = 0.0, crs13 = 0.0, d12 = 0.0, crs12 = 0.0;
    GreatCircleDistanceCourse(lat1, lon1, lat3, lon3, d13, crs13);
    GreatCircleDistanceCourse(lat1, lon1, lat2, lon2, d12, crs12);
    const double s13 = NmToRad(d13);
    const double x = std::asin(ClampUnit(std::sin(s13) * std::sin((crs13 - crs12) * kRad)));
    double a = std::acos(ClampUnit(std::cos(s13) / std::cos(x)));
    // The arc cosine loses the sign, so a point more than 90 degrees off the track's course is
    // marked as behind here.
    if (std::cos((crs12 - crs13) * kRad) < 0.0) a = -a;
    xtd = RadToNm(x);
    atd = RadToNm(a);
}

// latC is the circle's latitude at the point's longitude. cos(vlat) / cos(latC) is the sine of the
// circle's course there, which turns the north-south gap into a perpendicular distance: the full
// gap at the vertex, and with vlat = 60 about half of a small gap at the equator.
void CrossTrackFromCircleLatitude(double latC, double latP, double vlat, double& d) {
    d = RadToNm(std::asin(ClampUnit(std::sin((latC - latP) * kRad) * std::cos(vlat * kRad) / std::cos(latC * kRad))));
}

// The sign is positive when the point is south of the circle, whichever way the course runs,
// unlike xtd above, which follows the direction of travel.
void CrossTrackFromCourseLine(double lat, double lon, double course, double latP, double lonP, double& d) {
    double vlat = 0.0, vlon = 0.0, latC = 0.0;
    GreatCircleVertex(lat, lon, course, vlat, vlon);
    GreatCircleLatitudeAtLongitude(vlat, lonP, vlon, latC);
    CrossTrackFromCircleLatitude(latC, latP, vlat, d);
}

void ClosestPointOnTrack(double lat, double lon, double speed, double course, double latP, double lonP, double& dist,
                         double& time, double& latC, double& lonC) {
    dist = Distance(lat, lon, latP, lonP);
    time = 0.0;
    latC = lat;
    lonC = lon;
    // Without movement, or already at the point, the present position and distance stand with time
    // 0.
    if (std::fabs(speed) < 1e-8 || dist < 1e-8) return;
    double aheadLat = 0.0, aheadLon = 0.0;
    // The point 50 miles ahead only fixes the direction of the track for the cross-track formula.
    GreatCircleDestinationPoint(lat, lon, course, 50.0, aheadLat, aheadLon);
    double xtd = 0.0, atd = 0.0;
    GreatCircleCrossAlongTrack(lat, lon, aheadLat, aheadLon, latP, lonP, xtd, atd);
    // In seconds, and negative when the closest point has already been passed.
    time = atd / speed * 3600.0;
    dist = std::fabs(xtd);
    GreatCircleDestinationPoint(lat, lon, course, atd, latC, lonC);
}

void ClosestApproach(double lat1, double lon1, double speed1, double course1, double lat2, double lon2, double speed2,
                     double course2, double& cpa, double& tcpa, double& latC, double& lonC) {
    // The velocity of vessel 1 relative to vessel 2, built as if both shared one flat grid. Vessel
    // 2 can then be treated as standing still while vessel 1 runs along the relative course.
    const double east = speed1 * std::sin(course1 * kRad) - speed2 * std::sin(course2 * kRad);
    const double north = speed1 * std::cos(course1 * kRad) - speed2 * std::cos(course2 * kRad);
    const double r = std::hypot(east, north);
    cpa = Distance(lat1, lon1, lat2, lon2);
    tcpa = 0.0;
    latC = lat1;
    lonC = lon1;
    if (r < 1e-8 || cpa < 1e-8) return;
    const double relative = NormalizeDeg360(std::atan2(east, north) * kDeg);
    double aheadLat = 0.0, aheadLon = 0.0;
    GreatCircleDestinationPoint(lat1, lon1, relative, 50.0, aheadLat, aheadLon);
    double xtd = 0.0, along = 0.0;
    GreatCircleCrossAlongTrack(lat1, lon1, aheadLat, aheadLon, lat2, lon2, xtd, along);
    // Only the time comes from the relative track. Both vessels are then moved along their real
    // courses and cpa is measured between those positions. Head on at 10 knots each and 20 miles
    // apart, r is 20, hours is 1 and both meet after 10 miles.
    const double hours = along / r;
    double ownLat = 0.0, ownLon = 0.0, otherLat = 0.0, otherLon = 0.0;
    GreatCircleDestinationPoint(lat1, lon1, course1, hours * speed1, ownLat, ownLon);
    GreatCircleDestinationPoint(lat2, lon2, course2, hours * speed2, otherLat, otherLon);
    cpa = Distance(ownLat, ownLon, otherLat, otherLon);
    tcpa = hours * 3600.0;
    latC = ownLat;
    lonC = ownLon;
}

namespace {

// The other fields mean something only when found is true. The separation is unsigned; ahead tells
// which side of the own point the target passes.
struct Crossing {
    bool found = false;
    double hours = 0.0;
    double separation = 0.0;
    bool ahead = false;
};

// The target's crossing of the own track through (lat, lon) along course.
Crossing CrossingFrom(double lat, double lon, double speed, double course, double latT, double lonT, double speedT,
                      double courseT) {
    Crossing result;
    // The target's speed across the own track, positive towards its right. Close to 0 it runs
    // parallel or stands still, and the division below would have no useful result.
    const double q = std::sin(DeltaAngleDeg(courseT, course) * kRad) * speedT;
    if (std::fabs(q) < 1e-8) return result;
    // The line from the point ahead to the point behind: its right side is the
    // own track's left, so a target closing the track gives a positive time.
    double aheadLat = 0.0, aheadLon = 0.0, behindLat = 0.0, behindLon = 0.0;
    GreatCircleDestinationPoint(lat, lon, course, 50.0, aheadLat, aheadLon);
    GreatCircleDestinationPoint(lat, lon, course + 180.0, 50.0, behindLat, behindLon);
    double x = 0.0, along = 0.0;
    GreatCircleCrossAlongTrack(aheadLat, aheadLon, behindLat, behindLon, latT, lonT, x, along);
    // A target 5 miles left of the track and moving right at 10 knots gives x = 5, q = 10 and half
    // an hour. A negative time is a crossing already past.
    const double t = x / q;
    if (t < 0.0) return result;
    double ownLat = 0.0, ownLon = 0.0, tLat = 0.0, tLon = 0.0;
    GreatCircleDestinationPoint(lat, lon, course, t * speed, ownLat, ownLon);
    GreatCircleDestinationPoint(latT, lonT, courseT, t * speedT, tLat, tLon);
    double sep = 0.0, between = 0.0;
    GreatCircleDistanceCourse(ownLat, ownLon, tLat, tLon, sep, between);
    result.found = true;
    result.hours = t;
    result.separation = sep;
    // At the crossing the target lies on the own track, so its relative bearing is near 0 or near
    // 180 and the limit only has to tell these apart.
    result.ahead = std::fabs(DeltaAngleDeg(between, course)) < 100.0;
    return result;
}

}  // namespace

// Tests two points moving together on one course and speed. A target passing ahead of the first
// gives a positive separation, one passing behind the second a negative one, and one passing
// between them 0. A time of -1 means that no crossing was found.
void TrackCrossing(double lat1, double lon1, double lat2, double lon2, double speed1, double course1, double latT,
                   double lonT, double speedT, double courseT, double& sep, double& time) {
    sep = 0.0;
    time = -1.0;
    const Crossing first = CrossingFrom(lat1, lon1, speed1, course1, latT, lonT, speedT, courseT);
    if (!first.found) return;
    if (first.ahead) {
        sep = first.separation;
        time = first.hours * 3600.0;
        return;
    }
    const Crossing second = CrossingFrom(lat2, lon2, speed1, course1, latT, lonT, speedT, courseT);
    if (!second.found) return;
    sep = second.ahead ? 0.0 : -second.separation;
    time = second.hours * 3600.0;
}

// dt is in seconds and rot in degrees per minute. Heading and course turn by the same amount but
// may differ, and the path follows the course.
void PredictTurn(double dt, double lat, double lon, double heading, double course, double speed, double rot,
                 double& lat2, double& lon2, double& heading2, double& clat, double& clon) {
    if (std::fabs(rot) < 0.01) {
        heading2 = heading;
        GreatCircleDestinationPoint(lat, lon, course, dt * speed / 3600.0, lat2, lon2);
        // With almost no turn the radius has no useful value, so the centre is placed 1000 miles
        // abeam on the side of the turn.
        GreatCircleDestinationPoint(lat, lon, rot < 0.0 ? course - 90.0 : course + 90.0, 1000.0, clat, clon);
        return;
    }
    const double w = rot / 60.0;
    heading2 = NormalizeDeg360(heading + w * dt);
    // Miles per second over radians per second. 12 knots at 60 degrees per minute gives 0.191
    // miles. A left turn makes it negative, which puts the centre to port although the bearing
    // below is always course + 90.
    const double radius = speed * 360.0 / (w * kTwoPi * 3600.0);
    double atCentre = 0.0;
    GreatCircleDestination(lat, lon, course + 90.0, radius, clat, clon, atCentre);
    // With a negative radius the arrival course points to port; turning it round gives the
    // starboard direction again, so the lines below serve both turns.
    if (radius < 0.0) atCentre -= 180.0;
    const double g = NormalizeDeg360(atCentre - 90.0 + w * dt);
    GreatCircleDestinationPoint(clat, clon, g - 90.0, radius, lat2, lon2);
}

// Grows without bound towards a pole, so callers test IsPolar first. Latitude 45 gives 50.5.
double IsometricLatitudeDeg(double lat) { return std::log(std::tan((45.0 + lat / 2.0) * kRad)) * kDeg; }

double LatitudeFromIsometricDeg(double psi) { return (2.0 * std::atan(std::exp(psi / kDeg)) - kPi / 2.0) * kDeg; }

// In degrees like a longitude, so that dlon divided by it is the tangent of the rhumb-line course.
double MeridionalPartsDiff(double lat1, double lat2) { return IsometricLatitudeDeg(lat2) - IsometricLatitudeDeg(lat1); }

bool RhumbLineDestination(double lat1, double lon1, double course, double dist, double& lat2, double& lon2) {
    lat2 = lat1 + std::cos(course * kRad) * dist / 60.0;
    // Here false does not mean failure: the result is valid but follows a great circle. A lat2
    // carried beyond 90 is caught as well.
    if (IsPolar(lat1) || IsPolar(lat2)) {
        GreatCircleDestinationPoint(lat1, lon1, course, dist, lat2, lon2);
        return false;
    }
    double dlon = 0.0;
    // Due east or west the other formula would multiply a vanishing difference by a huge tangent.
    // At latitude 60 on course 90, 30 miles make 30 / 0.5 / 60 = 1 degree.
    if (std::fabs(lat2 - lat1) < 1e-8) dlon = std::sin(course * kRad) * dist / std::cos(lat1 * kRad) / 60.0;
    else dlon = MeridionalPartsDiff(lat1, lat2) * std::tan(course * kRad);
    lon2 = NormalizeDeg180(lon1 + dlon);
    return true;
}

bool RhumbLineDistanceCourse(double lat1, double lon1, double lat2, double lon2, double& dist, double& course) {
    if (IsPolar(lat1) || IsPolar(lat2)) {
        GreatCircleDistanceCourse(lat1, lon1, lat2, lon2, dist, course);
        return false;
    }
    const double dlon = DeltaAngleDeg(lon2, lon1);
    const double dlat = lat2 - lat1;
    if (std::fabs(dlon) < 1e-8) {
        dist = std::fabs(dlat) * 60.0;
        course = dlat >= 0.0 ? 0.0 : 180.0;
        return true;
    }
    // On a parallel the general formula would divide 0 by a cosine near 0, so the distance comes
    // from the parallel's shortened length.
    if (std::fabs(dlat) < 1e-8) {
        dist = std::fabs(std::cos(lat1 * kRad) * dlon * 60.0);
        course = dlon >= 0.0 ? 90.0 : 270.0;
        return true;
    }
    const double c = std::atan2(dlon, MeridionalPartsDiff(lat1, lat2));
    // dlat and cos(c) share their sign, so the distance is positive. From latitude 0 to 45 with
    // dlon 50.5 the course is 45 and the distance 3818 miles.
    dist = dlat / std::cos(c) * 60.0;
    course = c * kDeg;
    if (std::fabs(course) < 1e-8) course = 0.0;
    course = NormalizeDeg360(course);
    return true;
}

bool RhumbLineMidpoint(double lat1, double lon1, double lat2, double lon2, double& lat, double& lon) {
    lat = (lat1 + lat2) / 2.0;
    if (IsPolar(lat1) || IsPolar(lat2)) {
        lon = NormalizeDeg180(MeanAngleDeg(lon1, lon2));
        return false;
    }
    if (std::fabs(lat1 - lat2) < 1e-8) {
        lon = MeanAngleDeg(lon1, lon2);
        return true;
    }
    // Half the distance is half the latitude difference, but not half the longitude. From latitude
    // 0 to 60 the middle is 30 and f is 31.47 / 75.46 = 0.417.
    const double f = MeridionalPartsDiff(lat1, lat) / MeridionalPartsDiff(lat1, lat2);
    lon = NormalizeDeg180(lon1 + f * DeltaAngleDeg(lon2, lon1));
    return true;
}

bool RhumbLineCrossAlongTrack(double lat1, double lon1, double lat2, double lon2, double lat3, double lon3, double& xtd,
                              double& atd) {
    xtd = atd = 0.0;
    if (IsPolar(lat1) || IsPolar(lat2) || IsPolar(lat3)) return false;
    const double dlon = DeltaAngleDeg(lon2, lon1);
    if (std::fabs(dlon) < 1e-8) {
        // Southbound, east lies to the left and progress is towards lower latitudes, so both
        // outputs change sign. The branch for a parallel does the same for a westbound track.
        const double sign = lat2 < lat1 ? -1.0 : 1.0;
        atd = sign * (lat3 - lat1) * 60.0;
        xtd = sign * DeltaAngleDeg(lon3, lon1) * std::cos(lat3 * kRad) * 60.0;
        return true;
    }
    if (std::fabs(lat2 - lat1) < 1e-8) {
        const double sign = dlon < 0.0 ? -1.0 : 1.0;
        atd = sign * DeltaAngleDeg(lon3, lon1) * std::cos(lat1 * kRad) * 60.0;
        xtd = sign * (lat1 - lat3) * 60.0;
        return true;
    }
    double dist = 0.0, course = 0.0;
    RhumbLineDistanceCourse(lat1, lon1, lat2, lon2, dist, course);
    // In the Mercator plane (longitude, isometric latitude) the rhumb line is
    // straight and bearings are true courses.
    const double x1 = lon1, y1 = IsometricLatitudeDeg(lat1);
    // Counted on from lon1 so that the plane has no jump at 180: lon1 = 179 and lon3 = -179 give
    // x3 = 181.
    const double x3 = lon1 + DeltaAngleDeg(lon3, lon1), y3 = IsometricLatitudeDeg(lat3);
    double fx = 0.0, fy = 0.0;
    if (!LineIntersectionByBearings(x1, y1, course, x3, y3, course + 90.0, fx, fy)) return false;
    const double footLat = LatitudeFromIsometricDeg(fy), footLon = NormalizeDeg180(fx);
    double along = 0.0, alongCourse = 0.0, across = 0.0, acrossCourse = 0.0;
    RhumbLineDistanceCourse(lat1, lon1, footLat, footLon, along, alongCourse);
    RhumbLineDistanceCourse(footLat, footLon, lat3, lon3, across, acrossCourse);
    // The distances are unsigned. The foot lies along the course or directly against it, so a wide
    // tolerance is enough to choose the sign; the same holds for right and left below.
    atd = AngleWithin(course, alongCourse, 100.0) ? along : -along;
    xtd = AngleWithin(course + 90.0, acrossCourse, 100.0) ? across : -across;
    return true;
}

// The difference is wrapped first, so 359 and 1 count as 2 apart.
bool AngleWithin(double a, double b, double tol) { return std::fabs(NormalizeDeg180(b - a)) < tol; }

void FresnelIntegrals(double x, double& c, double& s) {
    const double ax = std::fabs(x);
    if (ax < 1.6) {
        // C = sum (-1)^n (pi/2)^(2n) x^(4n+1) / ((2n)! (4n+1)), S likewise with
        // the odd powers of (pi/2) x^2 over (2n+1)! (4n+3).
        const double t = kPi / 2.0 * ax * ax;
        double term = ax;  // (pi/2 x^2)^k / k! times x, k running over all powers
        double sumC = 0.0, sumS = 0.0;
        for (int k = 0; k < 80; ++k) {
            // Even powers feed C and odd ones S, with signs running +, +, -, -. For x = 1 the
            // first parts are 1 and -0.2467 for C, 0.5236 and -0.0923 for S.
            const double part = term / (2.0 * k + 1.0);
            if (k % 2 == 0) sumC += (k % 4 == 0 ? part : -part);
            else sumS += (k % 4 == 1 ? part : -part);
            term *= t / (k + 1.0);
            // The 1e-300 floor keeps the limit above 0, so that x = 0 stops in the first pass.
            if (std::fabs(term) < 1e-18 * std::max(std::fabs(sumC), 1e-300)) break;
        }
        c = x < 0 ? -sumC : sumC;
        s = x < 0 ? -sumS : sumS;
        return;
    }
    // C + iS = (1 + i) / 2 - (g + i f) e^(i pi x^2 / 2), where g + i f = x K and
    // K is the continued fraction of erfc at z = sqrt(pi) / 2 (1 - i) x:
    // K = 1 / (b0 - 1*2 / (b1 - 3*4 / (b2 - ...))), b_k = 4k + 1 - i pi x^2.
    // Evaluated by the modified Lentz method.
    using Complex = std::complex<double>;
    const double tiny = 1e-300;
    const double pix2 = kPi * ax * ax;
    Complex b(1.0, -pix2);
    Complex f = b;  // the fraction's denominator part, by Lentz
    Complex cc = f;
    Complex d = 0.0;
    for (int k = 1; k < 10000; ++k) {
        const double a = -(2.0 * k - 1.0) * (2.0 * k);
        b += 4.0;
        d = b + a * d;
        // Replaces a vanishing denominator, so the recurrence can carry on; cc is guarded in the
        // same way.
        if (std::abs(d) < tiny) d = tiny;
        cc = b + a / cc;
        if (std::abs(cc) < tiny) cc = tiny;
        d = 1.0 / d;
        const Complex delta = cc * d;
        f *= delta;
        if (std::abs(delta - 1.0) < 1e-16) break;
    }
    const Complex gf = ax / f;
    const double phase = kPi / 2.0 * SquareModFour(ax);
    const double sinP = std::sin(phase), cosP = std::cos(phase);
    const double g = gf.real(), fAux = gf.imag();
    // The real and imaginary parts of the formula above, written out. Both integrals approach 0.5
    // for large x, and their odd symmetry restores the sign.
    const double cv = 0.5 + fAux * sinP - g * cosP;
    const double sv = 0.5 - fAux * cosP - g * sinP;
    c = x < 0 ? -cv : cv;
    s = x < 0 ? -sv : sv;
}

bool StepAlongCourse(double dt, double& lat, double& lon, double& p, double& course, double& speed, double pRate,
                     double accel, double courseRate) {
    const double d = accel * dt * dt / 2.0 + speed * dt;
    // Rejects a step whose braking would carry it backwards, before anything is changed: speed 2,
    // accel -1 and dt 5 give 10 - 12.5 = -2.5 metres.
    if (d < 0.0) return false;
    // Uses the course from before the step, so it has to come ahead of the updates below.
    GreatCircleDestinationPoint(lat, lon, course, d / kMetresPerNm, lat, lon);
    p += pRate * dt;
    speed += accel * dt;
    course += courseRate * dt;
    return true;
}

namespace {

// Displacement (north + i east, metres) over dt of the velocity
// (u + du t) along and (v + dv t) to starboard of a heading h + omega t +
// domega t^2 / 2: the integrals I0 of e^(i h(t)) and I1 of t e^(i h(t)).
std::complex<double> ClothoidDisplacement(double dt, double heading, double u, double v, double omega, double du,
                                          double dv, double domega) {
    using Complex = std::complex<double>;
    const Complex i(0.0, 1.0);
    const Complex a0(u, v), a1(du, dv);
    const Complex start = std::polar(1.0, heading);
    Complex i0, i1;
    // Each closed form divides by a rate, so the choice falls to a simpler form as that rate
    // vanishes. Here completing the square turns the heading into a Fresnel phase, with t0 and t1
    // as the limits.
    if (std::fabs(domega) > 1e-6) {
        const double sigma = domega > 0.0 ? 1.0 : -1.0;
        const double root = std::sqrt(kPi * std::fabs(domega));
        const double t0 = omega / root, t1 = (domega * dt + omega) / root;
        double c0 = 0.0, s0 = 0.0, c1 = 0.0, s1 = 0.0;
        FresnelIntegrals(t0, c0, s0);
        FresnelIntegrals(t1, c1, s1);
        // h(t) = h - omega^2 / (2 domega) + sigma pi tau^2 / 2 with tau = (domega t + omega) / root.
        const Complex base = std::polar(1.0, heading - omega * omega / (2.0 * domega));
        i0 = base * (sigma * std::sqrt(kPi / std::fabs(domega))) * Complex(c1 - c0, sigma * (s1 - s0));
        // The integral of (domega t + omega) e^(i h(t)) is -i (e^(i h(dt)) - e^(i h)).
        const Complex end = std::polar(1.0, heading + omega * dt + domega * dt * dt / 2.0);
        i1 = (-i * (end - start) - omega * i0) / domega;
    } else if (std::fabs(omega) > 1e-4) {
        // Constant turn rate: domega is neglected, and i1 follows from integration by parts.
        const Complex end = std::polar(1.0, heading + omega * dt);
        i0 = (end - start) / (i * omega);
        i1 = dt * end / (i * omega) + (end - start) / (omega * omega);
    } else {
        // Expands e^(i omega t) to 1 + i omega t, which avoids dividing by omega and needs omega *
        // dt to stay small.
        i0 = start * Complex(dt, omega * dt * dt / 2.0);
        i1 = start * Complex(dt * dt / 2.0, omega * dt * dt * dt / 3.0);
    }
    return a0 * i0 + a1 * i1;
}

}  // namespace

void ClothoidStep(double dt, double& lat, double& lon, double& heading, double& u, double& v, double& omega, double du,
                  double dv, double domega) {
    // Needs the state at the start of the step, so it must run before heading, speeds and rate are
    // advanced.
    const std::complex<double> move = ClothoidDisplacement(dt, heading, u, v, omega, du, dv, domega);
    heading += omega * dt + domega * dt * dt / 2.0;
    u += du * dt;
    v += dv * dt;
    omega += domega * dt;
    const double north = move.real(), east = move.imag();
    const double length = std::hypot(north, east);
    // Avoids 0 / 0 in the bearing; the state has already been advanced by now.
    if (length == 0.0) return;
    // Gives 0 to 180 degrees from the north part alone, and the sign of east then picks the side.
    // North 3 and east -4 give 53.13, mirrored to 306.87.
    double bearing = kPi / 2.0 - std::asin(ClampUnit(north / length));
    if (east < 0.0) bearing = kTwoPi - bearing;
    GreatCircleDestinationPoint(lat, lon, bearing * kDeg, length / kMetresPerNm, lat, lon);
}
