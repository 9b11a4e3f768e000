#include "legacy_geodesy/GeoPoint.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kLongitudeLimit = std::numbers::pi + 1e-8;
constexpr double kLongitudeRange = 3.0 * std::numbers::pi;

}  // namespace

bool NormalizeLongitude(double& longitude) {
    double value = longitude;
    if (value > kLongitudeLimit) {
        if (!(value <= kLongitudeRange)) return false;
        value -= 2.0 * std::numbers::pi;
    } else if (value < -kLongitudeLimit) {
        if (!(value >= -kLongitudeRange)) return false;
        value += 2.0 * std::numbers::pi;
    } else if (std::isnan(value)) {
        return false;
    }
    longitude = value;
    return true;
}

void CGeoPoint::SetName(const char* name) {
    if (name)
        name_.emplace(name);
    else
        name_.reset();
}

CGeographicPoint::CGeographicPoint(double latitude, double longitude, double height)
    : latitude_(latitude), height_(height) {
    SetLongitude(longitude);
}

bool CGeographicPoint::SetLongitude(double longitude) {
    if (!NormalizeLongitude(longitude)) return false;
    longitude_ = longitude;
    return true;
}
