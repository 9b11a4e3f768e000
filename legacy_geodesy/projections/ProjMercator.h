#pragma once
// The cylindrical projections: ellipsoidal Mercator (scale factor given, or
// derived from a latitude of true scale), Hotine Oblique Mercator (variants
// A and B) and the equirectangular projection on a sphere of its own radius.

#include "legacy_geodesy/projections/Projection.h"

#include <cstdint>

class ProjMercator : public CProjection {
public:
    explicit ProjMercator(const CEllipsoid* ellipsoid);

    // a k0, or a k0 k1 for a latitude of true scale.
    double Scale() const { return scale_; }

    void Init() override;
    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint& point) const override;
    double GetPointScaleFactor(const CGeographicPoint& point) const override;
    std::ostream& Dump(std::ostream& out) const override;

private:
    double scale_ = 1.0;
    double e_;
};

class ProjOblMercator : public CProjection {
public:
    static constexpr int kVariantA = 0;
    static constexpr int kVariantB = 1;

    explicit ProjOblMercator(const CEllipsoid* ellipsoid);

    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    void SetAzimuth(double alphaC) { alphaC_ = alphaC; }
    void SetRectifiedSkew(double gammaC) { gammaC_ = gammaC; }
    // The u coordinate of the projection centre (0 in variant A).
    double CentreU() const { return uc_; }

    void Init() override;
    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    std::ostream& Dump(std::ostream& out) const override;

private:
    double T(double phi) const;

    int32_t mode_ = kVariantB;
    double alphaC_ = 0.0;
    double gammaC_ = 0.0;
    double e_;
    double aOverB_ = 0.0, b_ = 0.0, a_ = 0.0, d_ = 0.0, f_ = 0.0, h_ = 0.0;
    double lambda0_ = 0.0;
    double sinGamma0_ = 0.0, cosGamma0_ = 1.0, sinGammaC_ = 0.0, cosGammaC_ = 1.0;
    double uc_ = 0.0;
};

class ProjRectangular : public CProjection {
public:
    static constexpr int kPlateCarree = 0;
    static constexpr int kEquirectangular = 1;

    explicit ProjRectangular(const CEllipsoid* ellipsoid);

    int Mode() const { return mode_; }
    double Radius() const { return radius_; }
    double ReferenceLatitude() const { return phi1_; }
    // Taken only when above 0.
    void SetRadius(double radius);
    // Radians. 0, or a pole or beyond, gives the Plate Carree (a pole would
    // leave no easting factor); any other latitude the equirectangular.
    void SetReferenceLatitude(double phi1);

    void Init() override;
    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint& point) const override;
    std::ostream& Dump(std::ostream& out) const override;

private:
    int32_t mode_ = kPlateCarree;
    double radius_ = 6371000.0;
    double phi1_ = 0.0;
    double cosPhi1_ = 1.0;
    double kN_ = 6371000.0;
    double kE_ = 6371000.0;
};
