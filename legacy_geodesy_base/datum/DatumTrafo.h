#pragma once
// What the driver's input channels ask of a datum transformation: the grid
// convergence at the position last converted, and the conversion of a grid
// position to geographic coordinates.
//
// The channels hold an IDatumTrafo* (null when the handler gives none), so
// tests can hand them a double. The transformation object itself,
// CDatumTrafo, lives in legacy_geodesy/trafo/; the channels see only this.

#include <cstdint>

// The failure value of the legacy geodesy results.
inline constexpr int kGeodesyFailure = -999;

// A point record: first value, second value, height. In grid form the
// first two are easting and northing; after a conversion to geographic form
// they are latitude and longitude in degrees.
struct DatumTrafoPoint {
    double first = 0.0;
    double second = 0.0;
    double height = 0.0;
};

inline constexpr int kConvertToGeographic = 1;

class IDatumTrafo {
public:
    virtual ~IDatumTrafo() = default;

    // True once a projection and datums are set up: only then is a -999 of
    // the conversion a failed conversion rather than no transformation.
    virtual bool IsSetUp() const = 0;

    // The meridian convergence that the projection gave at the position last
    // converted, for the end whose system id is `system` (the second end is
    // tested first; with neither, the second end's value); 0 when not set up.
    // Degrees unless `radians`.
    virtual double GetGridConvergence(std::int32_t system, bool radians) const = 0;
    // Converts the point in place (direction kConvertToGeographic: grid to
    // latitude and longitude). kGeodesyFailure when not set up or when the
    // conversion fails, the point then taking the transformation's fallback.
    virtual int ConvertGridToGeographic(DatumTrafoPoint& point, int direction) = 0;
    // Transforms a copy of the point and keeps, for the end that `system`
    // selects, the convergence there; 0 when not set up.
    virtual int UpdateGridConvergence(const DatumTrafoPoint& point, std::int32_t system) = 0;

protected:
    IDatumTrafo() = default;
    IDatumTrafo(const IDatumTrafo&) = default;
    IDatumTrafo& operator=(const IDatumTrafo&) = default;
};
