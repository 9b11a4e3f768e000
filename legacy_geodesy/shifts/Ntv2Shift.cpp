/*
 * Moves points between two ellipsoids through an NTv2 grid. Ntv2Grid wraps the geo2 operation
 * built from the file and turns geo2's exceptions into false returns, while CNTv2Shift decides
 * which of its two ellipsoids the grid starts from. The four conversions share one path: Shift
 * copies the point and relabels it to the other side, then the virtual ApplyGrid replaces its
 * coordinates. CRDNAPTRANS overrides that last step to blend grid and Helmert. A grid must be set
 * and Prepare called before converting, because the source and target sides are worked out only
 * there.
 */
#include "legacy_geodesy/shifts/Ntv2Shift.h"

#include "geo2/grids/GridPositionShift.h"
#include "geo2/grids/GridShiftOperation.h"
#include "geo2/grids/Ntv2Loader.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/items/Ellipsoid.h"
#include "geo2/operations/Vertex.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "legacy_geodesy/shifts/GeographicShifts.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "legacy_geodesy/shifts/ShiftPoints.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

using Orv::vertex;

// The residual at which the inverse stops, radians. Tighter than the 1.6e-10
// (9e-9 degrees) that would do for survey work, so that the inverse agrees
// with the exact one within 1e-9 degrees; the iteration contracts by the
// grid's shift gradient (about 1e-5), so this costs a step at most.
constexpr double kNtv2BackwardTolerance = 1e-12;
// Far more than a normal point needs: with a gradient of 1e-5, a first residual of 1e-5 falls to
// about 1e-10 and then 1e-15, which passes on the third try.
constexpr int kNtv2BackwardIterations = 20;
// The axes of the grid's ellipsoids against the legacy ones, in metres.
constexpr double kEllipsoidTolerance = 0.001;

std::string LowerNtv2(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Orv::geo2::ellipsoid Geo2Ellipsoid(const CEllipsoid& e) {
    // The unit factor brings the axes to metres, the unit of kEllipsoidTolerance.
    return Orv::geo2::ellipsoid::from_axes(e.GetSemiMajorAxis() * e.GetUnitFactor(),
                                           e.GetSemiMinorAxis() * e.GetUnitFactor());
}

}  // namespace

std::string Ntv2FilePath(const std::string& name) {
    std::string file = GetFileNameFromPath(name, false);
    // Lower case serves the test alone and the name keeps its own case: "a.GSB" stays as it is,
    // "a" becomes "a.gsb".
    if (LowerNtv2(file).find(".gsb") == std::string::npos) file += ".gsb";
    return FindShiftFileInSearchPaths(file, "Shift");
}

bool Ntv2FileExists(const std::string& name) {
    std::error_code ec;
    // With the error code overload a file system error reads as "no such file" instead of
    // throwing.
    return std::filesystem::is_regular_file(Ntv2FilePath(name), ec);
}

// ---------------------------------------------------------------- Ntv2Grid

Ntv2Grid::Ntv2Grid() = default;
// Defined here because the header only forward-declares the geo2 types, and unique_ptr needs them
// complete to delete them.
Ntv2Grid::~Ntv2Grid() = default;

// Back to the state of a new object. The operation goes before the definition that built it, the
// same order in which the destructor drops the two members.
void Ntv2Grid::Release() {
    kind = -1;
    operation.reset();
    definition.reset();
}

bool Ntv2Grid::Load(const std::string& name) {
    Release();
    try {
        Orv::geo2::ntv2_loader().register_prototype();
        const std::string path = Ntv2FilePath(name);
        auto made = std::make_unique<Orv::geo2::shift_ntv2>();
        made->set_file_name(path);
        std::unique_ptr<Orv::geo2::operation> built;
        made->new_operation(built);
        auto* position = dynamic_cast<Orv::geo2::grid_position_operation*>(built.get());
        // An operation of another class, or one without a first grid, counts as a failed load;
        // built and made still own their objects here and free them on return.
        if (position == nullptr || position->position_grid_at(0) == nullptr) return false;
        // Ownership passes from built to operation through the cast pointer, so built has to let
        // go or the object would be deleted twice.
        built.release();
        operation.reset(position);
        definition = std::move(made);
        // Set last, so a kind of 0 or more implies that operation and definition are both in
        // place.
        kind = 12;
        return true;
    } catch (...) {
        Release();
        return false;
    }
}

bool Ntv2Grid::Forward(double& latitude, double& longitude) const {
    if (kind < 0 || !operation) return false;
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    try {
        // geo2 takes longitude as x and latitude as y, the reverse of this method's parameter
        // order.
        const vertex<double> p{longitude, latitude, 0.0};
        Orv::geo2::grid_position_shift* covering = operation->position_shift_at(p);
        // True although nothing moved: callers that must tell an uncovered point from a shifted
        // one ask Contains first.
        if (covering == nullptr || !covering->contains(p)) return true;
        vertex<double> at = p;
        if (!covering->prepare(at)) return false;
        vertex<double> shifted;
        covering->apply(shifted, at);
        // The preparation may snap the point onto an edge: the shift goes
        // back onto the given one.
        const double lon = shifted.x + (p.x - at.x);
        // With p.y 0.1000 snapped to at.y 0.1001 and shifted.y 0.1003, the shift is 0.0002 and the
        // result 0.1002.
        const double lat = shifted.y + (p.y - at.y);
        // Both values are checked before either is written, so a failure never leaves half a
        // point.
        if (!std::isfinite(lon) || !std::isfinite(lat)) return false;
        latitude = lat;
        longitude = lon;
        return true;
    } catch (...) {
        return false;
    }
}

// Looks for the point that Forward carries onto the given one, starting at the given point and
// subtracting the residual each time. For 0.5 and a constant shift of 0.00001, the first residual
// is 0.00001, the next guess 0.49999, and its residual about 0. A point that no sub-grid covers
// returns true unchanged, since Forward leaves it alone and the first residual is 0.
bool Ntv2Grid::Backward(double& latitude, double& longitude) const {
    if (kind < 0 || !std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    double lat = latitude;
    double lon = longitude;
    for (int k = 0; k < kNtv2BackwardIterations; ++k) {
        double fLat = lat;
        double fLon = lon;
        if (!Forward(fLat, fLon)) return false;
        const double errorLat = fLat - latitude;
        const double errorLon = fLon - longitude;
        if (std::fabs(errorLat) <= kNtv2BackwardTolerance && std::fabs(errorLon) <= kNtv2BackwardTolerance) {
            latitude = lat;
            longitude = lon;
            return true;
        }
        lat -= errorLat;
        lon -= errorLon;
    }
    // An iterate that steps outside the grid is not moved by Forward, so the next correction leads
    // back to the start; such a point can alternate until the passes run out.
    return false;
}

bool Ntv2Grid::Contains(double latitude, double longitude) const {
    if (kind < 0 || !operation || !std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    try {
        const vertex<double> p{longitude, latitude, 0.0};
        const Orv::geo2::grid_position_shift* covering = operation->position_shift_at(p);
        return covering != nullptr && covering->contains(p);
    } catch (...) {
        return false;
    }
}

bool Ntv2Grid::IsSource(const CEllipsoid& ellipsoid) const {
    try {
        return operation && operation->source_ellipsoid_fits(Geo2Ellipsoid(ellipsoid), kEllipsoidTolerance);
    } catch (...) {
        // An ellipsoid that geo2 throws on counts as not matching.
        return false;
    }
}

bool Ntv2Grid::IsTarget(const CEllipsoid& ellipsoid) const {
    try {
        return operation && operation->target_ellipsoid_fits(Geo2Ellipsoid(ellipsoid), kEllipsoidTolerance);
    } catch (...) {
        return false;
    }
}

bool LoadNtv2Grid(int shiftCode, CNTv2Shift* shift) {
    const CShiftInfo* definition = GetShiftList().Find(shiftCode);
    if (definition == nullptr || definition->GetType() != 12 || shift == nullptr) return false;
    auto grid = std::make_unique<Ntv2Grid>();
    // The result of Load is not passed on: true only says that the definition is of type 12. An
    // unreadable file still leaves a grid object of kind -1 in the shift, so UsesGrid holds and
    // ApplyGrid, not the Helmert, handles the points.
    grid->Load(definition->GetFile());
    shift->SetGrid(std::move(grid));
    return true;
}

// ---------------------------------------------------------------- CNTv2Shift

CNTv2Shift::CNTv2Shift() { SetDomain(1); }
CNTv2Shift::~CNTv2Shift() = default;

// One matching ellipsoid settles the direction; the other is not checked. If both sides have the
// axes of the grid's source, from wins because it is tested first.
void CNTv2Shift::ChooseSides() {
    if (!grid) return;
    if (from != nullptr && grid->IsSource(*from)) {
        sourceSide = from;
        targetSide = to;
    } else if ((from != nullptr && grid->IsTarget(*from)) || (to != nullptr && grid->IsSource(*to))) {
        sourceSide = to;
        targetSide = from;
    } else {
        // Neither side matches the grid's ellipsoids: the grid is taken to run from from to to.
        sourceSide = from;
        targetSide = to;
    }
}

// Has to run again after the grid or either side changes, as the chosen sides are plain pointers
// kept from the last call.
int CNTv2Shift::Prepare() {
    ChooseSides();
    return grid && sourceSide != nullptr && targetSide != nullptr ? 1 : 0;
}

bool CNTv2Shift::GridStep(const CEllipsoid* side, double& latitude, double& longitude) const {
    if (!grid || side == nullptr) return false;
    // Sides are compared by address, not by axes, so the point must carry the very ellipsoid
    // object that the shift holds.
    if (side == sourceSide) return grid->Forward(latitude, longitude);
    if (side == targetSide) return grid->Backward(latitude, longitude);
    return false;
}

void CNTv2Shift::ApplyGrid(const CGeographicPoint& in, CGeographicPoint& out) {
    double latitude = in.Latitude();
    double longitude = in.Longitude();
    const CEllipsoid* side = in.GetEllipsoid();
    if (side == nullptr || (side != sourceSide && side != targetSide)) return;
    // With its grid read, a point no sub-grid covers, or one the grid cannot
    // shift, is a failed point: left as it is it would carry the other
    // datum's label on this one's position, tens of metres off, and read as
    // converted. A grid file that could not be read keeps points as they are.
    const bool loaded = grid && grid->Kind() >= 0;
    // Contains comes first because GridStep also reports success for a point outside every
    // sub-grid.
    if (loaded && (!grid->Contains(latitude, longitude) || !GridStep(side, latitude, longitude))) {
        out.SetLatitude(std::numeric_limits<double>::quiet_NaN());
        out.SetLongitude(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    // Also reached when the file could not be read, with the input's own latitude and longitude.
    NormalizeLongitude(longitude);
    out.SetLatitude(latitude);
    out.SetLongitude(longitude);
}

bool CNTv2Shift::Shift(const CGeographicPoint& in, CGeographicPoint& result) {
    const int side = SideOf(in.GetEllipsoid());
    if (side == 0) return false;
    // The whole point is copied before the relabelling, which is how the height carries over.
    // ApplyGrid then reads the side from in, which still has its old ellipsoid.
    result = in;
    result.SetEllipsoid(OtherSide(side));
    ApplyGrid(in, result);
    return true;
}

void CNTv2Shift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) {
    if (!UsesGrid()) return CDatumShift::GeographicToGeographic(in, out);
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    // The point is built in a local, so out stays untouched when the input is on neither side.
    if (Shift(in, result)) ShiftPoints::Store(in, result, out);
}

void CNTv2Shift::GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) {
    if (!UsesGrid()) return CDatumShift::GeographicToCartesian(in, out);
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (Shift(in, result)) ShiftPoints::Store(in, ShiftPoints::CartesianOf(result), out);
}

void CNTv2Shift::CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) {
    if (!UsesGrid()) return CDatumShift::CartesianToGeographic(in, out);
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    // The grid works on latitude and longitude, so cartesian input is made geographic first.
    if (Shift(ShiftPoints::GeographicOf(in), result)) ShiftPoints::Store(in, result, out);
}

void CNTv2Shift::CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) {
    if (!UsesGrid()) return CDatumShift::CartesianToCartesian(in, out);
    CGeographicPoint result(static_cast<const CEllipsoid*>(nullptr));
    if (Shift(ShiftPoints::GeographicOf(in), result)) ShiftPoints::Store(in, ShiftPoints::CartesianOf(result), out);
}

// ---------------------------------------------------------------- CRDNAPTRANS

inline constexpr int kRdGridDefinition = 259;

CRDNAPTRANS::CRDNAPTRANS() = default;

// Other codes load nothing and only report whether a mode was set before. A failed grid load is
// not an error here, since the Helmert can give the whole position.
int CRDNAPTRANS::AcceptDatumCode(int code) {
    if (code == 59 || code == 9282) {
        SetMode(1);
        LoadNtv2Grid(kRdGridDefinition, this);
    }
    return mode != 0 ? 1 : 0;
}

// Returns 1 even without a grid, unlike the base. The sides are still needed, as GridStep compares
// the point's ellipsoid with them.
int CRDNAPTRANS::Prepare() {
    ChooseSides();
    if (mode == 1) {
        active = true;
        FixedHeightsFor(from, to, fromHeight, toHeight);
    }
    return 1;
}

void CRDNAPTRANS::ApplyGrid(const CGeographicPoint& in, CGeographicPoint& out) {
    double latitude = in.Latitude();
    double longitude = in.Longitude();
    // A point outside the grid takes the Helmert position: the grid leaving
    // it unchanged would put the other datum's label on this one's position.
    const bool ok = grid && grid->Contains(latitude, longitude) && GridStep(in.GetEllipsoid(), latitude, longitude);
    CGeographicPoint helmert(static_cast<const CEllipsoid*>(nullptr));
    // The Helmert is needed even when the grid step succeeded, because the height comes from it;
    // if it fails, out keeps what Shift put there.
    if (!FixedHeightHelmert(*this, active, fromHeight, toHeight, in, true, helmert)) return;
    helmert.ApplyDatumGrid(true);
    out.SetLatitude(helmert.Latitude());
    out.SetLongitude(helmert.Longitude());
    out.SetHeight(helmert.Height());
    // The grid's horizontal position replaces the Helmert's, while the Helmert height stays.
    if (ok) {
        NormalizeLongitude(longitude);
        out.SetLatitude(latitude);
        out.SetLongitude(longitude);
    }
}
