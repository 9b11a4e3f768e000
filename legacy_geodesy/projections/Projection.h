#pragma once
// The abstract map projection of the legacy layer: the five common
// parameters, the ellipsoid (not owned) and an optional east/north
// correction grid (owned), with numerical grid convergence, point and line
// scale factors and arc-to-chord corrections that work for any projection
// through its own forward and inverse conversions. Radians; grid lengths in
// the project's survey unit.
//
// The virtual operations keep their order: the projection classes rely on it.

#include <iosfwd>
#include <memory>

class CEllipsoid;
class CGeographicPoint;
class CProjectedPoint;
class EnGrid;

// Bits of ComputeLineFactors' flags and result.
inline constexpr int kLineScaleAlong = 0x01;
inline constexpr int kLineScaleAcross = 0x02;
inline constexpr int kLineConvergenceA = 0x10;
inline constexpr int kLineCorrectionA = 0x20;
inline constexpr int kLineCorrectionB = 0x80;

class CProjection {
public:
    explicit CProjection(const CEllipsoid* ellipsoid);
    virtual ~CProjection();
    CProjection(const CProjection&) = delete;
    CProjection& operator=(const CProjection&) = delete;

    // Kept in its place in the order; does nothing in every projection.
    virtual void Attach(void* unused);
    // Computes the constants from the parameters; called once.
    virtual void Init();
    virtual const char* GetName() const = 0;
    // The UTM zone of the central meridian; -999 for projections without.
    virtual int GetZone() const;
    virtual int IsConformal() const;
    virtual int IsLocalGrid() const;
    // Easting and northing through the correction grid (forward: projection
    // grid to corrected grid) or back; nothing without a usable grid.
    virtual void ApplyCorrectionGrid(CProjectedPoint& point, bool forward) const;
    // Northing, easting, height and projection of `out`; its name and
    // ellipsoid stay.
    virtual CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const = 0;
    // Latitude, longitude (normalised) and height of `out`.
    virtual CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const = 0;
    virtual CProjectedPoint& ToLocalGrid(CProjectedPoint& point) const;
    virtual CProjectedPoint& FromLocalGrid(CProjectedPoint& point) const;
    // Grid convergence at the point (radians; positive where a step north
    // along the meridian moves to smaller eastings).
    virtual double GetConvergence(const CGeographicPoint& point) const;
    // What `flags` asks of the line A-B (kLine* bits): scale along and across
    // it, convergence and arc-to-chord corrections at its ends. Returns the
    // bits of what was computed; only those outputs are written.
    virtual int ComputeLineFactors(int flags, const CProjectedPoint& a, const CProjectedPoint& b, double* scaleAlong,
                                   double* scaleAcross, double* convergenceA, double* correctionA,
                                   double* convergenceB, double* correctionB) const;
    virtual double GetLineScaleFactor(const CProjectedPoint& a, const CProjectedPoint& b) const;
    virtual double GetPointScaleFactor(const CGeographicPoint& point) const;
    virtual std::ostream& Dump(std::ostream& out) const;

    const CEllipsoid* GetEllipsoid() const { return ellipsoid_; }
    double LatitudeOfOrigin() const { return latitudeOfOrigin_; }
    double CentralMeridian() const { return centralMeridian_; }
    double FalseEasting() const { return falseEasting_; }
    double FalseNorthing() const { return falseNorthing_; }
    double ScaleFactor() const { return scaleFactor_; }
    // The factory copies the common parameters, then calls Init.
    void SetParameters(double latitudeOfOrigin, double centralMeridian, double falseEasting, double falseNorthing,
                       double scaleFactor);
    const EnGrid* GetCorrectionGrid() const { return correctionGrid_.get(); }
    void SetCorrectionGrid(std::unique_ptr<EnGrid> grid);

protected:
    // The numerical versions, which the overrides may fall back on.
    double NumericalConvergence(const CGeographicPoint& point) const;
    double NumericalPointScaleFactor(const CGeographicPoint& point) const;
    int BaseLineFactors(int flags, const CProjectedPoint& a, const CProjectedPoint& b, double* scaleAlong,
                        double* scaleAcross, double* convergenceA, double* correctionA, double* convergenceB,
                        double* correctionB) const;

    double latitudeOfOrigin_ = 0.0;
    double centralMeridian_ = 0.0;
    double falseEasting_ = 0.0;
    double falseNorthing_ = 0.0;
    double scaleFactor_ = 1.0;

private:
    std::unique_ptr<EnGrid> correctionGrid_;
    const CEllipsoid* ellipsoid_;
};

// Dump.
std::ostream& operator<<(std::ostream& out, const CProjection& projection);
