#pragma once
// Marine navigation on a spherical earth and on the ellipsoid's radii of
// curvature: great-circle and rhumb-line sailing, cross- and along-track
// distances, encounters of moving vessels, turn prediction from a rate of
// turn, and motion steps along a course and along a clothoid.
//
// Latitudes and longitudes are degrees (north and east positive); courses are
// degrees clockwise from true north in [0, 360); longitudes returned lie in
// (-180, 180]. Distances on the sphere are nautical miles taken as arc
// minutes, so no earth radius enters. Speeds are knots and times seconds
// unless a comment says otherwise. A latitude beyond +-89.99999999 is polar.
// No state; nothing allocates.

// --- Ellipsoid radii (a semi-major axis, fInv inverse flattening, 0 for a sphere)

void RadiiOfCurvature(double lat, double& m, double& n, double a, double fInv);
// Degree differences at a latitude as metres east and north.
void DegreesToMetres(double lat, double dlat, double dlon, double& east, double& north, double a, double fInv);
void DegreesToMetresWithRadii(double lat, double dlat, double dlon, double& east, double& north, double m, double n,
                              double h);
// Latitude by the one-step formula, right for points on the ellipsoid's surface.
void GeocentricToGeodeticApprox(double x, double y, double z, double& lat, double& lon, double fInv, bool degrees);

// --- Great circle --------------------------------------------------------

// The point dist nautical miles along the initial course, and the course
// there. Reaching a pole keeps lon1 and gives course - 180 as the final course.
void GreatCircleDestination(double lat1, double lon1, double course, double dist, double& lat2, double& lon2,
                            double& finalCourse);
void GreatCircleDestinationPoint(double lat1, double lon1, double course, double dist, double& lat2, double& lon2);
// Distance and initial course; both 0 for the same point and for latitudes
// outside +-90.
void GreatCircleDistanceCourse(double lat1, double lon1, double lat2, double lon2, double& dist, double& course);
// With the final course at the second point.
void GreatCircleInverse(double lat1, double lon1, double lat2, double lon2, double& dist, double& course1,
                        double& course2);
// The crossing of the great circles through each point along its course;
// false (outputs 0) when there is none ahead of both.
bool GreatCircleIntersection(double lat1, double lon1, double crs1, double lat2, double lon2, double crs2, double& lat,
                             double& lon);
// The vertex (highest latitude) of the great circle through a point with a course.
void GreatCircleVertex(double lat, double lon, double course, double& vlat, double& vlon);
void GreatCircleLatitudeAtLongitude(double vlat, double lon, double vlon, double& lat);
// Of the circle's two longitudes at lat the one nearer refLon; false (lon
// unchanged) for an equator circle or a latitude the circle never reaches.
bool GreatCircleLongitudeAtLatitude(double refLon, double vlat, double vlon, double lat, double& lon);
void GreatCircleMidpoint(double lat1, double lon1, double lat2, double lon2, double& lat, double& lon);
// Cross-track (positive right of 1 -> 2) and along-track distance of point 3.
void GreatCircleCrossAlongTrack(double lat1, double lon1, double lat2, double lon2, double lat3, double lon3,
                                double& xtd, double& atd);
void CrossTrackFromCircleLatitude(double latC, double latP, double vlat, double& d);
void CrossTrackFromCourseLine(double lat, double lon, double course, double latP, double lonP, double& d);

// --- Vessel encounters ---------------------------------------------------

// Closest point of a straight track to a fixed point: its distance, the time
// to it and the position.
void ClosestPointOnTrack(double lat, double lon, double speed, double course, double latP, double lonP, double& dist,
                         double& time, double& latC, double& lonC);
// Closest point of approach of two vessels: distance, time and own position then.
void ClosestApproach(double lat1, double lon1, double speed1, double course1, double lat2, double lon2, double speed2,
                     double course2, double& cpa, double& tcpa, double& latC, double& lonC);
// Where a target crosses the own track: the separation then (negative when it
// passes astern of both own positions, 0 when astern of the first only) and
// the time; time -1 when it never crosses.
void TrackCrossing(double lat1, double lon1, double lat2, double lon2, double speed1, double course1, double latT,
                   double lonT, double speedT, double courseT, double& sep, double& time);
// Position and heading after dt seconds of a turn at rot degrees per minute,
// and the turn's centre.
void PredictTurn(double dt, double lat, double lon, double heading, double course, double speed, double rot,
                 double& lat2, double& lon2, double& heading2, double& clat, double& clon);

// --- Rhumb line (isometric latitude in degrees) --------------------------

double IsometricLatitudeDeg(double lat);
double LatitudeFromIsometricDeg(double psi);
double MeridionalPartsDiff(double lat1, double lat2);
// The polar cases fall back to the great circle and return false.
bool RhumbLineDestination(double lat1, double lon1, double course, double dist, double& lat2, double& lon2);
bool RhumbLineDistanceCourse(double lat1, double lon1, double lat2, double lon2, double& dist, double& course);
bool RhumbLineMidpoint(double lat1, double lon1, double lat2, double lon2, double& lat, double& lon);
// Cross-track (positive right) and along-track distance of point 3 from the
// rhumb line 1 -> 2; false (both 0) near a pole.
bool RhumbLineCrossAlongTrack(double lat1, double lon1, double lat2, double lon2, double lat3, double lon3, double& xtd,
                              double& atd);
// |b - a| folded into (-180, 180] below tol.
bool AngleWithin(double a, double b, double tol);

// --- Motion steps (distances in metres, speeds in metres per second) ----

// C(x) and S(x), the integrals from 0 to x of cos and sin of pi t^2 / 2.
void FresnelIntegrals(double x, double& c, double& s);
// Moves along the course by speed dt + accel dt^2 / 2 and advances p, speed
// and course by their rates; false (nothing changed) for a negative distance.
bool StepAlongCourse(double dt, double& lat, double& lon, double& p, double& course, double& speed, double pRate,
                     double accel, double courseRate);
// Moves along a clothoid: heading (radians) turning at omega + domega t, the
// velocity u along the heading and v to starboard changing at du and dv.
void ClothoidStep(double dt, double& lat, double& lon, double& heading, double& u, double& v, double& omega, double du,
                  double dv, double domega);
