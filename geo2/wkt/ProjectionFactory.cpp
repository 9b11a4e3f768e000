#include "geo2/wkt/ProjectionFactory.h"

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

namespace {

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The first "a", "b" or "c" after "variant"; 0 when none.
char variant_letter(const std::string& name) {
    const auto at = name.find("variant");
    if (at == std::string::npos) return 0;
    for (std::size_t i = at + 7; i < name.size(); ++i)
        if (name[i] == 'a' || name[i] == 'b' || name[i] == 'c') return name[i];
    return 0;
}

bool present(const wkt_parameter_list& p, const char* name) { return p.find(name) != p.end(); }

double number(const wkt_parameter_list& p, const char* name) {
    const auto it = p.find(name);
    return it == p.end() ? 0.0 : Orv::string_to_double(it->value, 0.0);
}

std::string mercator_class(const std::string& name, char variant, const wkt_parameter_list& p, bool hint) {
    if (has(name, "hotine")) {
        if (variant == 'c') return "hotine_oblique_mercator_swiss";
        return has(name, "center") || variant == 'b' ? "hotine_oblique_mercator_b" : "hotine_oblique_mercator_a";
    }
    if (has(name, "oblique")) return "hotine_oblique_mercator_b";
    if (has(name, "pseudo") || has(name, "web") || has(name, "auxiliary") || has(name, "spherical"))
        return "pseudo_mercator";
    if (has(name, "transverse"))
        return has(name, "south") && has(name, "orientated") ? "transverse_mercator_south" : "transverse_mercator";
    const char* b_or_c = present(p, "latitude_of_false_origin") ? "mercator_c" : "mercator_b";
    if (has(name, "1sp") || variant == 'a') {
        const bool spherical_shape = !present(p, "latitude_of_origin") && number(p, "central_meridian") == 0.0 &&
                                     number(p, "false_easting") == 0.0 && number(p, "false_northing") == 0.0;
        return spherical_shape && hint ? "pseudo_mercator" : "mercator_a";
    }
    if (has(name, "2sp") || variant == 'b') return b_or_c;
    if (variant == 'c') return "mercator_c";
    if (present(p, "standard_parallel_1")) return b_or_c;
    return present(p, "latitude_of_false_origin") ? "mercator_c" : "mercator_a";
}

std::string lambert_class(const std::string& name, const wkt_parameter_list& p) {
    const auto one = [&] {
        return std::string(has(name, "west") ? "lambert_conic_conformal_1sp_west" : "lambert_conic_conformal_1sp");
    };
    const auto two = [&] {
        if (has(name, "belgium")) return std::string("lambert_conic_conformal_2sp_belgium");
        if (has(name, "michigan")) return std::string("lambert_conic_conformal_2sp_michigan");
        return std::string("lambert_conic_conformal_2sp");
    };
    if (has(name, "1sp") || has(name, "one")) return one();
    if (has(name, "2sp") || has(name, "two")) return two();
    if (has(name, "azimuthal")) return "lambert_azimuthal_equal_area";
    if (has(name, "conformal") && has(name, "conic"))
        return present(p, "standard_parallel_1") && present(p, "standard_parallel_2") ? two() : one();
    return std::string();
}

}  // namespace

pending_projection::pending_projection(const datum_ellipsoid& e, const std::string& method_name,
                                       wkt_parameter_list parameters, std::string class_name)
    : map_projection(e, geographic_origin{}, grid_origin{}, 1.0),
      parameters_(std::move(parameters)),
      class_name_(std::move(class_name)) {
    set_method_name(method_name);
}

vertex<double>& pending_projection::apply(vertex<double>&, const vertex<double>&) const {
    throw geo_error("geo2::error: projection " + class_name_ + " is not computed yet");
}

void pending_projection::inverse(std::unique_ptr<transform>&) const {
    throw geo_error("geo2::error: projection " + class_name_ + " is not computed yet");
}

void pending_projection::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<pending_projection>(*this);
}

std::string normalize_projection_method(const std::string& method_name) {
    std::string name = Orv::to_lower(method_name);
    for (char& c : name)
        if (c == '_') c = ' ';
    return name;
}

std::string map_projection_class(const std::string& method_name, const wkt_parameter_list& p,
                                 bool web_mercator_hint) {
    const std::string name = normalize_projection_method(method_name);
    const char variant = variant_letter(name);
    if (has(name, "mercator")) return mercator_class(name, variant, p, web_mercator_hint);
    if (has(name, "british national grid")) return "transverse_mercator";
    if (has(name, "lambert")) return lambert_class(name, p);
    if (has(name, "albers")) return "albers_equal_area";
    if (has(name, "stereographic")) {
        if (has(name, "polar") || (has(name, "pole") && (has(name, "north") || has(name, "south")))) {
            if (variant == 'c') return "polar_stereographic_c";
            if (variant != 'b' && !present(p, "standard_parallel_1") && !present(p, "latitude_of_standard_parallel"))
                return "polar_stereographic_a";
            return "polar_stereographic_b";
        }
        return "stereographic";
    }
    if (has(name, "new zealand")) return "new_zealand_map_grid";
    if (has(name, "swiss") && has(name, "oblique")) return "hotine_oblique_mercator_swiss";
    if ((has(name, "equidistant") && has(name, "cylindrical")) || has(name, "equirectangular"))
        return has(name, "spherical") ? "equidistant_cylindrical_spherical" : "equidistant_cylindrical";
    if (has(name, "cassini")) return "cassini_soldner";
    if (has(name, "polyconic")) return "american_polyconic";
    if (has(name, "carree")) return "plate_carree";
    if (has(name, "tangent")) return "tangent_plane";
    if (has(name, "gauss") && (has(name, "kruger") || has(name, "boaga"))) return "transverse_mercator";
    if (has(name, "google") || has(name, "openstreetmap") || has(name, "popular") || has(name, "visualization"))
        return "pseudo_mercator";
    if (name == "laea") return "lambert_azimuthal_equal_area";
    return std::string();
}

std::unique_ptr<map_projection> make_map_projection(const ellipsoid& e, const std::string& method_name,
                                                    const wkt_parameter_list& parameters,
                                                    const unit_of_measure& angular_unit,
                                                    const unit_of_measure& linear_unit,
                                                    const unit_of_measure& scale_unit, bool web_mercator_hint) {
    std::string class_name = map_projection_class(method_name, parameters, web_mercator_hint);
    if (class_name.empty()) return nullptr;
    const auto* named = dynamic_cast<const datum_ellipsoid*>(&e);
    auto p = std::make_unique<pending_projection>(named ? *named : datum_ellipsoid(std::string(), e), method_name,
                                                  parameters, std::move(class_name));
    p->set_angular_unit(angular_unit);
    p->set_linear_unit(linear_unit);
    p->set_scale_unit(scale_unit);
    return p;
}

}  // namespace Orv::geo2
