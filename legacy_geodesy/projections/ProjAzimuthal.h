#pragma once
// Lambert azimuthal equal-area (oblique and polar aspects), the local
// tangent plane, and the New Zealand Map Grid with the two-dimensional point
// helpers of its complex polynomials.

#include "legacy_geodesy/projections/Projection.h"

#include <cstdint>

class ProjLambert : public CProjection {
public:
    static constexpr int kOblique = 0;
    static constexpr int kNorthPolar = 1;
    static constexpr int kSouthPolar = 2;

    explicit ProjLambert(const CEllipsoid* ellipsoid);

    int Aspect() const { return aspect_; }
    // Within 2e-5 rad of a pole the aspect is polar and the latitude of
    // origin that pole; otherwise oblique.
    void SetPolarAspect(double latitudeOfOrigin);

    // A polar aspect keeps its pole as latitude of origin, whatever was
    // copied after SetPolarAspect.
    void Init() override;
    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;

private:
    int32_t aspect_ = kOblique;
    double e_;
    double qp_ = 0.0;
    double rq_ = 0.0;
    double halfInverseRq_ = 0.0;
    double d_ = 0.0;
    double sinBeta0_ = 0.0;
    double cosBeta0_ = 1.0;
};

// East, north and up from the ellipsoid point (phi0, lambda0, h0), turned by
// the grid orientation, offset by the false origin and divided by k0 (the
// input height is multiplied by k0 first). No correction grid.
class ProjTangent : public CProjection {
public:
    explicit ProjTangent(const CEllipsoid* ellipsoid);

    double PlaneHeight() const { return h0_; }
    void SetPlaneHeight(double h0) { h0_ = h0; }
    double Orientation() const { return theta_; }
    void SetOrientation(double theta) { theta_ = theta; }

    void Init() override;
    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    // The grid orientation everywhere.
    double GetConvergence(const CGeographicPoint& point) const override;
    // k0 along and across, the orientation at both ends, no arc-to-chord
    // corrections, whatever the flags: returns 0xF3.
    int ComputeLineFactors(int flags, const CProjectedPoint& a, const CProjectedPoint& b, double* scaleAlong,
                           double* scaleAcross, double* convergenceA, double* correctionA, double* convergenceB,
                           double* correctionB) const override;
    double GetLineScaleFactor(const CProjectedPoint& a, const CProjectedPoint& b) const override;
    double GetPointScaleFactor(const CGeographicPoint& point) const override;
    std::ostream& Dump(std::ostream& out) const override;

private:
    double h0_ = 0.0;
    double theta_ = 0.0;
    double sinTheta_ = 0.0;
    double cosTheta_ = 1.0;
    double r_[9] = {};  // east, north and up components of X, then of Y, then of Z
    double x0_ = 0.0, y0_ = 0.0, z0_ = 0.0;
};

// A point of the plane, also the complex number x + iy.
struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};

PlanePoint& PointAdd(const PlanePoint& p, const PlanePoint& q, PlanePoint& out);
PlanePoint& PointSubtract(const PlanePoint& p, const PlanePoint& q, PlanePoint& out);
PlanePoint& ComplexMultiply(const PlanePoint& p, const PlanePoint& q, PlanePoint& out);
// p conj(q) / |q|^2.
PlanePoint& ComplexDivide(const PlanePoint& p, const PlanePoint& q, PlanePoint& out);
PlanePoint& PointScale(const PlanePoint& p, double s, PlanePoint& out);

class ProjNZMG : public CProjection {
public:
    explicit ProjNZMG(const CEllipsoid* ellipsoid);

    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    // Two Newton steps after the series, as the method publishes it.
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    // The grid position alone, without the correction grid.
    void GridPosition(double latitude, double longitude, double& easting, double& northing) const;
};
