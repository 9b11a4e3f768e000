#include "legacy_geodesy/shifts/BritishIrishShifts.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/projections/ProjectionFactory.h"
#include "legacy_geodesy/shifts/EnGrid.h"
#include "legacy_geodesy/shifts/ShiftPoints.h"
#include "platform/units/UnitLibrary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

namespace Units = Orv::Platform::Units;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr int kTransverseMercatorNorth = 3;

using ShiftPoints::CartesianOf;
using ShiftPoints::CopyName;
using ShiftPoints::GeographicOf;
using ShiftPoints::Store;

CGeographicPoint NoPoint() { return CGeographicPoint(static_cast<const CEllipsoid*>(nullptr)); }

// The National Grid's Transverse Mercator on an ellipsoid, in the project's
// length unit.
std::unique_ptr<CProjection> NationalGrid(const CEllipsoid* ellipsoid) {
    const double parameters[7] = {kNationalGridLatitudeOfOrigin * kRadiansPerDegree,
                                  kNationalGridCentralMeridian * kRadiansPerDegree,
                                  Units::MetersToUnits(kNationalGridFalseEasting),
                                  Units::MetersToUnits(kNationalGridFalseNorthing),
                                  kNationalGridScaleFactor,
                                  0.0,
                                  0.0};
    return CreateProjectionNoCorrection(kTransverseMercatorNorth, 0, parameters, nullptr, ellipsoid);
}

}  // namespace

// ------------------------------------------------------------------ OSTN

COSTNShift::COSTNShift() { SetDomain(2); }
COSTNShift::~COSTNShift() = default;

int COSTNShift::AcceptDatumCode(int code) {
    if (code == 53 || code == 1039) {
        SetMode(1);
        eastFile = "OSTN02E.BIN";
        northFile = "OSTN02N.BIN";
    } else if (code == 55 || code == 7708) {
        SetMode(2);
        eastFile = "OSTN15E.BIN";
        northFile = "OSTN15N.BIN";
    }
    return mode == 1 || mode == 2 ? 1 : 0;
}

int COSTNShift::InitFromSetup(const GeodeticSetup*) {
    gridProjection.reset();
    etrsProjection.reset();
    enGrid.reset();
    for (const CEllipsoid* side : {from, to}) {
        if (side == nullptr) continue;
        // The grids hold corrections of National Grid coordinates: the
        // project's own projection does not enter here.
        if (side->IsAiry1830() == 4)
            gridProjection = NationalGrid(side);
        else if (side->IsGrs80() == 4)
            etrsProjection = NationalGrid(side);
    }
    if (mode == 1 || mode == 2) {
        auto grid = std::make_unique<EnGrid>();
        if (grid->OpenFiles(eastFile, northFile, kEnGridNullValue, mode == 2 ? 16 : 6)) enGrid = std::move(grid);
    }
    return gridProjection && etrsProjection && enGrid ? 1 : 0;
}

int COSTNShift::Prepare() {
    airySide = nullptr;
    grsSide = nullptr;
    for (const CEllipsoid* side : {from, to}) {
        if (side == nullptr) continue;
        if (side->IsAiry1830() == 4)
            airySide = side;
        else if (side->IsGrs80() == 4)
            grsSide = side;
    }
    return airySide != nullptr && grsSide != nullptr ? 1 : 0;
}

bool COSTNShift::Usable() const {
    return enGrid && gridProjection && etrsProjection && airySide != nullptr && grsSide != nullptr &&
           gridProjection->GetEllipsoid() == airySide && etrsProjection->GetEllipsoid() == grsSide;
}

bool COSTNShift::ToAiryGrid(const CGeographicPoint& geographic, CProjectedPoint& projected) {
    if (!enGrid || !etrsProjection) return false;
    const CProjection* own = projected.GetProjection();
    CProjectedPoint grid(grsSide);
    etrsProjection->GeographicToGrid(geographic, grid);
    double easting = grid.Easting();
    double northing = grid.Northing();
    const bool corrected = enGrid->Apply(easting, northing);
    if (!corrected) easting = northing = std::numeric_limits<double>::quiet_NaN();
    projected.SetEllipsoid(airySide);
    SetProjectedPoint(projected, easting, northing, geographic.Height(), own);
    return corrected;
}

bool COSTNShift::FromAiryGrid(const CProjectedPoint& projected, CGeographicPoint& geographic) {
    if (!enGrid || !etrsProjection) return false;
    double easting = projected.Easting();
    double northing = projected.Northing();
    geographic.SetEllipsoid(grsSide);
    if (!enGrid->Inverse(easting, northing)) {
        geographic.SetFailed();
        return false;
    }
    CProjectedPoint grid(grsSide);
    SetProjectedPoint(grid, easting, northing, projected.Height(), etrsProjection.get());
    etrsProjection->GridToGeographic(grid, geographic);
    return true;
}

void COSTNShift::GeographicToGrid(const CGeographicPoint& geographic, CProjectedPoint& projected) {
    ToAiryGrid(geographic, projected);
}

void COSTNShift::GridToGeographic(const CProjectedPoint& projected, CGeographicPoint& geographic) {
    FromAiryGrid(projected, geographic);
}

bool COSTNShift::Shift(const CGeographicPoint& in, CGeographicPoint& result) {
    const int side = SideOf(in.GetEllipsoid());
    if (side == 0) return false;
    if (!Usable()) {
        result = in;
        result.SetEllipsoid(OtherSide(side));
        return true;
    }
    // A point outside the grid or on a cell with a node without data has no
    // correction: refused, not handed on with the other datum's label.
    CProjectedPoint grid(airySide);
    if (in.GetEllipsoid() == grsSide) {
        if (!ToAiryGrid(in, grid)) return false;
        result.SetEllipsoid(airySide);
        gridProjection->GridToGeographic(grid, result);
    } else {
        gridProjection->GeographicToGrid(in, grid);
        if (!FromAiryGrid(grid, result)) return false;
    }
    return true;
}

void COSTNShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) {
    CGeographicPoint result = NoPoint();
    if (Shift(in, result)) Store(in, result, out);
}

void COSTNShift::GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) {
    CGeographicPoint result = NoPoint();
    if (Shift(in, result)) Store(in, CartesianOf(result), out);
}

void COSTNShift::CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) {
    CGeographicPoint result = NoPoint();
    if (Shift(GeographicOf(in), result)) Store(in, result, out);
}

void COSTNShift::CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) {
    if (const int side = SideOf(in.GetEllipsoid()); side != 0 && !Usable()) {
        CCartesianPoint relabelled(in);
        relabelled.SetEllipsoid(OtherSide(side));
        Store(in, relabelled, out);
        return;
    }
    CGeographicPoint result = NoPoint();
    if (Shift(GeographicOf(in), result)) Store(in, CartesianOf(result), out);
}

// ------------------------------------------------------ Irish polynomial

double EvaluateCubic(const double (&coefficients)[16], const double (&powersU)[4], const double (&powersV)[4]) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) sum += coefficients[4 * i + j] * powersU[i] * powersV[j];
    return sum / 3600.0;
}

void IrishPolynomial(double latitude, double longitude, double& dLatitude, double& dLongitude) {
    // Arc-seconds; row i holds the coefficient of U^i as a cubic in V.
    static constexpr double kLatitude[16] = {0.763,  0.123, 0.183, -0.374, -4.487, -0.515, 0.414,   13.11,
                                             0.215,  -0.57, 5.703, 113.743, -0.265, 2.852, -61.678, -265.898};
    static constexpr double kLongitude[16] = {-2.81, -4.68,   0.17,    2.163,    -0.341, -0.119,  3.913,   18.867,
                                              1.196, 4.877,   -27.795, -284.294, -0.887, -46.666, -95.377, -853.95};
    const double phi = std::clamp(latitude / kRadiansPerDegree, kIrishSouth, kIrishNorth);
    const double lambda = std::clamp(longitude / kRadiansPerDegree, kIrishWest, kIrishEast);
    const double u = 0.1 * (phi - 53.5);
    const double v = 0.1 * (lambda + 7.7);
    const double powersU[4] = {1.0, u, u * u, u * u * u};
    const double powersV[4] = {1.0, v, v * v, v * v * v};
    dLatitude = EvaluateCubic(kLatitude, powersU, powersV) * kRadiansPerDegree;
    dLongitude = EvaluateCubic(kLongitude, powersU, powersV) * kRadiansPerDegree;
}

bool IrishPolynomialBackward(double& latitude, double& longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    double x = latitude;
    double y = longitude;
    for (int i = 0; i < kIrishBackwardIterations; ++i) {
        double dx = 0.0;
        double dy = 0.0;
        IrishPolynomial(x, y, dx, dy);
        const double ex = x + dx - latitude;
        const double ey = y + dy - longitude;
        if (std::fabs(ex) <= kIrishBackwardTolerance && std::fabs(ey) <= kIrishBackwardTolerance) {
            latitude = x;
            longitude = y;
            return true;
        }
        x -= ex;
        y -= ey;
    }
    return false;
}

bool InIrishPolynomialArea(double latitude, double longitude) {
    const double phi = latitude / kRadiansPerDegree, lambda = longitude / kRadiansPerDegree;
    return phi >= kIrishSouth && phi <= kIrishNorth && lambda >= kIrishWest && lambda <= kIrishEast;
}

COSIOSNIShift::COSIOSNIShift() { SetDomain(1); }

int COSIOSNIShift::Prepare() {
    modAirySide = nullptr;
    grsSide = nullptr;
    for (const CEllipsoid* side : {from, to}) {
        if (side == nullptr) continue;
        if (side->IsAiryModified1849() == 4)
            modAirySide = side;
        else if (side->IsGrs80() == 4)
            grsSide = side;
    }
    if (IsIdentity() == 0) SetMode(1);
    return modAirySide != nullptr && grsSide != nullptr ? 1 : 0;
}

void COSIOSNIShift::ApplyForward(const CGeographicPoint& in, CGeographicPoint& out) const {
    double dLatitude = 0.0;
    double dLongitude = 0.0;
    IrishPolynomial(in.Latitude(), in.Longitude(), dLatitude, dLongitude);
    CopyName(in, out);
    out.SetEllipsoid(grsSide);
    SetGeographicPoint(out, in.Latitude() + dLatitude, in.Longitude() + dLongitude, in.Height());
}

bool COSIOSNIShift::Helmert(const CGeographicPoint& in, CGeographicPoint& result) {
    if (in.GetEllipsoid() == nullptr) return false;
    CCartesianPoint shifted(static_cast<const CEllipsoid*>(nullptr));
    CDatumShift::CartesianToCartesian(CartesianOf(in), shifted);
    if (shifted.GetEllipsoid() == nullptr) return false;
    result = GeographicOf(shifted);
    return true;
}

bool COSIOSNIShift::Shift(const CGeographicPoint& in, CGeographicPoint& result) {
    const int side = SideOf(in.GetEllipsoid());
    if (side == 0 || !std::isfinite(in.Latitude()) || !std::isfinite(in.Longitude())) return false;
    CGeographicPoint work(in);
    if (mode == 1 && !Helmert(in, work)) return false;
    double latitude = in.Latitude();
    double longitude = in.Longitude();
    // Beyond its area the clamped polynomial is only its edge's value carried
    // on: no correction for such a point, on either side.
    if (grsSide != nullptr && in.GetEllipsoid() == grsSide) {
        if (!IrishPolynomialBackward(latitude, longitude) || !InIrishPolynomialArea(latitude, longitude))
            return false;
    } else {
        if (!InIrishPolynomialArea(latitude, longitude)) return false;
        double dLatitude = 0.0;
        double dLongitude = 0.0;
        IrishPolynomial(latitude, longitude, dLatitude, dLongitude);
        latitude += dLatitude;
        longitude += dLongitude;
    }
    // The other side is the Airy 1849 one for a point on the GRS 80 side and
    // the GRS 80 one otherwise; without recognised sides still the other one.
    work.SetEllipsoid(OtherSide(side));
    SetGeographicPoint(work, latitude, longitude, mode == 1 ? work.Height() : in.Height());
    if (mode == 1) {
        // Half of what the Helmert's round trip leaves of the height.
        CGeographicPoint back = NoPoint();
        if (Helmert(work, back)) work.SetHeight(work.Height() + (in.Height() - back.Height()) / 2.0);
    }
    result = work;
    return true;
}

void COSIOSNIShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) {
    CGeographicPoint result = NoPoint();
    if (Shift(in, result)) Store(in, result, out);
}

void COSIOSNIShift::GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) {
    CGeographicPoint result = NoPoint();
    if (Shift(in, result)) Store(in, CartesianOf(result), out);
}

void COSIOSNIShift::CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) {
    CGeographicPoint result = NoPoint();
    if (Shift(GeographicOf(in), result)) Store(in, result, out);
}

void COSIOSNIShift::CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) {
    CGeographicPoint result = NoPoint();
    if (Shift(GeographicOf(in), result)) Store(in, CartesianOf(result), out);
}
