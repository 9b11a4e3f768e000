#pragma once
// The Transverse Mercator family: ProjTM (Krueger's series to third order in
// the flattening; plain, UTM north and south, north- and south-orientated),
// and on its fields ProjCassini (Cassini-Soldner) and ProjPolyconic
// (American Polyconic), which replace the coefficients and the conversions.
//
// Points more than 90 degrees of longitude from the central meridian are
// folded over the pole by the forward conversions and unfolded by the
// inverse ones; the mode chooses the side for UTM north (1) and the
// north-orientated grid (3).

#include "legacy_geodesy/projections/Projection.h"

class ProjTM : public CProjection {
public:
    // Modes of ProjTM.
    static constexpr int kPlain = 0;
    static constexpr int kUtmNorth = 1;
    static constexpr int kUtmSouth = 2;
    static constexpr int kNorthOrientated = 3;
    static constexpr int kSouthOrientated = 4;

    explicit ProjTM(const CEllipsoid* ellipsoid);

    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }

    void Init() override;
    const char* GetName() const override;
    int GetZone() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    // Analytical, by the series in the longitude difference.
    double GetConvergence(const CGeographicPoint& point) const override;
    double GetPointScaleFactor(const CGeographicPoint& point) const override;

protected:
    // The family's constructor leaves the coefficients to the subclass.
    struct NoCoefficients {};
    ProjTM(const CEllipsoid* ellipsoid, NoCoefficients);

    // x -> pi - x when x >= 0 or the mode is 1 or 3, else -pi - x.
    double Reflect(double x) const;
    // Longitude from the central meridian, in [-pi, pi].
    double LongitudeDifference(double longitude) const;
    // The grid point with height, projection and the correction grid.
    CProjectedPoint& Finish(const CGeographicPoint& in, double northing, double easting, CProjectedPoint& out) const;
    // The geographic point from the longitude difference.
    CGeographicPoint& Finish(const CProjectedPoint& in, double latitude, double dLambda, CGeographicPoint& out) const;
    // The grid point through the inverse correction grid.
    CProjectedPoint Uncorrected(const CProjectedPoint& in) const;

    int mode_ = kPlain;
    double e_;
    double m0_ = 0.0;
    double c_[8] = {};  // c1 .. c8 of the family's coefficients

private:
    void Forward(double phi, double dLambda, double& x, double& y) const;
    void Inverse(double x, double y, double& phi, double& dLambda) const;
};

class ProjCassini : public ProjTM {
public:
    explicit ProjCassini(const CEllipsoid* ellipsoid);

    void Init() override;
    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint& point) const override;
    double GetPointScaleFactor(const CGeographicPoint& point) const override;

protected:
    // Meridian distance M1 phi + M2 sin 2phi + M3 sin 4phi + M4 sin 6phi.
    double MeridianDistance(double phi) const;
    // The family's coefficients of the meridian distance, scaled by `scale`.
    void SetMeridianCoefficients(double scale);
};

class ProjPolyconic : public ProjCassini {
public:
    explicit ProjPolyconic(const CEllipsoid* ellipsoid);

    void Init() override;
    const char* GetName() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
};
