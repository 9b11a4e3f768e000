/*
 * Builds Helmert transformations from WKT, either from the seven positional values of a TOWGS84
 * node or from named PARAMETER lists. The read functions unwrap the root, check the keyword and
 * pass the child parameters to a build function. That function offers each parameter in turn to
 * the value, rate or epoch readers, which fill a local matrix_parameters, and then hands the set
 * to a matrix constructor. Problems are reported as message text along with a false or null
 * result, though a parameter list without matrix values still yields a translation matrix.
 */
#include "geo2/wkt/reader/MatrixBuilders.h"

#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/wkt/reader/ReaderChildren.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

constexpr const char* value_warning = "Warning: unidentified parameter in matrix value list.";
constexpr const char* rate_warning = "Warning: unidentified parameter in matrix rates list.";
constexpr const char* epoch_warning = "Warning: parameter detected in matrix list unrelated to epochs.";
// Shared by two outcomes of build_parameterized_transformation: null for an empty list, and a
// translation matrix for a list that holds no matrix value.
constexpr const char* not_enough_parameterized = "Not enough parameters for parameterized transformation.";

double number(const wkt_parameter& p) { return Orv::string_to_double(p.value, 0.0); }

// The component of "<prefix>x", "<prefix>y" or "<prefix>z"; null for any other name.
double* component(vertex<double>& v, std::string_view name, std::string_view prefix) {
    // The exact length check keeps prefixes apart. "dx" fits prefix "d" because 2 = 1 + 1, while
    // "rate_dx", with 7 characters, fits only "rate_d". It also guarantees that the last character
    // is the axis letter. The pointer returned points into the caller's vertex.
    if (name.size() != prefix.size() + 1 || !name.starts_with(prefix)) return nullptr;
    switch (name.back()) {
        case 'x': return &v.x;
        case 'y': return &v.y;
        case 'z': return &v.z;
        default: return nullptr;
    }
}

// The level only goes up, so the order of parameters does not matter: "cx" followed by "dx" stays
// at 3.
void raise_level(matrix_parameters& set, std::int32_t level) {
    if (set.parameter_level < level) set.parameter_level = level;
}

// A parameter without a valid unit keeps the one already in the set, at first the default. There
// is one unit per kind of value, so the last valid one read applies to all values of that kind.
void take_unit(const wkt_parameter& p, unit_of_measure& unit) {
    if (p.unit.is_valid()) unit = p.unit;
}

// Looks for the text anywhere in the name, so "molodensky_badekas_position_vector" gives 1 as
// well, while "helmert" and "coordinate_frame" give 0.
std::int32_t position_vector_flag(const std::string& method) {
    return Orv::string_contains(method, "position_vector", true) ? 1 : 0;
}

}  // namespace

std::unique_ptr<transformation_matrix> make_translation_matrix(const vertex<double>& t,
                                                               const unit_of_measure& linear) {
    return std::make_unique<transformation_matrix>(t.x, t.y, t.z, linear);
}

// The number of arguments picks the constructor: 4 for a translation, 12 here and 15 with a
// rotation point. Many of them are plain doubles, so two swapped values would still compile.
std::unique_ptr<transformation_matrix> make_helmert_matrix(const vertex<double>& t, const vertex<double>& r,
                                                           double scale, const unit_of_measure& linear,
                                                           const unit_of_measure& angular,
                                                           const unit_of_measure& scale_unit,
                                                           std::int32_t position_vector, std::int32_t convention) {
    return std::make_unique<transformation_matrix>(t.x, t.y, t.z, r.x, r.y, r.z, scale, linear, angular, scale_unit,
                                                   position_vector, convention);
}

std::unique_ptr<transformation_matrix> make_molodensky_badekas_matrix(
    const vertex<double>& t, const vertex<double>& r, const vertex<double>& c, double scale,
    const unit_of_measure& linear, const unit_of_measure& angular, const unit_of_measure& scale_unit,
    std::int32_t position_vector, std::int32_t convention) {
    // The rotation point goes between the rotations and the scale, unlike in this function's own
    // parameters only by being split into its coordinates.
    return std::make_unique<transformation_matrix>(t.x, t.y, t.z, r.x, r.y, r.z, c.x, c.y, c.z, scale, linear,
                                                   angular, scale_unit, position_vector, convention);
}

// The values are positional, with no names to check, so the count is the only test of the layout.
// The slot is cleared first and stays null on every failure.
bool wkt_reader::read_towgs84(const const_wkt_object_interface& given, std::unique_ptr<transformation_matrix>& out) {
    out.reset();
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::towgs84)) {
        message += "Not of type towgs84.";
        return false;
    }
    // Exactly seven values are accepted; a node with three translations alone ends in the failure
    // message.
    if (node.value_count() == 7) {
        double v[7];
        for (std::size_t i = 0; i < 7; ++i) v[i] = Orv::string_to_double(node.value_string(i), 0.0);
        // The order is three translations in metres, three rotations in arc seconds and the scale
        // in parts per million, with position vector flag 1 and convention 0. For example, 100, 0,
        // 0, 0, 0, 1, 2.5 gives dx = 100, ez = 1 and a scale of 2.5 ppm.
        out = make_helmert_matrix({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6], unit_of_measure::meter(),
                                  unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
    }
    if (out) return true;
    message += "Construction of matrix transformation from towgs84 failed.";
    return false;
}

// Returns true only if a number was stored. Callers use that both to learn that the list has a
// matrix value and to decide whether to try the parameter elsewhere.
bool wkt_reader::read_matrix_value(const wkt_parameter& p, matrix_parameters& set) {
    const std::string& name = p.name;
    if (name == "matrix") {
        if (p.value == "affine_zyx")
            set.matrix_convention = 0;
        else if (p.value == "helmert_ra")
            set.matrix_convention = 1;
        else if (p.value == "variant_rc")
            set.matrix_convention = 2;
        // The convention alone describes no transformation, so it does not count as a value. An
        // unknown convention name leaves the current one in place, 0 by default.
        return false;
    }
    if (double* d = component(set.translations, name, "d")) {
        *d = number(p);
        raise_level(set, 1);
        take_unit(p, set.linear_unit);
        return true;
    }
    if (double* e = component(set.rotations, name, "e")) {
        *e = number(p);
        raise_level(set, 2);
        take_unit(p, set.angular_unit);
        return true;
    }
    if (double* c = component(set.rotation_point, name, "c")) {
        *c = number(p);
        // The rotation point shares the linear unit with the translations. It is the only kind of
        // value that raises the level to 3.
        raise_level(set, 3);
        take_unit(p, set.linear_unit);
        return true;
    }
    if (name == "ppm") {
        set.scale = number(p);
        // The scale counts as level 2, like a rotation, so a list with only "dx" and "ppm" is
        // already beyond a pure translation.
        raise_level(set, 2);
        take_unit(p, set.scale_unit);
        return true;
    }
    return add_error_message(value_warning);
}

// Finds the destination first and converts the number in one place. Unlike the matrix values, a
// rate neither records its unit nor raises the parameter level.
bool wkt_reader::read_matrix_rate(const wkt_parameter& p, matrix_parameters& set) {
    const std::string_view name = p.name;
    double* target = nullptr;
    if (name == "rate_ppm")
        target = &set.rate_scale;
    else if (double* d = component(set.rate_translations, name, "rate_d"))
        target = d;
    else if (double* e = component(set.rate_rotations, name, "rate_e"))
        target = e;
    if (target == nullptr) return add_error_message(rate_warning);
    *target = number(p);
    return true;
}

// Last in the chain of readers, so a name it does not know has been refused by the earlier ones
// too.
bool wkt_reader::read_matrix_epoch(const wkt_parameter& p, matrix_parameters& set) {
    if (p.name == "t_0") {
        set.reference_epoch = number(p);
        return true;
    }
    if (p.name == "t_trans") {
        set.transformation_epoch = number(p);
        return true;
    }
    message += epoch_warning;
    return false;
}

std::unique_ptr<transformation_matrix> wkt_reader::read_parameterized_transformation(
    const const_wkt_object_interface& given, const std::string& method) {
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::param_mt)) {
        message += "Failed to create parameterized transformation.";
        return nullptr;
    }
    // The method is passed on unchecked; the builder decides whether it is supported.
    return build_parameterized_transformation(child_parameters(node), method);
}

// Also called by the NADCON and NTv2 readers with lists that contain file names and an accuracy,
// so names without a matrix meaning must not stop the build. The method only chooses the
// constructor and the position vector flag.
std::unique_ptr<transformation_matrix> wkt_reader::build_parameterized_transformation(
    const wkt_parameter_list& parameters, const std::string& method) {
    if (parameters.empty()) {
        message += not_enough_parameterized;
        return nullptr;
    }
    matrix_parameters set;
    bool has_value = false;
    for (const wkt_parameter& p : parameters) {
        if (read_matrix_value(p, set)) {
            has_value = true;
        } else if (p.name == "src_height") {
            // The flag records that the height was written, which makes a height of 0 different
            // from a missing one.
            set.source_height = number(p);
            set.has_source_height = true;
        } else if (p.name == "tgt_height") {
            set.target_height = number(p);
            set.has_target_height = true;
        }
    }
    if (!has_value) {
        message += not_enough_parameterized;
        // Returns a matrix in spite of the message, built from the untouched translations. Grid
        // shifts without Helmert parameters depend on this; null here would leave them without
        // their matrix part. The method name is not checked on this path.
        return make_translation_matrix(set.translations, unit_of_measure::meter());
    }
    set.position_vector = position_vector_flag(method);
    std::unique_ptr<transformation_matrix> matrix;
    // Method names must match exactly here, although the flag above accepts a partial match. A
    // name that merely contains "position_vector" therefore sets the flag and still ends as
    // unsupported.
    if (method == "geocentric_translation") {
        matrix = make_translation_matrix(set.translations, set.linear_unit);
    } else if (method == "helmert" || method == "coordinate_frame" || method == "position_vector") {
        matrix = make_helmert_matrix(set.translations, set.rotations, set.scale, set.linear_unit, set.angular_unit,
                                     set.scale_unit, set.position_vector, set.matrix_convention);
    } else if (method == "molodensky_badekas" || method == "molodensky_badekas_coordinate_frame" ||
               method == "molodensky_badekas_position_vector") {
        matrix = make_molodensky_badekas_matrix(set.translations, set.rotations, set.rotation_point, set.scale,
                                                set.linear_unit, set.angular_unit, set.scale_unit,
                                                set.position_vector, set.matrix_convention);
    } else {
        add_error_message("Unsupported type of parameterized transformation.");
        return nullptr;
    }
    // Heights are passed on only as a pair; one without the other is dropped without a message.
    if (set.has_source_height && set.has_target_height) matrix->set_heights(set.source_height, set.target_height);
    return matrix;
}

// Success is judged by the filled slot, not by the builder's return value. A wrong keyword and a
// failed build therefore end the same way, and in the second case the builder's own text comes
// first in the message.
bool wkt_reader::read_time_dependent_transformation(const const_wkt_object_interface& given,
                                                    std::unique_ptr<transformation_matrix_epoch>& out,
                                                    const std::string& method) {
    out.reset();
    const const_wkt_object_interface& node = unwrap_root(given);
    if (node.keyword_is(kw::param_mt)) build_time_dependent_transformation(child_parameters(node), out, method);
    if (out) return true;
    message += "Failed to create time-dependent transformation.";
    return false;
}

// Same steps as the time-dependent reader, but its builder insists on a transformation epoch.
bool wkt_reader::read_time_specific_transformation(const const_wkt_object_interface& given,
                                                   std::unique_ptr<transformation_matrix_epoch>& out,
                                                   const std::string& method) {
    out.reset();
    const const_wkt_object_interface& node = unwrap_root(given);
    if (node.keyword_is(kw::param_mt)) build_time_specific_transformation(child_parameters(node), out, method);
    if (out) return true;
    message += "Failed to create time-specific transformation.";
    return false;
}

// Writes the slot only on success and does not clear it on failure, so a caller that uses it
// directly must not take an old object for a new one.
bool wkt_reader::build_time_dependent_transformation(const wkt_parameter_list& parameters,
                                                     std::unique_ptr<transformation_matrix_epoch>& out,
                                                     const std::string& method) {
    matrix_parameters set;
    bool has_value = false;
    bool has_rate = false;
    for (const wkt_parameter& p : parameters) {
        // Each parameter goes to the first reader that accepts it: value, then rate, then epoch.
        if (read_matrix_value(p, set))
            has_value = true;
        else if (read_matrix_rate(p, set))
            has_rate = true;
        else
            read_matrix_epoch(p, set);
    }
    // Rates and epochs alone are not enough; at least one translation, rotation, rotation point
    // coordinate or scale must be present.
    if (!has_value) {
        message += "Not enough parameters for time-dependent transformation.";
        return false;
    }
    set.position_vector = position_vector_flag(method);
    std::int32_t mode = 0;
    // Zero means that an epoch was not given. Without "t_0" the mode is 0, and with "t_0" alone it
    // is 2. With both epochs it is 1 if any rate was read and 3 if not: "t_0" 2010, "t_trans" 2020
    // and a "rate_dx" give mode 1.
    if (set.reference_epoch == 0.0) {
        mode = 0;
    } else if (set.transformation_epoch == 0.0) {
        mode = 2;
        // The reader's setting supplies the missing epoch, but the mode stays 2, so the result
        // still shows that the text gave no transformation epoch.
        if (settings.t != 0.0) set.transformation_epoch = settings.t;
    } else {
        mode = has_rate ? 1 : 3;
    }
    out = std::make_unique<transformation_matrix_epoch>(
        mode, set.reference_epoch, set.transformation_epoch, set.translations, set.rotations, set.rotation_point,
        set.scale, set.rate_translations, set.rate_rotations, set.rate_scale, set.linear_unit, set.angular_unit,
        set.scale_unit, set.position_vector, set.matrix_convention);
    // The variant is the highest level reached: "dx" with "ez" gives 2, and adding "cx" gives 3.
    out->set_variant(set.parameter_level, false);
    return true;
}

// Rates are not read here, so a rate name ends in the epoch reader's warning and has no effect on
// the matrix.
bool wkt_reader::build_time_specific_transformation(const wkt_parameter_list& parameters,
                                                    std::unique_ptr<transformation_matrix_epoch>& out,
                                                    const std::string& method) {
    matrix_parameters set;
    bool has_value = false;
    for (const wkt_parameter& p : parameters) {
        if (read_matrix_value(p, set))
            has_value = true;
        else
            read_matrix_epoch(p, set);  // "t_0" is read and not used
    }
    // The transformation epoch is mandatory, and a written 0 counts as missing. There is no
    // fallback to the reader's settings as in the time-dependent builder.
    if (!has_value || set.transformation_epoch == 0.0) {
        message += "Not enough parameters for time-specific transformation.";
        return false;
    }
    set.position_vector = position_vector_flag(method);
    // Mode 3 is fixed, the same mode the time-dependent builder picks for two epochs without
    // rates. This constructor takes a single epoch and no rates.
    out = std::make_unique<transformation_matrix_epoch>(3, set.transformation_epoch, set.translations, set.rotations,
                                                        set.rotation_point, set.scale, set.linear_unit,
                                                        set.angular_unit, set.scale_unit, set.position_vector,
                                                        set.matrix_convention);
    out->set_variant(set.parameter_level, false);
    return true;
}

}  // namespace Orv::geo2::wkt
