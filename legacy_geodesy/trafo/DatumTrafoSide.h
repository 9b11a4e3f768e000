#pragma once
// One side of the datum transformation as its conversions see it: the
// members of that side, the projection by reference so that a local grid
// switch is seen. No ellipsoid: no such side.

#include "legacy_geodesy/trafo/DatumTrafo.h"

struct CDatumTrafo::Side {
    bool survey = true;
    const CEllipsoid* ellipsoid = nullptr;
    const CProjection** projection = nullptr;
    const CProjection* localGrid = nullptr;
    CCartesianPoint* cartesian = nullptr;
    CGeographicPoint* geographic = nullptr;
    CProjectedPoint* projected = nullptr;
    double* convergence = nullptr;
    double* scale = nullptr;
    double* scale2 = nullptr;

    bool HasProjection() const { return ellipsoid != nullptr && *projection != nullptr; }
};
