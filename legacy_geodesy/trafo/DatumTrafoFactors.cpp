// Map-projection quantities and geodesics of the datum transformation: the
// point is converted onto the side first, then the side's projection or
// ellipsoid answers.

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/Geodesic.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "legacy_geodesy/trafo/DatumTrafoSide.h"
#include "platform/units/UnitLibrary.h"

#include <cmath>

namespace Units = Orv::Platform::Units;

namespace {

constexpr double kToDegrees = 57.29577951308232;
constexpr double kToRadians = 0.017453292519943295;
constexpr int kGeographic = 0;
constexpr int kGrid = 1;
constexpr int kMapGrid = 9;

// Below this a computed scale is no scale (a degenerate projection).
constexpr double kLeastScale = 0.001;

// A scale smaller than 0.001 in size becomes 1.0, so 0.0004 gives 1.0 while 0.9996 passes through.
// The size is what counts, so -1.0 passes too. NaN fails the comparison and also gives 1.0.
double UsableScale(double scale) { return std::fabs(scale) >= kLeastScale ? scale : 1.0; }

// Switches a side to the projection inside its local grid for one
// computation and back.
class InnerGrid {
public:
    // Construction switches the side's local grid off and destruction switches it on, so a return
    // in the middle of a computation still restores it. The end state is on, whatever held before.
    // With on false both steps do nothing, which lets callers declare the object unconditionally
    // and pass the condition in.
    InnerGrid(CDatumTrafo& trafo, bool survey, bool on) : trafo_(trafo), survey_(survey), on_(on) {
        Use(false);
    }
    // A copy would switch the local grid back on when it is destroyed, while the first object's
    // computation is still running.
    InnerGrid(const InnerGrid&) = delete;
    InnerGrid& operator=(const InnerGrid&) = delete;
    ~InnerGrid() { Use(true); }

private:
    void Use(bool localGrid) {
        if (!on_) return;
        if (survey_) trafo_.UseSurveyLocalGrid(localGrid);
        else trafo_.UseTargetLocalGrid(localGrid);
    }
    CDatumTrafo& trafo_;
    bool survey_;
    bool on_;
};

}  // namespace

// Radius of the sphere with the same surface area as the ellipsoid with semi-axes a and b. For a =
// 6378137 and b = 6356752.314 it gives about 6371007.2, in the unit of the inputs.
double AuthalicRadius(double a, double b) {
    // For b greater than a the root is NaN, and for a sphere it is zero, which would divide by
    // zero below. The negated comparison that follows catches both and returns a.
    const double c = std::sqrt(a * a - b * b);
    // The formula's limit for a sphere (and nothing for a prolate one).
    if (!(c > 0.0)) return a;
    return std::sqrt((std::log((c + a) / b) * b * b * a / c + a * a) / 2.0);
}

double MeanScaleFactor(double k1, double k2) {
    return std::pow((std::pow(k1, 1.5) + std::pow(k2, 1.5)) / 2.0, 2.0 / 3.0);
}

// The leading :: picks the free function. Without it the name would find this member again and the
// call would recurse without end.
double CDatumTrafo::MeanScaleFactor(double k1, double k2) { return ::MeanScaleFactor(k1, k2); }

// Converts the point to geographic coordinates on the target datum, which also fills that side's
// geographic record, then asks the side's projection for the convergence there. Null input, a
// failed conversion and a side without projection give 0.0. The radians flag covers both the
// angles of the input point and the returned value.
double CDatumTrafo::ComputeConvergence(const double* point, std::int32_t fromKind, std::int32_t gridKind,
                                       std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians) {
    if (point == nullptr || surveyEllipsoid == nullptr) return 0.0;
    const int to = ResolveDatum(toDatum);
    const int from = ResolveDatum(fromDatum);
    // Both sides are cleared before the conversion, so after a failure GetLastConvergence reports
    // zero and not the angle of an earlier point.
    surveyConvergence = targetConvergence = 0.0;
    referencePoint[0] = point[0];
    referencePoint[1] = point[1];
    referencePoint[2] = point[2];
    Convert(referencePoint, fromKind, kGeographic, from, to, radians);
    // The side's geographic record holds an older point then.
    if (!lastConversionDone) return 0.0;
    const Side side = SideAt(to);
    if (!side.HasProjection()) return 0.0;
    {
        // The inner block ends the switch before the return statement, so the side has its local
        // grid back by the time the result is read.
        InnerGrid inner(*this, side.survey, gridKind == kMapGrid);
        *side.convergence = (*side.projection)->GetConvergence(*side.geographic);
    }
    // The side keeps its convergence in radians; the degree factor is applied to the returned
    // value and not stored. GetLastConvergence relies on this.
    return radians != 0 ? *side.convergence : *side.convergence * kToDegrees;
}

double CDatumTrafo::GetConvergence(const double* point, std::int32_t fromKind, std::int32_t datum,
                                   std::int32_t radians) {
    return ComputeConvergence(point, fromKind, kGrid, datum, datum, radians);
}

// Reads the stored angle without computing anything. A datum that is neither side gives 0.0, the
// same value as a true zero convergence, so the two can't be told apart here.
double CDatumTrafo::GetLastConvergence(std::int32_t datum, std::int32_t radians) const {
    if (surveyEllipsoid == nullptr) return 0.0;
    const int index = ResolveDatum(datum);
    double convergence = 0.0;
    if (index == surveyIndex) convergence = surveyConvergence;
    else if (index == targetIndex) convergence = targetConvergence;
    return radians != 0 ? convergence : convergence * kToDegrees;
}

// Runs two conversions because the side computation reads two records: the geographic one for the
// convergence and point scale, and the projected one for the line scales of a projection that is
// not conformal. Returns 1 when the values were computed and 0 otherwise.
std::int32_t CDatumTrafo::ComputeScaleAndConvergence(const double* point, std::int32_t fromKind,
                                                     std::int32_t gridKind, std::int32_t fromDatum,
                                                     std::int32_t toDatum, std::int32_t radians) {
    if (point == nullptr || surveyEllipsoid == nullptr) return 0;
    const int to = ResolveDatum(toDatum);
    const int from = ResolveDatum(fromDatum);
    referencePoint[0] = point[0];
    referencePoint[1] = point[1];
    referencePoint[2] = point[2];
    // Scales of 1.0 and convergences of 0.0 are the neutral values that the GetLast methods return
    // if a step below fails.
    surveyScale = surveyScale2 = targetScale = targetScale2 = 1.0;
    surveyConvergence = targetConvergence = 0.0;
    Convert(referencePoint, fromKind, kGeographic, from, to, radians);
    if (!lastConversionDone) return 0;
    // The first conversion left its result in referencePoint, so this one starts from geographic
    // coordinates on the target datum. Both calls must get the same radians flag, or the angles
    // would be read in the wrong unit.
    Convert(referencePoint, kGeographic, gridKind == kMapGrid ? kMapGrid : kGrid, to, to, radians);
    if (!lastConversionDone) return 0;
    return ComputeSideScaleAndConvergence(to, gridKind);
}

std::int32_t CDatumTrafo::ComputeScaleAndConvergence(const double* point, std::int32_t fromKind,
                                                     std::int32_t datum, std::int32_t radians) {
    return ComputeScaleAndConvergence(point, fromKind, kGrid, datum, datum, radians);
}

// Works on the records the last conversion left on the side and converts nothing itself, so a
// caller must convert the point first. Without a projection it returns 0 and leaves the stored
// factors alone.
std::int32_t CDatumTrafo::ComputeSideScaleAndConvergence(std::int32_t datum, std::int32_t gridKind) {
    // Half the length of the test lines, 100 metres expressed in the current length unit, since
    // eastings and northings are held in that unit.
    const double d = Units::MetersToUnits(100.0);
    const Side side = SideAt(datum);
    if (!side.HasProjection()) return 0;
    InnerGrid inner(*this, side.survey, gridKind == kMapGrid);
    const CProjection& projection = **side.projection;
    // A conformal projection has the same scale in every direction, so one point value serves for
    // both. Otherwise the scale is measured along two short lines centred on the point, 200 metres
    // long: east-west for scale, north-south for scale2.
    if (projection.IsConformal() != 0) {
        *side.scale = *side.scale2 = projection.GetPointScaleFactor(*side.geographic);
    } else {
        const CProjectedPoint& at = *side.projected;
        CProjectedPoint a = at, b = at;
        a.SetEasting(at.Easting() - d);
        b.SetEasting(at.Easting() + d);
        *side.scale = projection.GetLineScaleFactor(a, b);
        // Both ends go back to the centre first; with the easting offsets still in place the
        // second line would run diagonally.
        a = b = at;
        a.SetNorthing(at.Northing() - d);
        b.SetNorthing(at.Northing() + d);
        *side.scale2 = projection.GetLineScaleFactor(a, b);
    }
    *side.convergence = projection.GetConvergence(*side.geographic);
    *side.scale = UsableScale(*side.scale);
    *side.scale2 = UsableScale(*side.scale2);
    return 1;
}

// Recomputes the convergence alone, from the geographic record as the last conversion left it. The
// scale factors stay as they were.
std::int32_t CDatumTrafo::ComputeSideConvergence(std::int32_t datum, std::int32_t gridKind) {
    const Side side = SideAt(datum);
    if (!side.HasProjection()) return 0;
    InnerGrid inner(*this, side.survey, gridKind == kMapGrid);
    *side.convergence = (*side.projection)->GetConvergence(*side.geographic);
    return 1;
}

double CDatumTrafo::GetScaleFactor(const double* point, std::int32_t fromKind, std::int32_t gridKind,
                                   std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians) {
    if (ComputeScaleAndConvergence(point, fromKind, gridKind, fromDatum, toDatum, radians) == 0) return 1.0;
    return GetLastScaleFactor(toDatum);
}

double CDatumTrafo::GetScaleFactor(const double* point, std::int32_t fromKind, std::int32_t datum,
                                   std::int32_t radians) {
    return GetScaleFactor(point, fromKind, kGrid, datum, datum, radians);
}

// Reduces the two stored scales to a single number: the first one for a conformal projection,
// where both are equal, and the power mean otherwise.
double CDatumTrafo::GetLastScaleFactor(std::int32_t datum) const {
    if (surveyEllipsoid == nullptr) return 1.0;
    const int index = ResolveDatum(datum);
    // With a side state other than 2 the survey values answer for whatever datum was asked. With
    // state 2 the datum has to match a side, or the result is 1.0.
    const bool survey = index == surveyIndex || GetSideState() != 2;
    if (!survey && index != targetIndex) return 1.0;
    const CProjection* projection = survey ? surveyProjection : targetProjection;
    const double k1 = survey ? surveyScale : targetScale;
    const double k2 = survey ? surveyScale2 : targetScale2;
    if (projection != nullptr && projection->IsConformal() != 0) return k1;
    return ::MeanScaleFactor(k1, k2);
}

// Returns the stored scale as it is, without the averaging of GetLastScaleFactor.
// GetLastPointScale2 does the same for the second direction.
double CDatumTrafo::GetLastPointScale(std::int32_t datum) const {
    if (surveyEllipsoid == nullptr) return 1.0;
    const int index = ResolveDatum(datum);
    if (index == surveyIndex) return surveyScale;
    return index == targetIndex ? targetScale : 1.0;
}

double CDatumTrafo::GetLastPointScale2(std::int32_t datum) const {
    if (surveyEllipsoid == nullptr) return 1.0;
    const int index = ResolveDatum(datum);
    if (index == surveyIndex) return surveyScale2;
    return index == targetIndex ? targetScale2 : 1.0;
}

// Leaves the caller's point untouched and copies the projected record out. That copy matters,
// since converting a line's second point overwrites the record that held the first. For a map grid
// point the caller must already have switched the local grid off with InnerGrid.
bool CDatumTrafo::ToSideGrid(const double* point, std::int32_t kind, int index, CProjectedPoint& out,
                             std::int32_t radians) {
    double copy[3] = {point[0], point[1], point[2]};
    // With the local grid switched aside, the map grid is the side's grid.
    Convert(copy, kind == kMapGrid ? kGrid : kind, kGrid, index, index, radians);
    if (!lastConversionDone) return false;
    out = *SideAt(index).projected;
    return true;
}

// Two different fallbacks apply: 0.0 for null points or absent ellipsoids, and 1.0 for a side
// without projection or an end point that could not be converted.
double CDatumTrafo::GetLineScaleFactor(const double* point1, const double* point2, std::int32_t kind,
                                       std::int32_t datum, std::int32_t radians) {
    if (point1 == nullptr || point2 == nullptr || surveyEllipsoid == nullptr) return 0.0;
    const int index = ResolveDatum(datum);
    const Side side = SideAt(index);
    if (!side.HasProjection()) return 1.0;
    // Has to stand before both conversions and the projection call, because all three must see the
    // same grid.
    InnerGrid inner(*this, side.survey, kind == kMapGrid);
    CProjectedPoint a, b;
    if (!ToSideGrid(point1, kind, index, a, radians) || !ToSideGrid(point2, kind, index, b, radians)) return 1.0;
    return (*side.projection)->GetLineScaleFactor(a, b);
}

// Common worker of the line methods: flags select what the projection computes, and a null output
// is skipped. Null points return 0 with nothing written. Without a projection, or when a point
// cannot be converted, the outputs get the neutral values 1, 1, 0, 0, 0, 0 and the result is 0.
std::int32_t CDatumTrafo::ComputeLineFactors(const double* point1, const double* point2, double* scaleAlong,
                                             double* scaleAcross, double* convergence1, double* correction1,
                                             double* convergence2, double* correction2, std::int32_t flags,
                                             std::int32_t kind, std::int32_t datum, std::int32_t radians) {
    double out[6] = {1.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    // The order must match out, because deliver pairs the two arrays by index.
    double* const wanted[6] = {scaleAlong, scaleAcross, convergence1, correction1, convergence2, correction2};
    auto deliver = [&] {
        for (int i = 0; i < 6; ++i)
            if (wanted[i] != nullptr) *wanted[i] = out[i];
    };
    if (point1 == nullptr || point2 == nullptr) return 0;
    // Without sides every datum is neither side.
    const int index = ResolveDatum(datum);
    const Side side = SideAt(index);
    if (!side.HasProjection()) {
        deliver();
        return 0;
    }
    int computed = 0;
    {
        InnerGrid inner(*this, side.survey, kind == kMapGrid);
        CProjectedPoint a, b;
        if (ToSideGrid(point1, kind, index, a, radians) && ToSideGrid(point2, kind, index, b, radians))
            computed = (*side.projection)
                           ->ComputeLineFactors(flags, a, b, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
    }
    // The returned bits tell which angles were really computed, so the degree factor is applied to
    // those pairs alone.
    if (radians == 0) {
        // The comma makes both multiplications one statement, so the condition guards the pair.
        // Turning it into a semicolon would leave the second one unconditional.
        if ((computed & 0x10) != 0) out[2] *= kToDegrees, out[3] *= kToDegrees;
        if ((computed & 0x40) != 0) out[4] *= kToDegrees, out[5] *= kToDegrees;
    }
    deliver();
    return computed != 0 ? 1 : 0;
}

// Flag 1 requests the scale along the line alone; the five null outputs are skipped on delivery.
std::int32_t CDatumTrafo::GetLineScale(const double* point1, const double* point2, double* scale, std::int32_t kind,
                                       std::int32_t datum, std::int32_t radians) {
    return ComputeLineFactors(point1, point2, scale, nullptr, nullptr, nullptr, nullptr, nullptr, 1, kind, datum,
                              radians);
}

std::int32_t CDatumTrafo::GetLineConvergences(const double* point1, const double* point2, double* convergence1,
                                              double* convergence2, std::int32_t kind, std::int32_t datum,
                                              std::int32_t radians) {
    return ComputeLineFactors(point1, point2, nullptr, nullptr, convergence1, convergence2, nullptr, nullptr, 48,
                              kind, datum, radians);
}

std::int32_t CDatumTrafo::GetLineScaleAndConvergences(const double* point1, const double* point2, double* scale,
                                                      double* convergence1, double* convergence2,
                                                      std::int32_t kind, std::int32_t datum, std::int32_t radians) {
    return ComputeLineFactors(point1, point2, scale, nullptr, convergence1, convergence2, nullptr, nullptr, 49, kind,
                              datum, radians);
}

std::int32_t CDatumTrafo::GetLineFactors(const double* point1, const double* point2, double* scaleAlong,
                                         double* scaleAcross, double* convergence1, double* correction1,
                                         double* convergence2, double* correction2, std::int32_t kind,
                                         std::int32_t datum, std::int32_t radians) {
    // 243 is 1 + 2 + 16 + 32 + 64 + 128. It contains 0x10 and 0x40, the bits ComputeLineFactors
    // tests before turning angles into degrees.
    return ComputeLineFactors(point1, point2, scaleAlong, scaleAcross, convergence1, correction1, convergence2,
                              correction2, 243, kind, datum, radians);
}

void CDatumTrafo::DirectGeodesic(double latitude, double longitude, double azimuth, double distance,
                                 double* latitude2, double* longitude2, double* backAzimuth, std::int32_t datum,
                                 std::int32_t radians) {
    // Without a side nothing is written: the outputs keep what they held.
    const Side side = SideAt(ResolveDatum(datum));
    // The three outputs are needed together: a single null among them means that nothing is
    // computed or written.
    if (side.ellipsoid == nullptr || latitude2 == nullptr || longitude2 == nullptr || backAzimuth == nullptr) return;
    // Angles go to the geodesic routine in radians, so the factor is 1.0 when they already are.
    // The distance is not an angle and passes unscaled.
    const double k = radians != 0 ? 1.0 : kToRadians;
    GeodesicDirect(*side.ellipsoid, latitude * k, longitude * k, azimuth * k, distance, kGeodesicTolerance,
                   *latitude2, *longitude2, *backAzimuth);
    if (radians == 0) {
        *latitude2 *= kToDegrees;
        *longitude2 *= kToDegrees;
        *backAzimuth *= kToDegrees;
    }
}

// Counterpart of DirectGeodesic: two positions in, distance and both azimuths out. The radians
// flag affects the angles and leaves the distance alone. A missing ellipsoid or a null output
// leaves the results unwritten.
void CDatumTrafo::InverseGeodesic(double latitude1, double longitude1, double latitude2, double longitude2,
                                  double* distance, double* azimuth, double* backAzimuth, std::int32_t datum,
                                  std::int32_t radians) {
    const Side side = SideAt(ResolveDatum(datum));
    if (side.ellipsoid == nullptr || distance == nullptr || azimuth == nullptr || backAzimuth == nullptr) return;
    const double k = radians != 0 ? 1.0 : kToRadians;
    GeodesicInverse(*side.ellipsoid, latitude1 * k, longitude1 * k, latitude2 * k, longitude2 * k, kGeodesicTolerance,
                    *distance, *azimuth, *backAzimuth);
    if (radians == 0) {
        *azimuth *= kToDegrees;
        *backAzimuth *= kToDegrees;
    }
}

// Goes from grid to geographic, along the geodesic, and back to grid on the same datum. If either
// conversion fails, the outputs keep their old values.
void CDatumTrafo::DirectGeodesicFromGrid(double easting, double northing, double height, double azimuth,
                                         double distance, double* easting2, double* northing2, double* height2,
                                         std::int32_t datum, std::int32_t radians) {
    if (easting2 == nullptr || northing2 == nullptr || height2 == nullptr) return;
    const int index = ResolveDatum(datum);
    double point[3] = {easting, northing, height};
    Convert(point, kGrid, kGeographic, index, index, radians);
    // After a failed conversion the array still holds easting and northing, which the geodesic
    // would take for latitude and longitude.
    if (!lastConversionDone) return;
    // The end point gets the start's geographic height, as a geodesic runs on the ellipsoid and
    // carries no height of its own.
    double end[3] = {0.0, 0.0, point[2]};
    double back = 0.0;
    DirectGeodesic(point[0], point[1], azimuth, distance, &end[0], &end[1], &back, index, radians);
    Convert(end, kGeographic, kGrid, index, index, radians);
    if (!lastConversionDone) return;
    *easting2 = end[0];
    *northing2 = end[1];
    *height2 = end[2];
}

void CDatumTrafo::InverseGeodesicFromGrid(const double* point1, const double* point2, double* distance,
                                          double* azimuth, std::int32_t datum, std::int32_t radians) {
    if (point1 == nullptr || point2 == nullptr || distance == nullptr || azimuth == nullptr) return;
    const int index = ResolveDatum(datum);
    // Convert overwrites the array it is given, so it works on copies and the caller's grid points
    // survive.
    double a[3] = {point1[0], point1[1], point1[2]};
    double b[3] = {point2[0], point2[1], point2[2]};
    Convert(a, kGrid, kGeographic, index, index, radians);
    // The flag describes the latest conversion alone, so it has to be read before the second point
    // is converted.
    if (!lastConversionDone) return;
    Convert(b, kGrid, kGeographic, index, index, radians);
    if (!lastConversionDone) return;
    double back = 0.0;
    // The back azimuth is required by InverseGeodesic but has no output here, so it lands in a
    // local and is dropped.
    InverseGeodesic(a[0], a[1], b[0], b[1], distance, azimuth, &back, index, radians);
}
