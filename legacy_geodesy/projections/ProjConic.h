#pragma once
// The conic projections: Lambert conic conformal with one standard parallel
// (optionally west-orientated) and with two (with the Belgian and Michigan
// variants), and the Albers equal-area conic.

#include "legacy_geodesy/projections/Projection.h"

#include <cmath>
#include <cstdint>

class ProjLambert1 : public CProjection {
public:
    static constexpr int kOneParallel = 1;
    static constexpr int kWestOrientated = 2;

    explicit ProjLambert1(const CEllipsoid* ellipsoid);

    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    void SetStandardParallel1(double phi1) { phi1_ = phi1; }
    double ConeConstant() const { return n_; }
    // rho at the latitude of origin: the apex lies at (FE, FN + rho0).
    double Rho0() const { return rho0_; }

    void Init() override;
    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    // The angle n dLambda - beta of the point's meridian on the grid.
    double GetConvergence(const CGeographicPoint& point) const override;
    std::ostream& Dump(std::ostream& out) const override;

protected:
    // K and rho0 from n.
    void SetRadii();

    int32_t mode_ = kOneParallel;
    double phi1_ = 0.0;
    double e_;
    double n_ = 1.0;
    double k_ = 0.0;
    double rho0_ = 0.0;
    double beta_ = 0.0;
};

class ProjLambert2 : public ProjLambert1 {
public:
    static constexpr int kTwoParallels = 0;
    static constexpr int kBelgium = 4;
    static constexpr int kMichigan = 5;

    explicit ProjLambert2(const CEllipsoid* ellipsoid);

    void SetStandardParallel2(double phi2) { phi2_ = phi2; }

    void Init() override;
    const char* GetName() const override;
    std::ostream& Dump(std::ostream& out) const override;

private:
    double phi2_ = 0.0;
};

class ProjAlbers : public CProjection {
public:
    explicit ProjAlbers(const CEllipsoid* ellipsoid);

    void SetStandardParallels(double phi1, double phi2) {
        phi1_ = phi1;
        phi2_ = phi2;
    }
    double ConeConstant() const { return n_; }
    // Parallels on opposite sides at equal distance from the equator leave no
    // cone: every conversion gives NaN.
    bool IsDegenerate() const { return std::fabs(n_) < 1e-8; }

    void Init() override;
    const char* GetName() const override;
    int IsConformal() const override;
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override;
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override;
    std::ostream& Dump(std::ostream& out) const override;

private:
    double Q(double phi) const;

    double phi1_ = 0.0;
    double phi2_ = 0.0;
    double e_;
    double qp_ = 0.0;
    double n_ = 0.0;
    double c_ = 0.0;
    double aOverN_ = 0.0;
    double rho0_ = 0.0;
};
