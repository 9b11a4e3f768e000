// WKT version 1 of the dataset's transformations: the Helmert family, grid
// files and offsets (TRANSFORM with PARAM_MT or GEOGTRAN with METHOD, the
// CRSs first), the null transformation between two CRSs, and geoid models
// and vertical offsets (the method first, then the CRSs). Problems go to the
// caller's error text; every statement is finalized before a composer
// returns.

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string_view>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"
#include "geo2/items/AngleText.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2 {
namespace {

using epsg_detail::column_code;
using epsg_detail::statement_scope;

// One row of a keyword table, found by its method code.
struct code_text {
    epsg_code code;
    const char* text;
};

// Several method codes may share one keyword, so the keyword alone does not identify the method;
// the TRANSFORM style also writes the method's AUTHORITY.
const code_text transformation_keywords[] = {
    {1035, "geocentric_translation"},
    {9603, "geocentric_translation"},
    {1037, "position_vector"},
    {9606, "position_vector"},
    {1038, "coordinate_frame"},
    {9607, "coordinate_frame"},
    {1039, "molodensky_badekas_coordinate_frame"},
    {9636, "molodensky_badekas_coordinate_frame"},
    {1062, "molodensky_badekas_position_vector"},
    {1063, "molodensky_badekas_position_vector"},
    {1054, "time_dependent_position_vector"},
    {1055, "time_dependent_position_vector"},
    {1057, "time_dependent_coordinate_frame"},
    {1058, "time_dependent_coordinate_frame"},
    {9605, "abridged_molodensky"},
    {9613, "nadcon"},
    {9615, "ntv2"},
    {9619, "geographic_offset_2d"},
    {9660, "geographic_offset_3d"},
    {9620, "norway_offshore_interpolation"},
};

// 1034, 1061, 1065, 1066 and 9604 have no keyword here: a reader knows them
// by the method AUTHORITY.
const code_text geocentric_keywords[] = {
    {1031, "geocentric_translation"},
    {1032, "coordinate_frame"},
    {1033, "position_vector"},
    {1053, "time_dependent_position_vector"},
    {1056, "time_dependent_coordinate_frame"},
};

// Returns an empty string for a method without a row. The composers still write it, as an empty
// quoted name, so the element keeps its shape.
template <std::size_t N>
std::string keyword_of(const code_text (&table)[N], epsg_code code) {
    const auto found = std::find_if(std::begin(table), std::end(table), [&](const code_text& r) { return r.code == code; });
    return found != std::end(table) ? found->text : "";
}

// Parameter codes and the unit their values are written in. The first
// composer writes rates and epochs in the geocentric composer's units too,
// since a reader takes them as written; offsets in degrees and metres, the
// units a reader assumes without a UNIT.
struct parameter_unit {
    // Both ends of the range are inclusive. The geocentric flag marks rows that the geocentric
    // composer uses as well; the first composer uses all rows.
    epsg_code first, last, unit;
    bool geocentric;
};
// The third number is a unit code, even in the rate rows where it resembles the parameter codes
// beside it. The ranges do not overlap, so the order of the rows does not affect the result.
const parameter_unit target_units[] = {
    {8605, 8607, 9001, true},   // translations
    {8608, 8610, 9104, true},   // rotations
    {8611, 8611, 9202, true},   // scale difference
    {8617, 8618, 9001, false},  // evaluation point
    {8667, 8667, 9001, false},
    {1040, 1042, 1042, true},   // rates of translation
    {1043, 1045, 1043, true},   // rates of rotation
    {1046, 1046, 1041, true},   // rate of scale difference
    {1047, 1047, 1029, true},   // parameter reference epoch
    {8601, 8602, 9102, false},  // geographic offsets
    {8603, 8603, 9001, false},
};

// Returns 0 when no row applies, which parameter_in_unit takes as "leave the value alone". For
// example, 8601 gives 9102 with geocentric false, but 0 with geocentric true, because its row is
// not flagged.
epsg_code target_unit_of(epsg_code parameter, bool geocentric) {
    for (const parameter_unit& r : target_units) {
        if (parameter >= r.first && parameter <= r.last && (r.geocentric || !geocentric)) return r.unit;
    }
    return 0;
}

// Evaluation point ordinates and epochs are not differences: a reverse
// transformation keeps them.
bool keeps_sign(epsg_code parameter) {
    // When a transformation is reversed, a translation of 100 becomes -100, while an evaluation
    // point ordinate of 100 stays 100.
    return parameter == 8617 || parameter == 8618 || parameter == 8667 || parameter == 1047 || parameter == 1049;
}

// The short offset keywords apply to these methods alone; under another method the same parameter
// codes are named through parameter_keywords.
bool is_geographic_offset(epsg_code method) { return method == 9619 || method == 9660; }

// The keyword order of a geographic offset: longitude, latitude, height.
std::string offset_keyword(epsg_code parameter) {
    switch (parameter) {
        case 8602: return "ex";
        case 8601: return "ey";
        case 8603: return "dz";
        default: return std::string();
    }
}

template <std::size_t N>
bool is_one_of(const std::array<std::int32_t, N>& codes, epsg_code code) {
    // The 32-bit entries are widened for the comparison and the code is never narrowed, so no
    // range test is needed here.
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The length test must come first: the subtraction is unsigned and would wrap for a text shorter
// than the ending, and compare would then throw. The match is case-sensitive.
bool ends_with(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Fallback for a file parameter that has no cached name. An empty result makes the caller report
// the parameter as not found instead of writing it.
std::string file_parameter_name(const std::string& file) {
    if (ends_with(file, ".las")) return "latitude_difference_file";
    if (ends_with(file, ".los")) return "longitude_difference_file";
    if (ends_with(file, ".gsb") || ends_with(file, ".bin")) return "latitude_and_longitude_difference_file";
    return std::string();
}

// An empty result makes the caller report an unknown format; the file itself has already been
// written by then.
std::string grid_format_of(const std::string& file) {
    if (ends_with(file, ".bin")) return "LLDLLD";
    if (ends_with(file, ".byn")) return "NRCan";
    if (ends_with(file, ".grd")) return "DSBB";
    if (ends_with(file, ".gtx")) return "GTX";
    return std::string();
}

// The join gives one row per usage, so an operation with several usages comes back several times,
// and one without a usage not at all. The composers start their text afresh on each row they
// compose, so repeats do not pile up in the output.
std::string operation_sql(epsg_code code) {
    return "SELECT coord_op_name,source_crs_code,target_crs_code,extent_code,coord_op_method_code,coord_op_accuracy "
           "FROM epsg_coordoperation JOIN epsg_usage ON object_code = coord_op_code AND object_table_name = "
           "'epsg_coordoperation' WHERE coord_op_type='transformation' AND coord_op_code=" +
           std::to_string(code) + ";";
}

// A row carries either a number with its unit or a file name; the composers look at the file
// column first and ignore the number when it is filled.
std::string parameter_sql(epsg_code code) {
    return "SELECT parameter_code,parameter_value,param_value_file_ref,uom_code FROM epsg_coordoperationparamvalue "
           "WHERE coord_op_code=" +
           std::to_string(code) + ";";
}

// Composers that call this have already turned away styles other than 0 and 1, except for what
// they check themselves.
const char* element_keyword(int style) { return style == 0 ? "TRANSFORM" : "GEOGTRAN"; }

// The messages end in a space because they are appended one after another to the same error text.
constexpr const char* not_reversible = "Not Reversible. Original order used. ";
constexpr const char* no_transform = "No transform found. ";

// A code and its direction; the most negative code has no positive twin.
struct signed_code {
    epsg_code code = 0;
    double direction = 1.0;
    bool valid = false;
};
// A negative code asks for the reverse transformation: -1234 becomes code 1234 with direction
// -1.0. The minimum value is refused before the negation, which would overflow.
signed_code split_code(epsg_code code) {
    if (code == std::numeric_limits<epsg_code>::min()) return {};
    return {code < 0 ? -code : code, code < 0 ? -1.0 : 1.0, true};
}

}  // namespace

// Converts through the two unit factors: with factors 0.001 and 1, a value of 2500 becomes 2.5. A
// target of 0, an unknown unit or a zero target factor returns the value unchanged, without
// telling the caller.
double epsg_database::parameter_in_unit(double value, epsg_code unit, epsg_code target) const {
    if (target == 0 || unit == target) return value;
    const auto from = units.find(unit);
    const auto to = units.find(target);
    if (from == units.end() || to == units.end() || to->second.factor() == 0.0) return value;
    return value * from->second.factor() / to->second.factor();
}

// Builds the element for a dataset code, negative for the reverse direction, in TRANSFORM form for
// style 0 and GEOGTRAN form for style 1. On failure it returns an empty string and appends to
// error, which it never clears, so the caller must test the result as well as the text.
std::string epsg_database::transformation_wkt(epsg_code code, int style, int clean_names, std::string& error,
                                              epsg_code substitute_crs) {
    guard hold(mutex_);
    signed_code request = split_code(code);
    if (!request.valid || (style != 0 && style != 1)) {
        error += no_transform;
        return std::string();
    }
    // Swaps just the CRS that equals substitute_crs for its rotated counterpart, if it has one.
    // This happens before source and target change places for a reverse request, so it works in
    // either direction.
    const auto substituted = [&](epsg_code crs) {
        if (substitute_crs == 0 || crs != substitute_crs) return crs;
        const auto twin = rotated_crs_of.find(crs);
        return twin != rotated_crs_of.end() ? twin->second : crs;
    };
    std::string text;
    projection_parameter_map parameters;
    bool geocentric = false;
    if (sqlite3_stmt* rows = prepare(operation_sql(request.code).c_str())) {
        statement_scope scope{rows};
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const std::string name = clean_name(column_string(rows, 0), clean_names, std::string());
            const epsg_code source = substituted(column_code(rows, 1));
            const epsg_code target = substituted(column_code(rows, 2));
            const epsg_code method = column_code(rows, 4);
            const double accuracy = sqlite3_column_double(rows, 5);
            // Checked before any text is composed. The call to the other composer waits until
            // after this block, when the scope has finalized the statement.
            if (is_one_of(geocentric_transformation_methods, method)) {
                geocentric = true;
                break;
            }
            if (request.code == 0) continue;
            sqlite3_stmt* values = prepare(parameter_sql(request.code).c_str());
            if (values == nullptr) continue;
            statement_scope value_scope{values};
            // Comes after value_scope is set up, so skipping the row here still finalizes the
            // parameter statement.
            if (method_names.count(method) == 0) continue;
            // A grid file is applied in its own sense: swapping the CRSs
            // would apply it forward from the target.
            if (request.direction < 0.0 && is_one_of(grid_file_methods, method)) {
                error += not_reversible;
                // Resetting the direction also keeps the CRS order and the signs below consistent
                // with the original sense, and stops the message from being repeated for a further
                // row.
                request.direction = 1.0;
            }
            text = std::string(element_keyword(style)) + "[" + quoted(name) + ",";
            const bool reverse = request.direction < 0.0;
            text += crs_wkt(reverse ? target : source, false, clean_names, error) + ",";
            text += crs_wkt(reverse ? source : target, false, clean_names, error) + ",";
            const std::string keyword = keyword_of(transformation_keywords, method);
            // METHOD is closed at once and its parameters follow as siblings, whereas PARAM_MT
            // stays open so that the parameters go inside it. Its closing bracket comes after the
            // method AUTHORITY below.
            text += style == 1 ? "METHOD[" + quoted(keyword) + "]," : "PARAM_MT[" + quoted(keyword) + ",";
            while (sqlite3_step(values) == SQLITE_ROW) {
                const epsg_code parameter = column_code(values, 0);
                const std::string file = column_string(values, 2);
                if (!file.empty()) {
                    if (style == 1) {
                        // In this style the file name itself serves as the parameter name, with a
                        // value of 0.
                        parameters[file] = 0.0;
                        continue;
                    }
                    // Prefers the dataset's name for the parameter and guesses from the file
                    // extension when there is none. File parameters go straight into the text, so
                    // they precede the numeric ones, which are collected and written after the
                    // loop.
                    const auto cached = parameter_wkt_names.find(parameter);
                    const std::string file_name = cached != parameter_wkt_names.end()
                                                      ? cleaned_epsg_name(std::string(), cached->second, 2)
                                                      : file_parameter_name(file);
                    if (file_name.empty()) {
                        error += "Parameter not found. ";
                    } else {
                        text += "PARAMETER[" + quoted(file_name) + "," + quoted(file) + "],";
                    }
                    continue;
                }
                const auto cached = parameter_wkt_names.find(parameter);
                if (cached == parameter_wkt_names.end()) continue;
                std::string parameter_name = cached->second;
                double value = sqlite3_column_double(values, 1);
                epsg_code unit = column_code(values, 3);
                // Angles with packed minutes and seconds are no plain multiple of a degree, so a
                // unit factor cannot convert them. The tiny relative nudge away from zero, for
                // either sign, helps a value whose binary form lies just under its decimal digits.
                // Setting the unit to 9102 tells the conversion below that the value is now in
                // degrees.
                if (unit == 9110) {
                    value = sexagesimal_dms_to_degrees(value + value * 5e-16);
                    unit = 9102;
                } else if (unit == 9121) {
                    value = packed_dms_to_degrees(value + value * 5e-16);
                    unit = 9102;
                }
                value = parameter_in_unit(value, unit, target_unit_of(parameter, false));
                // Style 0 uses short keywords. The offset keyword takes precedence over
                // parameter_keywords, so 8603 becomes "dz" under a geographic offset method. A
                // name without either keeps its dataset form.
                if (style == 0) {
                    const std::string offset = is_geographic_offset(method) ? offset_keyword(parameter) : "";
                    const auto keyword_entry = parameter_keywords.find(parameter_name);
                    if (!offset.empty()) {
                        parameter_name = offset;
                    } else if (keyword_entry != parameter_keywords.end()) {
                        parameter_name = keyword_entry->second;
                    }
                }
                if (!keeps_sign(parameter)) value *= request.direction;
                // Keyed by the final name, so two parameters that end up with the same name leave
                // the later value.
                parameters[parameter_name] = value;
            }
            // A transformation given by grid files alone has no numeric parameters in style 0, and
            // then nothing is added here.
            if (!parameters.empty()) text += parameters_wkt(method, parameters, error, false);
            if (style == 0) {
                // The last bracket closes PARAM_MT, opened before the parameter loop. A NULL
                // accuracy in the dataset reads as 0.
                text += "PARAMETER[\"transformation_accuracy\"," + writer->format_number(accuracy, -1) + "]," +
                        epsg_authority_text(method) + "],";
            }
        }
    }
    if (geocentric) return geocentric_transformation_wkt(request.code, style, clean_names, error);
    if (text.empty()) {
        error += no_transform;
        return std::string();
    }
    // The operation's own AUTHORITY comes last, and this bracket closes the outer element:
    // TRANSFORM[name, source, target, PARAM_MT[...], AUTHORITY].
    return text + epsg_authority_text(request.code) + "]";
}

// Counterpart of transformation_wkt for the geocentric methods, which reach it from there. It
// accepts positive codes only, writes the CRSs in dataset order, leaves the signs alone and does
// not look at file references.
std::string epsg_database::geocentric_transformation_wkt(epsg_code code, int style, int clean_names,
                                                         std::string& error) {
    guard hold(mutex_);
    std::string text;
    projection_parameter_map parameters;
    if (code > 0 && (style == 0 || style == 1)) {
        if (sqlite3_stmt* rows = prepare(operation_sql(code).c_str())) {
            statement_scope scope{rows};
            while (sqlite3_step(rows) == SQLITE_ROW) {
                const std::string name = clean_name(column_string(rows, 0), clean_names, std::string());
                const epsg_code method = column_code(rows, 4);
                const double accuracy = sqlite3_column_double(rows, 5);
                sqlite3_stmt* values = prepare(parameter_sql(code).c_str());
                if (values == nullptr) continue;
                statement_scope value_scope{values};
                if (method_names.count(method) == 0) continue;
                text = std::string(element_keyword(style)) + "[" + quoted(name) + ",";
                text += crs_wkt(column_code(rows, 1), false, clean_names, error) + ",";
                text += crs_wkt(column_code(rows, 2), false, clean_names, error) + ",";
                const std::string keyword = keyword_of(geocentric_keywords, method);
                text += style == 1 ? "METHOD[" + quoted(keyword) + "]," : "PARAM_MT[" + quoted(keyword) + ",";
                while (sqlite3_step(values) == SQLITE_ROW) {
                    const epsg_code parameter = column_code(values, 0);
                    const auto cached = parameter_wkt_names.find(parameter);
                    if (cached == parameter_wkt_names.end()) continue;
                    std::string parameter_name = cached->second;
                    // Passing true limits the conversion to the flagged rows, so an evaluation
                    // point ordinate such as 8617 keeps the unit it has in the dataset.
                    const double value = parameter_in_unit(sqlite3_column_double(values, 1), column_code(values, 3),
                                                           target_unit_of(parameter, true));
                    if (style == 0) {
                        const auto keyword_entry = parameter_keywords.find(parameter_name);
                        // A parameter without a keyword is written under its cleaned dataset name,
                        // where transformation_wkt would keep the cached name as it is.
                        parameter_name = keyword_entry != parameter_keywords.end()
                                             ? keyword_entry->second
                                             : cleaned_epsg_name(std::string(), parameter_name, 2);
                    }
                    parameters[parameter_name] = value;
                }
                if (!parameters.empty()) text += parameters_wkt(method, parameters, error, false);
                if (style == 0) {
                    // Closes PARAM_MT, as in transformation_wkt; METHOD in style 1 was closed
                    // where it was opened.
                    text += "PARAMETER[\"transformation_accuracy\"," + writer->format_number(accuracy, -1) + "]," +
                            epsg_authority_text(method) + "],";
                }
            }
        }
    }
    if (text.empty()) {
        error += no_transform;
        return std::string();
    }
    return text + epsg_authority_text(code) + "]";
}

// Composes a transformation that shifts nothing, for two CRSs the caller treats as coincident.
// Equal codes give an empty string without an error message, so emptiness here does not mean
// failure.
std::string epsg_database::compose_geogtran_wkt(int style, epsg_code source, epsg_code target, int clean_names,
                                                std::string& error) {
    guard hold(mutex_);
    if (source == target) return std::string();
    const char* keyword = style == 0 ? "TRANSFORM" : style == 1 ? "GEOGTRAN" : "";
    const std::string name = cleaned_epsg_name(std::string(), crs_name(source) + "_TO_" + crs_name(target), name_case);
    std::string text = std::string(keyword) + "[" + quoted(name) + ",";
    text += crs_wkt(source, false, clean_names, error) + ",";
    text += crs_wkt(target, false, clean_names, error) + ",";
    if (style == 0) {
        const projection_parameter_map zero_shift{{"dx", 0.0}, {"dy", 0.0}, {"dz", 0.0}};
        // The two final brackets close PARAM_MT and TRANSFORM. The method carries an AUTHORITY,
        // but the element has none, since it is made from a pair of CRSs and not from a dataset
        // operation.
        text += "PARAM_MT[" + quoted("geocentric_translation") + "," + parameters_wkt(9603, zero_shift, error, false) +
                "PARAMETER[" + quoted("transformation_accuracy") + ",0]," + epsg_authority_text(9603) + "]]";
    } else if (style == 1) {
        // The zero values are written out directly; the last two brackets close the third
        // PARAMETER and GEOGTRAN.
        text +=
            "METHOD[\"Geocentric_Translation\"],PARAMETER[\"X_Axis_Translation\",0],"
            "PARAMETER[\"Y_Axis_Translation\",0],PARAMETER[\"Z_Axis_Translation\",0]]";
    }
    return text;
}

// Differs from the other composers in its order: method and parameters come first, then the CRSs.
// Requests, styles and errors are handled as in transformation_wkt, with a negative code asking
// for the reverse.
std::string epsg_database::height_transformation_wkt(epsg_code code, int style, bool source_2d, int clean_names,
                                                     std::string& error) {
    guard hold(mutex_);
    signed_code request = split_code(code);
    if (!request.valid || (style != 0 && style != 1)) {
        error += no_transform;
        return std::string();
    }
    std::string text;
    projection_parameter_map parameters;
    std::string grid_format;
    if (sqlite3_stmt* rows = prepare(operation_sql(request.code).c_str())) {
        statement_scope scope{rows};
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const std::string name = cleaned_epsg_name(std::string(), column_string(rows, 0), name_case);
            epsg_code source = column_code(rows, 1);
            if (source_2d) {
                // Looks for the geographic 2D CRS that is based on the operation's source. If
                // there is none, the original source is still written and the error text says so,
                // which means a non-empty error can accompany a usable result.
                const epsg_code flat = select_unique_code("base_crs_code", source, "coord_ref_sys_code",
                                                          "epsg_coordinatereferencesystem",
                                                          "coord_ref_sys_kind='geographic 2D' AND coord_ref_sys_code<32767");
                if (flat != 0) {
                    source = flat;
                } else {
                    error += "No corresponding geographic 2d CRS was found. ";
                }
            }
            const epsg_code target = column_code(rows, 2);
            const epsg_code method = column_code(rows, 4);
            const double accuracy = sqlite3_column_double(rows, 5);
            sqlite3_stmt* values = prepare(parameter_sql(request.code).c_str());
            if (values == nullptr) continue;
            statement_scope value_scope{values};
            const auto method_name = method_names.find(method);
            if (method_name == method_names.end()) continue;
            text = std::string(element_keyword(style)) + "[" + quoted(name) + ",";
            std::string method_text = cleaned_epsg_name(std::string(), method_name->second, 0);
            // Methods that lead from a geographic 3D CRS share one general name, whichever grid
            // they use. The test for 9616 follows so that its fixed name prevails.
            if (text_contains(method_text, "Geographic3D_to")) method_text = "Geoid_Height_Model";
            if (method == 9616) method_text = "Fixed_Height_Offset";
            // Only the fixed offset can be reversed, by swapping the CRSs and negating its value.
            // Other methods fall back to the original direction with a message.
            if (method != 9616 && request.direction < 0.0) {
                error += not_reversible;
                request.direction = 1.0;
            }
            text += style == 1 ? "METHOD[" + quoted(method_text) + "]," : "PARAM_MT[" + quoted(method_text) + ",";
            while (sqlite3_step(values) == SQLITE_ROW) {
                const epsg_code parameter = column_code(values, 0);
                const std::string file = column_string(values, 2);
                if (file.empty()) {
                    const auto cached = parameter_wkt_names.find(parameter);
                    if (cached == parameter_wkt_names.end()) continue;
                    std::string parameter_name = cached->second;
                    double value = sqlite3_column_double(values, 1);
                    // The offset is renamed before the keyword lookup below, so that lookup sees
                    // "vertical_offset". A reversed offset of 0.5 is written as -0.5. Other
                    // parameters are neither converted nor negated here.
                    if (parameter == 8603) {
                        parameter_name = "vertical_offset";
                        value = parameter_in_unit(value, column_code(values, 3), 9001) * request.direction;
                    }
                    if (style == 0) {
                        const auto keyword_entry = parameter_keywords.find(parameter_name);
                        if (keyword_entry != parameter_keywords.end()) parameter_name = keyword_entry->second;
                    }
                    parameters[parameter_name] = value;
                } else if (style == 1) {
                    parameters[file] = 0.0;
                } else {
                    text += "PARAMETER[\"geoid_model_file\"," + quoted(file) + "],";
                    const std::string format = grid_format_of(file);
                    if (format.empty()) {
                        error += "File format unknown. ";
                    } else {
                        // Only a recognized format is stored, so with several files the last
                        // recognized one counts, and an unknown one does not erase it.
                        grid_format = format;
                    }
                }
            }
            // Written once after the loop, however many files there were. The format is set in
            // style 0 alone, so GEOGTRAN text never gets these parameters.
            if (!grid_format.empty()) {
                text += "PARAMETER[\"file_format\"," + quoted(grid_format) + "],PARAMETER[" +
                        quoted("interpolation_method") + "," + quoted("spline") + "],";
            }
            text += parameters_wkt(method, parameters, error, false);
            if (style == 0) {
                text += "PARAMETER[\"transformation_accuracy\"," + writer->format_number(accuracy, -1) + "]," +
                        epsg_authority_text(method) + "],";
            }
            const bool reverse = request.direction < 0.0;
            text += crs_wkt(reverse ? target : source, false, clean_names, error) + ",";
            // No comma follows the second CRS; the return statement adds it before the AUTHORITY.
            // Direction is -1.0 here only for a reversed fixed offset.
            text += crs_wkt(reverse ? source : target, false, clean_names, error);
        }
    }
    if (text.empty()) {
        error += no_transform;
        return std::string();
    }
    return text + "," + epsg_authority_text(request.code) + "]";
}

}  // namespace Orv::geo2
