#pragma once
// Datum shifts that work on geographic coordinates: the abridged Molodensky
// shift, the built-in ED50/WGS 84 shift of the North Sea and the Helmert
// shift evaluated at fixed ellipsoidal heights. Cartesian inputs and outputs
// are converted on their own ellipsoids around the geographic core.

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/shifts/DatumShift.h"

// Abridged Molodensky from the translations and the differences of the two
// ellipsoids, as the mean of the increments at the point and at the first
// estimate. Rotations and scale are not used; no datum-grid correction.
class CMolodensky : public CDatumShift {
public:
    CMolodensky();

    // Any code selects the abridged variant.
    int AcceptDatumCode(int code) override;
    // The ellipsoid differences of the two sides; 1.
    int Prepare() override;

    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) override;
    void CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) override;
    void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) override;

    double DeltaA() const { return deltaA; }
    double DeltaF() const { return deltaF; }

private:
    // The shifted point on the other side; false for a point on neither side.
    bool Shift(const CGeographicPoint& in, CGeographicPoint& result) const;

    double deltaA = 0.0;
    double deltaF = 0.0;
    double arcFactor = 0.0;
    double fFrom = 0.0;
    double fTo = 0.0;
};

// The quartic form c0 + c1 A + c2 B + c3 A^2 + c4 AB + c5 B^2 + ... + c14 B^4
// (terms by degree, A's power falling within each degree) from the powers
// 1, A, A^2, A^3, A^4 and 1, B, ..., B^4.
double EvaluateQuartic(const double (&coefficients)[15], const double (&powersA)[5], const double (&powersB)[5]);

// The ED50 to ED87 polynomial of the North Sea at a latitude and longitude
// (radians): the latitude and longitude increments in radians, which going
// from ED50 to ED87 are subtracted and going back added.
void Ed50Ed87Polynomial(double latitude, double longitude, double& dLatitude, double& dLongitude);

inline constexpr double kNorthSeaPolynomialLimit = 1.0821041362364843;  // 62 degrees
inline constexpr double kNorthSeaNorthernLimit = 1.1344640137963142;    // 65 degrees

// ED50 to WGS 84 through ED87 for the North Sea: ED50 to ED87 by the
// polynomial up to 62 degrees, by a seven-parameter set north of it (mode 1
// from 65 degrees, blended with the polynomial between 62 and 65; mode 3 an
// alternative set from 62), or by the polynomial everywhere (mode 2); then
// ED87 to WGS 84 by a fixed seven-parameter set. The parameters are built in
// and replace the project's when Prepare runs.
class CED50WGS84Sea : public CDatumShift {
public:
    CED50WGS84Sea();

    // Mode 1 for codes up to 1, 2 for 101, 3 for any other code; 1.
    int AcceptDatumCode(int code) override;
    // Finds the ED50 side (International 1924 by name and geometry) and the
    // WGS 84 side (by geometry) among `from` and `to` and installs the
    // built-in sets; 1 when both were found.
    int Prepare() override;

    // ED50 points go to WGS 84 and WGS 84 points to ED50, whichever side each
    // was on; a point on neither side is left alone.
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) override;
    void CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) override;
    void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) override;

    const CEllipsoid& Ed87Ellipsoid() const { return ed87Ellipsoid; }
    const CEllipsoid* WgsSide() const { return wgsSide; }
    const CEllipsoid* Ed50Side() const { return ed50Side; }
    const CDatumShift& NorthShift() const { return northShift; }
    const CDatumShift& NorthShiftAlt() const { return northShiftAlt; }

private:
    // ED50 geographic to WGS 84 cartesian and WGS 84 cartesian to ED50
    // geographic; false when the point is not on the expected side.
    bool Ed50ToWgs(const CGeographicPoint& in, CCartesianPoint& result);
    bool WgsToEd50(const CCartesianPoint& in, CGeographicPoint& result);
    // ED50 to ED87 (forward) or back through one of the northern sets, in
    // geographic coordinates.
    bool NorthernSet(CDatumShift& set, const CGeographicPoint& in, CGeographicPoint& result);

    CEllipsoid ed87Ellipsoid;
    const CEllipsoid* wgsSide = nullptr;
    const CEllipsoid* ed50Side = nullptr;
    CDatumShift northShift;
    CDatumShift northShiftAlt;
};

// The Helmert shift with the height replaced by a fixed height on each side
// (43 m on the side away from a Bessel 1841 datum, 0 on the Bessel side) and
// the difference carried to the result, for shift codes 159 and 9281.
class CFixedHeightShift : public CDatumShift {
public:
    CFixedHeightShift();

    int AcceptDatumCode(int code) override;
    int Prepare() override;

    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) override;
    void CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) override;
    void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) override;

    bool Active() const { return active; }
    double FromHeight() const { return fromHeight; }
    double ToHeight() const { return toHeight; }

private:
    // The Helmert result on the other side as a geographic point without the
    // other ellipsoid's datum-grid correction; `corrected` says whether `in`
    // carries its own (a geographic input does, one from cartesian does not).
    bool Shift(const CGeographicPoint& in, bool corrected, CGeographicPoint& result);

    bool active = false;
    double fromHeight = 0.0;
    double toHeight = 0.0;
};

// The fixed heights of the sides: 43 m (in the project's unit) on the side
// away from a Bessel 1841 datum and 0 on the Bessel side; false, the heights
// as they were, when neither side is Bessel 1841.
bool FixedHeightsFor(const CEllipsoid* from, const CEllipsoid* to, double& fromHeight, double& toHeight);
// The Helmert of the shift's own parameters (never its overrides) with the
// height fixed on each side when `active` and the difference carried to the
// result: a geographic point on the other side without that ellipsoid's
// datum-grid correction; `corrected` says whether `in` carries its own.
// False for a point on neither side.
bool FixedHeightHelmert(CDatumShift& helmert, bool active, double fromHeight, double toHeight,
                        const CGeographicPoint& in, bool corrected, CGeographicPoint& result);
