// The chart datum's height conversions: a point converted like Convert, the
// vertical reference applied on the way.

#include "legacy_geodesy/geoid/GeoidModel.h"
#include "legacy_geodesy/trafo/ChartDatum.h"
#include "legacy_geodesy/trafo/PositionRecords.h"

#include <cmath>

namespace {

// Failure is tested with an exact ==, so a result has to be handed on unrounded and unscaled for
// callers to recognise it.
constexpr double kFailure = kGeodesyFailure;
// The literal 0 passed as a kind further down means the same.
constexpr std::int32_t kGeographicKind = 0;

}  // namespace

// Works in geographic radians on the side heightSide: the point is brought there, the models are
// queried on copies, and the point goes on to toDatum and toKind. T gathers the geoid and level
// heights, less dRef, plus dOut. With one datum throughout, a geoid height of 40 and a level
// height of 2, T is 42: mode 1 turns height 10 into 52, mode 2 turns 52 into 10. Mode 0 leaves T
// out of the height, yet P still comes back converted.
double CChartDatum::ConvertWithHeights(double* P, std::int32_t fromKind, std::int32_t toKind,
                                       std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians,
                                       std::int32_t mode) {
    HeightReference& r = heightReference;
    // A geoid id of 1 or more needs its model object created beforehand. This return comes before
    // the clearing below, so the status word and the heights still describe the previous call.
    if (P == nullptr || GetSideState() == 0 || (r.geoidId >= 1 && r.geoidModel == nullptr)) return kFailure;
    const int in = ResolveDatum(fromDatum);
    const int out = ResolveDatum(toDatum);
    status &= ~(kChartDatumFailed | kChartGeoidNoValue | kChartLevelNoValue);
    totalCorrection = geoidHeight = levelHeight = 0.0;
    double T = 0.0, dIn = 0.0, dRef = 0.0;
    const double input[3] = {P[0], P[1], P[2]};
    // The conversions that move the point itself: when one fails the point
    // is not what was asked for, so it goes back to the input.
    const auto failed = [&] {
        // totalCorrection stays 0 after a failure, but geoidHeight and levelHeight may already
        // hold what the models gave.
        status |= kChartDatumFailed;
        for (int i = 0; i < 3; ++i) P[i] = input[i];
        return kFailure;
    };

    // A step of the reference's own: a failure is noted and moves the height by nothing.
    const auto step = [&](double* q, std::int32_t kind, int from, int to) {
        // The return value serves as the height change; success is asked for separately, before
        // another Convert can replace the answer.
        const double change = Convert(q, 0, kind, from, to, 1);
        if (LastConversionDone()) return change;
        status |= kChartDatumFailed;
        return 0.0;
    };
    // A model's height at q (in degrees unless the model is projected):
    // added to T and kept, or its no-value bit set.
    const auto query = [&](CGeoidModel& model, std::int32_t projected, double* q, double& kept,
                           std::uint32_t noValue) {
        // Changes q in place, which is why the models get copies: P has to stay in radians for the
        // conversions that follow.
        if (projected == 0) ToDegrees(q[0], q[1]);
        const double value = model.GetHeight(q[0], q[1], 0.0);
        if (value != kFailure) {
            kept = value;
            T += value;
        } else {
            // A model without a value does not fail the conversion. T gains nothing, and the
            // caller has to look at the status bit to notice.
            status |= noValue;
            kept = 0.0;
        }
    };

    // The radians argument matters for geographic coordinates alone; grid input is converted
    // straight to radians.
    if (fromKind != kGeographicKind) {
        Convert(P, fromKind, kGeographicKind, in, in, 1);
        if (!LastConversionDone()) return failed();
    } else if (radians == 0) {
        ToRadians(P[0], P[1]);
    }
    const int h = r.heightSide;
    // From here P[2] is the input height plus dIn, so P[2] - dIn below gives the height as it came
    // in.
    if (in != h) dIn = step(P, 0, in, h);
    double Pg[3] = {P[0], P[1], P[2]};
    if (r.geoidSide != h || r.geoidProjected != 0) dRef = step(Pg, r.geoidProjected, h, r.geoidSide);
    if (r.geoidModel != nullptr) query(*r.geoidModel, r.geoidProjected, Pg, geoidHeight, kChartGeoidNoValue);
    // Without a geoid value the level model and dRef are left out as well, so T is still 0 and
    // mode 1 falls back to the input height, plus dOut when the output datum differs.
    if ((status & kChartGeoidNoValue) == 0) {
        if (r.levelModel != nullptr) {
            double Pl[3] = {P[0], P[1], P[2]};
            // The height change of this step is dropped: the level model needs just the position,
            // and T is corrected by the geoid side's dRef alone.
            if (r.levelSide != h || r.levelProjected != 0) step(Pl, r.levelProjected, h, r.levelSide);
            query(*r.levelModel, r.levelProjected, Pl, levelHeight, kChartLevelNoValue);
        }
        // A reference conversion that moves the height by more than a unit
        // is taken again at the corrected height.
        if (std::fabs(dRef) > 1.0) {
            double Pr[3] = {P[0], P[1], P[2]};
            // With input height 50, dIn 0, T 3 and dRef 40 the step is repeated at 3 + 50 - 0 - 40
            // = 13. In mode 2 it is repeated at P[2] as it stands. The models are not queried
            // again.
            if (mode != 2) Pr[2] = T + P[2] - dIn - dRef;
            dRef = step(Pr, r.geoidProjected, h, r.geoidSide);
        }
        T -= dRef;
    }
    // Has to precede the conversion to the output datum, which starts from the corrected height.
    // Input 100 with dIn 5 stands at 105 here; T 42 makes it 142.
    if (mode == 1) P[2] = P[2] - dIn + T;
    if (out != h) {
        const double dOut = Convert(P, 0, 0, h, out, 1);
        if (!LastConversionDone()) return failed();
        T += dOut;
    }
    // Comes after the output conversion because T now includes dOut, which then cancels: input 52
    // with dOut 3 is 55, T is 42 + 3 = 45, and 10 remains.
    if (mode == 2) P[2] -= T;
    if (toKind != kGeographicKind) {
        Convert(P, kGeographicKind, toKind, out, out, 1);
        if (!LastConversionDone()) return failed();
    } else if (radians == 0) {
        ToDegrees(P[0], P[1]);
    }
    totalCorrection = T;
    return T;
}

double CChartDatum::ConvertWithHeights(double* first, double* second, double* third, std::int32_t fromKind,
                                       std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                                       std::int32_t radians, std::int32_t mode) {
    if (first == nullptr || second == nullptr) return kFailure;
    double p[3] = {*first, *second, third != nullptr ? *third : 0.0};
    const double T = ConvertWithHeights(p, fromKind, toKind, fromDatum, toDatum, radians, mode);
    // Unlike the array form, mode 0 leaves the caller's values alone here, and so does a failure.
    if (T != kFailure && (mode == 1 || mode == 2)) {
        *first = p[0];
        *second = p[1];
        if (third != nullptr) *third = p[2];
    }
    return T;
}

double CChartDatum::ConvertPlain(double* point, std::int32_t fromKind, std::int32_t toKind, std::int32_t fromDatum,
                                 std::int32_t toDatum, std::int32_t radians) {
    // Goes past the vertical reference: no model is queried, and totalCorrection keeps its earlier
    // value.
    return Convert(point, fromKind, toKind, fromDatum, toDatum, radians);
}

double CChartDatum::ConvertPlain(double* first, double* second, double* third, std::int32_t fromKind,
                                 std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                                 std::int32_t radians) {
    return ConvertComponents(first, second, third, fromKind, toKind, fromDatum, toDatum, radians);
}

double CChartDatum::ConvertWithFallbackInMode(double* point, std::int32_t fromKind, std::int32_t toKind,
                                              std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians,
                                              std::int32_t mode) {
    if (point == nullptr || GetSideState() == 0) return kFailure;
    double copy[3] = {point[0], point[1], point[2]};
    // Tried on a copy, so the plain conversion below starts from the untouched input. A model
    // without a value counts as success here and does not lead to the fall-back.
    const double T = ConvertWithHeights(copy, fromKind, toKind, fromDatum, toDatum, radians, mode);
    if (T == kFailure) {
        const double change = Convert(point, fromKind, toKind, fromDatum, toDatum, radians);
        // This is the plain conversion's change, not a chart correction; the return value alone
        // does not tell the two apart.
        return LastConversionDone() ? change : kFailure;
    }
    for (int i = 0; i < 3; ++i) point[i] = copy[i];
    return T;
}

double CChartDatum::ConvertWithFallback(double* point, std::int32_t fromKind, std::int32_t toKind,
                                        std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians) {
    return ConvertWithFallbackInMode(point, fromKind, toKind, fromDatum, toDatum, radians, 1);
}

double CChartDatum::ConvertWithFallbackReverse(double* point, std::int32_t fromKind, std::int32_t toKind,
                                               std::int32_t fromDatum, std::int32_t toDatum,
                                               std::int32_t radians) {
    return ConvertWithFallbackInMode(point, fromKind, toKind, fromDatum, toDatum, radians, 2);
}

namespace {

// The components form of a fall-back: the three values as one point, a
// null third read as 0 and not written.
template <class Convert>
double OnComponents(double* first, double* second, double* third, Convert convert) {
    if (first == nullptr || second == nullptr) return kFailure;
    double p[3] = {*first, *second, third != nullptr ? *third : 0.0};
    // The values are written back whatever the result, so after a failure the caller gets what
    // convert left in p.
    const double result = convert(p);
    *first = p[0];
    *second = p[1];
    if (third != nullptr) *third = p[2];
    return result;
}

}  // namespace

double CChartDatum::ConvertWithFallback(double* first, double* second, double* third, std::int32_t fromKind,
                                        std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                                        std::int32_t radians) {
    // Six arguments select the point form, so the overload does not call itself.
    return OnComponents(first, second, third, [&](double* p) {
        return ConvertWithFallback(p, fromKind, toKind, fromDatum, toDatum, radians);
    });
}

double CChartDatum::ConvertWithFallbackReverse(double* first, double* second, double* third, std::int32_t fromKind,
                                               std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                                               std::int32_t radians) {
    return OnComponents(first, second, third, [&](double* p) {
        return ConvertWithFallbackReverse(p, fromKind, toKind, fromDatum, toDatum, radians);
    });
}

// ---------------------------------------------------------------- records

double CChartDatum::ChartHeightOfPoint(PointDefinition* record, std::int32_t mode) {
    // The record's own datum serves as input and output, and a negative one is refused. The
    // conversion runs in mode 0 on a local point; the mode given here merely decides whether
    // kHeight is rewritten, which 2 does.
    if (record == nullptr) return kFailure;
    const std::int32_t datum = record->Get<std::int32_t>(PointDefinition::kDatum);
    if (datum < 0) return kFailure;
    const std::int32_t kind = record->Get<std::int32_t>(PointDefinition::kKind);
    double point[3] = {};
    GetPointDefinition(point, *record, -1, true);
    const double T = ConvertWithHeights(point, kind, 0, datum, datum, 1, 0);
    if (T == kFailure) return kFailure;
    if (mode == 2)
        record->Set<double>(PointDefinition::kHeight, record->Get<double>(PointDefinition::kFurtherHeight1) +
                                                          record->Get<double>(PointDefinition::kFurtherHeight2) + T);
    return T;
}

double CChartDatum::ChartHeightOfFix(PositionResultRecord* fix, std::int32_t mode) {
    if (fix == nullptr) return kFailure;
    // The fix keeps degrees while the call below asks for radians.
    double point[3] = {fix->Get<double>(PositionResultRecord::kLatitude) * kDegreesToRadians,
                       fix->Get<double>(PositionResultRecord::kLongitude) * kDegreesToRadians,
                       fix->Get<double>(PositionResultRecord::kGeographicHeight)};
    const double T = ConvertWithHeights(point, 0, 0, 0, 0, 1, 0);
    if (T == kFailure) return kFailure;
    if (mode == 2) {
        // Read before either height is overwritten, to keep the distance between the two. Grid
        // height 10, copy 12, geographic height 50 and T 40 give a copy of 10 and a grid height of
        // 8.
        const double below = fix->Get<double>(PositionResultRecord::kGridHeightCopy) -
                             fix->Get<double>(PositionResultRecord::kGridHeight);
        const double second = fix->Get<double>(PositionResultRecord::kGeographicHeight) - T;
        fix->Set<double>(PositionResultRecord::kGridHeightCopy, second);
        fix->Set<double>(PositionResultRecord::kGridHeight, second - below);
    }
    return T;
}

double CChartDatum::ApplyChartHeight(PositionResultRecord* fix) {
    if (!HasPosition(fix)) return kFailure;
    UpdateGridFromGeographic(*fix, nullptr, 0);
    UpdateResultRecordWgs84(*fix, 0, 0);
    // Comes last because it works from the heights as the two updates leave them.
    return ChartHeightOfFix(fix, 2);
}

// Gives fix the correction already contained in from, without querying a model.
double CChartDatum::CopyChartHeight(PositionResultRecord* fix, const PositionResultRecord* from) {
    if (fix == nullptr || !HasPosition(from)) return kFailure;
    UpdateGridFromGeographic(*fix, from, 0);
    UpdateResultRecordWgs84(*fix, 0, 0);
    return CopyChartHeight(fix, from, 2);
}

double CChartDatum::CopyChartHeight(PositionResultRecord* fix, const PositionResultRecord* from, std::int32_t mode) {
    if (fix == nullptr || from == nullptr) return kFailure;
    const double fromSecond = from->Get<double>(PositionResultRecord::kGridHeightCopy);
    const double diff = from->Get<double>(PositionResultRecord::kGeographicHeight) - fromSecond;
    if (mode == 2) {
        // From with geographic height 50, copy 10 and grid height 8 has diff 40; a fix at 51 gets
        // copy 11 and grid height 9. The distance of 2 is taken from the source record, not from
        // fix.
        const double second = fix->Get<double>(PositionResultRecord::kGeographicHeight) - diff;
        fix->Set<double>(PositionResultRecord::kGridHeightCopy, second);
        fix->Set<double>(PositionResultRecord::kGridHeight,
                         second - (fromSecond - from->Get<double>(PositionResultRecord::kGridHeight)));
    }
    return diff;
}

bool CChartDatum::HasPosition(const PositionResultRecord* fix) {
    // A zero in this field rejects the fix even when coordinates are present. Otherwise one
    // nonzero coordinate of the four is enough, so latitude and longitude 0 with a nonzero easting
    // still count.
    if (fix == nullptr || fix->Get<std::int16_t>(32) == 0) return false;
    return fix->Get<double>(PositionResultRecord::kLatitude) != 0.0 ||
           fix->Get<double>(PositionResultRecord::kLongitude) != 0.0 ||
           fix->Get<double>(PositionResultRecord::kEasting) != 0.0 ||
           fix->Get<double>(PositionResultRecord::kNorthing) != 0.0;
}

// ---------------------------------------------------------------- the channels' conversion

int CChartDatum::ConvertGridToGeographic(DatumTrafoPoint& point, int direction) {
    if (direction != kConvertToGeographic) return kGeodesyFailure;
    double value[3] = {point.first, point.second, point.height};
    // Grid to geographic in degrees, mode 1. A success does not say whether the height is a chart
    // height or a plain one; on failure point keeps its values.
    if (ConvertWithFallback(value, 1, 0, 0, 0, 0) == kFailure) return kGeodesyFailure;
    point.first = value[0];
    point.second = value[1];
    point.height = value[2];
    return 0;
}
