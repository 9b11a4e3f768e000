// TRANSFORM nodes into transformation definitions: the two GEOGCS datums,
// and the PARAM_MT dispatcher that picks the transformation class by method
// name or EPSG method code.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/wkt/reader/MatrixBuilders.h"
#include "geo2/wkt/reader/ReaderChildren.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

constexpr const char* not_param_mt = "Transformation is not of param_mt type.";
constexpr std::int32_t null_transformation_kind = 0x1011;

bool contains(const std::string& lower_text, const char* lower_word) {
    return lower_text.find(lower_word) != std::string::npos;
}

bool one_of(const std::string& text, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return text == n; });
}

bool code_in(std::int32_t code, std::initializer_list<std::int32_t> codes) {
    return code != 0 && std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The rows of the dispatch table, in the order they are tried.
enum class method_row {
    nadcon,
    ntv2,
    molodensky_badekas,
    coordinate_frame,
    position_vector,
    geocentric_translation,
    time_dependent_coordinate_frame,
    time_dependent_position_vector,
    time_specific_coordinate_frame,
    time_specific_position_vector,
    polynomial,
    geographic,
    norway_offshore,
    unsupported
};

method_row choose_row(const std::string& name, std::int32_t code) {
    if (name == "nadcon" || code_in(code, {9613})) return method_row::nadcon;
    if (name == "ntv2" || code_in(code, {9615})) return method_row::ntv2;
    if ((contains(name, "molodensky") && contains(name, "badekas")) ||
        code_in(code, {1034, 9636, 1039, 1061, 1063, 1062}))
        return method_row::molodensky_badekas;
    if (one_of(name, {"helmert", "coordinate_frame"}) || code_in(code, {1032, 9607, 1038}))
        return method_row::coordinate_frame;
    if (name == "position_vector" || code_in(code, {1033, 9606, 1037})) return method_row::position_vector;
    if (name == "geocentric_translation" || code_in(code, {1031, 9603, 1035}))
        return method_row::geocentric_translation;
    if (name == "time_dependent_coordinate_frame" || code_in(code, {1056, 1057, 1058}))
        return method_row::time_dependent_coordinate_frame;
    if (name == "time_dependent_position_vector" || code_in(code, {1053, 1054, 1055}))
        return method_row::time_dependent_position_vector;
    if (name == "time_specific_coordinate_frame" || code_in(code, {1066}))
        return method_row::time_specific_coordinate_frame;
    if (name == "time_specific_position_vector" || code_in(code, {1065}))
        return method_row::time_specific_position_vector;
    if (name == "polynomial_transformation" || code_in(code, {9645, 9646, 9647, 9648})) return method_row::polynomial;
    if (one_of(name, {"abridged", "iterative", "abridged_molodensky", "iterative_molodensky", "standard_molodensky",
                      "geographic_offset_2d", "geographic_offset_3d"}) ||
        code_in(code, {9604, 9605, 9619, 9660}))
        return method_row::geographic;
    if (name == "norway_offshore_interpolation" || code_in(code, {9620})) return method_row::norway_offshore;
    return method_row::unsupported;
}

// Geographic offsets and the three Molodensky variants; rows 12 never fail.
std::unique_ptr<transformation> geographic_transformation(wkt_reader& reader, const wkt_parameter_list& parameters,
                                                          const std::string& name, std::int32_t code,
                                                          const geodetic_datum& source,
                                                          const geodetic_datum& target) {
    matrix_parameters set;
    set.angular_unit = unit_of_measure::degree();
    for (const wkt_parameter& parameter : parameters) reader.read_matrix_value(parameter, set);

    if (one_of(name, {"geographic_offset_2d", "geographic_offset_3d"}) || code == 9619 || code == 9660) {
        // The operation takes radians and metres; each offset is read in the
        // unit that follows it, which the item keeps for writing it back.
        const double angle = set.angular_unit.factor();
        auto offsets = std::make_unique<transformation_geographic>(set.rotations.x * angle, set.rotations.y * angle,
                                                                   set.translations.z * set.linear_unit.factor());
        offsets->set_angular_unit(set.angular_unit);
        offsets->set_linear_unit(set.linear_unit);
        return offsets;
    }
    // 9604 is the standard method whatever name the text gives it.
    const bool abridged = name != "standard_molodensky" && code != 9604;
    const bool iterative = name == "iterative" || name == "iterative_molodensky";
    const double length = set.linear_unit.factor();
    auto molodensky = std::make_unique<transformation_geographic>(source.ellipsoid(), target.ellipsoid(),
                                                                  set.translations.x * length,
                                                                  set.translations.y * length,
                                                                  set.translations.z * length, abridged, iterative);
    molodensky->set_linear_unit(set.linear_unit);
    return molodensky;
}

}  // namespace

bool wkt_reader::read_transformation_definition(const const_wkt_object_interface& given,
                                                transformation_definition& definition,
                                                coordinate_manager* manager) {
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::transform) || node.child_count() == 0) return add_error_message("Not of type transform.");
    if (node.value_count() > 0) definition.set_name(node.value_string(0));
    read_node_authority(node, definition);
    const authority definition_authority = definition.item_authority();

    geodetic_datum source;
    geodetic_datum target;
    bool source_found = false;
    bool target_found = false;
    std::unique_ptr<transformation> slot;
    bool built = true;
    visit_children(node, [&](const auto& children) {
        for (const auto& child : children) {
            if (!child.keyword_is(kw::geogcs) || (source_found && target_found)) continue;
            geodetic_datum& datum = source_found ? target : source;
            bool& found = source_found ? target_found : source_found;
            if (child.child_count() > 0) {
                unit_of_measure angular_unit(1.0, 0);
                std::unique_ptr<transformation> towgs84;
                found = read_geographic_datum(child, datum, angular_unit, towgs84);
                // The transformation itself joins the two datums.
                if (found) note_unused_towgs84(towgs84.get(), datum.name());
            } else {
                found = read_node_name(child, static_cast<geodetic_item&>(datum));
            }
        }
        for (const auto& child : children) {
            if (child.keyword_is(kw::param_mt)) {
                if (!read_transformation(child, slot, source, target, definition_authority)) built = false;
            } else if (child.keyword_is(kw::concat_mt)) {
                if (!read_grid_transformation(child, slot)) built = false;
            }
        }
    });

    if (!source_found || !target_found)
        return add_error_message("Transformation definition does not have both from and to datum (geog_cs).");
    if (!built) return false;
    if (manager != nullptr) {
        for (const geodetic_datum* datum : {&source, &target})
            if (manager->find_datum(datum->name()) == nullptr) manager->add_datum(*datum);
    }
    definition.set_datum_names(source.name(), target.name(), definition.name().empty());
    definition.set_transformation(slot.get());
    return true;
}

bool wkt_reader::read_transformation(const const_wkt_object_interface& given, std::unique_ptr<transformation>& out,
                                     const geodetic_datum& source, const geodetic_datum& target,
                                     const authority& definition_authority) {
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::param_mt) || node.value_count() == 0) return add_error_message(not_param_mt);

    authority method_authority;
    std::int32_t code = 0;
    visit_children(node, [&](const auto& children) {
        if (wkt_read_authority(children, method_authority) && Orv::strings_equal(method_authority.name(), "EPSG", true))
            code = method_authority.code();
    });
    const std::string name = Orv::to_lower(node.value_string(0));
    const wkt_parameter_list parameters = child_parameters(node);

    if (parameters.empty()) {
        if (name != "null") return add_error_message(not_param_mt);
        out = std::make_unique<null_transformation>(null_transformation_kind);
        return true;
    }

    // Each builder fills its own slot; only a success replaces out.
    std::unique_ptr<transformation> built;
    bool ok = true;
    const auto take_matrix = [&](std::unique_ptr<transformation_matrix> m) { built = std::move(m); };
    const auto take_epoch = [&](bool (wkt_reader::*read)(const const_wkt_object_interface&,
                                                         std::unique_ptr<transformation_matrix_epoch>&,
                                                         const std::string&),
                                const char* method) {
        std::unique_ptr<transformation_matrix_epoch> m;
        ok = (this->*read)(node, m, method);
        built = std::move(m);
    };
    switch (choose_row(name, code)) {
        case method_row::nadcon: ok = read_nadcon_shift(parameters, built, definition_authority); break;
        case method_row::ntv2: ok = read_ntv2_shift(parameters, built, definition_authority); break;
        case method_row::molodensky_badekas: {
            const bool position_vector = contains(name, "position_vector") || contains(name, "pv") ||
                                         code == 1061 || code == 1063 || code == 1062;
            take_matrix(read_parameterized_transformation(node, position_vector
                                                                    ? "molodensky_badekas_position_vector"
                                                                    : "molodensky_badekas_coordinate_frame"));
            break;
        }
        case method_row::coordinate_frame:
            take_matrix(read_parameterized_transformation(node, "coordinate_frame"));
            break;
        case method_row::position_vector: take_matrix(read_parameterized_transformation(node, "position_vector")); break;
        case method_row::geocentric_translation:
            take_matrix(read_parameterized_transformation(node, "geocentric_translation"));
            break;
        case method_row::time_dependent_coordinate_frame:
            take_epoch(&wkt_reader::read_time_dependent_transformation, "coordinate_frame");
            break;
        case method_row::time_dependent_position_vector:
            take_epoch(&wkt_reader::read_time_dependent_transformation, "position_vector");
            break;
        case method_row::time_specific_coordinate_frame:
            take_epoch(&wkt_reader::read_time_specific_transformation, "coordinate_frame");
            break;
        case method_row::time_specific_position_vector:
            take_epoch(&wkt_reader::read_time_specific_transformation, "position_vector");
            break;
        case method_row::polynomial: {
            std::unique_ptr<transformation_polynomial> p;
            ok = read_polynomial_transformation(node, p, definition_authority);
            built = std::move(p);
            break;
        }
        case method_row::geographic: built = geographic_transformation(*this, parameters, name, code, source, target); break;
        case method_row::norway_offshore: {
            std::int32_t variant = 2;
            if (parameters.front().name == "option") variant = Orv::string_to_int(parameters.front().value, 0);
            built = std::make_unique<norway_offshore_transformation>(variant);
            break;
        }
        case method_row::unsupported:
            ok = add_error_message("Transformation is not supported.");
            break;
    }
    if (!ok || !built) return add_error_message("Transformation is not constructed.");

    out = std::move(built);
    wkt_parameter accuracy;
    if (parameters.try_get("transformation_accuracy", accuracy))
        out->set_accuracy(Orv::string_to_double(accuracy.value, 0.0), false);
    if (code != 0) out->set_method_authority(method_authority);
    return true;
}

}  // namespace Orv::geo2::wkt
