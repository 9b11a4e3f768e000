#pragma once
// The NADCON datum shift: latitude and longitude differences interpolated in
// a ".las"/".los" grid pair between two datums of different ellipsoids
// (typically Clarke 1866 and GRS 80), and the loader that attaches a pair to
// a shift (kind 2) or to an ellipsoid as its datum-grid correction (kind 3).

#include "legacy_geodesy/shifts/DatumShift.h"
#include "legacy_geodesy/shifts/NadconGrid.h"
#include "legacy_geodesy/shifts/SpheroidList.h"

#include <memory>
#include <optional>

class CEllipsoid;
struct DatumEntry;

class CNadConShift : public CDatumShift {
public:
    CNadConShift();

    // 1 when a grid is loaded.
    int Prepare() override;

    // Without a grid the Helmert of the base. With one: the point moves by
    // the grid onto the other side, the ellipsoids' kind-3 corrections
    // removed from a geographic input and applied to a geographic result;
    // the height passes unchanged.
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) override;
    void CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) override;
    void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) override;

    const NadconGrid* Grid() const { return grid.get(); }
    void SetGrid(std::unique_ptr<NadconGrid> loaded) { grid = std::move(loaded); }
    // The spheroid of the side the grid shifts from, as the loader matched
    // it against the definition; none when unknown.
    void SetGridSpheroid(const CSpheroidInfo& spheroid) { gridSpheroid = spheroid; }
    const std::optional<CSpheroidInfo>& GridSpheroid() const { return gridSpheroid; }

private:
    // The grid step from the point's ellipsoid onto `target` (radians in
    // place): forward from the grid's side, backward towards it.
    void ShiftByGrid(const CEllipsoid* source, const CEllipsoid* target, double& latitude, double& longitude) const;
    // Which side the grid shifts from: 1 `from`, -1 `to`, 0 not known from
    // the loaded spheroid (neither side or both match it).
    int GridSide() const;
    // The shifted geographic point on the other side without its
    // correction; false for a point on neither side.
    bool Shift(const CGeographicPoint& in, bool corrected, CGeographicPoint& result) const;

    std::unique_ptr<NadconGrid> grid;
    std::optional<CSpheroidInfo> gridSpheroid;
};

// Finds the definition of the shift code and the spheroid of the axes
// (semi-major axis in metres) and, when the definition's spheroid is that
// one, loads its grid into the shift (kind 2) or the ellipsoid (kind 3).
// True when the definition and a matching spheroid were found, whether or
// not the files loaded.
bool LoadNadconGrid(int shiftCode, double semiMajor, double inverseFlattening, CNadConShift* shift,
                    CEllipsoid* ellipsoid);
// The axes of a datum entry of the project's set-up.
bool LoadNadconGrid(int shiftCode, const DatumEntry& datum, CNadConShift* shift);
bool LoadNadconGrid(int shiftCode, const DatumEntry& datum, CEllipsoid* ellipsoid);
bool LoadNadconGrid(int shiftCode, const DatumEntry& datum, CNadConShift* shift, CEllipsoid* ellipsoid);
