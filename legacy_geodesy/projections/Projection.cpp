/*
 * Holds the common parameters of a map projection and derives convergence, point scale and line
 * factors numerically, by sending nearby points through the subclass's own forward and inverse
 * conversions. Both scales and the arc-to-chord corrections meet in BaseLineFactors, which
 * compares grid distance and bearing with the geodesic on the ellipsoid. The virtual getters are
 * defaults that a subclass may replace with analytical ones, while the numerical versions stay
 * callable from it. The ellipsoid is only borrowed and must outlive the projection.
 */
#include "legacy_geodesy/projections/Projection.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/Geodesic.h"
#include "legacy_geodesy/GeodeticHelpers.h"
#include "legacy_geodesy/shifts/EnGrid.h"
#include "platform/units/UnitLibrary.h"

#include <cmath>
#include <numbers>
#include <ostream>

namespace Units = Orv::Platform::Units;

namespace {

constexpr double kPi = std::numbers::pi;
// 6 m and 100 m on a sphere of radius 6371007 m.
constexpr double kConvergenceStep = 9.417663487106513e-7;
constexpr double kScaleStep = 1.5696105811844187e-5;

// The convergence from the grid displacement of a step north.
double ConvergenceOfStep(double dE, double dN) {
    // A component under 0.1 mm counts as zero, so rounding noise does not become an angle: 0.1 mm
    // across a 6 m step would already read as about 3.4 arc seconds.
    const double tol = Units::MetersToUnits(0.0001);
    if (std::fabs(dE) < tol) return std::atan2(0.0, dN);
    if (std::fabs(dN) < tol) return -std::atan2(dE, 0.0);
    // The minus sign makes a drift to smaller eastings positive: dE = -1 with dN = 1 gives +45
    // degrees.
    return -std::atan2(dE, dN);
}

// The geographic position of a grid point through its own projection (or
// `fallback` when it has none).
CGeographicPoint ToGeographic(const CProjectedPoint& point, const CProjection& fallback) {
    CGeographicPoint geographic(point.GetEllipsoid());
    // The point's own projection wins over the fallback, so a point tied to another projection is
    // converted by that one.
    const CProjection* projection = point.GetProjection() ? point.GetProjection() : &fallback;
    projection->GridToGeographic(point, geographic);
    return geographic;
}

}  // namespace

CProjection::CProjection(const CEllipsoid* ellipsoid) : ellipsoid_(ellipsoid) {}

// Drops the pointer without deleting, because the ellipsoid belongs to someone else.
CProjection::~CProjection() { ellipsoid_ = nullptr; }

void CProjection::Attach(void*) {}

void CProjection::Init() {}

int CProjection::GetZone() const { return -999; }

int CProjection::IsConformal() const { return 0; }

int CProjection::IsLocalGrid() const { return 0; }

void CProjection::SetParameters(double latitudeOfOrigin, double centralMeridian, double falseEasting,
                                double falseNorthing, double scaleFactor) {
    // Only stores the values; constants that a subclass derives in Init do not follow a later
    // change.
    latitudeOfOrigin_ = latitudeOfOrigin;
    centralMeridian_ = centralMeridian;
    falseEasting_ = falseEasting;
    falseNorthing_ = falseNorthing;
    scaleFactor_ = scaleFactor;
}

void CProjection::SetCorrectionGrid(std::unique_ptr<EnGrid> grid) { correctionGrid_ = std::move(grid); }

void CProjection::ApplyCorrectionGrid(CProjectedPoint& point, bool forward) const {
    // A grid with a negative type counts as absent, and the point then stays as it was.
    if (!correctionGrid_ || correctionGrid_->Type() < 0) return;
    double easting = point.Easting();
    double northing = point.Northing();
    if (forward)
        correctionGrid_->Apply(easting, northing);
    else
        correctionGrid_->Inverse(easting, northing);
    point.SetEasting(easting);
    point.SetNorthing(northing);
}

CProjectedPoint& CProjection::ToLocalGrid(CProjectedPoint& point) const { return point; }

CProjectedPoint& CProjection::FromLocalGrid(CProjectedPoint& point) const { return point; }

double CProjection::GetConvergence(const CGeographicPoint& point) const { return NumericalConvergence(point); }

double CProjection::NumericalConvergence(const CGeographicPoint& point) const {
    CProjectedPoint g0(this), g1(this);
    GeographicToGrid(point, g0);
    CGeographicPoint north = point;
    north.SetLatitude(point.Latitude() + kConvergenceStep);
    // Both points go through the same forward conversion, so false origin offsets cancel in the
    // differences.
    GeographicToGrid(north, g1);
    return ConvergenceOfStep(g1.Easting() - g0.Easting(), g1.Northing() - g0.Northing());
}

double CProjection::GetPointScaleFactor(const CGeographicPoint& point) const {
    return NumericalPointScaleFactor(point);
}

double CProjection::NumericalPointScaleFactor(const CGeographicPoint& point) const {
    CProjectedPoint south(this), north(this);
    CGeographicPoint p = point;
    // One step south and one north make a segment of about 200 m centred on the point, so the
    // change of scale along the meridian largely averages out.
    p.SetLatitude(point.Latitude() - kScaleStep);
    GeographicToGrid(p, south);
    p.SetLatitude(point.Latitude() + kScaleStep);
    GeographicToGrid(p, north);
    double scale = 1.0;
    // The segment of about 200 m normally exceeds the 198 m short-line limit in BaseLineFactors,
    // so its own grid length is divided by its geodesic length. The qualified call does not pass
    // through an overridden ComputeLineFactors.
    CProjection::BaseLineFactors(kLineScaleAlong, south, north, &scale, nullptr, nullptr, nullptr, nullptr, nullptr);
    return scale;
}

double CProjection::GetLineScaleFactor(const CProjectedPoint& a, const CProjectedPoint& b) const {
    // Stays 1 when the two points coincide, since BaseLineFactors then returns without writing.
    double scale = 1.0;
    BaseLineFactors(kLineScaleAlong, a, b, &scale, nullptr, nullptr, nullptr, nullptr, nullptr);
    return scale;
}

int CProjection::ComputeLineFactors(int flags, const CProjectedPoint& a, const CProjectedPoint& b,
                                    double* scaleAlong, double* scaleAcross, double* convergenceA,
                                    double* correctionA, double* convergenceB, double* correctionB) const {
    return BaseLineFactors(flags, a, b, scaleAlong, scaleAcross, convergenceA, correctionA, convergenceB,
                           correctionB);
}

int CProjection::BaseLineFactors(int flags, const CProjectedPoint& a, const CProjectedPoint& b, double* scaleAlong,
                                 double* scaleAcross, double* convergenceA, double* correctionA,
                                 double* convergenceB, double* correctionB) const {
    const double d100 = Units::MetersToUnits(100.0);
    if (flags == 0) return 0;
    const double dE = b.Easting() - a.Easting();
    const double dN = b.Northing() - a.Northing();
    // Coincident ends have no bearing and no length to divide by, so nothing is computed and the
    // outputs keep the caller's values.
    if (dE == 0.0 && dN == 0.0) return 0;
    const double dist = std::sqrt(dE * dE + dN * dN);
    const double bearing = std::atan2(dE, dN);
    const bool along = (flags & kLineScaleAlong) != 0;
    // Lines under 198 m take their scale from a longer segment, because small coordinate errors
    // weigh too much on a short one: 0.1 mm is 100 ppm of 1 m but 0.5 ppm of 200 m.
    const bool shortLine = along && dist < 2.0 * d100 - Units::MetersToUnits(2.0);
    int result = 0;

    // The convergence at an end: a step north from its geographic position.
    auto convergenceAt = [this](const CProjectedPoint& end, const CGeographicPoint& geographic) {
        CGeographicPoint north = geographic;
        north.SetLatitude(geographic.Latitude() + kConvergenceStep);
        CProjectedPoint stepped(this);
        GeographicToGrid(north, stepped);
        // The end's given coordinates serve as the start of the step, which is meaningful only if
        // the end lies in this projection's grid.
        return ConvergenceOfStep(stepped.Easting() - end.Easting(), stepped.Northing() - end.Northing());
    };
    // Geodesic distance between two geographic positions, with the azimuths.
    auto geodesic = [this](const CGeographicPoint& from, const CGeographicPoint& to, double& s, double& azFrom,
                           double& azTo) {
        GeodesicInverse(*GetEllipsoid(), from.Latitude(), from.Longitude(), to.Latitude(), to.Longitude(),
                        kGeodesicTolerance, s, azFrom, azTo);
    };
    // Scale from a segment of 2 d100 about the midpoint M along `direction`.
    auto segmentScale = [&](double direction) {
        const double mE = a.Easting() + dE / 2.0, mN = a.Northing() + dN / 2.0;
        CProjectedPoint p1(this), p2(this);
        SetProjectedPoint(p1, mE - d100 * std::sin(direction), mN - d100 * std::cos(direction), 0.0, this);
        SetProjectedPoint(p2, mE + d100 * std::sin(direction), mN + d100 * std::cos(direction), 0.0, this);
        // ToGeographic builds its result on the point's ellipsoid, so it is set here before the
        // conversion.
        p1.SetEllipsoid(GetEllipsoid());
        p2.SetEllipsoid(GetEllipsoid());
        double s = 0, az1 = 0, az2 = 0;
        geodesic(ToGeographic(p1, *this), ToGeographic(p2, *this), s, az1, az2);
        // Grid length over ellipsoid length: 200 m on the grid against 200.08 m on the ellipsoid
        // gives about 0.9996.
        return s == 0.0 ? 1.0 : 2.0 * d100 / s;
    };

    CGeographicPoint geoA(GetEllipsoid()), geoB(GetEllipsoid());
    bool haveA = false, haveB = false;
    double convA = 0.0, convB = 0.0;
    // The correction at A needs the convergence there, so either bit computes it; the geographic
    // position is kept for the geodesic below.
    if (flags & (kLineConvergenceA | kLineCorrectionA)) {
        geoA = ToGeographic(a, *this);
        haveA = true;
        convA = convergenceAt(a, geoA);
        if (convergenceA) *convergenceA = convA;
        result |= kLineConvergenceA | kLineCorrectionA;
    }
    if (flags & kLineCorrectionB) {
        geoB = ToGeographic(b, *this);
        haveB = true;
        convB = convergenceAt(b, geoB);
        if (convergenceB) *convergenceB = convB;
        result |= kLineCorrectionB | 0x40;
    }
    // Convergence alone, or the scale of a short line, does not need the geodesic between the
    // ends, so it is skipped for them.
    if ((along && !shortLine) || (flags & (kLineCorrectionA | kLineCorrectionB))) {
        if (!haveA) geoA = ToGeographic(a, *this);
        if (!haveB) geoB = ToGeographic(b, *this);
        double s = 0, azA = 0, azB = 0;
        geodesic(geoA, geoB, s, azA, azB);
        if (along && !shortLine) {
            if (scaleAlong) *scaleAlong = s == 0.0 ? 1.0 : dist / s;
            result |= kLineScaleAlong;
        }
        if (flags & kLineCorrectionA) {
            // Grid bearing of the chord minus that of the geodesic, which is azimuth less
            // convergence. With bearing 45, azimuth 46 and convergence 1 degree the correction is
            // 0.
            double c = bearing - azA + convA;
            NormalizeAnglePi(c);
            if (correctionA) *correctionA = c;
        }
        if (flags & kLineCorrectionB) {
            // The extra half turn allows for the azimuth at B pointing back to A: bearing 45,
            // azimuth 225 and no convergence give -360 degrees, a full turn that normalising
            // removes.
            double c = bearing - azB - kPi + convB;
            NormalizeAnglePi(c);
            if (correctionB) *correctionB = c;
        }
    }
    if (shortLine) {
        if (scaleAlong) *scaleAlong = segmentScale(bearing);
        result |= kLineScaleAlong;
    }
    if (flags & kLineScaleAcross) {
        // Across the line there is no second end to measure to, so the 200 m segment through the
        // midpoint is used whatever the line's length.
        if (scaleAcross) *scaleAcross = segmentScale(bearing + kPi / 2.0);
        result |= kLineScaleAcross;
    }
    return result;
}

std::ostream& CProjection::Dump(std::ostream& out) const {
    char latitude[24], longitude[24];
    // Streaming a null character pointer is undefined, so a missing ellipsoid or name prints as
    // empty text.
    const char* ellipsoidName = ellipsoid_ && ellipsoid_->GetName() ? ellipsoid_->GetName() : "";
    out << "Projection:           " << GetName() << "\n";
    out << "Ellipsoid:            " << ellipsoidName << "\n";
    out << "Latitude of origin:   " << FormatDms(1, latitudeOfOrigin_, latitude, sizeof latitude) << "\n";
    out << "Longitude of origin:  " << FormatDms(2, centralMeridian_, longitude, sizeof longitude) << "\n";
    out << "False Easting:        " << falseEasting_ << "\n";
    out << "False Northing:       " << falseNorthing_ << "\n";
    out << "Scale factor:         " << scaleFactor_ << "\n";
    return out;
}

std::ostream& operator<<(std::ostream& out, const CProjection& projection) { return projection.Dump(out); }
