#include "geo2/wkt/ProjectionFactory.h"

#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/projections/AlbersEqualArea.h"
#include "geo2/projections/AmericanPolyconic.h"
#include "geo2/projections/CassiniSoldner.h"
#include "geo2/projections/EquidistantCylindrical.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/NewZealandMapGrid.h"
#include "geo2/projections/Sphere.h"
#include "geo2/projections/Stereographic.h"
#include "geo2/projections/TangentPlane.h"
#include "geo2/projections/TransverseMercator.h"

namespace Orv::geo2 {

namespace {

constexpr double half_pi = std::numbers::pi / 2.0;

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The first "a", "b" or "c" after "variant"; 0 when none.
char variant_letter(const std::string& name) {
    constexpr std::string_view word = "variant";
    const auto at = name.find(word);
    if (at == std::string::npos) return 0;
    for (std::size_t i = at + word.size(); i < name.size(); ++i)
        if (name[i] == 'a' || name[i] == 'b' || name[i] == 'c') return name[i];
    return 0;
}

// EPSG's parameter names (as PROJ writes them into WKT1 for methods that
// have no WKT1 names), lower case with underscores, and the WKT1 name each
// is read as.
constexpr std::pair<std::string_view, std::string_view> epsg_parameter_names[] = {
    {"latitude_of_natural_origin", "latitude_of_origin"},
    {"longitude_of_natural_origin", "central_meridian"},
    {"scale_factor_at_natural_origin", "scale_factor"},
    {"longitude_of_false_origin", "central_meridian"},
    {"longitude_of_origin", "central_meridian"},
    {"latitude_of_1st_standard_parallel", "standard_parallel_1"},
    {"latitude_of_2nd_standard_parallel", "standard_parallel_2"},
    {"easting_at_false_origin", "false_easting"},
    {"northing_at_false_origin", "false_northing"},
    {"latitude_of_projection_centre", "latitude_of_center"},
    {"longitude_of_projection_centre", "longitude_of_center"},
    {"azimuth_of_initial_line", "azimuth"},
    {"azimuth_at_projection_centre", "azimuth"},
    {"angle_from_rectified_to_skew_grid", "rectified_grid_angle"},
    {"scale_factor_on_initial_line", "scale_factor"},
    {"scale_factor_at_projection_centre", "scale_factor"},
    {"easting_at_projection_centre", "false_easting"},
    {"northing_at_projection_centre", "false_northing"},
};

// The list with EPSG's names read as their WKT1 names, where the WKT1 name
// itself is not given.
wkt_parameter_list with_wkt1_names(const wkt_parameter_list& parameters) {
    wkt_parameter_list renamed = parameters;
    for (wkt_parameter& p : renamed)
        for (const auto& [epsg, wkt1] : epsg_parameter_names)
            if (p.name == epsg && parameters.find(std::string(wkt1)) == parameters.end()) p.name = wkt1;
    return renamed;
}

// The inputs of one call, the normalised name, and the parameters read in
// the units the projections compute in.
class map_projection_factory {
public:
    map_projection_factory(const ellipsoid& e, const std::string& method_name, const wkt_parameter_list& parameters,
                           const unit_of_measure& angular_unit, const unit_of_measure& linear_unit,
                           const unit_of_measure& scale_unit, bool web_mercator_hint)
        : ellipsoid_(e),
          name_(normalize_projection_method(method_name)),
          variant_(variant_letter(name_)),
          parameters_(with_wkt1_names(parameters)),
          angular_unit_(angular_unit),
          linear_unit_(linear_unit),
          scale_unit_(scale_unit),
          web_mercator_hint_(web_mercator_hint) {}

    std::string choose() const;
    std::unique_ptr<map_projection> make(const std::string& class_name) const;

private:
    using builder = std::unique_ptr<map_projection> (map_projection_factory::*)(const datum_ellipsoid&) const;
    struct entry {
        std::string_view class_name;
        builder build;
    };

    bool present(const char* name) const { return parameters_.find(name) != parameters_.end(); }
    double read(const char* name, const unit_of_measure& target, const unit_of_measure& default_unit,
                double absent) const {
        const auto it = parameters_.find(name);
        return it == parameters_.end() ? absent : it->value_in(target, default_unit);
    }
    double angle(const char* name) const { return read(name, unit_of_measure::radian(), angular_unit_, 0.0); }
    double length(const char* name) const { return read(name, unit_of_measure::meter(), linear_unit_, 0.0); }
    double scale() const { return read("scale_factor", unit_of_measure::unity(), scale_unit_, 1.0); }
    // EPSG's "Latitude of false origin" stands for the origin too; Mercator
    // variant C keeps its own name for it.
    geographic_origin origin() const {
        return {angle("central_meridian"), angle_or("latitude_of_origin", "latitude_of_false_origin")};
    }
    grid_origin false_origin() const { return {length("false_easting"), length("false_northing")}; }
    // The first member of each pair that is present; 0 when neither is.
    double angle_or(const char* name, const char* fallback) const {
        return present(name) || !present(fallback) ? angle(name) : angle(fallback);
    }
    double standard_parallel_latitude() const {
        if (present("standard_parallel_1")) return angle("standard_parallel_1");
        if (present("latitude_of_standard_parallel")) return angle("latitude_of_standard_parallel");
        return angle("latitude_of_origin");
    }
    geographic_origin centre() const { return {angle("longitude_of_center"), angle("latitude_of_center")}; }

    std::string mercator_class() const;
    std::string lambert_class() const;
    std::string polar_stereographic_class() const;

    template <class P>
    std::unique_ptr<map_projection> origin_false_origin_scale(const datum_ellipsoid& e) const {
        return std::make_unique<P>(e, origin(), false_origin(), scale());
    }
    template <class P>
    std::unique_ptr<map_projection> two_parallels(const datum_ellipsoid& e) const {
        return std::make_unique<P>(e, origin(), false_origin(), scale(), angle("standard_parallel_1"),
                                   angle("standard_parallel_2"));
    }
    std::unique_ptr<map_projection> mercator_b(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> mercator_c(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> hotine_a(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> hotine_b(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> hotine_swiss(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> lambert_azimuthal(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> albers(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> polar_stereographic_b(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> polar_stereographic_c(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> equidistant(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> equidistant_spherical(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> carree(const datum_ellipsoid& e) const;
    std::unique_ptr<map_projection> tangent(const datum_ellipsoid& e) const;

    static const entry builders[];

    const ellipsoid& ellipsoid_;
    std::string name_;
    char variant_;
    wkt_parameter_list parameters_;
    const unit_of_measure& angular_unit_;
    const unit_of_measure& linear_unit_;
    const unit_of_measure& scale_unit_;
    bool web_mercator_hint_;
};

std::string map_projection_factory::mercator_class() const {
    if (has(name_, "hotine")) {
        if (variant_ == 'c') return "hotine_oblique_mercator_swiss";
        return has(name_, "center") || variant_ == 'b' ? "hotine_oblique_mercator_b" : "hotine_oblique_mercator_a";
    }
    if (has(name_, "oblique")) return "hotine_oblique_mercator_b";
    if (has(name_, "pseudo") || has(name_, "web") || has(name_, "auxiliary") || has(name_, "spherical"))
        return "pseudo_mercator";
    if (has(name_, "transverse"))
        return has(name_, "south") && has(name_, "orientated") ? "transverse_mercator_south" : "transverse_mercator";
    const char* b_or_c = present("latitude_of_false_origin") ? "mercator_c" : "mercator_b";
    if (has(name_, "1sp") || variant_ == 'a') {
        // The ellipsoidal World Mercator is written with the same zeros as
        // the spherical web Mercator; only the hint tells them apart.
        const bool spherical_shape = !present("latitude_of_origin") && angle("central_meridian") == 0.0 &&
                                     length("false_easting") == 0.0 && length("false_northing") == 0.0;
        return spherical_shape && web_mercator_hint_ ? "pseudo_mercator" : "mercator_a";
    }
    if (has(name_, "2sp") || variant_ == 'b') return b_or_c;
    if (variant_ == 'c') return "mercator_c";
    if (present("standard_parallel_1")) return b_or_c;
    return present("latitude_of_false_origin") ? "mercator_c" : "mercator_a";
}

std::string map_projection_factory::lambert_class() const {
    const auto one = [this] {
        return std::string(has(name_, "west") ? "lambert_conic_conformal_1sp_west" : "lambert_conic_conformal_1sp");
    };
    const auto two = [this] {
        if (has(name_, "belgium")) return std::string("lambert_conic_conformal_2sp_belgium");
        if (has(name_, "michigan")) return std::string("lambert_conic_conformal_2sp_michigan");
        return std::string("lambert_conic_conformal_2sp");
    };
    if (has(name_, "1sp") || has(name_, "one")) return one();
    if (has(name_, "2sp") || has(name_, "two")) return two();
    if (has(name_, "azimuthal")) return "lambert_azimuthal_equal_area";
    if (has(name_, "conformal") && has(name_, "conic"))
        return present("standard_parallel_1") && present("standard_parallel_2") ? two() : one();
    return std::string();
}

std::string map_projection_factory::polar_stereographic_class() const {
    if (variant_ == 'c') return "polar_stereographic_c";
    // Other producers give the standard parallel of variant B as the
    // latitude of origin: only a pole there is variant A.
    const bool origin_at_pole =
        !present("latitude_of_origin") || std::fabs(std::fabs(angle("latitude_of_origin")) - half_pi) <= 1e-9;
    if (variant_ != 'b' && !present("standard_parallel_1") && !present("latitude_of_standard_parallel") &&
        origin_at_pole)
        return "polar_stereographic_a";
    return "polar_stereographic_b";
}

std::string map_projection_factory::choose() const {
    if (is_unbuilt_projection_method(name_)) return std::string();
    if (has(name_, "mercator")) return mercator_class();
    if (has(name_, "british national grid")) return "transverse_mercator";
    if (has(name_, "lambert")) return lambert_class();
    if (has(name_, "albers")) return "albers_equal_area";
    if (has(name_, "stereographic")) {
        if (has(name_, "polar") || (has(name_, "pole") && (has(name_, "north") || has(name_, "south"))))
            return polar_stereographic_class();
        return "stereographic";
    }
    if (has(name_, "new zealand")) return "new_zealand_map_grid";
    if (has(name_, "swiss") && has(name_, "oblique")) return "hotine_oblique_mercator_swiss";
    if ((has(name_, "equidistant") && has(name_, "cylindrical")) || has(name_, "equirectangular"))
        return has(name_, "spherical") ? "equidistant_cylindrical_spherical" : "equidistant_cylindrical";
    if (has(name_, "cassini")) return "cassini_soldner";
    if (has(name_, "polyconic")) return "american_polyconic";
    if (has(name_, "carree")) return "plate_carree";
    if (has(name_, "tangent")) return "tangent_plane";
    if (has(name_, "gauss") && (has(name_, "kruger") || has(name_, "boaga"))) return "transverse_mercator";
    if (has(name_, "google") || has(name_, "openstreetmap") || has(name_, "popular") || has(name_, "visualization"))
        return "pseudo_mercator";
    if (name_ == "laea") return "lambert_azimuthal_equal_area";
    return std::string();
}

std::unique_ptr<map_projection> map_projection_factory::mercator_b(const datum_ellipsoid& e) const {
    return std::make_unique<mercator>(e, angle("central_meridian"), angle("standard_parallel_1"), false_origin());
}

std::unique_ptr<map_projection> map_projection_factory::mercator_c(const datum_ellipsoid& e) const {
    return std::make_unique<mercator>(e, angle("central_meridian"),
                                      angle_or("latitude_of_false_origin", "latitude_of_origin"),
                                      angle("standard_parallel_1"), false_origin());
}

std::unique_ptr<map_projection> map_projection_factory::hotine_a(const datum_ellipsoid& e) const {
    const double azimuth = angle("azimuth");
    const double rectified = present("rectified_grid_angle") ? angle("rectified_grid_angle") : azimuth;
    return std::make_unique<hotine_oblique_mercator>(e, centre(), false_origin(), scale(), azimuth, rectified);
}

std::unique_ptr<map_projection> map_projection_factory::hotine_b(const datum_ellipsoid& e) const {
    // ESRI's azimuth-centre form has no grid angle: its definition rectifies
    // by the azimuth.
    const double azimuth = angle("azimuth");
    const double rectified = present("rectified_grid_angle") ? angle("rectified_grid_angle") : azimuth;
    return std::make_unique<hotine_oblique_mercator>(e, centre(), length("false_easting"), length("false_northing"),
                                                     scale(), azimuth, rectified);
}

std::unique_ptr<map_projection> map_projection_factory::hotine_swiss(const datum_ellipsoid& e) const {
    return std::make_unique<hotine_oblique_mercator>(e, centre(), length("false_easting"), length("false_northing"),
                                                     scale(), half_pi, half_pi);
}

std::unique_ptr<map_projection> map_projection_factory::lambert_azimuthal(const datum_ellipsoid& e) const {
    const geographic_origin o = present("longitude_of_center") ? centre() : origin();
    return std::make_unique<lambert_azimuthal_equal_area>(e, o, false_origin(), scale());
}

// Other producers give the origin as the centre: each member falls back.
std::unique_ptr<map_projection> map_projection_factory::albers(const datum_ellipsoid& e) const {
    const geographic_origin o{angle_or("central_meridian", "longitude_of_center"),
                              angle_or("latitude_of_origin", "latitude_of_center")};
    return std::make_unique<albers_equal_area>(e, o, false_origin(), scale(), angle("standard_parallel_1"),
                                               angle("standard_parallel_2"));
}

std::unique_ptr<map_projection> map_projection_factory::polar_stereographic_b(const datum_ellipsoid& e) const {
    return std::make_unique<polar_stereographic>(e, angle("central_meridian"), standard_parallel_latitude(),
                                                 false_origin());
}

std::unique_ptr<map_projection> map_projection_factory::polar_stereographic_c(const datum_ellipsoid& e) const {
    return std::make_unique<polar_stereographic>(e, angle("central_meridian"), standard_parallel_latitude(),
                                                 false_origin(), polar_stereographic_variant_c);
}

std::unique_ptr<map_projection> map_projection_factory::equidistant(const datum_ellipsoid& e) const {
    if (!present("standard_parallel_1"))
        return std::make_unique<equidistant_cylindrical>(e, origin(), false_origin(), 1.0);
    return std::make_unique<equidistant_cylindrical>(e, angle("central_meridian"), angle("standard_parallel_1"),
                                                     false_origin());
}

std::unique_ptr<map_projection> map_projection_factory::equidistant_spherical(const datum_ellipsoid& e) const {
    const auto on = [this](const auto& surface) -> std::unique_ptr<map_projection> {
        if (!present("standard_parallel_1"))
            return std::make_unique<equidistant_cylindrical_spherical>(surface, origin(), false_origin(), scale());
        return std::make_unique<equidistant_cylindrical_spherical>(surface, origin(), angle("standard_parallel_1"),
                                                                   false_origin(), scale());
    };
    if (present("radius_of_auxiliary_sphere"))
        return on(datum_sphere("spherical", length("radius_of_auxiliary_sphere")));
    return on(e);
}

std::unique_ptr<map_projection> map_projection_factory::carree(const datum_ellipsoid& e) const {
    return std::make_unique<plate_carree>(e);
}

std::unique_ptr<map_projection> map_projection_factory::tangent(const datum_ellipsoid& e) const {
    return std::make_unique<tangent_plane>(e, origin(), false_origin(), scale(), length("vertical_offset"),
                                           angle("rectified_grid_angle"));
}

const map_projection_factory::entry map_projection_factory::builders[] = {
    {"transverse_mercator", &map_projection_factory::origin_false_origin_scale<transverse_mercator>},
    // The false origin as written: westing and southing, as EPSG method 9808
    // computes them.
    {"transverse_mercator_south", &map_projection_factory::origin_false_origin_scale<transverse_mercator_south>},
    {"pseudo_mercator", &map_projection_factory::origin_false_origin_scale<pseudo_mercator>},
    {"mercator_a", &map_projection_factory::origin_false_origin_scale<mercator>},
    {"mercator_b", &map_projection_factory::mercator_b},
    {"mercator_c", &map_projection_factory::mercator_c},
    {"hotine_oblique_mercator_a", &map_projection_factory::hotine_a},
    {"hotine_oblique_mercator_b", &map_projection_factory::hotine_b},
    {"hotine_oblique_mercator_swiss", &map_projection_factory::hotine_swiss},
    {"lambert_conic_conformal_1sp", &map_projection_factory::origin_false_origin_scale<lambert_conic_conformal_1sp>},
    {"lambert_conic_conformal_1sp_west",
     &map_projection_factory::origin_false_origin_scale<lambert_conic_conformal_1sp_west>},
    {"lambert_conic_conformal_2sp", &map_projection_factory::two_parallels<lambert_conic_conformal_2sp>},
    {"lambert_conic_conformal_2sp_belgium",
     &map_projection_factory::two_parallels<lambert_conic_conformal_2sp_belgium>},
    {"lambert_conic_conformal_2sp_michigan",
     &map_projection_factory::two_parallels<lambert_conic_conformal_2sp_michigan>},
    {"lambert_azimuthal_equal_area", &map_projection_factory::lambert_azimuthal},
    {"albers_equal_area", &map_projection_factory::albers},
    {"polar_stereographic_a", &map_projection_factory::origin_false_origin_scale<polar_stereographic>},
    {"polar_stereographic_b", &map_projection_factory::polar_stereographic_b},
    {"polar_stereographic_c", &map_projection_factory::polar_stereographic_c},
    {"stereographic", &map_projection_factory::origin_false_origin_scale<stereographic>},
    {"new_zealand_map_grid", &map_projection_factory::origin_false_origin_scale<new_zealand_map_grid>},
    {"cassini_soldner", &map_projection_factory::origin_false_origin_scale<cassini_soldner>},
    {"american_polyconic", &map_projection_factory::origin_false_origin_scale<american_polyconic>},
    {"equidistant_cylindrical", &map_projection_factory::equidistant},
    {"equidistant_cylindrical_spherical", &map_projection_factory::equidistant_spherical},
    {"plate_carree", &map_projection_factory::carree},
    {"tangent_plane", &map_projection_factory::tangent},
};

std::unique_ptr<map_projection> map_projection_factory::make(const std::string& class_name) const {
    for (const entry& b : builders) {
        if (b.class_name != class_name) continue;
        const auto* named = dynamic_cast<const datum_ellipsoid*>(&ellipsoid_);
        return (this->*b.build)(named ? *named : datum_ellipsoid(std::string(), ellipsoid_));
    }
    return nullptr;
}

}  // namespace

std::string normalize_projection_method(const std::string& method_name) {
    std::string name = Orv::to_lower(method_name);
    for (char& c : name)
        if (c == '_') c = ' ';
    return name;
}

bool is_unbuilt_projection_method(const std::string& method_name) {
    const std::string name = normalize_projection_method(method_name);
    return has(name, "laborde") || has(name, "zoned") || has(name, "hyperbolic") || has(name, "near conformal") ||
           has(name, "near-conformal");
}

std::string map_projection_class(const std::string& method_name, const wkt_parameter_list& parameters,
                                 const unit_of_measure& angular_unit, bool web_mercator_hint) {
    return map_projection_factory(datum_ellipsoid::wgs_84(), method_name, parameters, angular_unit,
                                  unit_of_measure::meter(), unit_of_measure::unity(), web_mercator_hint)
        .choose();
}

std::unique_ptr<map_projection> make_map_projection(const ellipsoid& e, const std::string& method_name,
                                                    const wkt_parameter_list& parameters,
                                                    const unit_of_measure& angular_unit,
                                                    const unit_of_measure& linear_unit,
                                                    const unit_of_measure& scale_unit, bool web_mercator_hint) {
    const map_projection_factory factory(e, method_name, parameters, angular_unit, linear_unit, scale_unit,
                                         web_mercator_hint);
    const std::string class_name = factory.choose();
    return class_name.empty() ? nullptr : factory.make(class_name);
}

}  // namespace Orv::geo2
