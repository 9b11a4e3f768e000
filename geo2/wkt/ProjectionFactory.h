#pragma once
// The projection factory: a PROJECTION method name written in free text and
// the PARAMETER list of a projected CRS to a map projection.

#include <memory>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/Ellipsoid.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/wkt/WktParameter.h"

namespace Orv::geo2 {

// The projection the factory chose, on the datum's ellipsoid, with the
// method and the parameters as read. The projection classes, which compute
// with these, come with the projection library; until then such a
// projection converts no point.
class pending_projection : public map_projection {
public:
    pending_projection(const datum_ellipsoid& e, const std::string& method_name, wkt_parameter_list parameters,
                       std::string class_name);

    void clone(std::unique_ptr<transform>& out) const override;
    // Throw geo_error: nothing is computed yet.
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    const std::type_info& type_info() const override { return typeid(*this); }
    // The method as the definition names it.
    std::string method_name() const override { return method_item::method_name(); }
    bool is_conformal() const override { return false; }
    void update() override {}

    const wkt_parameter_list& parameters() const { return parameters_; }
    // The class the factory chose: "transverse_mercator", "pseudo_mercator", ...
    const std::string& class_name() const { return class_name_; }

private:
    wkt_parameter_list parameters_;
    std::string class_name_;
};

// The method name lower-cased, each "_" read as a blank.
std::string normalize_projection_method(const std::string& method_name);

// The projection class that the method's key words choose, empty when none.
// A Mercator 1SP without "latitude_of_origin" and with zero central
// meridian and false origin is the spherical pseudo-Mercator only with the
// web-Mercator hint: the ellipsoidal World Mercator has the same shape.
std::string map_projection_class(const std::string& method_name, const wkt_parameter_list& parameters,
                                 bool web_mercator_hint = false);

// Null when the method is none of the factory's projections. A plain
// ellipsoid gives an unnamed datum ellipsoid.
std::unique_ptr<map_projection> make_map_projection(const ellipsoid& e, const std::string& method_name,
                                                    const wkt_parameter_list& parameters,
                                                    const unit_of_measure& angular_unit,
                                                    const unit_of_measure& linear_unit,
                                                    const unit_of_measure& scale_unit,
                                                    bool web_mercator_hint = false);

}  // namespace Orv::geo2
