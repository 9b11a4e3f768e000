// Datum readers: GEOGCS, DATUM and SPHEROID into a geodetic datum with its
// ellipsoid, meridian, angular unit and optional datum transformation, and
// the "engineering" PARAM_MT into a local grid.
#include <memory>
#include <string>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/wkt/reader/ReaderChildren.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

constexpr double kDegreesPerRadian = 57.29577951308232;

double number(const std::string& text) { return Orv::string_to_double(text, 0.0); }

}  // namespace

bool wkt_reader::read_geographic_datum(const const_wkt_object_interface& given, geodetic_datum& datum,
                                       unit_of_measure& angular_unit, std::unique_ptr<transformation>& slot) {
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::geogcs)) return add_error_message("Not of type geog_cs.");
    read_node_name(node, static_cast<geodetic_item&>(datum));
    read_node_authority(node, static_cast<geodetic_item&>(datum));

    if (const auto* unit = node.child(kw::unit))
        wkt_read_unit(*unit, angular_unit);
    else
        angular_unit = unit_of_measure::degree();
    // Latitudes and longitudes are angles: a length or scale here would be
    // taken as radians of its factor.
    if (angular_unit.type() != 0 && angular_unit.type() % 10 != 2)
        return add_error_message("Geographic CRS unit \"" + angular_unit.name() + "\" is not an angle unit.");

    bool ok = true;
    visit_children(node, [&](const auto& children) {
        for (const auto& child : children) {
            if (child.keyword_is(kw::datum)) {
                ok = read_datum(child, datum, slot);
            } else if (child.keyword_is(kw::primem)) {
                datum_meridian meridian = datum_meridian::greenwich();
                ok = read_prime_meridian(child, meridian, angular_unit);
                if (ok) datum.set_meridian(meridian);
            }
            if (!ok) return;
        }
    });
    datum.set_unit(angular_unit);
    return ok;
}

bool wkt_reader::read_datum(const const_wkt_object_interface& given, geodetic_datum& datum,
                            std::unique_ptr<transformation>& slot) {
    slot.reset();
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::datum)) return add_error_message("Not of type datum.");
    read_node_name(node, datum.datum());
    read_node_authority(node, datum.datum());

    bool ok = true;
    visit_children(node, [&](const auto& children) {
        for (const auto& child : children) {
            if (child.keyword_is(kw::spheroid)) {
                datum_ellipsoid ellipsoid = datum_ellipsoid::wgs_84();
                ok = read_spheroid(child, ellipsoid);
                if (ok) datum.set_ellipsoid(ellipsoid);
            } else if (child.keyword_is(kw::towgs84)) {
                std::unique_ptr<transformation_matrix> helmert;
                ok = read_towgs84(child, helmert);
                slot = std::move(helmert);
            } else if (child.keyword_is(kw::concat_mt)) {
                ok = read_grid_transformation(child, slot);
            } else if (child.keyword_is(kw::param_mt)) {
                // The shift to WGS 84 that TOWGS84 cannot hold (a
                // time-dependent Helmert), as the writer puts it here.
                ok = read_transformation(child, slot, datum, geodetic_datum::wgs_84(), authority());
            }
            if (!ok) return;
        }
    });
    return ok;
}

bool wkt_reader::read_spheroid(const const_wkt_object_interface& given, datum_ellipsoid& target) {
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::spheroid)) return add_error_message("Not of type ellipsoid.");
    if (node.value_count() < 3) return add_error_message("Not enough parameters in ellipsoid.");

    authority found;
    bool has_authority = false;
    visit_children(node, [&](const auto& children) { has_authority = wkt_read_authority(children, found); });
    unit_of_measure unit = unit_of_measure::meter();
    if (const auto* child = node.child(kw::unit)) wkt_read_unit(*child, unit);

    const double v = number(node.value_string(2));
    const double a = number(node.value_string(1)) * unit.factor();
    // A body with no positive semi-major axis, a semi-minor axis above it
    // or a flattening of 1 or more is no ellipsoid; taken as one it put
    // every point at its antipode. An inverse flattening of 0 is a sphere.
    if (!(a > 0.0)) return add_error_message("Semi-major axis of ellipsoid not positive: " + node.value_string(1) + ".");
    // Above 1000 the value can only be a semi-minor axis; an inverse
    // flattening has no unit.
    const bool by_axes = v > 1000.0;
    if (by_axes ? v * unit.factor() > a : v < 0.0 || (v > 0.0 && v <= 1.0))
        return add_error_message(std::string(by_axes ? "Semi-minor axis" : "Inverse flattening") +
                                 " of ellipsoid gives no ellipsoid: " + node.value_string(2) + ".");
    const ellipsoid geometry = by_axes ? ellipsoid::from_axes(a, v * unit.factor()) : ellipsoid(a, v);
    target = datum_ellipsoid(node.value_string(0), geometry);
    target.set_unit(unit);
    if (has_authority) target.set_authority(found);
    return true;
}

bool wkt_reader::read_engineering_grid(const const_wkt_object_interface& node, local_grid_base& grid) {
    if (!node.keyword_is(kw::param_mt) || node.value_count() == 0 || node.value_string(0) != "engineering")
        return add_error_message("Not of type param_mt and name of engineering grid.");
    const wkt_parameter_list parameters = child_parameters(node);
    if (parameters.size() < 2) return add_error_message("Not enough parameters in engineering grid.");

    const auto value = [&](const char* name) { return number(parameters.get(name).value); };
    const vertex<double> local_origin{value("x_local"), value("y_local"), value("z_local")};
    const vertex<double> global_origin{value("x_global"), value("y_global"), value("z_global")};
    if (parameters.find("x_local_to") == parameters.end()) {
        // A missing scale is 1: 0 would fold the plane onto a point (a scale
        // written as 0 reads as 1 too, by the definition's zero rule).
        const auto scale = [&](const char* name) {
            return parameters.find(name) == parameters.end() ? 1.0 : value(name);
        };
        const vertex<double> local_scale{scale("x_scale"), scale("y_scale"), 1.0};
        const vertex<double> global_scale{1.0, 1.0, 1.0};
        if (parameters.find("local_rotation") != parameters.end())
            grid.set_origin_scale_azimuth(local_origin, global_origin, local_scale, global_scale, 0.0,
                                          value("local_rotation") / kDegreesPerRadian);
        else
            grid.set_origin_scale_azimuth(local_origin, global_origin, local_scale, global_scale,
                                          value("azimuth_local") / kDegreesPerRadian,
                                          value("azimuth_global") / kDegreesPerRadian);
    } else {
        grid.set_two_points(local_origin, {value("x_local_to"), value("y_local_to"), 0.0}, global_origin,
                            {value("x_global_to"), value("y_global_to"), 0.0});
    }
    read_node_authority(node, grid);
    return true;
}

bool wkt_reader::read_authorized_spheroid(const std::vector<std::string>& texts, const std::string& authority_name,
                                          std::int32_t authority_code, datum_ellipsoid& ellipsoid) {
    wkt_object node;
    if (!find_authorized_definition(kw::spheroid, authority_name, authority_code, texts, node)) return false;
    return read_spheroid(node, ellipsoid);
}

bool wkt_reader::read_authorized_prime_meridian(const std::vector<std::string>& texts,
                                                const std::string& authority_name, std::int32_t authority_code,
                                                datum_meridian& meridian) {
    wkt_object node;
    if (!find_authorized_definition(kw::primem, authority_name, authority_code, texts, node)) return false;
    return read_prime_meridian(node, meridian, unit_of_measure::degree());
}

}  // namespace Orv::geo2::wkt
