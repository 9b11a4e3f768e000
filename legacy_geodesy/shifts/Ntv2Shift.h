#pragma once
// NTv2 grid shifts (".gsb" files) through geo2's grid machinery, and the
// RD/NAP variant that takes the horizontal position from the NTv2 grid of
// definition 259 and the height from the Helmert at fixed heights.
//
// Errors raised by geo2 are caught here: a grid that cannot be read is
// unusable, a point geo2 cannot shift is left as it is.

#include "legacy_geodesy/shifts/DatumShift.h"

#include <memory>
#include <string>

namespace Orv::geo2 {
class grid_position_operation;
class shift_ntv2;
}  // namespace Orv::geo2

// The path of an NTv2 file in the "Shift" data folder (".gsb" appended
// unless the name has it; the bare name when no search folder holds it).
std::string Ntv2FilePath(const std::string& name);
bool Ntv2FileExists(const std::string& name);

class Ntv2Grid {
public:
    Ntv2Grid();
    ~Ntv2Grid();
    Ntv2Grid(const Ntv2Grid&) = delete;
    Ntv2Grid& operator=(const Ntv2Grid&) = delete;

    // Registers geo2's NTv2 reader and makes the definition's operation on
    // the located file; kind 12 when it is a grid position operation, else
    // -1 with nothing kept.
    bool Load(const std::string& name);
    int Kind() const { return kind; }
    Orv::geo2::grid_position_operation* Operation() const { return operation.get(); }

    // Latitude and longitude in radians, in place. True when shifted or
    // outside every sub-grid (then unchanged); false, unchanged, without a
    // grid, for a point that is not finite or when geo2 cannot shift it.
    bool Forward(double& latitude, double& longitude) const;
    // The inverse by fixed-point iteration to 1e-12; false, unchanged,
    // when a forward step fails, the point is not finite or 20 iterations
    // do not settle.
    bool Backward(double& latitude, double& longitude) const;
    // A sub-grid of the file covers the point (radians).
    bool Contains(double latitude, double longitude) const;

    // Whether the grid's source (target) ellipsoid has the axes of the
    // ellipsoid, in metres within 0.001.
    bool IsSource(const CEllipsoid& ellipsoid) const;
    bool IsTarget(const CEllipsoid& ellipsoid) const;

private:
    void Release();

    int kind = -1;
    std::unique_ptr<Orv::geo2::shift_ntv2> definition;
    std::unique_ptr<Orv::geo2::grid_position_operation> operation;
};

class CNTv2Shift;

// Loads the grid of the definition of the code into the shift when the
// definition is of kind 12; false otherwise (no definition, another kind,
// no shift).
bool LoadNtv2Grid(int shiftCode, CNTv2Shift* shift);

class CNTv2Shift : public CDatumShift {
public:
    CNTv2Shift();
    ~CNTv2Shift() override;

    // Which side the grid shifts from, by the grid's datums; 1 when the grid
    // and both sides are set.
    int Prepare() override;

    // Without a grid the Helmert of the base. With one the point moves onto
    // the other side through ApplyGrid, the input's height carried.
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) override;
    void CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) override;
    void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) override;

    // A point on the source side forward, on the target side backward; one
    // on neither leaves `out` unchanged. With the grid read, one no sub-grid
    // covers, or that it cannot shift, gets a NaN latitude and longitude.
    virtual void ApplyGrid(const CGeographicPoint& in, CGeographicPoint& out);

    const Ntv2Grid* Grid() const { return grid.get(); }
    void SetGrid(std::unique_ptr<Ntv2Grid> loaded) { grid = std::move(loaded); }
    const CEllipsoid* SourceSide() const { return sourceSide; }
    const CEllipsoid* TargetSide() const { return targetSide; }

protected:
    // Whether the operations go through ApplyGrid rather than the Helmert.
    virtual bool UsesGrid() const { return grid != nullptr; }
    // The sides from the grid's datums; nothing without a grid.
    void ChooseSides();
    // The grid step (radians in place) by the point's side; false when the
    // point is on neither side or the grid could not shift it.
    bool GridStep(const CEllipsoid* side, double& latitude, double& longitude) const;

    const CEllipsoid* sourceSide = nullptr;
    const CEllipsoid* targetSide = nullptr;
    std::unique_ptr<Ntv2Grid> grid;

private:
    // The geographic point relabelled to the other side with the input's
    // height, through ApplyGrid; false for a point on neither side.
    bool Shift(const CGeographicPoint& in, CGeographicPoint& result);
};

// RD/NAP: codes 59 and 9282 take the NTv2 grid of definition 259 and the
// Helmert at fixed heights (43 m away from the Bessel 1841 side, 0 on it);
// the grid gives the horizontal position, the Helmert the height, and
// without the grid the Helmert gives both.
class CRDNAPTRANS : public CNTv2Shift {
public:
    CRDNAPTRANS();

    int AcceptDatumCode(int code) override;
    int Prepare() override;
    void ApplyGrid(const CGeographicPoint& in, CGeographicPoint& out) override;

    bool Active() const { return active; }
    double FromHeight() const { return fromHeight; }
    double ToHeight() const { return toHeight; }

protected:
    bool UsesGrid() const override { return grid != nullptr || active; }

private:
    bool active = false;
    double fromHeight = 0.0;
    double toHeight = 0.0;
};
