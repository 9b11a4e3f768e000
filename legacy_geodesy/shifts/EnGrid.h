#pragma once
// An east/north correction grid pair of a projected grid: corrections in
// easting and northing interpolated from two grid files.
//
// Only the interface the projections call is here: a grid whose files were
// not opened has a negative type and corrects nothing. The corrections are
// virtual so that the file-backed grid and test grids share the interface.

class EnGrid {
public:
    EnGrid() = default;
    virtual ~EnGrid() = default;
    EnGrid(const EnGrid&) = delete;
    EnGrid& operator=(const EnGrid&) = delete;

    // -1 when the files were not opened.
    int Type() const { return type_; }

    // Adds the interpolated corrections (projection grid to corrected grid);
    // false and the values unchanged when that is not possible.
    virtual bool Apply(double& easting, double& northing) const;
    // Removes them.
    virtual bool Inverse(double& easting, double& northing) const;

protected:
    explicit EnGrid(int type) : type_(type) {}

private:
    int type_ = -1;
};
