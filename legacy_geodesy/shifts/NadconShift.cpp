/*
 * Moves points between the two ellipsoids of a datum shift through a NADCON grid, and loads such
 * grids for a shift or for an ellipsoid. The four conversions share one path: Shift strips the
 * source's own datum-grid correction where the input carries one, and ShiftByGrid picks the
 * direction and runs the grid. The conversion then adds the target's correction if the result is
 * geographic, and stores it. Without a grid they fall back to the base class. LoadNadconGrid
 * supplies the grid together with the spheroid that settles its direction.
 */
#include "legacy_geodesy/shifts/NadconShift.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy_base/datum/DatumMatch.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "legacy_geodesy/shifts/ShiftPoints.h"

namespace {

// A flattening of zero, a sphere, is passed as inverse flattening 0 to avoid dividing by zero.
bool OnSpheroid(const CEllipsoid* ellipsoid, const CSpheroidInfo& spheroid) {
    if (ellipsoid == nullptr) return false;
    const double f = ellipsoid->GetFlattening();
    return spheroid.Matches(ellipsoid->GetSemiMajorAxis(), f == 0.0 ? 0.0 : 1.0 / f, ellipsoid->GetUnitFactor());
}

}  // namespace

CNadConShift::CNadConShift() { SetDomain(1); }

// Asks only whether a grid object is installed; one whose files did not load counts too and leaves
// latitude and longitude as they are.
int CNadConShift::Prepare() { return grid ? 1 : 0; }

// Answers 1 for the `from` side and -1 for the `to` side, to be compared with SideOf. It is 0 when
// no spheroid was recorded or when both sides or neither match, since the spheroid then cannot
// tell them apart.
int CNadConShift::GridSide() const {
    if (!gridSpheroid) return 0;
    const bool onFrom = OnSpheroid(from, *gridSpheroid);
    const bool onTo = OnSpheroid(to, *gridSpheroid);
    if (onFrom == onTo) return 0;
    return onFrom ? 1 : -1;
}

// Forward means leaving the grid's own side: with GridSide -1, a source for which SideOf gives 1
// runs backward. The ellipsoid tests decide only when GridSide gives 0, and their order matters,
// the source being asked before the target.
void CNadConShift::ShiftByGrid(const CEllipsoid* source, const CEllipsoid* target, double& latitude,
                               double& longitude) const {
    bool forward;
    // The side the loader matched directs the grid, as every other shift is
    // directed by its sides; recognising Clarke 1866 by its name would send
    // a point from the other side forward again when the datum names its
    // ellipsoid otherwise.
    if (const int side = GridSide(); side != 0)
        forward = SideOf(source) == side;
    else if (source->IsClarke1866() == 4)
        forward = true;
    else if (target->IsClarke1866() == 4)
        forward = false;
    else
        forward = target->IsWgs84() == 1;
    // A point the grid refuses, such as one outside it, keeps its latitude and longitude.
    if (forward)
        grid->Forward(latitude, longitude);
    else
        grid->Backward(latitude, longitude);
    NormalizeLongitude(longitude);
}

// Works on a copy because the correction is removed in place. The height passes through unchanged,
// as the grid shifts only latitude and longitude. For a point on neither side `result` stays
// untouched and the callers leave `out` alone.
bool CNadConShift::Shift(const CGeographicPoint& in, bool corrected, CGeographicPoint& result) const {
    const CEllipsoid* source = in.GetEllipsoid();
    const int side = SideOf(source);
    if (side == 0) return false;
    const CEllipsoid* target = OtherSide(side);
    CGeographicPoint plain(in);
    if (corrected) plain.ApplyDatumGrid(false);
    double latitude = plain.Latitude();
    double longitude = plain.Longitude();
    ShiftByGrid(source, target, latitude, longitude);
    result.SetEllipsoid(target);
    SetGeographicPoint(result, latitude, longitude, in.Height());
    return true;
}

void CNadConShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) {
    if (!grid) return CDatumShift::GeographicToGeographic(in, out);
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (!Shift(in, true, result)) return;
    // Must follow the shift: the correction belongs to the target ellipsoid, which `result`
    // carries only once Shift has set it.
    result.ApplyDatumGrid(true);
    ShiftPoints::Store(in, result, out);
}

void CNadConShift::GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) {
    if (!grid) return CDatumShift::GeographicToCartesian(in, out);
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (!Shift(in, true, result)) return;
    // The cartesian result is built from the uncorrected position, so the target's correction is
    // not applied here.
    ShiftPoints::Store(in, ShiftPoints::CartesianOf(result), out);
}

void CNadConShift::CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) {
    if (!grid) return CDatumShift::CartesianToGeographic(in, out);
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    // A point converted from cartesian carries no datum-grid correction, so there is none to
    // strip.
    if (!Shift(ShiftPoints::GeographicOf(in), false, result)) return;
    result.ApplyDatumGrid(true);
    ShiftPoints::Store(in, result, out);
}

void CNadConShift::CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) {
    if (!grid) return CDatumShift::CartesianToCartesian(in, out);
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (!Shift(ShiftPoints::GeographicOf(in), false, result)) return;
    ShiftPoints::Store(in, ShiftPoints::CartesianOf(result), out);
}

// The definition's type picks the receiver: 2 needs a shift, 3 an ellipsoid, and without the
// matching pointer the call fails. True means the definition and the spheroid were found; if the
// definition names another local spheroid, nothing is installed and the answer is still true.
bool LoadNadconGrid(int shiftCode, double semiMajor, double inverseFlattening, CNadConShift* shift,
                    CEllipsoid* ellipsoid) {
    const CShiftInfo* definition = GetShiftList().Find(shiftCode);
    if (definition == nullptr) return false;
    const int kind = definition->GetType();
    if (!((kind == 2 && shift != nullptr) || (kind == 3 && ellipsoid != nullptr))) return false;
    CSpheroidList spheroids;
    spheroids.Load();
    const CSpheroidInfo* spheroid = spheroids.FindByParameters(semiMajor, inverseFlattening);
    if (spheroid == nullptr) return false;
    if (definition->GetLocalSpheroid() == spheroid->GetNumber()) {
        auto loaded = std::make_unique<NadconGrid>();
        loaded->Load(definition->GetFile(), kind);
        if (kind == 2) {
            shift->SetGrid(std::move(loaded));
            // Recorded with the grid so that GridSide can later tell which side it starts from.
            shift->SetGridSpheroid(*spheroid);
        } else {
            ellipsoid->SetDatumGrid(std::shared_ptr<NadconGrid>(std::move(loaded)));
        }
    }
    return true;
}

namespace {

// Only the axis is scaled; the inverse flattening is a ratio and has no unit.
double AxisInMetres(const DatumEntry& datum) { return datum.semiMajorAxis * datum.unitFactor; }

}  // namespace

// With no ellipsoid to receive it, a definition of type 3 makes this return false.
bool LoadNadconGrid(int shiftCode, const DatumEntry& datum, CNadConShift* shift) {
    return LoadNadconGrid(shiftCode, AxisInMetres(datum), datum.inverseFlattening, shift, nullptr);
}

// The counterpart for ellipsoids: a definition of type 2 returns false here.
bool LoadNadconGrid(int shiftCode, const DatumEntry& datum, CEllipsoid* ellipsoid) {
    return LoadNadconGrid(shiftCode, AxisInMetres(datum), datum.inverseFlattening, nullptr, ellipsoid);
}

// Takes both receivers, for callers that leave the choice to the definition's type; at most one of
// them is changed.
bool LoadNadconGrid(int shiftCode, const DatumEntry& datum, CNadConShift* shift, CEllipsoid* ellipsoid) {
    return LoadNadconGrid(shiftCode, AxisInMetres(datum), datum.inverseFlattening, shift, ellipsoid);
}
