/*
 * Plane geometry on x/y coordinates in which a direction is measured clockwise from +y, so the
 * sine goes with x and the cosine with y. The functions move and rotate points, solve lines and
 * circular arcs, convert between stations and positions, and combine sensor vectors. An arc is
 * given by its two end points and a signed radius: a positive radius puts the centre to the right
 * of the chord, a negative one to the left, and in most arc functions zero means a straight line.
 * Most arc code goes through the chord and HalfChordAngle, which limits it to arcs of at most half
 * a circle. The functions keep no state; results come back as return values and through reference
 * parameters, and coordinate outputs may be left untouched or zeroed on failure, depending on the
 * function.
 */
#include "foundation/geometry/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

double SinDeg(double a) { return std::sin(a * kDegToRad); }
double CosDeg(double a) { return std::cos(a * kDegToRad); }

// acos of the half chord over the radius, clamped so that a chord beyond the
// diameter gives 0 rather than NaN.
double HalfChordAngle(double chord, double r) { return std::acos(std::clamp(chord / (2.0 * std::fabs(r)), -1.0, 1.0)); }

// Corrects by a single turn only, so the input has to lie between -2 pi and 4 pi.
// ArcTangentDirection meets this: it adds at most a quarter turn to a direction in 0..2 pi.
double WrapOnceRad(double a) {
    if (a < 0.0) a += kTwoPi;
    else if (a >= kTwoPi) a -= kTwoPi;
    return a;
}

// Normalised bearing within 1e-10 of north or south: the line has no slope.
bool IsMeridian(double bearing) {
    const double b = NormalizeDeg360(bearing);
    // The test against 360 catches bearings a hair west of north, which normalise to just under
    // 360 instead of 0.
    return std::fabs(b) < 1e-10 || std::fabs(b - 180.0) < 1e-10 || std::fabs(b - 360.0) < 1e-10;
}

// Position of P along A -> B as a fraction, unsnapped; 0 for A = B.
double AlongFraction(double ax, double ay, double bx, double by, double px, double py) {
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    return l2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0;
}

// Both ends are excluded, so a crossing exactly at an end point does not count as inside.
bool IsStrictlyInside(double t) { return t > 0.0 && t < 1.0; }

// Gives the displacement, not the new position, so the plain and the scaled mover can share it.
// The rate is in degrees per unit of dt.
void TurnedMove(double speed, double bearing, double rate, double dt, double& mx, double& my) {
    const double change = rate * dt;
    double start = bearing;
    double chord = 0.0;
    if (change <= 180.0) {
        // The distance travelled, speed * dt, is the arc length; Sinc of half the turn in radians
        // shortens it to the chord.
        chord = speed * dt * Sinc(DeltaAngleDeg(bearing + change, bearing) / 2.0 * kDegToRad, false);
    } else {
        start = bearing - 180.0;
        chord = speed * 360.0 / std::fabs(rate) - speed * dt;
    }
    // The chord of an arc points halfway between the start and end tangents: a turn from 0 to 90
    // degrees moves the point along 45.
    const double heading = MeanAngleDeg360(start, bearing + change);
    mx = chord * SinDeg(heading);
    my = chord * CosDeg(heading);
}

}  // namespace

double Hypot2(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

double Hypot3(double dx, double dy, double dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); }

double Hypot2(const double (&p)[2]) { return Hypot2(p[0], p[1]); }

// Distance over elapsed time, where dt may be the difference of two times of day in seconds. A
// zero dt gives 0 instead of a division by zero.
double SpeedFromDelta(double dx, double dy, double dt) {
    if (dt == 0.0) return 0.0;
    const double d = Hypot2(dx, dy);
    if (dt > 0.0) return d / dt;
    // A step back of more than half a day is taken as passing midnight: from 23:59:55 to 00:00:05
    // dt is 5 - 86395 = -86390, and adding 86400 gives 10 seconds. Smaller steps back count by
    // their absolute value.
    if (dt < -43200.0) return d / (dt + 86400.0);
    return d / std::fabs(dt);
}

// Resolves both values along ref by the cosine of their angle to it, then subtracts. With both
// angles equal to ref this is simply value1 - value2.
double ProjectedDifference(double angle1, double value1, double angle2, double value2, double ref) {
    return CosDeg(DeltaAngleDeg(angle1, ref)) * value1 - CosDeg(DeltaAngleDeg(angle2, ref)) * value2;
}

// Takes dx first, which makes the result clockwise from +y. Two zero components have no direction
// and give 0.
double Atan2Rad2Pi(double dx, double dy) {
    if (dx == 0.0 && dy == 0.0) return 0.0;
    double a = std::atan2(dx, dy);
    if (a < 0.0) a += kTwoPi;
    // A tiny negative angle plus 2 pi rounds to 2 pi itself; snapping it to 0 keeps north from
    // appearing at both ends of the range.
    if (std::fabs(a - kTwoPi) < 1e-10) a = 0.0;
    return a;
}

// 1 when P lies right of the direction from point 1 to point 2, -1 when left, 0 when on the line.
// For (0,0) to (0,1) and P (1,0), v is 1.
int PointSideOfLine(double x1, double y1, double x2, double y2, double px, double py) {
    const double v = (px - x1) * (y2 - y1) - (x2 - x1) * (py - y1);
    // v is twice the area of the triangle, not a distance, so the same limit means a smaller
    // offset on a longer line.
    if (v > 1e-10) return 1;
    if (v < -1e-10) return -1;
    return 0;
}

// The product is subtracted the other way round than in PointSideOfLine, so here 1 means left and
// -1 right. The tolerance is compared with twice the triangle area, not with a distance.
int PointSideOfLineTol(double x1, double y1, double x2, double y2, double px, double py, double tol) {
    const double v = (x2 - x1) * (py - y1) - (px - x1) * (y2 - y1);
    if (v > tol) return 1;
    if (v < -tol) return -1;
    return 0;
}

// Foot of the perpendicular from P as a fraction of the line: 0 at point 1, 1 at point 2, and
// outside 0..1 beyond the ends, since it is not clamped.
double ProjectionParameter(double x1, double y1, double x2, double y2, double px, double py) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double l2 = dx * dx + dy * dy;
    double t = (px - x1) * dx + (py - y1) * dy;
    // For coinciding end points t is already 0, because both components are 0; skipping the
    // division keeps it from becoming NaN.
    if (l2 != 0.0) t /= l2;
    // Snapping to exactly 0 and 1 lets callers compare with the ends directly. AlongFraction
    // leaves this out.
    if (std::fabs(t) < 1e-10) return 0.0;
    if (std::fabs(1.0 - t) < 1e-10) return 1.0;
    return t;
}

// Perpendicular distance from the infinite line, positive on the right. For (0,0) to (0,10) and P
// (3,4), e is 5 and the cosine 0.8, so the offset is 0.6 * 5 = 3.
double SignedOffsetFromLine(double x1, double y1, double x2, double y2, double px, double py) {
    const double length = Hypot2(x2 - x1, y2 - y1);
    const double e = Hypot2(px - x1, py - y1);
    if (length == 0.0 || e == 0.0) return 0.0;
    const double c = ((x2 - x1) * (px - x1) + (y2 - y1) * (py - y1)) / (length * e);
    // Rounding can push the cosine slightly beyond 1 for a point on the line; the max keeps the
    // root from becoming NaN.
    const double offset = std::sqrt(std::max(0.0, 1.0 - c * c)) * e;
    const double turn = NormalizeDeg360(Atan2Deg360(px - x1, py - y1) - Atan2Deg360(x2 - x1, y2 - y1));
    return turn > 180.0 ? -offset : offset;
}

void PointFromBearingDistance(double x0, double y0, double d, double bearing, double& x, double& y) {
    x = x0 + d * SinDeg(bearing);
    y = y0 + d * CosDeg(bearing);
}

void PointFromBearingDistance3D(double x0, double y0, double z0, double d, double bearing, double elevation,
                                double& x, double& y, double& z) {
    // The elevation shortens the horizontal part by its cosine; the sine part goes into z.
    PointFromBearingDistance(x0, y0, d * CosDeg(elevation), bearing, x, y);
    z = z0 + d * SinDeg(elevation);
}

// Turns ship axes into grid axes: forward points along the heading, starboard 90 degrees clockwise
// from it. At heading 90, one unit to starboard moves the point one unit down in y.
void OffsetToGrid(double x0, double y0, double starboard, double forward, double heading, double& x, double& y) {
    const double s = SinDeg(heading), c = CosDeg(heading);
    x = x0 + starboard * c + forward * s;
    y = y0 + forward * c - starboard * s;
}

// Here x0, y0 is the grid position of the first offset point; the result is the position of the
// second, so only the difference of the offsets is rotated.
void OffsetDifferenceToGrid(double x0, double y0, double s1, double f1, double s2, double f2, double heading,
                            double& x, double& y) {
    OffsetToGrid(x0, y0, s2 - s1, f2 - f1, heading, x, y);
}

void Rotate90Cw(double& x, double& y) {
    // The old x is needed after x has been overwritten.
    const double ox = x;
    x = y;
    y = -ox;
}

void Rotate90Ccw(double& x, double& y) {
    const double ox = x;
    x = -y;
    y = ox;
}

void Rotate180(double& x, double& y) {
    x = -x;
    y = -y;
}

// A positive angle turns counter-clockwise, against the sense of the bearings: (1,0) by 90 degrees
// becomes (0,1).
void RotateByAngle(double& x, double& y, double angle) {
    const double s = SinDeg(angle), c = CosDeg(angle);
    const double ox = x, oy = y;
    x = ox * c - oy * s;
    y = oy * c + ox * s;
}

// Returns false and leaves the point alone when there is nothing to move; the return value says
// whether the coordinates were changed.
bool MovePoint(double& x, double& y, double speed, double bearing, double dt) {
    if (dt == 0.0 || speed == 0.0) return false;
    x += speed * dt * SinDeg(bearing);
    y += speed * dt * CosDeg(bearing);
    return true;
}

bool MovePointScaled(double& x, double& y, double speed, double bearing, double sx, double sy, double dt) {
    // The scales are divisors, so values near zero are refused before they can throw the point far
    // away.
    if (std::fabs(sx) < 0.001 || std::fabs(sy) < 0.001 || dt == 0.0 || speed == 0.0) return false;
    x += speed * dt * SinDeg(bearing) / sx;
    y += speed * dt * CosDeg(bearing) / sy;
    return true;
}

bool MovePointTurning(double& x, double& y, double speed, double bearing, double rate, double dt) {
    if (dt == 0.0 || speed == 0.0) return false;
    // Without a turn the path is straight, and the chord calculation is not needed.
    if (rate == 0.0) return MovePoint(x, y, speed, bearing, dt);
    double mx = 0.0, my = 0.0;
    TurnedMove(speed, bearing, rate, dt, mx, my);
    x += mx;
    y += my;
    return true;
}

bool MovePointTurningScaled(double& x, double& y, double speed, double bearing, double rate, double sx, double sy,
                            double dt) {
    if (std::fabs(sx) < 0.001 || std::fabs(sy) < 0.001) return false;
    if (dt == 0.0 || speed == 0.0) return false;
    if (rate == 0.0) return MovePointScaled(x, y, speed, bearing, sx, sy, dt);
    double mx = 0.0, my = 0.0;
    TurnedMove(speed, bearing, rate, dt, mx, my);
    // The displacement is found unscaled, and only then divided for each axis; scaling earlier
    // would distort the turn.
    x += mx / sx;
    y += my / sy;
    return true;
}

// Length along the shorter arc over the chord; the sign of r cancels out. A chord of 10 with
// radius 10 gives 20 * asin(0.5) = 10.47. With r of 0, or a chord longer than the diameter, the
// straight chord is used.
double ArcDistanceFromDelta(double dx, double dy, double dz, double r) {
    const double c = Hypot2(dx, dy);
    double a = c;
    if (r != 0.0 && std::fabs(c / (2.0 * r)) <= 1.0) a = 2.0 * r * std::asin(c / (2.0 * r));
    // The height difference is combined with the arc length as if the arc were unrolled into a
    // straight line.
    return dz != 0.0 ? std::sqrt(a * a + dz * dz) : a;
}

double ArcDistance(double x1, double y1, double x2, double y2, double r) {
    return ArcDistanceFromDelta(x2 - x1, y2 - y1, 0.0, r);
}

double ArcDistance3D(double x1, double y1, double z1, double x2, double y2, double z2, double r) {
    return ArcDistanceFromDelta(x2 - x1, y2 - y1, z2 - z1, r);
}

// Differs from ArcDistance when the chord is longer than the diameter: the ratio is clamped,
// giving half the circumference instead of the chord.
double ArcLengthFromChord(double x1, double y1, double x2, double y2, double r) {
    const double c = Hypot2(x2 - x1, y2 - y1);
    if (r == 0.0 || !(c > 0.0)) return c;
    // A chord beyond the diameter is the caller's slip: half a circle, not NaN.
    return 2.0 * r * std::asin(std::clamp(c / (2.0 * r), -1.0, 1.0));
}

// Height of the arc above the middle of its chord, without sign. A chord of 6 with radius 5 gives
// 5 - sqrt(25 - 9) = 1. No radius, or a chord longer than the diameter, gives 0.
double ArcSagittaFromDelta(double dx, double dy, double r) {
    const double half = Hypot2(dx, dy) / 2.0;
    if (r == 0.0 || half > std::fabs(r)) return 0.0;
    return std::fabs(r) - std::sqrt(r * r - half * half);
}

double ArcSagitta(double x1, double y1, double x2, double y2, double r) {
    return ArcSagittaFromDelta(x2 - x1, y2 - y1, r);
}

// Direction of travel at one end of the arc, in radians. The tangents lean from the chord by half
// the turn, to opposite sides at start and end. With a chord of 10 along 90 degrees and r = 10, k
// is 60 degrees, so the start tangent is 60 and the end tangent 120.
double ArcTangentDirection(double dx, double dy, double r, bool atStart) {
    const double chordDirection = Atan2Rad2Pi(dx, dy);
    if (r == 0.0) return chordDirection;
    const double k = HalfChordAngle(Hypot2(dx, dy), r);
    const double d = atStart ? kHalfPi - k : k - kHalfPi;
    return WrapOnceRad(r > 0.0 ? chordDirection - d : chordDirection + d);
}

double ArcTangentDirectionDeltaDeg(double dx, double dy, double r, bool atStart) {
    return ArcTangentDirection(dx, dy, r, atStart) * kRadToDeg;
}

double ArcTangentDirectionDeg(double x1, double y1, double x2, double y2, double r, bool atStart) {
    return ArcTangentDirectionDeltaDeg(x2 - x1, y2 - y1, r, atStart);
}

double ArcTangentDirectionPts(double x1, double y1, double x2, double y2, double r, bool atStart) {
    return ArcTangentDirection(x2 - x1, y2 - y1, r, atStart);
}

// Two routes to the same centre. By angle, it swings from the chord by k at point 1 and goes out
// one radius; otherwise it steps sideways from the chord's middle. For (0,0) to (0,6) with r = 5
// both give (4,3).
void ArcCentre(double x1, double y1, double x2, double y2, double r, double& cx, double& cy, bool byAngle) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double c = Hypot2(dx, dy);
    if (byAngle) {
        const double t = std::atan2(dx, dy);
        const double k = HalfChordAngle(c, r);
        const double a = r > 0.0 ? t + k : t - k;
        cx = x1 + std::fabs(r) * std::sin(a);
        cy = y1 + std::fabs(r) * std::cos(a);
        return;
    }
    cx = (x1 + x2) / 2.0;
    cy = (y1 + y2) / 2.0;
    // Coinciding points leave no sideways direction, and the division by c below would fail; the
    // centre stays on the point.
    if (c == 0.0) return;
    // A chord longer than the diameter makes the difference negative; the max then leaves the
    // centre in the middle of the chord.
    const double h = std::sqrt(std::max(0.0, r * r - c * c / 4.0));
    if (r > 0.0) {
        cx += h * dy / c;
        cy -= h * dx / c;
    } else {
        cx -= h * dy / c;
        cy += h * dx / c;
    }
}

// Returns the chord direction in radians, which is also the tangent at the arc's midpoint.
double ArcMidpoint(double x1, double y1, double x2, double y2, double r, double& mx, double& my) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double direction = Atan2Rad2Pi(dx, dy);
    mx = (x1 + x2) / 2.0;
    my = (y1 + y2) / 2.0;
    if (r != 0.0) {
        const double sagitta = std::fabs(r) * (1.0 - std::sin(HalfChordAngle(Hypot2(dx, dy), r)));
        // The arc bulges away from its centre, so a positive radius moves the midpoint to the left
        // of the chord: (0,0) to (0,6) with r = 5 gives (-1,3).
        const double towards = r > 0.0 ? direction - kHalfPi : direction + kHalfPi;
        mx += sagitta * std::sin(towards);
        my += sagitta * std::cos(towards);
    }
    return direction;
}

// Bearings from the centre to both points, ordered so that end is not below start and the span is
// at most 180. True means the points were swapped: 10 and 350 come back as 350 and 370. The values
// can exceed 360, even for start: 350 and 200 give 560 and 710.
bool ArcAngles(double x1, double y1, double x2, double y2, double cx, double cy, double& start, double& end) {
    // With a radius of 0, ArcTangentDirection returns the plain direction from the centre to the
    // point.
    start = ArcTangentDirection(x1 - cx, y1 - cy, 0.0, true) * kRadToDeg;
    end = ArcTangentDirection(x2 - cx, y2 - cy, 0.0, true) * kRadToDeg;
    if (end < start) end += 360.0;
    if (end - start > 180.0) {
        std::swap(start, end);
        if (end < start) end += 360.0;
        return true;
    }
    return false;
}

double ArcStepAngle(double start, double end, double r, int minCount, double maxLength) {
    double sweep = NormalizeDeg360(end - start);
    // Equal start and end angles mean a full circle, not an empty arc.
    if (sweep < 1e-4) sweep = 360.0;
    double n = 0.0;
    // A maxLength of zero or less leaves the number of pieces to minCount.
    if (maxLength > 0.0) n = std::floor(std::fabs(sweep / 360.0 * kTwoPi * r) / maxLength);
    const double count = std::max({static_cast<double>(minCount), n, 1.0});
    return std::max(sweep / count, 0.1);
}

// Chord and mean heading of a path that turns evenly from heading1 to heading2. A length of 100
// over a turn from 0 to 90 has a chord of about 90.03 along 45.
double ChordFromArc(double length, double heading1, double heading2, double& chord, double& mean) {
    chord = length * Sinc(std::fabs(DeltaAngleDeg(heading2, heading1) / 2.0 * kDegToRad), false);
    mean = MeanAngleDeg360(heading1, heading2);
    return chord;
}

void ArcPointFromChord(double x0, double y0, double length, double heading1, double heading2, double& x, double& y) {
    double chord = 0.0, mean = 0.0;
    ChordFromArc(length, heading1, heading2, chord, mean);
    PointFromBearingDistance(x0, y0, chord, mean, x, y);
}

void ArcPointWithOffset(double x0, double y0, double across, double length, double heading1, double heading2,
                        double& x, double& y) {
    ArcPointFromChord(x0, y0, length, heading1, heading2, x, y);
    // The offset is square to the heading at the end of the arc, positive to the right.
    x += across * CosDeg(heading2);
    y -= across * SinDeg(heading2);
}

// x0, y0 is not on the reference line but off1 to the right of it at station s1. The result lies
// off2 to the right at s2, so the first offset is taken out with heading1 and the second added
// with heading2.
void ArcPointWithOffsets(double x0, double y0, double off1, double s1, double off2, double s2, double heading1,
                         double heading2, double& x, double& y) {
    ArcPointFromChord(x0, y0, s2 - s1, heading1, heading2, x, y);
    x += off2 * CosDeg(heading2) - off1 * CosDeg(heading1);
    y += off1 * SinDeg(heading1) - off2 * SinDeg(heading2);
}

// Returns the radius, or -1 with the centre left untouched when the points are in line or
// coincide. (0,0), (2,0) and (0,2) give det 4, centre (1,1) and radius 1.414.
double CircleThrough3Points(double x1, double y1, double x2, double y2, double x3, double y3, double& cx, double& cy) {
    // Twice the signed area of the triangle, so the limit below is an area, not a distance.
    const double det = (y3 - y1) * x2 + (y2 - y3) * x1 + (y1 - y2) * x3;
    if (std::fabs(det) <= 1e-10) return -1.0;
    const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    const double d = 2.0 * det;
    cx = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d;
    cy = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d;
    return Hypot2(x1 - cx, y1 - cy);
}

double CornerBisectorDeg(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (x2 != x3 || y2 != y3) return -1.0;
    const double back = NormalizeDeg360(Atan2Deg360(x2 - x1, y2 - y1) + 180.0);
    const double ahead = Atan2Deg360(x4 - x3, y4 - y3);
    const double m = (back + ahead) / 2.0;
    // The mean of two bearings may point either way along the bisector; this picks the one
    // clockwise from ahead. Coming north and leaving east, back is 180 and ahead 90, so 135 is
    // kept; leaving west, 225 is turned to 45.
    return NormalizeDeg360(m - ahead) < 180.0 ? m : NormalizeDeg360(m + 180.0);
}

// True when a lies strictly within the sector between b and c that is narrower than 180 degrees.
// For a = 0, b = 350 and c = 20 the differences have opposite signs and add up to 30. If a equals
// either limit, the result is false.
bool AngleBetween(double a, double b, double c) {
    const double d1 = DeltaAngleDeg(b, a), d2 = DeltaAngleDeg(c, a);
    const bool opposite = (d1 < 0.0 && d2 > 0.0) || (d1 > 0.0 && d2 < 0.0);
    return opposite && std::fabs(d1) + std::fabs(d2) < 180.0;
}

double StationOffset(double x1, double y1, double x2, double y2, double r, double px, double py, double& along,
                     double& rest, double& offset, double& length, double& direction) {
    along = rest = offset = length = direction = 0.0;
    if (r == 0.0) {
        length = Hypot2(x2 - x1, y2 - y1);
        direction = Atan2Deg360(x2 - x1, y2 - y1);
        const double e = Hypot2(px - x1, py - y1);
        if (length == 0.0 || e == 0.0) return 0.0;
        const double c = ((x2 - x1) * (px - x1) + (y2 - y1) * (py - y1)) / (length * e);
        along = c * e;
        rest = length - along;
        offset = std::sqrt(std::max(0.0, 1.0 - c * c)) * e;
        if (NormalizeDeg360(Atan2Deg360(px - x1, py - y1) - direction) > 180.0) offset = -offset;
        return along;
    }
    const double tangent = ArcTangentDirection(x2 - x1, y2 - y1, r, true);
    // The centre lies square to the start tangent, on the right for a positive radius. For (0,0)
    // to (10,10) with r = 10 the tangent is 0 and the centre (10,0).
    const double toCentre = r >= 0.0 ? tangent + kHalfPi : tangent - kHalfPi;
    const double cx = x1 + std::fabs(r) * std::sin(toCentre);
    const double cy = y1 + std::fabs(r) * std::cos(toCentre);
    const double distance = Hypot2(px - cx, py - cy);
    // Both forms make the offset positive to the right of the direction of travel: towards the
    // centre on a right-hand curve, away from it on a left-hand one.
    offset = r > 0.0 ? r - distance : distance + r;
    const double t1 = Atan2Deg360(x1 - cx, y1 - cy);
    const double t2 = Atan2Deg360(x2 - cx, y2 - cy);
    const double tp = Atan2Deg360(px - cx, py - cy);
    // Clockwise sweep from start to end as seen from the centre. Up to 180 the arc runs clockwise;
    // a larger value means the short arc runs counter-clockwise, with 360 - w as its sweep.
    const double w = NormalizeDeg360(t2 - t1);
    if (w <= 180.0) {
        length = kTwoPi * r * w / 360.0;
        along = w > 0.0 ? length * NormalizeDeg360(tp - t1) / w : 0.0;
        // On a clockwise arc the tangent is 90 degrees ahead of the bearing from the centre.
        direction = NormalizeDeg360(tp + 90.0);
    } else {
        const double w2 = 360.0 - w;
        length = -kTwoPi * r * w2 / 360.0;
        along = length * NormalizeDeg360(t1 - tp) / w2;
        direction = NormalizeDeg360(tp - 90.0);
    }
    rest = length - along;
    return along;
}

// Position at station s and the direction of travel there in radians, on the line or arc whose
// ends carry the stations s1 and s2. Stations are scaled to the geometry, so s2 - s1 need not
// equal the real length.
double PointAtStation(double s, double x1, double y1, double s1, double x2, double y2, double s2, double r, double& x,
                      double& y) {
    bool swapped = false;
    if (s1 > s2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(s1, s2);
        // The same curve run from the other end bends the other way, so the radius changes sign
        // along with the ends. The direction is turned back at the end of the function.
        r = -r;
        swapped = true;
    }
    const double dx = x2 - x1, dy = y2 - y1;
    const double c = Hypot2(dx, dy);
    const double chordDirection = Atan2Rad2Pi(dx, dy);
    double direction = chordDirection;
    if (r == 0.0) {
        const double span = s2 != s1 ? s2 - s1 : c;
        const double f = span != 0.0 ? (s - s1) / span : 0.0;
        x = x1 + f * dx;
        y = y1 + f * dy;
    } else if (s == s1) {
        x = x1;
        y = y1;
        direction = ArcTangentDirection(dx, dy, r, true);
    } else {
        const double k = HalfChordAngle(c, r);
        const double arcToS = s2 != s1 ? (s - s1) / (s2 - s1) * 2.0 * r * std::asin(std::clamp(c / (2.0 * r), -1.0, 1.0))
                                       : (s - s1) * 1000.0;
        // From the arc length to s comes its chord, and from that the heading of the chord. For
        // (0,0) to (10,10) with r = 10 and stations 0 to 100, s = 50 gives an arc of 7.854, a
        // chord of 7.654 and a heading of 22.5 degrees, hence the point (2.93, 7.07).
        const double chordToS = 2.0 * r * std::sin(arcToS / (2.0 * r));
        const double kS = HalfChordAngle(chordToS, r);
        const double heading = r > 0.0 ? chordDirection + (k - kS) : chordDirection - (k - kS);
        x = x1 + chordToS * std::sin(heading);
        y = y1 + chordToS * std::cos(heading);
        const double rx = x2 - x, ry = y2 - y;
        const double remaining = Hypot2(rx, ry);
        if (remaining < 1e-9 * std::max(1.0, c)) {
            // At the end the remaining chord has no direction: the end tangent.
            direction = ArcTangentDirection(dx, dy, r, false);
        } else {
            const double kR = HalfChordAngle(remaining, r);
            const double t = Atan2Rad2Pi(rx, ry);
            // The tangent at s is the start tangent of the remaining arc, found from the chord
            // between the point and the end.
            direction = r > 0.0 ? t + kR - kHalfPi : t - kR + kHalfPi;
        }
    }
    if (swapped) direction += kPi;
    return NormalizeRad2Pi(direction);
}

// Crossing of two infinite lines given by two points each; it may lie outside both segments.
// Returns false with x and y at 0 for parallel lines.
bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                      double& x, double& y) {
    x = y = 0.0;
    // Cross product of the two directions. It grows with both lengths, so the limit below is not a
    // pure angle.
    const double d = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    if (std::fabs(d) < 1e-6) return false;
    const double t = ((y1 - y3) * (x4 - x3) - (x1 - x3) * (y4 - y3)) / d;
    x = x1 + t * (x2 - x1);
    y = y1 + t * (y2 - y1);
    return true;
}

bool LineIntersectionByBearings(double x1, double y1, double b1, double x2, double y2, double b2, double& x, double& y) {
    x = y = 0.0;
    // Lines on equal or opposite bearings are parallel. This check also ensures that at most one
    // line is a meridian further down.
    const double delta = std::fabs(DeltaAngleDeg(NormalizeDeg360(b1), NormalizeDeg360(b2)));
    if (delta < 1e-10 || std::fabs(delta - 180.0) < 1e-10) return false;
    const bool vertical1 = IsMeridian(b1), vertical2 = IsMeridian(b2);
    // A meridian has no finite slope, so its x is taken directly and put into the other line. With
    // x1 = 5 and a second line through (0,0) on bearing 45, the result is (5,5).
    if (vertical1) {
        x = x1;
        y = y2 + std::tan((90.0 - b2) * kDegToRad) * (x - x2);
        return true;
    }
    if (vertical2) {
        x = x2;
        y = y1 + std::tan((90.0 - b1) * kDegToRad) * (x - x1);
        return true;
    }
    const double m1 = std::tan((90.0 - b1) * kDegToRad), m2 = std::tan((90.0 - b2) * kDegToRad);
    const double k1 = y1 - m1 * x1, k2 = y2 - m2 * x2;
    x = (k2 - k1) / (m1 - m2);
    y = m1 * x + k1;
    return true;
}

bool LineIntersectionByBearings(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                                double& x, double& y) {
    return LineIntersectionByBearings(x1, y1, Atan2Deg360(x2 - x1, y2 - y1), x3, y3, Atan2Deg360(x4 - x3, y4 - y3), x,
                                      y);
}

// True only when the crossing lies strictly inside both segments. When it lies outside, x and y
// still hold the crossing of the infinite lines.
bool LineIntersectionOfSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                                double& x, double& y) {
    if (!LineIntersectionByBearings(x1, y1, x2, y2, x3, y3, x4, y4, x, y)) return false;
    // By the position along each segment, so that a segment along an axis
    // still crosses.
    return IsStrictlyInside(AlongFraction(x1, y1, x2, y2, x, y)) && IsStrictlyInside(AlongFraction(x3, y3, x4, y4, x, y));
}

// Only the first line is limited, and only by x between its two ends, ends included; the second is
// taken as infinite. forward is set from the bearing of the first line, even when the crossing is
// outside and the result is false.
bool RayIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double& x,
                     double& y, int& forward) {
    forward = 0;
    if (!LineIntersectionByBearings(x1, y1, x2, y2, x3, y3, x4, y4, x, y)) return false;
    const double bearing = Atan2Deg360(x2 - x1, y2 - y1);
    if (bearing >= 0.0 && bearing <= 180.0) {
        forward = 1;
        return x1 <= x && x <= x2;
    }
    return x1 >= x && x >= x2;
}

// Either output pointer may be null when the caller does not need that coordinate. Without a
// crossing the outputs receive 0.
bool LineIntersectionFromStruct(const LineSegmentPair& l, double* x, double* y) {
    double ix = 0.0, iy = 0.0;
    const bool found = LineIntersectionByBearings(l.x1, l.y1, l.x2, l.y2, l.x3, l.y3, l.x4, l.y4, ix, iy);
    if (x) *x = ix;
    if (y) *y = iy;
    return found;
}

int LineCircleIntersection(double x1, double y1, double x2, double y2, double cx, double cy, double r, double& xa,
                           double& ya, double& xb, double& yb) {
    xa = ya = xb = yb = 0.0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double fx = x1 - cx, fy = y1 - cy;
    const double a = dx * dx + dy * dy;
    if (a == 0.0) return 0;
    const double b = 2.0 * (fx * dx + fy * dy);
    const double c = fx * fx + fy * fy - r * r;
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    // A tangent line fills only the first point; the second stays at 0.
    if (disc == 0.0) {
        const double t = -b / (2.0 * a);
        xa = x1 + t * dx;
        ya = y1 + t * dy;
        return 1;
    }
    const double root = std::sqrt(disc);
    // t1 is the larger root, so point A is the one further along the line's direction.
    const double t1 = (-b + root) / (2.0 * a), t2 = (-b - root) / (2.0 * a);
    xa = x1 + t1 * dx;
    ya = y1 + t1 * dy;
    xb = x1 + t2 * dx;
    yb = y1 + t2 * dy;
    return 2;
}

int ArcLineIntersection(double r, double start, double end, double cx, double cy, double x1, double y1, double x2,
                        double y2, double& x, double& y, int& quadrant) {
    x = y = 0.0;
    const double ar = std::fabs(r);
    double sx = 0.0, sy = 0.0, ex = 0.0, ey = 0.0;
    PointFromBearingDistance(cx, cy, ar, start, sx, sy);
    PointFromBearingDistance(cx, cy, ar, end, ex, ey);
    const bool east = ex > sx, south = ey < sy;
    // Where the arc's end lies from its start: 1 north-east, 2 south-east, 3 south-west, 4
    // north-west. Equal coordinates count as west and north. IsOnArcSide takes this number.
    quadrant = east ? (south ? 2 : 1) : (south ? 3 : 4);

    const double line = Atan2Deg360(x2 - x1, y2 - y1);
    if (line == start || line == start - 180.0) {
        x = sx;
        y = sy;
        return 1;
    }
    if (line == end || line == end - 180.0) {
        x = ex;
        y = ey;
        return 1;
    }
    const double b1 = Atan2Deg360(x1 - cx, y1 - cy), b2 = Atan2Deg360(x2 - cx, y2 - cy);
    double bearing = 0.0;
    // Beyond the end-point matches above, only radial lines are handled. Both points must be seen
    // from the centre on the line's own bearing, leading outwards, or both on the opposite one,
    // leading inwards; otherwise the result is 0.
    if (b1 == line && b2 == line) {
        bearing = line;
    } else if (b1 == line + 180.0 && b2 == line + 180.0) {
        bearing = line + 180.0;
        PointFromBearingDistance(cx, cy, ar, bearing, x, y);
    } else {
        return 0;
    }
    // Within the arc: the bearing's point lies on the arc's side of its start.
    double px = 0.0, py = 0.0;
    PointFromBearingDistance(cx, cy, ar, bearing, px, py);
    // The arc is taken clockwise from start to end.
    const double sweep = NormalizeDeg360(end - start);
    if (NormalizeDeg360(bearing - start) > sweep) return 0;
    x = px;
    y = py;
    return 1;
}

// Expects the quadrant number that ArcLineIntersection sets. Southbound arcs (2, 3) and northbound
// ones (1, 4) use opposite comparisons; another number sets no restriction.
bool IsOnArcSide(int quadrant, double cx, double cy, double x1, double y1, double x2, double y2) {
    const double b1 = Atan2Deg360(x1 - cx, y1 - cy), b2 = Atan2Deg360(x2 - cx, y2 - cy);
    switch (quadrant) {
        case 2:
        case 3: return b1 <= b2;
        case 1:
        case 4: return b1 >= b2;
        default: return true;
    }
}

// Time, distance and both positions at the closest approach of two points on steady courses. For
// (0,0) at speed 10 on bearing 90 and (100,30) at speed 10 on 270, t is 5 and the distance 30.
double ClosestApproachOfTracks(double x1, double y1, double s1, double b1, double x2, double y2, double s2, double b2,
                               double& t, double& dist, double& xa, double& ya, double& xb, double& yb) {
    const double v1x = s1 * SinDeg(b1), v1y = s1 * CosDeg(b1);
    const double v2x = s2 * SinDeg(b2), v2y = s2 * CosDeg(b2);
    const double wx = v1x - v2x, wy = v1y - v2y;
    const double w2 = wx * wx + wy * wy;
    // With nearly equal velocities the distance does not change, so t is 0 and the present
    // positions are used. A negative t means the closest approach has already passed.
    t = w2 < 1e-6 ? 0.0 : -((y1 - y2) * wy + (x1 - x2) * wx) / w2;
    xa = x1 + v1x * t;
    ya = y1 + v1y * t;
    xb = x2 + v2x * t;
    yb = y2 + v2y * t;
    dist = Hypot2(xa - xb, ya - yb);
    return t;
}

namespace {
// Subtracts the second vector from the first and returns the difference as distance and bearing.
// With absolute set, both directions are h lower than without it, so the distance is the same and
// the bearing differs by h.
void SensorOffset(double d1, double b1, double b2, double h, double d2, double factorBearing, bool withFactor,
                  double& dist, double& bearing, bool absolute) {
    const double a1 = absolute ? b1 : b1 + h;
    const double a2 = absolute ? b2 - h : b2;
    const double f = absolute ? factorBearing : factorBearing + h;
    // With the factor, only the part of d2 that falls along the factor bearing counts: the full d2
    // when the directions agree, nothing when they are square to each other.
    const double k = withFactor ? d2 * CosDeg(f - a2) : d2;
    const double vx = d1 * SinDeg(a1) - k * SinDeg(a2);
    const double vy = d1 * CosDeg(a1) - k * CosDeg(a2);
    dist = Hypot2(vx, vy);
    bearing = Atan2Deg360(vx, vy);
}
}  // namespace

void SensorOffsetVector(double, double, double d1, double b1, double b2, double h, double d2, double b3, double& dist,
                        double& bearing, bool absolute) {
    SensorOffset(d1, b1, b2, h, d2, b3, true, dist, bearing, absolute);
}

void SensorOffsetVectorSimple(double, double, double d1, double b1, double b2, double h, double d2, double& dist,
                              double& bearing, bool absolute) {
    // The factor bearing passed as 0 has no effect, because the factor is switched off.
    SensorOffset(d1, b1, b2, h, d2, 0.0, false, dist, bearing, absolute);
}

// Here the first vector is subtracted from the second, the reverse of SensorOffset, so the bearing
// runs from the end of d1 to the end of d2.
void SensorSeparation(double d1, double b1, double b2, double h, double d2, double b3, double& dist, double& bearing,
                      bool absolute) {
    const double a1 = absolute ? b1 : b1 + h;
    const double a2 = absolute ? b2 + b3 - 2.0 * h : b2 + b3;
    const double vx = d2 * SinDeg(a2) - d1 * SinDeg(a1);
    const double vy = d2 * CosDeg(a2) - d1 * CosDeg(a1);
    dist = Hypot2(vx, vy);
    bearing = Atan2Deg360(vx, vy);
}
