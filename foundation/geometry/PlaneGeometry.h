#pragma once
// Plane geometry in a survey grid: bearings, points from bearing and distance,
// offsets turned by a heading, circular arcs given by chord and signed radius,
// stationing along lines and arcs, intersections and the closest approach of
// two straight tracks. No state, no allocation.
//
// x is easting and y northing; a bearing is clockwise from grid north, so the
// point at bearing b and distance d from (x0, y0) is (x0 + d sin b, y0 + d cos b).
// Bearings are degrees unless a name or comment says radians. An arc between two
// points has a signed radius r: r > 0 turns right (clockwise, centre to the
// right of the chord's direction), r < 0 left, r = 0 is a straight line.
// Functions that find a point set their outputs to 0 first.

#include "foundation/geometry/AngleNumberHelpers.h"

// --- Distances and directions --------------------------------------------

double Hypot2(double dx, double dy);
double Hypot3(double dx, double dy, double dz);
// Distance of the point (p[0], p[1]) from the origin.
double Hypot2(const double (&p)[2]);
// Speed over a step; a dt below -43200 s is a step across midnight (+86400).
double SpeedFromDelta(double dx, double dy, double dt);
// cos(angle1 - ref) value1 - cos(angle2 - ref) value2.
double ProjectedDifference(double angle1, double value1, double angle2, double value2, double ref);
// Bearing of (dx east, dy north) in radians, [0, 2 pi); 0 for a zero vector.
double Atan2Rad2Pi(double dx, double dy);
// 1 when P lies right of the directed line P1 -> P2, -1 left, 0 within 1e-10.
int PointSideOfLine(double x1, double y1, double x2, double y2, double px, double py);
// The opposite sign convention (1 left), with a tolerance of the caller's.
int PointSideOfLineTol(double x1, double y1, double x2, double y2, double px, double py, double tol);
// Position of P's foot along P1 -> P2 as a fraction of the segment (snapped to
// 0 and 1 within 1e-10).
double ProjectionParameter(double x1, double y1, double x2, double y2, double px, double py);
// Distance of P from the line P1 -> P2, negative on its left.
double SignedOffsetFromLine(double x1, double y1, double x2, double y2, double px, double py);
void PointFromBearingDistance(double x0, double y0, double d, double bearing, double& x, double& y);
void PointFromBearingDistance3D(double x0, double y0, double z0, double d, double bearing, double elevation,
                                double& x, double& y, double& z);
// A vessel offset (starboard, forward) turned by the heading onto the grid.
void OffsetToGrid(double x0, double y0, double starboard, double forward, double heading, double& x, double& y);
void OffsetDifferenceToGrid(double x0, double y0, double s1, double f1, double s2, double f2, double heading,
                            double& x, double& y);
void Rotate90Cw(double& x, double& y);
void Rotate90Ccw(double& x, double& y);
void Rotate180(double& x, double& y);
void RotateByAngle(double& x, double& y, double angle);
// Moves the point by speed dt along the bearing; false (unchanged) when dt or
// speed is 0.
bool MovePoint(double& x, double& y, double speed, double bearing, double dt);
// The same in scaled units (divided by sx and sy); false when a scale is below 0.001.
bool MovePointScaled(double& x, double& y, double speed, double bearing, double sx, double sy, double dt);
// Moves along a turn of rate degrees per unit of dt, by the chord of the turn.
bool MovePointTurning(double& x, double& y, double speed, double bearing, double rate, double dt);
bool MovePointTurningScaled(double& x, double& y, double speed, double bearing, double rate, double sx, double sy,
                            double dt);

// --- Arcs (c is the chord, r the signed radius) --------------------------

// The arc length, or the chord when r is 0 or the chord is longer than the diameter.
double ArcDistance(double x1, double y1, double x2, double y2, double r);
double ArcDistance3D(double x1, double y1, double z1, double x2, double y2, double z2, double r);
double ArcDistanceFromDelta(double dx, double dy, double dz, double r);
double ArcLengthFromChord(double x1, double y1, double x2, double y2, double r);
// Height of the arc over its chord; 0 for r = 0 or a chord beyond the diameter.
double ArcSagitta(double x1, double y1, double x2, double y2, double r);
double ArcSagittaFromDelta(double dx, double dy, double r);
// Tangent direction at the start or the end of the arc with chord (dx, dy),
// radians in [0, 2 pi); the chord's direction for r = 0.
double ArcTangentDirection(double dx, double dy, double r, bool atStart);
double ArcTangentDirectionDeg(double x1, double y1, double x2, double y2, double r, bool atStart);
double ArcTangentDirectionDeltaDeg(double dx, double dy, double r, bool atStart);
double ArcTangentDirectionPts(double x1, double y1, double x2, double y2, double r, bool atStart);
// Centre of the circle of radius |r| through both points, right of P1 -> P2
// for r > 0 and left otherwise; byAngle walks from P1, else from the chord's
// midpoint. A chord longer than the diameter puts the centre on the chord.
void ArcCentre(double x1, double y1, double x2, double y2, double r, double& cx, double& cy, bool byAngle);
// The arc's midpoint; returns the chord direction in radians.
double ArcMidpoint(double x1, double y1, double x2, double y2, double r, double& mx, double& my);
// Bearings from the centre to both points, end >= start; true when they were
// swapped to keep the sweep within 180 degrees.
bool ArcAngles(double x1, double y1, double x2, double y2, double cx, double cy, double& start, double& end);
// Angle step for drawing an arc with at least minCount steps and steps of at
// most maxLength (none when maxLength <= 0); at least 0.1 degrees.
double ArcStepAngle(double start, double end, double r, int minCount, double maxLength);
// Chord of an arc of the given length between two headings, and its mean heading.
double ChordFromArc(double length, double heading1, double heading2, double& chord, double& mean);
void ArcPointFromChord(double x0, double y0, double length, double heading1, double heading2, double& x, double& y);
void ArcPointWithOffset(double x0, double y0, double across, double length, double heading1, double heading2,
                        double& x, double& y);
void ArcPointWithOffsets(double x0, double y0, double off1, double s1, double off2, double s2, double heading1,
                         double heading2, double& x, double& y);
// Circumcentre; returns its distance from the first point, -1 (outputs
// untouched) for collinear points.
double CircleThrough3Points(double x1, double y1, double x2, double y2, double x3, double y3, double& cx, double& cy);
// Bearing of the bisector at the point where segment 1 ends and segment 2
// starts; -1 when they do not meet there.
double CornerBisectorDeg(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
// True when a lies inside the smaller angle between the directions b and c.
bool AngleBetween(double a, double b, double c);

// --- Stationing ----------------------------------------------------------

// Station (along), remainder to the end, offset (positive right of the
// direction of travel, on lines and arcs alike), length and the direction in
// degrees at P's foot, on the line or arc P1 -> P2. Returns along.
double StationOffset(double x1, double y1, double x2, double y2, double r, double px, double py, double& along,
                     double& rest, double& offset, double& length, double& direction);
// The point at station s on the line or arc from station s1 at P1 to s2 at
// P2; returns the direction of travel from P1 towards P2 there, in radians,
// [0, 2 pi).
double PointAtStation(double s, double x1, double y1, double s1, double x2, double y2, double s2, double r,
                      double& x, double& y);

// --- Intersections -------------------------------------------------------

// The lines through P1, P2 and P3, P4; false when their determinant is below 1e-6.
bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                      double& x, double& y);
// The lines through P1 along b1 and P2 along b2; false when the bearings are
// equal or opposite.
bool LineIntersectionByBearings(double x1, double y1, double b1, double x2, double y2, double b2, double& x, double& y);
// The same for the lines through the point pairs (P1, P2) and (P3, P4).
bool LineIntersectionByBearings(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                                double& x, double& y);
// The segments' crossing, strictly inside both.
bool LineIntersectionOfSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                                double& x, double& y);
// The crossing of the lines when it lies between x1 and x2 in the first line's
// direction; forward 1 when that line heads east (bearing 0 to 180).
bool RayIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double& x,
                     double& y, int& forward);

// Two segments in one record, as the survey-line code keeps them.
struct LineSegmentPair {
    double x1, y1, x2, y2;
    double x3, y3, x4, y4;
};
// LineIntersectionByBearings of the record's two lines; either output may be null.
bool LineIntersectionFromStruct(const LineSegmentPair& lines, double* x, double* y);

// Points of the line P1 -> P2 on the circle: 0, 1 (a tangent) or 2, the first
// with the larger line parameter.
int LineCircleIntersection(double x1, double y1, double x2, double y2, double cx, double cy, double r, double& xa,
                           double& ya, double& xb, double& yb);
// The arc of radius r around (cx, cy) from bearing start to end against the
// line P1 -> P2; the quadrant tells where the arc's end lies from its start
// (1 east and not south, 2 east and south, 3 south and not east, 4 neither).
int ArcLineIntersection(double r, double start, double end, double cx, double cy, double x1, double y1, double x2,
                        double y2, double& x, double& y, int& quadrant);
bool IsOnArcSide(int quadrant, double cx, double cy, double x1, double y1, double x2, double y2);
// Time t of the closest approach of two tracks at constant speed and bearing,
// their distance then and both positions; returns t.
double ClosestApproachOfTracks(double x1, double y1, double s1, double b1, double x2, double y2, double s2, double b2,
                               double& t, double& dist, double& xa, double& ya, double& xb, double& yb);

// --- Offsets between two sensors (distances with bearings, heading h) ----

void SensorOffsetVector(double x, double y, double d1, double b1, double b2, double h, double d2, double b3,
                        double& dist, double& bearing, bool absolute);
void SensorOffsetVectorSimple(double x, double y, double d1, double b1, double b2, double h, double d2, double& dist,
                              double& bearing, bool absolute);
void SensorSeparation(double d1, double b1, double b2, double h, double d2, double b3, double& dist, double& bearing,
                      bool absolute);
