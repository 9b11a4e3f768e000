#include "legacy_geodesy/shifts/PrimeMeridian.h"

#include <cmath>
#include <numbers>
#include <utility>

PrimeMeridian::PrimeMeridian() : code_(-1), name_("Greenwich"), longitude_(0.0), cos_(1.0), sin_(0.0) {}

PrimeMeridian::PrimeMeridian(std::string name, double degrees, int code)
    : code_(code),
      name_(std::move(name)),
      longitude_(degrees * std::numbers::pi / 180.0),
      cos_(std::cos(longitude_)),
      sin_(std::sin(longitude_)) {}

void PrimeMeridian::Rotate(double& x, double& y) const {
    const double rx = x * cos_ - y * sin_;
    y = y * cos_ + x * sin_;
    x = rx;
}

void PrimeMeridian::RotateBack(double& x, double& y) const {
    const double rx = x * cos_ + y * sin_;
    y = y * cos_ - x * sin_;
    x = rx;
}
