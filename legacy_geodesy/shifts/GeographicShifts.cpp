/*
 * Shifts points between two datums in three ways: by Molodensky's formulas, through the
 * intermediate ED87 datum for the North Sea, and by a Helmert shift run at a fixed height. A datum
 * code sets the mode, Prepare derives the coefficients from the two ellipsoids, and the four
 * conversion methods of each class wrap one shared core in the coordinate forms asked for.
 * Direction is not a parameter: the ellipsoid that a point carries decides it. When the core
 * cannot shift a point it returns false, and nothing is stored in the output.
 */
#include "legacy_geodesy/shifts/GeographicShifts.h"

#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/shifts/ShiftPoints.h"
#include "platform/units/UnitLibrary.h"

#include <cmath>
#include <numbers>

namespace {

namespace Units = Orv::Platform::Units;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

using ShiftPoints::CartesianOf;
using ShiftPoints::GeographicOf;
using ShiftPoints::Store;
using ShiftPoints::Unshifted;

}  // namespace

// ---------------------------------------------------------------- Molodensky

CMolodensky::CMolodensky() { SetDomain(1); }

int CMolodensky::AcceptDatumCode(int) {
    SetMode(3);
    return 1;
}

// Has to run again after the ellipsoids change, since Shift reads only the values stored here.
// fFrom and fTo are the term f * da + a * df taken on each ellipsoid. From International 1924 to
// WGS 84 in metres, da = -251 and df is about -1.419e-5, so fFrom is about -0.85 - 90.53 = -91.37.
int CMolodensky::Prepare() {
    if (from != nullptr && to != nullptr) {
        const double aFrom = from->GetSemiMajorAxis();
        const double aTo = to->GetSemiMajorAxis();
        deltaA = aTo - aFrom;
        deltaF = to->GetFlattening() - from->GetFlattening();
        arcFactor = kArcSecond / std::sin(kArcSecond);
        fFrom = from->GetFlattening() * deltaA + aFrom * deltaF;
        fTo = to->GetFlattening() * deltaA + aTo * deltaF;
    }
    return 1;
}

bool CMolodensky::Shift(const CGeographicPoint& in, CGeographicPoint& result) const {
    const int side = SideOf(in.GetEllipsoid());
    if (side == 0) return false;
    // Backward is the forward formula with every shift negated, the roles of
    // the ellipsoids exchanged.
    const double sign = side;
    const double dx = sign * Translation()[0];
    const double dy = sign * Translation()[1];
    const double dz = sign * Translation()[2];
    const double da = sign * deltaA;
    const CEllipsoid* first = side > 0 ? from : to;
    const CEllipsoid* second = side > 0 ? to : from;
    // Both terms were built from the forward differences, so backward needs the other ellipsoid's
    // term as well as the opposite sign: a point on the to side starts with -fTo and ends with
    // -fFrom.
    const double fFirst = sign * (side > 0 ? fFrom : fTo);
    const double fSecond = sign * (side > 0 ? fTo : fFrom);

    struct Increment {
        double phi, lambda, h;
    };
    const auto increment = [&](const CEllipsoid& e, double f, double phi, double lambda) {
        const double sp = std::sin(phi);
        const double cp = std::cos(phi);
        const double sl = std::sin(lambda);
        const double cl = std::cos(lambda);
        const double m = e.MeridianRadius(sp);
        const double n = e.PrimeVerticalRadius(sp);
        // Dividing the displacements by the radius of the meridian, or of the parallel (n * cp),
        // gives radians; the height increment stays a length. The point's own height does not
        // enter, so the second evaluation needs only a new latitude and longitude.
        return Increment{(-dx * sp * cl - dy * sp * sl + dz * cp + 2.0 * f * sp * cp) / m,
                         (-dx * sl + dy * cl) / (n * cp), dx * cp * cl + dy * cp * sl + dz * sp + f * sp * sp - da};
    };
    const double phi = in.Latitude();
    const double lambda = in.Longitude();
    const double h = in.Height();
    const Increment one = increment(*first, fFirst, phi, lambda);
    const Increment two = increment(*second, fSecond, phi + arcFactor * one.phi, lambda + arcFactor * one.lambda);
    result.SetEllipsoid(second);
    SetGeographicPoint(result, phi + arcFactor * (one.phi + two.phi) / 2.0,
                       lambda + arcFactor * (one.lambda + two.lambda) / 2.0, h + (one.h + two.h) / 2.0);
    return true;
}

void CMolodensky::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) {
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (Shift(in, result)) Store(in, result, out);
}

void CMolodensky::GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) {
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (Shift(in, result)) Store(in, CartesianOf(result), out);
}

void CMolodensky::CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) {
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (Shift(GeographicOf(in), result)) Store(in, result, out);
}

void CMolodensky::CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) {
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (Shift(GeographicOf(in), result)) Store(in, CartesianOf(result), out);
}

// ------------------------------------------------------- ED50 North Sea

double EvaluateQuartic(const double (&coefficients)[15], const double (&powersA)[5], const double (&powersB)[5]) {
    // Terms run by total degree and, within a degree, by rising power of b: 1, a, b, a*a, a*b, b*b
    // and so on, 1 + 2 + 3 + 4 + 5 = 15 in all. Index 4, for example, belongs to a*b, and the
    // coefficient tables must keep this order.
    double sum = 0.0;
    int k = 0;
    for (int degree = 0; degree <= 4; ++degree)
        for (int b = 0; b <= degree; ++b) sum += coefficients[k++] * powersA[degree - b] * powersB[b];
    return sum;
}

void Ed50Ed87Polynomial(double latitude, double longitude, double& dLatitude, double& dLongitude) {
    static constexpr double kLatitude[15] = {5.56098e-6, 1.55391e-6,  4.0262e-7,   5.09693e-7, 8.19775e-7,
                                             2.47592e-7, -1.36682e-7, -1.86198e-7, -1.2335e-7, -5.68797e-8,
                                             2.32217e-9, 7.69931e-9,  7.86953e-9,  6.12216e-9, 4.01382e-9};
    static constexpr double kLongitude[15] = {-1.48944e-5, -2.68191e-6, -2.4529e-6,  -2.944e-7,   -1.5226e-6,
                                              -9.10592e-7, 3.68241e-7,  8.51732e-7,  5.66713e-7,  1.85188e-7,
                                              -2.84312e-8, -6.84853e-8, -5.00828e-8, -4.15937e-8, -7.62236e-9};
    // The series works in degrees, with latitude counted from 55. At 55 degrees north on the zero
    // meridian only the constants remain: 5.56098e-6 degrees (about 0.02 arc seconds) in latitude
    // and -1.48944e-5 degrees (about -0.054) in longitude.
    const double a = latitude / kRadiansPerDegree - 55.0;
    const double b = longitude / kRadiansPerDegree;
    const double powersA[5] = {1.0, a, a * a, a * a * a, a * a * a * a};
    const double powersB[5] = {1.0, b, b * b, b * b * b, b * b * b * b};
    dLatitude = EvaluateQuartic(kLatitude, powersA, powersB) * kRadiansPerDegree;
    dLongitude = EvaluateQuartic(kLongitude, powersA, powersB) * kRadiansPerDegree;
}

// ED87 gets an ellipsoid object of its own although its axes are those of International 1924:
// sides are recognised by address, and an object shared with ED50 would make the two datums
// indistinguishable.
CED50WGS84Sea::CED50WGS84Sea() : ed87Ellipsoid("International 1924", 6378388.0, 6356911.946, 1.0) { SetDomain(1); }

int CED50WGS84Sea::AcceptDatumCode(int code) {
    // Mode 1 blends the polynomial into the northern set, mode 2 uses the polynomial at every
    // latitude, and mode 3 changes to the alternative northern set directly above the polynomial
    // limit.
    SetMode(code <= 1 ? 1 : code == 101 ? 2 : 3);
    return 1;
}

// Splits the way into two legs: the base shift joins ED87 and WGS 84, the two northern sets join
// ED50 and ED87. SetEllipsoids overwrites the ED50 side of the pair, so ed50Side has to keep it
// for a later call. The embedded ellipsoid has the International 1924 axes and could be mistaken
// for that side, hence the skip.
int CED50WGS84Sea::Prepare() {
    for (const CEllipsoid* side : {from, to}) {
        // After a first Prepare one side is the embedded ED87 ellipsoid.
        if (side == nullptr || side == &ed87Ellipsoid) continue;
        if (side->IsInternational1924() == 4)
            ed50Side = side;
        else if (side->IsWgs84() > 2)
            wgsSide = side;
    }
    // The built-in sets are metres; the coordinates are in the project's unit.
    const auto m = [](double metres) { return Units::MetersToUnits(metres); };
    // The base shift keeps the direction of the given pair. The second set reverses the first:
    // opposite signs, and a scale of 1 + 3.143e-7 against 1 - 3.143e-7. Only the translations are
    // lengths and need the unit conversion.
    if (wgsSide != nullptr && wgsSide == to) {
        SetEllipsoids(&ed87Ellipsoid, wgsSide);
        SetTranslation(m(-82.981), m(-99.719), m(-110.709));
        SetRotation(0, -5.076e-7, 1.503e-7, 3.898e-7);
        SetScaleFactor(0.9999996857);
    } else {
        SetEllipsoids(wgsSide, &ed87Ellipsoid);
        SetTranslation(m(82.981048), m(99.718943), m(110.709098));
        SetRotation(0, 5.076e-7, -1.503e-7, -3.898e-7);
        SetScaleFactor(1.0000003143);
    }
    northShift.SetEllipsoids(ed50Side, &ed87Ellipsoid);
    northShift.SetTranslation(m(-1.51), m(-0.84), m(-3.5));
    northShift.SetRotation(0, -1.893e-6, -6.87e-7, -2.764e-6);
    northShift.SetScaleFactor(1.000000609);
    northShiftAlt.SetEllipsoids(ed50Side, &ed87Ellipsoid);
    northShiftAlt.SetTranslation(m(-33.66), m(42.788), m(0.15));
    northShiftAlt.SetRotation(0, 4.837e-6, 4.3148e-6, -4.8355e-6);
    northShiftAlt.SetScaleFactor(0.9999967943);
    return ed50Side != nullptr && wgsSide != nullptr ? 1 : 0;
}

bool CED50WGS84Sea::NorthernSet(CDatumShift& set, const CGeographicPoint& in, CGeographicPoint& result) {
    CCartesianPoint shifted = Unshifted();
    set.CartesianToCartesian(CartesianOf(in), shifted);
    if (shifted.GetEllipsoid() == nullptr) return false;
    result = GeographicOf(shifted);
    return true;
}

// The order of the tests matters: up to the polynomial limit the polynomial holds in each mode,
// and mode 3 must be settled before the northern limit is looked at, because it has no blending
// band.
bool CED50WGS84Sea::Ed50ToWgs(const CGeographicPoint& in, CCartesianPoint& result) {
    if (ed50Side == nullptr || in.GetEllipsoid() != ed50Side) return false;
    const double phi = in.Latitude();
    const double lambda = in.Longitude();
    const double h = in.Height();
    const auto polynomial = [&](double latitude) {
        double dPhi = 0.0;
        double dLambda = 0.0;
        Ed50Ed87Polynomial(latitude, lambda, dPhi, dLambda);
        CGeographicPoint p(&ed87Ellipsoid);
        SetGeographicPoint(p, latitude - dPhi, lambda - dLambda, h);
        return p;
    };
    CGeographicPoint ed87(&ed87Ellipsoid);
    if (phi <= kNorthSeaPolynomialLimit || mode == 2) {
        ed87 = polynomial(phi);
    } else if (mode == 3) {
        if (!NorthernSet(northShiftAlt, in, ed87)) return false;
    } else if (phi >= kNorthSeaNorthernLimit) {
        if (!NorthernSet(northShift, in, ed87)) return false;
    } else {
        // The weights add up to 1 and fade from the polynomial at the lower limit to the northern
        // set at the upper one; a quarter of the way up they are 0.75 and 0.25. Each shift is
        // taken at its own edge of the band. The weighted edge latitudes add up to phi again, so
        // the result is phi plus the weighted shifts, without a jump at either edge.
        const double w1 = (kNorthSeaNorthernLimit - phi) / (kNorthSeaNorthernLimit - kNorthSeaPolynomialLimit);
        const double w2 = (phi - kNorthSeaPolynomialLimit) / (kNorthSeaNorthernLimit - kNorthSeaPolynomialLimit);
        const CGeographicPoint u = polynomial(kNorthSeaPolynomialLimit);
        CGeographicPoint moved(in);
        moved.SetLatitude(kNorthSeaNorthernLimit);
        CGeographicPoint v(&ed87Ellipsoid);
        if (!NorthernSet(northShift, moved, v)) return false;
        ed87.SetEllipsoid(&ed87Ellipsoid);
        SetGeographicPoint(ed87, w1 * u.Latitude() + w2 * v.Latitude(), w1 * u.Longitude() + w2 * v.Longitude(),
                           w1 * u.Height() + w2 * v.Height());
    }
    CCartesianPoint shifted = Unshifted();
    // The class name is needed: this class's own CartesianToCartesian takes only ED50 and WGS 84
    // points and would leave this ED87 point unshifted.
    CDatumShift::CartesianToCartesian(CartesianOf(ed87), shifted);
    if (shifted.GetEllipsoid() == nullptr) return false;
    result = shifted;
    return true;
}

// Runs the legs in reverse. ED50 is not known yet, so the latitude tests and the polynomial use
// the ED87 position, and the differences are added where Ed50ToWgs subtracts them. A round trip
// therefore comes back close to its start, not exactly to it.
bool CED50WGS84Sea::WgsToEd50(const CCartesianPoint& in, CGeographicPoint& result) {
    if (wgsSide == nullptr || in.GetEllipsoid() != wgsSide || ed50Side == nullptr) return false;
    CCartesianPoint shifted = Unshifted();
    // Qualified because this class's own CartesianToCartesian would call WgsToEd50 again with the
    // same point.
    CDatumShift::CartesianToCartesian(in, shifted);
    if (shifted.GetEllipsoid() != &ed87Ellipsoid) return false;
    const CGeographicPoint ed87 = GeographicOf(shifted);
    const double phi = ed87.Latitude();
    const double lambda = ed87.Longitude();
    const double h = ed87.Height();
    const auto polynomial = [&](double latitude) {
        double dPhi = 0.0;
        double dLambda = 0.0;
        Ed50Ed87Polynomial(latitude, lambda, dPhi, dLambda);
        CGeographicPoint p(ed50Side);
        SetGeographicPoint(p, latitude + dPhi, lambda + dLambda, h);
        return p;
    };
    CGeographicPoint ed50(ed50Side);
    if (phi <= kNorthSeaPolynomialLimit || mode == 2) {
        ed50 = polynomial(phi);
    } else if (mode == 3) {
        if (!NorthernSet(northShiftAlt, ed87, ed50)) return false;
    } else if (phi >= kNorthSeaNorthernLimit) {
        if (!NorthernSet(northShift, ed87, ed50)) return false;
    } else {
        const double w1 = (kNorthSeaNorthernLimit - phi) / (kNorthSeaNorthernLimit - kNorthSeaPolynomialLimit);
        const double w2 = (phi - kNorthSeaPolynomialLimit) / (kNorthSeaNorthernLimit - kNorthSeaPolynomialLimit);
        const CGeographicPoint u = polynomial(kNorthSeaPolynomialLimit);
        CGeographicPoint moved(ed87);
        moved.SetLatitude(kNorthSeaNorthernLimit);
        CGeographicPoint v(ed50Side);
        if (!NorthernSet(northShift, moved, v)) return false;
        SetGeographicPoint(ed50, w1 * u.Latitude() + w2 * v.Latitude(), w1 * u.Longitude() + w2 * v.Longitude(),
                           w1 * u.Height() + w2 * v.Height());
    }
    result = ed50;
    result.SetEllipsoid(ed50Side);
    return true;
}

// The cores check the input's ellipsoid, so trying them in turn finds the direction. The one that
// takes the input's coordinate form directly goes first, which is why the Cartesian methods below
// begin with WgsToEd50. The null test keeps a point without an ellipsoid from being converted.
void CED50WGS84Sea::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) {
    CCartesianPoint wgs = Unshifted();
    CGeographicPoint ed50(static_cast<const CEllipsoid*>(nullptr));
    if (Ed50ToWgs(in, wgs))
        Store(in, GeographicOf(wgs), out);
    else if (in.GetEllipsoid() != nullptr && WgsToEd50(CartesianOf(in), ed50))
        Store(in, ed50, out);
}

void CED50WGS84Sea::GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) {
    CCartesianPoint wgs = Unshifted();
    CGeographicPoint ed50(static_cast<const CEllipsoid*>(nullptr));
    if (Ed50ToWgs(in, wgs))
        Store(in, wgs, out);
    else if (in.GetEllipsoid() != nullptr && WgsToEd50(CartesianOf(in), ed50))
        Store(in, CartesianOf(ed50), out);
}

void CED50WGS84Sea::CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) {
    CCartesianPoint wgs = Unshifted();
    CGeographicPoint ed50(static_cast<const CEllipsoid*>(nullptr));
    if (WgsToEd50(in, ed50))
        Store(in, ed50, out);
    else if (in.GetEllipsoid() != nullptr && Ed50ToWgs(GeographicOf(in), wgs))
        Store(in, GeographicOf(wgs), out);
}

void CED50WGS84Sea::CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) {
    CCartesianPoint wgs = Unshifted();
    CGeographicPoint ed50(static_cast<const CEllipsoid*>(nullptr));
    if (WgsToEd50(in, ed50))
        Store(in, CartesianOf(ed50), out);
    else if (in.GetEllipsoid() != nullptr && Ed50ToWgs(GeographicOf(in), wgs))
        Store(in, wgs, out);
}

// ------------------------------------------------------ fixed heights

CFixedHeightShift::CFixedHeightShift() { SetDomain(1); }

// Either of the two codes switches the fixed height on. A different code leaves the mode alone and
// is accepted only when a mode is already set.
int CFixedHeightShift::AcceptDatumCode(int code) {
    if (code == 159 || code == 9281) {
        SetMode(1);
        return 1;
    }
    return mode != 0 ? 1 : 0;
}

int CFixedHeightShift::Prepare() {
    if (mode != 1) return 1;
    active = true;
    FixedHeightsFor(from, to, fromHeight, toHeight);
    return 1;
}

bool CFixedHeightShift::Shift(const CGeographicPoint& in, bool corrected, CGeographicPoint& result) {
    return FixedHeightHelmert(*this, active, fromHeight, toHeight, in, corrected, result);
}

// Gives the fixed height to the side opposite Bessel 1841 and zero to the Bessel side. The to side
// is tested first, so it decides when both are Bessel. Without a Bessel side both heights are left
// as they were.
bool FixedHeightsFor(const CEllipsoid* from, const CEllipsoid* to, double& fromHeight, double& toHeight) {
    // Heights are held in the project's unit; the fixed height is 43 metres.
    // Bessel 1841 is recognised by its geometry, whatever the datum calls it.
    const double fixed = Orv::Platform::Units::MetersToUnits(43.0);
    if (to != nullptr && to->IsBessel1841() >= 3) {
        fromHeight = fixed;
        toHeight = 0.0;
        return true;
    }
    if (from != nullptr && from->IsBessel1841() >= 3) {
        fromHeight = 0.0;
        toHeight = fixed;
        return true;
    }
    return false;
}

// Runs the Helmert shift at the fixed height of the point's side and adds the rest of the height
// afterwards. With a fixed height of 43 and a point at 50, the shift works at 43 and the
// difference of 7 is added back: a shifted height of 0.4 becomes 7.4. A point on neither side
// keeps its full height.
bool FixedHeightHelmert(CDatumShift& helmert, bool active, double fromHeight, double toHeight,
                        const CGeographicPoint& in, bool corrected, CGeographicPoint& result) {
    const CEllipsoid* ellipsoid = in.GetEllipsoid();
    if (ellipsoid == nullptr) return false;
    const int side = ellipsoid == helmert.From() ? 1 : ellipsoid == helmert.To() ? -1 : 0;
    CGeographicPoint plain(in);
    double difference = 0.0;
    if (active && side != 0) {
        const double fixed = side > 0 ? fromHeight : toHeight;
        difference = in.Height() - fixed;
        plain.SetHeight(fixed);
    }
    if (corrected) plain.ApplyDatumGrid(false);
    CCartesianPoint shifted = Unshifted();
    // Qualified to bypass an override: CFixedHeightShift's own CartesianToCartesian leads back
    // here through Shift.
    helmert.CDatumShift::CartesianToCartesian(CartesianOf(plain), shifted);
    if (shifted.GetEllipsoid() == nullptr) return false;
    result = GeographicOf(shifted);
    result.SetHeight(result.Height() + difference);
    return true;
}

// The datum grid is applied only at geographic ends: with false to the input, inside the core, and
// with true to the result. The methods below leave it out wherever an end is Cartesian.
void CFixedHeightShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) {
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (!Shift(in, true, result)) return;
    result.ApplyDatumGrid(true);
    Store(in, result, out);
}

void CFixedHeightShift::GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) {
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (Shift(in, true, result)) Store(in, CartesianOf(result), out);
}

void CFixedHeightShift::CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) {
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (!Shift(GeographicOf(in), false, result)) return;
    result.ApplyDatumGrid(true);
    Store(in, result, out);
}

void CFixedHeightShift::CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) {
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (Shift(GeographicOf(in), false, result)) Store(in, CartesianOf(result), out);
}
