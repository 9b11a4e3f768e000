#pragma once
// The shifts of Great Britain and Ireland. COSTNShift moves between a GRS 80
// datum (ETRS89) and an Airy 1830 datum (OSGB36) through National Grid
// coordinates shifted by an OSTN02 or OSTN15 east/north grid pair;
// COSIOSNIShift moves between a GRS 80 datum and an Airy 1849 datum with a
// fixed bivariate cubic in latitude and longitude, taking the height change
// from the Helmert parameters when there are any. Neither uses the
// ellipsoids' datum-grid corrections; cartesian inputs and outputs are
// converted on their own ellipsoids around the geographic core.

#include "legacy_geodesy/shifts/DatumShift.h"

#include <memory>
#include <string>

class CProjection;
class EnGrid;

// The National Grid (EPSG:27700) on which the OSTN grids are defined.
inline constexpr double kNationalGridLatitudeOfOrigin = 49.0;  // degrees
inline constexpr double kNationalGridCentralMeridian = -2.0;   // degrees
inline constexpr double kNationalGridScaleFactor = 0.9996012717;
inline constexpr double kNationalGridFalseEasting = 400000.0;    // metres
inline constexpr double kNationalGridFalseNorthing = -100000.0;  // metres

class COSTNShift : public CDatumShift {
public:
    COSTNShift();
    ~COSTNShift() override;

    // 53 and 1039 select OSTN02, 55 and 7708 OSTN15 (mode 1 and 2, with the
    // grid file names); other codes change nothing. 1 when a grid is selected.
    int AcceptDatumCode(int code) override;
    // Makes the Transverse Mercator of the National Grid on the Airy 1830 and
    // on the GRS 80 side, whatever projection the set-up holds (the grids are
    // defined on National Grid coordinates only), and opens the grid pair.
    // 1 when both projections and the grid are there.
    int InitFromSetup(const GeodeticSetup* setup) override;
    // Finds the Airy 1830 and GRS 80 sides; 1 when both are found.
    int Prepare() override;

    // National Grid coordinates on the Airy side back to GRS 80 geographic,
    // and GRS 80 geographic to them; nothing without the grid. The projected
    // record keeps its own projection. A point outside the grid or on a cell
    // with a node without data gives a failed point (NaN).
    void GridToGeographic(const CProjectedPoint& projected, CGeographicPoint& geographic) override;
    void GeographicToGrid(const CGeographicPoint& geographic, CProjectedPoint& projected) override;

    // A point on the GRS 80 side goes to the Airy side, one on the Airy side
    // back. Without the grid or a projection the coordinates stay as they
    // are and the point is only relabelled to the other side; a point on
    // neither side, and one the grid has no correction for (outside it, or
    // on a cell with a node without data), is left alone.
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) override;
    void CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) override;
    void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) override;

    const CEllipsoid* AirySide() const { return airySide; }
    const CEllipsoid* GrsSide() const { return grsSide; }
    const CProjection* GridProjection() const { return gridProjection.get(); }
    const CProjection* EtrsProjection() const { return etrsProjection.get(); }
    const EnGrid* Grid() const { return enGrid.get(); }
    const std::string& EastFile() const { return eastFile; }
    const std::string& NorthFile() const { return northFile; }

private:
    bool Usable() const;
    // The two halves; false, and a failed point, where the grid has no
    // correction.
    bool ToAiryGrid(const CGeographicPoint& geographic, CProjectedPoint& projected);
    bool FromAiryGrid(const CProjectedPoint& projected, CGeographicPoint& geographic);
    // The shifted point on the other side; false for a point on neither side
    // or without a correction.
    bool Shift(const CGeographicPoint& in, CGeographicPoint& result);

    const CEllipsoid* airySide = nullptr;
    const CEllipsoid* grsSide = nullptr;
    std::unique_ptr<CProjection> gridProjection;
    std::unique_ptr<CProjection> etrsProjection;
    std::unique_ptr<EnGrid> enGrid;
    std::string eastFile;
    std::string northFile;
};

// The cubic sum of c[4i + j] U^i V^j over i, j in 0..3, divided by 3600
// (coefficients in arc-seconds, result in degrees).
double EvaluateCubic(const double (&coefficients)[16], const double (&powersU)[4], const double (&powersV)[4]);

// The polynomial's area (degrees).
inline constexpr double kIrishSouth = 51.38333333333333;
inline constexpr double kIrishNorth = 55.416666666666664;
inline constexpr double kIrishWest = -10.55;
inline constexpr double kIrishEast = -5.333333333333333;

// True for a point (radians) inside the polynomial's area, edges included.
bool InIrishPolynomialArea(double latitude, double longitude);

// The Irish polynomial's latitude and longitude increments (radians) at a
// point (radians), evaluated with latitude and longitude clamped to the
// polynomial's box.
void IrishPolynomial(double latitude, double longitude, double& dLatitude, double& dLongitude);

inline constexpr int kIrishBackwardIterations = 20;
inline constexpr double kIrishBackwardTolerance = 1e-10;  // radians

// The point whose forward shift is the given one (radians, in place); false
// and the values unchanged for a point that is not finite or when the
// iteration does not settle within kIrishBackwardIterations steps.
bool IrishPolynomialBackward(double& latitude, double& longitude);

class COSIOSNIShift : public CDatumShift {
public:
    COSIOSNIShift();

    // Finds the Airy 1849 and GRS 80 sides and takes the Helmert parameters
    // for the height when they are not the identity; 1 when both sides are
    // found.
    int Prepare() override;

    // A point on the GRS 80 side goes back through the polynomial to the
    // Airy 1849 side; any other point on either side forward to GRS 80. A
    // point on neither side, one that is not finite, one whose backward
    // iteration does not settle and one whose Airy 1849 position lies
    // outside the polynomial's area are left alone.
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) override;
    void CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) override;
    void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) override;

    // The forward polynomial of one point, labelled with the GRS 80 side.
    void ApplyForward(const CGeographicPoint& in, CGeographicPoint& out) const;

    const CEllipsoid* ModAirySide() const { return modAirySide; }
    const CEllipsoid* GrsSide() const { return grsSide; }

private:
    bool Shift(const CGeographicPoint& in, CGeographicPoint& result);
    // The base Helmert of a geographic point through cartesian coordinates,
    // without datum-grid corrections; false for a point on neither side.
    bool Helmert(const CGeographicPoint& in, CGeographicPoint& result);

    const CEllipsoid* modAirySide = nullptr;
    const CEllipsoid* grsSide = nullptr;
};
