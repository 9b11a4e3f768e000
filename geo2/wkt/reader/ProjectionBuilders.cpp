// The map projection of a PROJCS, through the projection factory.

#include <sstream>

#include "foundation/text/StringUtils.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/wkt/ProjectionFactory.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {

namespace {

bool is_web_mercator_authority(const authority& a) {
    if (a.name() == "EPSG") return a.code() == 3857 || a.code() == 3785 || a.code() == 900913;
    if (a.name() == "ESRI") return a.code() == 102100 || a.code() == 102113;
    return false;
}

// "+proj=merc" with "+a" and "+b" both given and equal: a sphere.
bool is_spherical_proj4_mercator(const std::string& definition) {
    std::istringstream words(definition);
    std::string word;
    bool merc = false;
    std::string a;
    std::string b;
    while (words >> word) {
        if (word == "+proj=merc") merc = true;
        if (word.starts_with("+a=")) a = word.substr(3);
        if (word.starts_with("+b=")) b = word.substr(3);
    }
    if (!merc || a.empty() || b.empty()) return false;
    const double ra = Orv::string_to_double(a, -1.0);
    const double rb = Orv::string_to_double(b, -2.0);
    return ra > 0.0 && ra == rb;
}

}  // namespace

bool has_web_mercator_hint(const std::vector<wkt_object>& children) {
    for (const wkt_object& child : children) {
        authority a;
        if (child.keyword_is("AUTHORITY") && wkt_read_authority_node(child, a) && is_web_mercator_authority(a))
            return true;
        if (child.keyword_is("EXTENSION") && child.value_count() >= 2 && child.value_string(0) == "PROJ4" &&
            is_spherical_proj4_mercator(child.value_string(1)))
            return true;
    }
    return false;
}

std::unique_ptr<map_projection> wkt_reader::read_map_projection(const std::vector<wkt_object>& children,
                                                                const datum_ellipsoid& ellipsoid,
                                                                const unit_of_measure& angular_unit) {
    const wkt_parameter_list parameters(children);
    if (parameters.empty()) return nullptr;
    const wkt_object* method = nullptr;
    for (const wkt_object& child : children)
        if (child.keyword_is("PROJECTION")) {
            method = &child;
            break;
        }
    if (method == nullptr || method->value_count() == 0) return nullptr;
    unit_of_measure linear_unit = unit_of_measure::meter();
    for (const wkt_object& child : children)
        if (child.keyword_is("UNIT")) {
            unit_of_measure read(1.0, 0);
            if (wkt_read_unit(child, read)) linear_unit = read;
            break;
        }
    // A projection's coordinates are lengths: a unit read by name or factor
    // alone is taken as one, an angle or scale is refused rather than read
    // as a length of that factor.
    if (linear_unit.type() == 0) linear_unit.set_type(1);
    if (linear_unit.type() % 10 != 1) {
        add_error_message("Projection unit \"" + linear_unit.name() + "\" is not a length unit. ");
        add_error_message("Map projection could not be created.");
        return nullptr;
    }
    auto p = make_map_projection(ellipsoid, method->value_string(0), parameters, angular_unit, linear_unit,
                                 unit_of_measure::unity(), has_web_mercator_hint(children));
    if (!p) return p;
    // PROJECTION passes the PROJECTION_NAME test too: the first of either names the projection.
    for (const wkt_object& child : children)
        if (child.keyword_is("PROJECTION_NAME")) {
            read_node_name(child, *p);
            read_node_authority(child, *p);
            break;
        }
    return p;
}

std::unique_ptr<map_projection> wkt_reader::make_map_projection(
    const datum_ellipsoid& ellipsoid, const std::string& method_name, const wkt_parameter_list& parameters,
    const unit_of_measure& angular_unit, const unit_of_measure& linear_unit, const unit_of_measure& scale_unit,
    bool web_mercator_hint) {
    auto p = geo2::make_map_projection(ellipsoid, method_name, parameters, angular_unit, linear_unit, scale_unit,
                                       web_mercator_hint);
    if (!p) {
        if (is_unbuilt_projection_method(method_name))
            add_error_message("Projection method \"" + method_name + "\" is not supported. ");
        add_error_message("Map projection could not be created.");
        return p;
    }
    p->set_name(method_name);
    p->set_angular_unit(angular_unit);
    p->set_linear_unit(linear_unit);
    p->set_scale_unit(scale_unit);
    return p;
}

}  // namespace Orv::geo2::wkt
