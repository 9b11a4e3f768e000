/*
 * Keeps a prime meridian's longitude with its cosine and sine, rotates horizontal vectors by it,
 * and attaches meridians to ellipsoids, either given directly or looked up in the shift list.
 */
#include "legacy_geodesy/shifts/PrimeMeridian.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy_base/datum/DatumMatch.h"
#include "legacy_geodesy/shifts/ShiftList.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

PrimeMeridian::PrimeMeridian() : code_(-1), name_("Greenwich"), longitude_(0.0), cos_(1.0), sin_(0.0) {}

// longitude_ is declared before cos_ and sin_, so it is already in radians when they are computed.
PrimeMeridian::PrimeMeridian(std::string name, double degrees, int code)
    : code_(code),
      name_(std::move(name)),
      longitude_(degrees * std::numbers::pi / 180.0),
      cos_(std::cos(longitude_)),
      sin_(std::sin(longitude_)) {}

void PrimeMeridian::Rotate(double& x, double& y) const {
    // The new x waits in rx because the next line still needs the old one; at 90 degrees (1, 0)
    // becomes (0, 1).
    const double rx = x * cos_ - y * sin_;
    y = y * cos_ + x * sin_;
    x = rx;
}

void PrimeMeridian::RotateBack(double& x, double& y) const {
    const double rx = x * cos_ + y * sin_;
    y = y * cos_ - x * sin_;
    x = rx;
}

int AttachPrimeMeridian(const DatumEntry& entry, CEllipsoid& ellipsoid) {
    return AttachPrimeMeridian(entry.modelCode, ellipsoid);
}

int AttachPrimeMeridian(int code, CEllipsoid& ellipsoid) {
    const CShiftInfo* definition = GetShiftList().Find(code);
    if (definition == nullptr || definition->GetType() != kMeridianShiftType) return 0;
    // A meridian definition keeps its longitude in degrees in the accuracy field.
    return AttachPrimeMeridian(definition->GetDescription(), definition->GetAccuracy(), ellipsoid);
}

int AttachPrimeMeridian(const std::string& name, double degrees, CEllipsoid& ellipsoid) {
    ellipsoid.SetPrimeMeridian(std::make_shared<PrimeMeridian>(name, degrees, kMeridianShiftType));
    return 1;
}
