#pragma once
// A NADCON grid pair (".las" latitude and ".los" longitude shifts) as an
// ellipsoid's datum correction (kind 3) or a datum shift's own grid (kind 2).
//
// Only the interface the ellipsoid and the shifts call is here: a grid that
// was not loaded is unusable (kind -1) and leaves positions as they are. The
// corrections are virtual so that the file-backed grid and test grids share
// the interface.

class NadconGrid {
public:
    NadconGrid() = default;
    virtual ~NadconGrid() = default;
    NadconGrid(const NadconGrid&) = delete;
    NadconGrid& operator=(const NadconGrid&) = delete;

    // -1 when the grid is unusable, else 2 or 3.
    int Kind() const { return kind_; }

    // Corrects latitude and longitude (radians, in place) forwards, and
    // removes the correction; false and the values unchanged when the grid is
    // unusable or the point lies outside it.
    virtual bool Forward(double& latitude, double& longitude) const;
    virtual bool Backward(double& latitude, double& longitude) const;

protected:
    explicit NadconGrid(int kind) : kind_(kind) {}

private:
    int kind_ = -1;
};
