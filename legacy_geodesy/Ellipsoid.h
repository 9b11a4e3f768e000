#pragma once
// The reference ellipsoid of the legacy layer: its axes in the project's
// survey unit with the factor that turns them into metres, the derived
// constants the series and projections read, and the datum's optional
// correction grid and prime meridian.
//
// The attachments are held in shared ownership: a copy or an assignment
// shares them with the source, and the last holder deletes them.

#include "legacy_geodesy_base/datum/DatumMatch.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

class CCartesianPoint;
class CGeographicPoint;
class NadconGrid;
class PrimeMeridian;

// (1 - f) a; a for an inverse flattening of 0 (a sphere).
double SemiMinorAxis(double a, double inverseFlattening);
// a / (a - b); 0 for a sphere.
double InverseFlattening(double a, double b);
// (a - b) / a; 0 for a sphere.
double Flattening(double a, double b);
// e^2 = (2 - f) f, or e when `squared` is false; 1 for an inverse flattening of 0.
double FirstEccentricity(double inverseFlattening, bool squared);
// e'^2 = e^2 / (1 - e^2), or e'; 0 for an inverse flattening of 0, as for a
// sphere built by the class.
double SecondEccentricity(double inverseFlattening, bool squared);

class CEllipsoid {
public:
    // Axes in a unit of `unitFactor` metres; held in the current survey unit.
    CEllipsoid(const char* name, double a, double b, double unitFactor);
    // The semi-minor axis follows from a and the inverse flattening (0 for a
    // sphere); `b` is not read. The axis is held in the unit of
    // `targetFactor` metres, the current survey unit when it is 0.
    CEllipsoid(const char* name, double a, double b, double inverseFlattening, double unitFactor, double targetFactor);
    // From a project "Datum Ellipsoid" record, in the current survey unit.
    explicit CEllipsoid(const DatumEntry& entry);

    CEllipsoid(const CEllipsoid&) = default;
    CEllipsoid& operator=(const CEllipsoid&) = default;
    ~CEllipsoid();

    // Null when the ellipsoid has no name.
    const char* GetName() const { return name_ ? name_->c_str() : nullptr; }
    void SetName(const char* name);

    double GetSemiMajorAxis() const { return a_; }
    double GetSemiMinorAxis() const { return b_; }
    double GetFirstEccentricitySquared() const { return e2_; }
    double GetSecondEccentricitySquared() const { return ep2_; }
    double GetFlattening() const { return f_; }
    // Metres per unit of the axes.
    double GetUnitFactor() const { return unitFactor_; }

    // Checks the name, the axes and the eccentricities, writing a line to
    // standard output for each that fails; false when any failed.
    bool IsValid() const;

    // Radii and latitude functions of s = sin(latitude) (c = cos(latitude) for V).
    double MeridianRadius(double s) const;
    double PrimeVerticalRadius(double s) const;
    double LatitudeFunctionW(double s) const;
    double LatitudeFunctionV(double c) const;

    // Geocentric conversions; the result point refers to this ellipsoid. The
    // geographic longitude is counted from the datum's prime meridian.
    void GeographicToCartesian(const CGeographicPoint& geographic, CCartesianPoint& cartesian) const;
    void CartesianToGeographic(const CCartesianPoint& cartesian, CGeographicPoint& geographic) const;

    // Corrects the point through a kind-3 datum grid (forward) or removes the
    // correction; nothing without such a grid.
    void ApplyDatumGrid(CGeographicPoint& geographic, bool forward) const;
    // The same through any attached grid, whatever its kind.
    void ApplyAnyDatumGrid(CGeographicPoint& geographic, bool forward) const;
    // Longitude from the datum's prime meridian to Greenwich (toGreenwich) or
    // back; nothing without a prime meridian.
    void ApplyPrimeMeridian(CGeographicPoint& geographic, bool toGreenwich) const;

    const NadconGrid* GetDatumGrid() const { return datumGrid_.get(); }
    void SetDatumGrid(std::shared_ptr<NadconGrid> grid) { datumGrid_ = std::move(grid); }
    const PrimeMeridian* GetPrimeMeridian() const { return primeMeridian_.get(); }
    void SetPrimeMeridian(std::shared_ptr<PrimeMeridian> meridian) { primeMeridian_ = std::move(meridian); }

    // Which of the well-known ellipsoids this is: 4 by geometry and name, 3 by
    // geometry alone, 1 another ellipsoid, -1 no axis to compare.
    int IsWgs84() const;
    int IsGrs80() const;
    int IsInternational1924() const;
    int IsClarke1866() const;
    int IsBessel1841() const;
    int IsAiry1830() const;
    int IsAiryModified1849() const;

private:
    void SetAxes(double a, double b);
    void SetAxisAndFlattening(double a, double inverseFlattening);
    int Identify(double referenceAxis, double referenceInverseFlattening, const char* prefix, const char* part) const;

    std::optional<std::string> name_;
    double a_ = 0.0;
    double b_ = 0.0;
    double e2_ = 0.0;
    double ep2_ = 0.0;
    double f_ = 0.0;
    double unitFactor_ = 1.0;
    std::shared_ptr<NadconGrid> datumGrid_;
    std::shared_ptr<PrimeMeridian> primeMeridian_;
};

// "Datum ellipsoid: ", "Semi-major axis: " and "Semi-minor axis: " lines.
std::ostream& operator<<(std::ostream& out, const CEllipsoid& ellipsoid);
