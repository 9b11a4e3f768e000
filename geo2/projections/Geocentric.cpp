#include "geo2/projections/Geocentric.h"

#include <cmath>

#include "geo2/grids/GeocentricPoint.h"

namespace Orv::geo2 {

vertex<double>& geographic_to_geocentric::apply(vertex<double>& out, const vertex<double>& in) const {
    const double s = std::sin(in.y);
    const double c = std::cos(in.y);
    const double n = ellipsoid_.a() / std::sqrt(1.0 - e2_ * s * s);
    const double r = (n + in.z) * c;
    const double lon = in.x;
    out = {r * std::cos(lon), r * std::sin(lon), ((1.0 - e2_) * n + in.z) * s};
    return out;
}

vertex<double> geographic_to_geocentric::to_geographic(const vertex<double>& xyz) const {
    return geocentric_to_geographic_point(ellipsoid_, e2_, xyz.x, xyz.y, xyz.z);
}

vertex<double> geographic_to_geocentric::to_geographic_fixed_point(const vertex<double>& xyz) const {
    return geocentric_to_geographic_fixed_point(ellipsoid_, e2_, xyz);
}

vertex<double> geographic_to_geocentric::to_geographic_bowring(const vertex<double>& xyz) const {
    return geocentric_to_geographic_bowring(ellipsoid_, e2_, xyz);
}

vertex<double> geographic_to_geocentric::to_geographic_vermeille(const vertex<double>& xyz) const {
    return geocentric_to_geographic_vermeille(ellipsoid_, e2_, xyz);
}

void geographic_to_geocentric::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<geographic_to_geocentric>(*this);
}

void geographic_to_geocentric::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<geocentric_to_geographic>(ellipsoid_);
}

vertex<double>& geocentric_to_geographic::apply(vertex<double>& out, const vertex<double>& in) const {
    out = to_geographic(in);
    return out;
}

void geocentric_to_geographic::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<geocentric_to_geographic>(*this);
}

void geocentric_to_geographic::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<geographic_to_geocentric>(ellipsoid_);
}

}  // namespace Orv::geo2
