// WKT version 1 of the dataset's CRSs, built element by element from the
// CRS row and the rows it refers to. Problems go to the caller's error text;
// every statement is finalized before a composer returns.

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "geo2/epsg/EpsgBaseUnit.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2 {
namespace {

using epsg_detail::cached_statement_use;
using epsg_detail::column_code;
using epsg_detail::statement_scope;

// Turns one CRS code into WKT 1 text. crs_wkt reads the CRS row and picks a composer by kind; the
// compound composer calls the projected or geographic one and the vertical one, and the projected
// composer embeds its geographic base. Inner elements are followed by a comma, so that the
// authority element can close the bracket. The composers append problems to the shared error text
// and return an empty string when a required part is missing. Several helpers take mutex_ again
// under the lock of crs_wkt, so it has to be re-entrant.
std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Keeps empty parts: "a..b" split at a dot gives "a", an empty part and "b", and empty text gives
// one empty part.
std::vector<std::string> split_at(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Split at commas and blanks, runs of them one separator.
std::vector<std::string> words(const std::string& text) {
    // In "north, east" the comma ends the first word and the blank then finds an empty piece, so
    // two words come out.
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Methods whose rotations towgs84_wkt negates before it writes them.
bool is_coordinate_frame_method(epsg_code method) { return method == 9607 || method == 1032 || method == 1038; }

}  // namespace

// A flag other than 1 returns the stored name unchanged, without the prefix.
std::string epsg_database::clean_name(std::string name, int clean_names, const std::string& prefix) const {
    if (clean_names == 1) clean_epsg_name(prefix, name, name_case);
    return name;
}

// Returns false, with the row untouched, when the statement is not available or no CRS has the
// code.
bool epsg_database::read_crs_row(epsg_code code, crs_row& row) {
    sqlite3_stmt* statement = cached_statement(
        "SELECT coord_ref_sys_name,coord_ref_sys_kind,coord_sys_code,datum_code,base_crs_code,"
        "projection_conv_code,cmpd_horizcrs_code,cmpd_vertcrs_code FROM epsg_coordinatereferencesystem "
        "WHERE coord_ref_sys_code=?;");
    if (statement == nullptr) return false;
    const cached_statement_use use{statement};
    sqlite3_bind_int64(statement, 1, code);
    if (sqlite3_step(statement) != SQLITE_ROW) return false;
    // The column numbers follow the order of the SELECT list, so the two have to change together.
    row.name = column_string(statement, 0);
    row.kind = column_string(statement, 1);
    row.cs = column_code(statement, 2);
    row.datum = column_code(statement, 3);
    row.base = column_code(statement, 4);
    row.conversion = column_code(statement, 5);
    row.horizontal = column_code(statement, 6);
    row.vertical = column_code(statement, 7);
    // The usage records, not a deprecated column of the CRS table.
    row.extent = crs_extent_code(code);
    return true;
}

// An unknown code gives empty text without an error message, and so does a kind that none of the
// branches names.
std::string epsg_database::crs_wkt(epsg_code code, bool towgs84, int clean_names, std::string& error) {
    guard hold(mutex_);
    crs_row row;
    if (!read_crs_row(code, row)) return std::string();
    std::string text;
    if (row.kind == "compound") text = compound_crs_wkt(code, towgs84, clean_names, row, error);
    if (row.kind == "vertical") text = vertical_crs_wkt(code, clean_names, error);
    if (row.kind == "projected") text = projected_crs_wkt(code, towgs84, clean_names, row, error);
    if (row.kind == "geographic 2D") text = geographic_crs_wkt(code, 0, towgs84, clean_names, row, error, false);
    // A geocentric code stays a 3D GEOGCS: the directory files list the
    // geographic 3D CRSs under the code of their geocentric base.
    if (row.kind == "geographic 3D" || row.kind == "geocentric") {
        text = geographic_crs_wkt(code, 0, towgs84, clean_names, row, error, true);
    }
    return text;
}

// The area goes to the search for a TOWGS84 transformation: 0 for a CRS asked for by itself, the
// extent of the projected or compound CRS when this one is embedded. With three_d the axes are
// written and the unit is fixed.
std::string epsg_database::geographic_crs_wkt(epsg_code code, epsg_code area, bool towgs84, int clean_names,
                                              const crs_row& row, std::string& error, bool three_d) {
    std::string text = "GEOGCS[" + quoted(clean_name(row.name, clean_names, geographic_name_prefix)) + ",";
    // One datum row serves several readers: column 0 is the name, 1 the ellipsoid, 2 the prime
    // meridian and 3 the datum's type.
    sqlite3_stmt* datum_row = select_datum_row(row.datum);
    if (datum_row != nullptr) {
        statement_scope scope{datum_row};
        text += datum_wkt(row.datum, code, area, towgs84, clean_names, datum_row, error) + ",";
        datum_meridian meridian;
        if (get_prime_meridian(column_code(datum_row, 2), std::string(), meridian)) {
            const auto degree = units.find(9102);
            text += writer->prime_meridian_wkt(meridian, degree != units.end() ? degree->second
                                                                                : unit_of_measure::degree()) +
                    ",";
        } else {
            error += "No prime m found. ";
        }
        if (three_d) {
            epsg_code axis_unit = 0;
            text += axes_wkt(coordinate_system_name(row.cs), axis_unit, error);
        }
        text += unit_wkt(three_d ? 9102 : epsg_detail::geographic_unit(*this, row.cs), error) + ",";
    }
    return text + epsg_authority_text(code) + "]";
}

// Writes the base GEOGCS, the projection, its parameters with the unit, then the authority. A
// missing base, a conversion without a method or an unsupported projection gives empty text, even
// after part of it has been built.
std::string epsg_database::projected_crs_wkt(epsg_code code, bool towgs84, int clean_names, const crs_row& row,
                                             std::string& error) {
    crs_row base;
    if (!read_crs_row(row.base, base)) {
        error += "Geographic system not found.";
        return std::string();
    }
    std::string text = "PROJCS[" + quoted(clean_name(row.name, clean_names, projected_name_prefix)) + ",";
    // The extent is that of the projected CRS, so the datum shift is searched for the area where
    // the projection is used.
    const std::string base_text = geographic_crs_wkt(row.base, row.extent, towgs84, clean_names, base, error, false);
    if (base_text.empty()) {
        error += "Error in Geographic system. ";
        return std::string();
    }
    text += base_text + ",";
    // The check keeps at() below from throwing for a conversion that load_conversions did not
    // record.
    if (conversion_methods.count(row.conversion) != 1) {
        error += "projection conversion has no matching method. ";
        return std::string();
    }
    const epsg_code method = conversion_methods.at(row.conversion);
    if (method_names.count(method) != 0) {
        const std::string projection =
            clean_names == 1 ? projection_wkt_name_underscored(method) : projection_wkt_name(method);
        if (projection.empty()) {
            error += "projection not supported. ";
            return std::string();
        }
        text += "PROJECTION[" + quoted(projection) + "," + epsg_authority_text(method) + "],";
        // Parameters are asked for in the angular unit of the base CRS, the same one its GEOGCS
        // element states.
        const epsg_code unit = epsg_detail::geographic_unit(*this, base.cs);
        text += parameters_wkt(method, epsg_detail::conversion_parameters_in(*this, row.conversion, unit), error, true);
    }
    return text + epsg_authority_text(code) + "]";
}

// The horizontal part is required and its failure empties the whole text; a missing vertical part
// is only left out.
std::string epsg_database::compound_crs_wkt(epsg_code code, bool towgs84, int clean_names, const crs_row& row,
                                            std::string& error) {
    std::string text = "COMPD_CS[" + quoted(clean_name(row.name, clean_names, compound_name_prefix)) + ",";
    crs_row horizontal;
    if (!read_crs_row(row.horizontal, horizontal)) {
        error += "Horizontal system not found.";
        return std::string();
    }
    std::string horizontal_text;
    if (horizontal.kind == "projected") {
        horizontal_text = projected_crs_wkt(row.horizontal, towgs84, clean_names, horizontal, error);
    } else if (horizontal.kind == "geographic 2D") {
        // A geographic part is given the compound CRS's extent, while projected_crs_wkt uses the
        // extent of the projected row.
        horizontal_text =
            geographic_crs_wkt(row.horizontal, row.extent, towgs84, clean_names, horizontal, error, false);
    } else {
        error += "No horizontal system added - may be an unsupported 3D CRS.";
        return std::string();
    }
    if (horizontal_text.empty()) return std::string();
    text += horizontal_text;
    const std::string vertical_text = vertical_crs_wkt(row.vertical, clean_names, error);
    if (!vertical_text.empty()) text += "," + vertical_text;
    return text + "," + epsg_authority_text(code) + "]";
}

std::string epsg_database::vertical_crs_wkt(epsg_code code, int clean_names, std::string& error) {
    guard hold(mutex_);
    crs_row row;
    if (!read_crs_row(code, row)) {
        error += "Vertical system not found.";
        return std::string();
    }
    if (row.datum == 0 || row.cs == 0) return std::string();
    std::string text = "VERT_CS[" + quoted(clean_name(row.name, clean_names, vertical_name_prefix)) + ",";
    const std::string datum = vertical_datum_wkt(row.datum, clean_names, error);
    if (!datum.empty()) text += datum + ",";
    epsg_code axis_unit = 0;
    text += axes_wkt(coordinate_system_name(row.cs), axis_unit, error);
    // The unit named by the axes wins; 9001, the metre, stands in when none was recognized.
    text += unit_wkt(axis_unit == 0 ? 9001 : axis_unit, error) + ",";
    return text + epsg_authority_text(code) + "]";
}

std::string epsg_database::vertical_datum_wkt(epsg_code datum, int clean_names, std::string& /*error*/) {
    guard hold(mutex_);
    sqlite3_stmt* row = select_datum_row(datum);
    if (row == nullptr) return std::string();
    statement_scope scope{row};
    const std::string name = clean_name(column_string(row, 0), clean_names, vertical_name_prefix);
    // compare looks at the first 11 characters, the length of "Hydrography", so text after the
    // word does not matter; a shorter or empty type just differs.
    const std::string type = column_string(row, 3).compare(0, 11, "Hydrography") == 0 ? "2006" : "2005";
    return "VERT_DATUM[" + quoted(name) + "," + type + "," + epsg_authority_text(datum) + "]";
}

std::string epsg_database::datum_wkt(epsg_code datum, epsg_code crs, epsg_code area, bool towgs84, int clean_names,
                                     sqlite3_stmt* datum_row, std::string& error) {
    std::string text = "DATUM[" + quoted(clean_name(column_string(datum_row, 0), clean_names, datum_name_prefix)) + ",";
    if (towgs84) {
        // A CRS counted from another meridian borrows the shift of its counterpart in
        // greenwich_crs_of, which load_longitude_rotations filled.
        const auto greenwich = greenwich_crs_of.find(crs);
        const epsg_code source = greenwich != greenwich_crs_of.end() ? greenwich->second : crs;
        const std::string shift = towgs84_wkt(source, area, error);
        if (!shift.empty()) text += shift + ",";
    }
    datum_ellipsoid ellipsoid;
    if (get_ellipsoid(column_code(datum_row, 1), std::string(), ellipsoid)) {
        text += writer->ellipsoid_wkt(ellipsoid) + ",";
    } else {
        error += "No spheroid found. ";
    }
    return text + epsg_authority_text(datum) + "]";
}

// Looks up a transformation to CRS 4326 and reads its parameters into seven slots that start at
// zero, so a parameter the dataset does not list is written as 0.
std::string epsg_database::towgs84_wkt(epsg_code crs, epsg_code area, std::string& error) {
    guard hold(mutex_);
    std::string version;
    const epsg_code transformation = find_transformation(crs, 4326, area, 2, version);
    if (transformation == 0) {
        error += "No TOWGS84 found. ";
        return std::string();
    }
    const std::string sql =
        "SELECT coord_op_method_code,parameter_code,parameter_value,uom_code FROM epsg_coordoperationparamvalue "
        "WHERE coord_op_code=" +
        std::to_string(transformation) + ";";
    // dX dY dZ in metres, rX rY rZ in arc-seconds, dS in parts per million:
    // the dataset stores them in many units.
    double values[7] = {0, 0, 0, 0, 0, 0, 0};
    const epsg_code target_units[7] = {9001, 9001, 9001, 9104, 9104, 9104, 9202};
    const bool read = each_row(sql.c_str(), [&](sqlite3_stmt* statement) {
        const epsg_code parameter = column_code(statement, 1);
        if (parameter < 8605 || parameter > 8611) return;
        // Codes 8605 to 8611 map to slots 0 to 6: 8608 gives slot 3, the first rotation.
        const auto index = static_cast<std::size_t>(parameter - 8605);
        double value = sqlite3_column_double(statement, 2);
        const auto stored = units.find(column_code(statement, 3));
        const auto wanted = units.find(target_units[index]);
        if (stored != units.end() && wanted != units.end() && stored->second.factor() != 0.0 &&
            wanted->second.factor() != 0.0) {
            // Goes through the base unit: 250 in a unit of factor 0.01 becomes 250 * 0.01 / 1 =
            // 2.5 in a unit of factor 1. With an unknown unit or a zero factor the number stays as
            // stored.
            value = value * stored->second.factor() / wanted->second.factor();
        }
        // Coordinate frame methods count rotations the other way round, so 0.5 is written as -0.5;
        // shifts and scale keep their sign.
        if (index >= 3 && index <= 5 && is_coordinate_frame_method(column_code(statement, 0))) value = -value;
        values[index] = value;
    });
    // False means that the statement did not prepare; a transformation without parameter rows
    // still gives seven zeros.
    if (!read) {
        error += "No TOWGS84 found. ";
        return std::string();
    }
    std::string text = "TOWGS84[";
    for (std::size_t i = 0; i < 7; ++i) {
        // -0 would read as a different value to a text comparison.
        text += writer->format_number(values[i] == 0.0 ? 0.0 : values[i], -1);
        text += i < 6 ? "," : "]";
    }
    return text;
}

std::string epsg_database::unit_wkt(epsg_code unit, std::string& error) const {
    guard hold(mutex_);
    const auto found = units.find(unit);
    if (found == units.end()) {
        error += "Could not find units code. ";
        return std::string();
    }
    const unit_of_measure copy = found->second;
    return writer->unit_wkt(copy);
}

// Reads a name such as "Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north, east.
// UoM: degree". Splitting at dots and then colons drops the first segment, which has no colon, and
// the rest gives latitude with NORTH, longitude with EAST and the code of degree in axis_unit.
std::string epsg_database::axes_wkt(const std::string& cs_name, epsg_code& axis_unit, std::string& /*error*/) {
    guard hold(mutex_);
    axis_unit = 0;
    std::vector<std::string> names;
    std::vector<std::string> orientations;
    for (const std::string& segment : split_at(cs_name, '.')) {
        const std::vector<std::string> parts = split_at(segment, ':');
        if (parts.size() != 2) continue;
        const std::string key = trimmed(parts[0]);
        std::string value = trimmed(parts[1]);
        if (key == "Axes" || key == "Axis") {
            // Drops the abbreviations: "latitude, longitude (Lat,Lon)" keeps "latitude,
            // longitude". Without a bracket find gives npos and substr keeps everything.
            value = trimmed(value.substr(0, value.find('(')));
            names = words(value);
        } else if (key == "Orientation" || key == "Orientations") {
            orientations = words(value);
        } else if (key == "UoM") {
            for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            axis_unit = unit_code_by_name(value);
            if (axis_unit == 0) {
                // A plural is tried without its s, "metres" as "metre"; the keys of unit_codes are
                // lower case, as value is by now.
                if (!value.empty() && value.back() == 's') value.pop_back();
                axis_unit = value.empty() ? 0 : code_by_name(unit_codes, value);
            }
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < orientations.size(); ++i) {
        text += "AXIS[" + quoted(names[i]) + "," + upper(orientations[i]) + "],";
    }
    return text;
}

std::string epsg_database::parameters_wkt(epsg_code /*method*/, const projection_parameter_map& parameters,
                                          std::string& error, bool with_unit) const {
    guard hold(mutex_);
    if (parameters.empty()) {
        error += "No parameters. ";
        return std::string();
    }
    std::string text;
    for (const auto& [name, value] : parameters) {
        if (name == "UNIT") continue;
        // Parameters that name a file have no number to write and get an empty quoted text.
        const std::string value_text = text_contains(name, "file") ? "\"\"" : writer->format_number(value, -1);
        text += "PARAMETER[" + quoted(name) + "," + value_text + "],";
    }
    const auto unit = parameters.find("UNIT");
    // The range is checked before the cast, since casting NaN, an infinity or a too large double
    // to an integer is undefined.
    if (with_unit && unit != parameters.end() && std::isfinite(unit->second) && std::fabs(unit->second) < 1e15) {
        const auto code = static_cast<epsg_code>(unit->second);
        if (units.count(code) != 0) text += unit_wkt(code, error) + ",";
    }
    return text;
}

}  // namespace Orv::geo2
