// The map projection elements of the WKT writer: PROJECTION_NAME,
// PROJECTION and the projection PARAMETERs with their names by class.

#include <cmath>
#include <string>
#include <typeinfo>
#include <utility>

#include "geo2/items/Vocabulary.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/Stereographic.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = vocab::wkt;
namespace pp = vocab::projection_parameter;

constexpr double tiny = 2.220446049250313e-16;

// The run-time class exactly: a derived class is another projection.
template <class Class>
bool is_exactly(const map_projection& p) {
    return p.type_info() == typeid(Class);
}

bool is_mercator(const map_projection& p, std::int32_t variant) {
    return is_exactly<mercator>(p) && p.variant() == variant;
}

// The false origin is written as the definition gives it: these classes
// hold it negated only while the axes are in the orientation that needs it.
bool false_easting_held_negated(const map_projection& p) {
    return (is_exactly<lambert_conic_conformal_1sp_west>(p) && p.axis_orientation() == 3) ||
           (is_exactly<transverse_mercator_south>(p) && p.axis_orientation() == 2);
}

bool false_northing_held_negated(const map_projection& p) {
    return is_exactly<transverse_mercator_south>(p) && p.axis_orientation() == 2;
}

bool is_polar_stereographic_b(const map_projection& p) {
    return is_exactly<polar_stereographic>(p) && p.variant() == 2;
}

// The Hotine forms with the false origin at the centre (the Swiss one among
// them).
bool is_hotine_b(const map_projection& p) {
    return is_exactly<hotine_oblique_mercator>(p) && (p.variant() == 2 || p.variant() == 3);
}

// A two-parallel Lambert whose grid is scaled: Michigan's ellipsoid scaling
// factor, or a scale that an ESRI text gave the plain form. Other readers
// take a scale factor only with the one name for both.
bool is_scaled_lambert_2sp(const map_projection& p) {
    if (is_exactly<lambert_conic_conformal_2sp_michigan>(p)) return true;
    return is_exactly<lambert_conic_conformal_2sp>(p) && std::fabs(p.scale_factor() - 1.0) > tiny;
}

// The method name and EPSG code that other readers take for the same
// projection where the class's own name is one they do not know; an empty
// name otherwise. Texts written with the class's names still read.
std::pair<std::string, std::int32_t> portable_method(const map_projection& p) {
    if (is_hotine_b(p)) return {"Hotine_Oblique_Mercator_Azimuth_Center", 9815};
    if (is_scaled_lambert_2sp(p)) return {"Lambert_Conformal_Conic", p.method_code()};
    return {};
}

// The written name of the id for this projection; empty when it is not written.
std::string parameter_name(const map_projection& p, std::int32_t id, double value) {
    switch (id) {
    case 7:
        if (is_exactly<hotine_oblique_mercator>(p)) return std::string(pp::latitude_of_center);
        if (is_mercator(p, 3)) return std::string(pp::latitude_of_false_origin);
        break;
    case 8:
        if (is_exactly<hotine_oblique_mercator>(p)) return std::string(pp::longitude_of_center);
        if (is_polar_stereographic_b(p)) return std::string(pp::longitude_of_origin);
        break;
    case 11:
        if (is_exactly<mercator>(p) && p.variant() != 1) return std::string();
        if ((is_exactly<lambert_azimuthal_equal_area>(p) || is_exactly<lambert_conic_conformal_2sp>(p)) &&
            std::fabs(value - 1.0) <= tiny)
            return std::string();
        break;
    case 12:
        // Variant B in its own parameter names: under the WKT 1 names of
        // variant A other readers take the standard parallel for none.
        if (is_polar_stereographic_b(p)) return std::string(pp::latitude_of_standard_parallel);
        if (is_exactly<lambert_conic_conformal_1sp>(p) || is_exactly<lambert_conic_conformal_1sp_west>(p) ||
            is_mercator(p, 1))
            return std::string();
        break;
    default: break;
    }
    return projection_parameter_wkt_name(projection_parameter_id_t{id});
}

unit_of_measure parameter_unit(const map_projection& p, std::int32_t kind) {
    switch (kind) {
    case 1: return p.linear_unit();
    case 2: return usable_unit_or(p.angular_unit(), unit_of_measure::degree());
    default: return p.scale_unit();
    }
}

}  // namespace

std::string projection_method_name(const map_projection& p) {
    const std::string stored = p.method_item::method_name();
    return stored.empty() ? p.method_name() : stored;
}

bool wkt_writer::write_projection(const map_projection& p, wkt_object& node, bool with_method) const {
    if (with_method) {
        if (option_ == 1) {
            wkt_object name;
            name.set_keyword(std::string(kw::projection_name));
            name.add_string(p.name());
            add_authority(p.item_authority(), name);
            node.add_child(name);
        }
        wkt_object method;
        method.set_keyword(std::string(kw::projection));
        const auto [portable, code] = portable_method(p);
        method.add_string(portable.empty() ? projection_method_name(p) : portable);
        add_authority(portable.empty() ? p.method_authority() : authority("EPSG", code), method);
        node.add_child(method);
    }
    const bool scaled_lambert = is_scaled_lambert_2sp(p);
    for (std::int32_t id = 0; id < p.count(); ++id) {
        const projection_parameter_id_t pid{id};
        // The scale of a scaled Lambert is the whole grid scale (Michigan's
        // K with it), written even where K alone scales the grid.
        if (id == 11 && scaled_lambert)
            write_projection_parameter(p, id, std::fabs(p.axis_scale().x), node);
        else if (p.is_set(pid) && p.kind(pid) != 0)
            write_projection_parameter(p, id, p.value(pid), node);
    }
    return true;
}

std::string wkt_writer::projection_wkt(const map_projection& p, bool with_method) const {
    wkt_object node;
    return render(write_projection(p, node, with_method), node);
}

bool wkt_writer::write_projection_parameter(const map_projection& p, std::int32_t id, double value,
                                            wkt_object& node) const {
    const std::string name = parameter_name(p, id, value);
    if (name.empty()) return false;
    const unit_of_measure unit = parameter_unit(p, p.kind(projection_parameter_id_t{id}));
    const double factor = unit.factor();
    if (factor != 1.0 && std::fabs(factor) > tiny) value /= factor;
    if ((id == 9 && false_easting_held_negated(p)) || (id == 10 && false_northing_held_negated(p))) value = -value;
    add_parameter_with_optional_unit(name, value, unit, node);
    return true;
}

std::string wkt_writer::projection_parameter_wkt(const map_projection& p, std::int32_t id, double value) const {
    wkt_object node;
    return render(write_projection_parameter(p, id, value, node), node);
}

}  // namespace Orv::geo2::wkt
