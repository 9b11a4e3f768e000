#pragma once
// Lambert azimuthal equal-area (oblique and polar aspects) and the New
// Zealand Map Grid with the two-dimensional point helpers of its complex
// polynomials.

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
