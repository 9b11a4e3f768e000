// Point conversions of the datum transformation: every road goes through the
// sides' scratch records, and a conversion that cannot be done leaves the
// point as it was and says so in lastConversionDone.

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/shifts/DatumShift.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "legacy_geodesy/trafo/DatumTrafoSide.h"

#include <cmath>
#include <limits>

namespace {

// Multiplying by one factor undoes the other: 90 degrees times kToRadians is about 1.5708, and
// that times kToDegrees is 90 again.
constexpr double kToDegrees = 57.29577951308232;
constexpr double kToRadians = 0.017453292519943295;

// kMapGrid is understood by MapGridPair only. Step has no case for it and refuses it, so it must
// be turned into kGrid before a call to Step.
enum Kind { kGeographic = 0, kGrid = 1, kCartesian = 2, kMapGrid = 9 };

// Below this in all three values a cartesian input is the geocentre, which
// has no geographic position.
constexpr double kGeocentre = 0.1;

bool Finite3(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Restores both sides' projections (and their records' links) on scope exit,
// so that every local grid switch of a map-grid conversion is undone.
class ProjectionGuard {
public:
    // Holds references to the projection pointers and records, so the guard must not outlive them.
    // It has to be built before a grid is switched, since it saves what it finds. The records'
    // links are saved apart from the sides' pointers because the two need not agree.
    ProjectionGuard(const CProjection*& survey, const CProjection*& target, CProjectedPoint& surveyRecord,
                    CProjectedPoint& targetRecord)
        : survey_(survey), target_(target), surveyRecord_(surveyRecord), targetRecord_(targetRecord),
          savedSurvey_(survey), savedTarget_(target), savedSurveyRecord_(surveyRecord.GetProjection()),
          savedTargetRecord_(targetRecord.GetProjection()) {}
    ProjectionGuard(const ProjectionGuard&) = delete;
    ProjectionGuard& operator=(const ProjectionGuard&) = delete;
    ~ProjectionGuard() { Restore(); }
    // May be called early and then again by the destructor: the saved pointers never change, so
    // the second call sets the same state.
    void Restore() {
        survey_ = savedSurvey_;
        target_ = savedTarget_;
        surveyRecord_.SetProjection(savedSurveyRecord_);
        targetRecord_.SetProjection(savedTargetRecord_);
    }

private:
    const CProjection*& survey_;
    const CProjection*& target_;
    CProjectedPoint& surveyRecord_;
    CProjectedPoint& targetRecord_;
    const CProjection* savedSurvey_;
    const CProjection* savedTarget_;
    const CProjection* savedSurveyRecord_;
    const CProjection* savedTargetRecord_;
};

}  // namespace

CDatumTrafo::Side CDatumTrafo::SideOf(bool survey) {
    // On one datum the target side is the survey side.
    if (survey || GetSideState() != 2)
        return {true,        surveyEllipsoid,  &surveyProjection,  surveyLocalGrid, &surveyCartesian,
                &surveyGeographic, &surveyProjected, &surveyConvergence, &surveyScale, &surveyScale2};
    // The projection goes in by address, so a grid switched after the Side was built is still seen
    // through it. The local grid is the pointer as it stands now.
    return {false,       targetEllipsoid,  &targetProjection,  targetLocalGrid, &targetCartesian,
            &targetGeographic, &targetProjected, &targetConvergence, &targetScale, &targetScale2};
}

CDatumTrafo::Side CDatumTrafo::SideAt(int index) {
    if (surveyEllipsoid == nullptr) return {};
    if (index == surveyIndex) return SideOf(true);
    if (index == targetIndex) return SideOf(false);
    return {};
}

void CDatumTrafo::ToDegrees(double& first, double& second) {
    first *= kToDegrees;
    second *= kToDegrees;
}

void CDatumTrafo::ToRadians(double& first, double& second) {
    first *= kToRadians;
    second *= kToRadians;
}

void CDatumTrafo::SwapValues(double& first, double& second) {
    const double kept = first;
    first = second;
    second = kept;
}

// Converts a point in stages: input into the record of its side, across the shift if two datums
// are involved, then on to the wanted kind on the output side. A grid to grid conversion over a
// cartesian shift runs grid, geographic, cartesian, shift, cartesian, geographic, grid. The return
// value is the third coordinate after minus before, so 0.0 can also be a good result and callers
// must look at lastConversionDone.
double CDatumTrafo::Step(double* point, int fromKind, int toKind, bool toSurvey, std::int32_t cross,
                         std::int32_t radians) {
    lastConversionDone = false;
    if (point == nullptr || surveyEllipsoid == nullptr) return 0.0;
    // Geographic mode: grid positions are geographic ones.
    if ((flags & 1u) != 0) {
        // Done before the projection checks below, so that geographic mode works on sides that
        // have no projection.
        if (fromKind == kGrid) fromKind = kGeographic;
        if (toKind == kGrid) toKind = kGeographic;
    }
    // A cross flag on a single datum is ignored; input and output then share the same records.
    const bool across = cross != 0 && GetSideState() == 2;
    const Side out = SideOf(toSurvey);
    const Side in = across ? SideOf(!toSurvey) : out;
    if (across && shift == nullptr) return 0.0;
    if (fromKind == kGrid && *in.projection == nullptr) return 0.0;
    if (toKind == kGrid && *out.projection == nullptr) return 0.0;

    // All work is done on this copy, which is why an early return leaves the caller's point alone.
    double value[3] = {point[0], point[1], point[2]};
    const double entryHeight = point[2];

    // The input into its record.
    int form = fromKind;
    switch (fromKind) {
        case kGeographic: {
            double latitude = value[0], longitude = value[1];
            if (radians == 0) ToRadians(latitude, longitude);
            // A longitude that cannot be normalized is refused before the record is touched.
            if (!NormalizeLongitude(longitude)) return 0.0;
            in.geographic->SetLatitude(latitude);
            in.geographic->SetLongitude(longitude);
            in.geographic->SetHeight(value[2]);
            break;
        }
        case kGrid:
            SetProjectedPoint(*in.projected, value[0], value[1], value[2], *in.projection);
            break;
        case kCartesian:
            // All three values must be small, so a pole such as (0, 0, 6356752) is kept. An input
            // like (0.05, 0, -0.02) becomes a point on the equator at longitude 0, one semi-major
            // axis from the centre.
            if (toSurvey && std::fabs(value[0]) < kGeocentre && std::fabs(value[1]) < kGeocentre &&
                std::fabs(value[2]) < kGeocentre) {
                value[0] = in.ellipsoid->GetSemiMajorAxis();
                value[1] = value[2] = 0.0;
            }
            in.cartesian->Set(value[0], value[1], value[2]);
            break;
        default: return 0.0;
    }

    // Every record a step writes is failed (NaN) first: a projection or shift
    // that leaves a point it cannot convert alone must not hand on the
    // previous point's values as this one's.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    auto fail = [](CCartesianPoint& c) { c.Set(kNaN, kNaN, kNaN); };
    // From the record of `form` on `side` to the geographic or cartesian one.
    auto toGeographic = [&form](const Side& side) {
        // Only when a conversion follows: if form is already geographic, the record holds the
        // input or the shifted point and must be kept.
        if (form == kGrid || form == kCartesian) side.geographic->SetFailed();
        if (form == kGrid) (*side.projection)->GridToGeographic(*side.projected, *side.geographic);
        else if (form == kCartesian) *side.geographic = *side.cartesian;
        form = kGeographic;
    };
    // A grid position has no direct way to cartesian and takes the geographic record of the same
    // side as a middle stop.
    auto toCartesian = [&form, &toGeographic, &fail](const Side& side) {
        if (form == kGrid) toGeographic(side);
        if (form == kGeographic) {
            fail(*side.cartesian);
            *side.cartesian = *side.geographic;
        }
        form = kCartesian;
    };

    if (across) {
        // The shift's domain decides which records it works on. After either branch form names the
        // kind just filled on the output side, so the code below goes on from there.
        if (shift->Domain() == 1 || shift->Domain() == 2) {
            toGeographic(in);
            out.geographic->SetFailed();
            shift->GeographicToGeographic(*in.geographic, *out.geographic);
        } else {
            toCartesian(in);
            fail(*out.cartesian);
            shift->CartesianToCartesian(*in.cartesian, *out.cartesian);
        }
    } else if (fromKind == kGrid && toKind == kGrid) {
        // Grid to grid on one side passes through the records unchanged.
        form = kGrid;
    }

    switch (toKind) {
        case kGeographic:
            toGeographic(out);
            value[0] = out.geographic->Latitude();
            value[1] = out.geographic->Longitude();
            value[2] = out.geographic->Height();
            if (radians == 0) ToDegrees(value[0], value[1]);
            break;
        case kGrid:
            // Grid to grid within one side skips the projection, so the coordinates do not pick up
            // rounding from a trip to geographic and back.
            if (form != kGrid || across) {
                toGeographic(out);
                // If the projection writes nothing, these values reach the finite check and the
                // conversion is refused.
                out.projected->SetEasting(kNaN);
                out.projected->SetNorthing(kNaN);
                (*out.projection)->GeographicToGrid(*out.geographic, *out.projected);
            }
            value[0] = out.projected->Easting();
            value[1] = out.projected->Northing();
            value[2] = out.projected->Height();
            break;
        case kCartesian:
            toCartesian(out);
            value[0] = out.cartesian->X();
            value[1] = out.cartesian->Y();
            value[2] = out.cartesian->Z();
            break;
        default: return 0.0;
    }
    // A degenerate projection or shift answers NaN or infinity: not a result.
    if (!Finite3(value)) return 0.0;
    // The only place where the caller's point is written, after all three values have proved
    // finite.
    point[0] = value[0];
    point[1] = value[1];
    point[2] = value[2];
    lastConversionDone = true;
    return point[2] - entryHeight;
}

// Each use makes a pair of methods: S delivers on the survey side, T on the target side. With
// cross set and two datums, GridToGeographicS therefore starts from a target grid position. The
// radians flag matters only where an end is geographic, and zero means degrees.
#define ORV_STEP(name, from, to)                                                                               \
    double CDatumTrafo::name##S(double* point, std::int32_t cross, std::int32_t radians) {                     \
        return Step(point, from, to, true, cross, radians);                                                    \
    }                                                                                                          \
    double CDatumTrafo::name##T(double* point, std::int32_t cross, std::int32_t radians) {                     \
        return Step(point, from, to, false, cross, radians);                                                   \
    }
ORV_STEP(GeographicToGeographic, kGeographic, kGeographic)
ORV_STEP(GeographicToGrid, kGeographic, kGrid)
ORV_STEP(GeographicToCartesian, kGeographic, kCartesian)
ORV_STEP(GridToGeographic, kGrid, kGeographic)
ORV_STEP(GridToGrid, kGrid, kGrid)
ORV_STEP(GridToCartesian, kGrid, kCartesian)
ORV_STEP(CartesianToGeographic, kCartesian, kGeographic)
ORV_STEP(CartesianToGrid, kCartesian, kGrid)
ORV_STEP(CartesianToCartesian, kCartesian, kCartesian)
#undef ORV_STEP

double CDatumTrafo::MapGridPair(double* point, int fromKind, int toKind, bool toSurvey, bool cross,
                                std::int32_t radians) {
    // Handles the map grid, which is the grid in force once a side's local grid is switched aside.
    // The work is still done by Step with kGrid: the right projections are switched in first and
    // the guard puts them back on return.
    lastConversionDone = false;
    if (point == nullptr || surveyEllipsoid == nullptr) return 0.0;
    const bool twoDatums = cross && GetSideState() == 2;
    const Side out = SideOf(toSurvey);
    // The target's local grid counts only with two datums, since otherwise the survey side serves
    // both ends.
    const bool anyLocalGrid = surveyLocalGrid != nullptr || (GetSideState() == 2 && targetLocalGrid != nullptr);
    const std::int32_t crossFlag = cross ? 1 : 0;

    // Without a local grid the map grid is the grid: the pair is a plain one.
    // (Answering 0 there would hand a grid position of the other datum back
    // as if converted.)
    if ((fromKind == kGrid && toKind == kMapGrid && out.localGrid == nullptr) ||
        (fromKind == kMapGrid && toKind == kGrid && !anyLocalGrid))
        return Step(point, kGrid, kGrid, toSurvey, crossFlag, radians);
    if (fromKind == kMapGrid && toKind == kMapGrid && !twoDatums) {
        lastConversionDone = true;  // one datum: nothing to convert
        return 0.0;
    }

    ProjectionGuard guard(surveyProjection, targetProjection, surveyProjected, targetProjected);
    // Switches the output side only, so an input on the other side is still read in its local
    // grid.
    auto innerOut = [&] { toSurvey || GetSideState() != 2 ? UseSurveyLocalGrid(false) : UseTargetLocalGrid(false); };
    // A map grid input may lie on either side, so both are switched before it is read.
    auto innerBoth = [&] { UseLocalGrid(false); };
    // Needed because a first step that succeeds has already overwritten the point.
    const double saved[3] = {point[0], point[1], point[2]};
    // Two steps: the cross flag applies to the first; a second step that is
    // not done leaves the point as it came.
    auto twoSteps = [&](int firstTo, auto between, int secondFrom, int secondTo) {
        const double change = Step(point, fromKind == kMapGrid ? kGrid : fromKind, firstTo, toSurvey, crossFlag,
                                   radians);
        if (!lastConversionDone) return 0.0;
        // The switch must wait until here: the first step has to read its grid with the old
        // projection and the second has to write with the new one.
        between();
        // The point is on the output datum by now, so crossing again would apply the shift twice.
        const double more = Step(point, secondFrom, secondTo, toSurvey, 0, radians);
        if (!lastConversionDone) {
            point[0] = saved[0];
            point[1] = saved[1];
            point[2] = saved[2];
            return 0.0;
        }
        // The changes add up to the whole: a height going from 100 to 146 and then staying gives
        // 46 + 0 = 46.
        return change + more;
    };

    // Packs both kinds into one number, unique while toKind is below 16: geographic to map grid is
    // 9, map grid to grid is 9 * 16 + 1 = 145.
    switch (fromKind * 16 + toKind) {
        case kGeographic * 16 + kMapGrid: innerOut(); return Step(point, kGeographic, kGrid, toSurvey, crossFlag, radians);
        case kCartesian * 16 + kMapGrid: innerOut(); return Step(point, kCartesian, kGrid, toSurvey, crossFlag, radians);
        // Goes through geographic because the two grids belong to different projections of the
        // output side.
        case kGrid * 16 + kMapGrid: return twoSteps(kGeographic, innerOut, kGeographic, kGrid);
        case kMapGrid * 16 + kGeographic: innerBoth(); return Step(point, kGrid, kGeographic, toSurvey, crossFlag, radians);
        case kMapGrid * 16 + kCartesian: innerBoth(); return Step(point, kGrid, kCartesian, toSurvey, crossFlag, radians);
        case kMapGrid * 16 + kGrid:
            innerBoth();
            // Back to the grids as they were on entry (the local grids, unless
            // a caller had switched them aside).
            return twoSteps(kGeographic, [&] { guard.Restore(); }, kGeographic, kGrid);
        // Reached only with two datums. Both grids are already switched, so nothing has to happen
        // between the steps.
        case kMapGrid * 16 + kMapGrid:
            innerBoth();
            return twoSteps(kGeographic, [] {}, kGeographic, kGrid);
        default: return 0.0;
    }
}

// As with the plain pairs, S and T name the output side; a cross value other than zero counts as
// true.
#define ORV_MAP_STEP(name, from, to)                                                                           \
    double CDatumTrafo::name##S(double* point, std::int32_t cross, std::int32_t radians) {                     \
        return MapGridPair(point, from, to, true, cross != 0, radians);                                        \
    }                                                                                                          \
    double CDatumTrafo::name##T(double* point, std::int32_t cross, std::int32_t radians) {                     \
        return MapGridPair(point, from, to, false, cross != 0, radians);                                       \
    }
ORV_MAP_STEP(GeographicToMapGrid, kGeographic, kMapGrid)
ORV_MAP_STEP(CartesianToMapGrid, kCartesian, kMapGrid)
ORV_MAP_STEP(GridToMapGrid, kGrid, kMapGrid)
ORV_MAP_STEP(MapGridToCartesian, kMapGrid, kCartesian)
ORV_MAP_STEP(MapGridToGeographic, kMapGrid, kGeographic)
ORV_MAP_STEP(MapGridToGrid, kMapGrid, kGrid)
ORV_MAP_STEP(MapGridToMapGrid, kMapGrid, kMapGrid)
#undef ORV_MAP_STEP

double CDatumTrafo::Convert(double* point, std::int32_t fromKind, std::int32_t toKind, std::int32_t fromDatum,
                            std::int32_t toDatum, std::int32_t radians) {
    lastConversionDone = false;
    if (point == nullptr || surveyEllipsoid == nullptr) return 0.0;
    // Both indexes are resolved before they are compared, so two different arguments that resolve
    // to one datum do not cross.
    const int to = ResolveDatum(toDatum);
    const int from = ResolveDatum(fromDatum);
    const bool cross = to != from;
    const bool toSurvey = to == surveyIndex;
    const auto plain = [](int kind) { return kind == kGeographic || kind == kGrid || kind == kCartesian; };
    // A kind outside the four known ones matches neither test and ends at 0.0 with
    // lastConversionDone still false.
    if (plain(fromKind) && plain(toKind)) return Step(point, fromKind, toKind, toSurvey, cross ? 1 : 0, radians);
    if ((fromKind == kMapGrid && (plain(toKind) || toKind == kMapGrid)) || (toKind == kMapGrid && plain(fromKind)))
        return MapGridPair(point, fromKind, toKind, toSurvey, cross, radians);
    return 0.0;
}

double CDatumTrafo::ConvertComponents(double* first, double* second, double* third, std::int32_t fromKind,
                                      std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                                      std::int32_t radians) {
    lastConversionDone = false;
    if (first == nullptr || second == nullptr || surveyEllipsoid == nullptr) return 0.0;
    // The member referencePoint is the work space and keeps the converted point after the call. A
    // refused conversion leaves it as loaded, so the callers' values are then written back
    // unchanged.
    referencePoint[0] = *first;
    referencePoint[1] = *second;
    // Without a third pointer the height counts as 0 and the new one is not stored, but the
    // returned change still tells it.
    referencePoint[2] = third != nullptr ? *third : 0.0;
    const double change = Convert(referencePoint, fromKind, toKind, fromDatum, toDatum, radians);
    *first = referencePoint[0];
    *second = referencePoint[1];
    if (third != nullptr) *third = referencePoint[2];
    return change;
}

double CDatumTrafo::GetGridConvergence(std::int32_t system, bool radians) const {
    return GetLastConvergence(system, radians ? 1 : 0);
}

// Accepts one direction only and returns 0 for success. The point is replaced by latitude,
// longitude and height in degrees, or left alone on failure.
int CDatumTrafo::ConvertGridToGeographic(DatumTrafoPoint& point, int direction) {
    if (direction != kConvertToGeographic) return kGeodesyFailure;
    double value[3] = {point.first, point.second, point.height};
    // Equal datum arguments mean that no shift is applied.
    Convert(value, kGrid, kGeographic, 0, 0, 0);
    if (!lastConversionDone) return kGeodesyFailure;
    point.first = value[0];
    point.second = value[1];
    point.height = value[2];
    return 0;
}

// Here 1 means success, unlike ConvertGridToGeographic. The convergence itself is not returned,
// and the point is passed as a copy and stays unchanged.
int CDatumTrafo::UpdateGridConvergence(const DatumTrafoPoint& point, std::int32_t system) {
    const double value[3] = {point.first, point.second, point.height};
    GetConvergence(value, kGrid, system, 0);
    return lastConversionDone && SideAt(ResolveDatum(system)).HasProjection() ? 1 : 0;
}
