#include "geo2/wkt/GeoidModelInfo.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/path.hpp>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/wkt/ModelInfoParameters.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {

namespace {

// The decimal id as the C library reads an int: false for no digits or a
// value outside int.
bool read_decimal_int(const std::string& text, std::int32_t& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool is_hex_text(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The last run of exactly four digits that reads as a year 1900..2099; -1
// when there is none.
std::int32_t last_four_digit_year(const std::string& text) {
    std::int32_t year = -1;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j - i == 4) {
            const std::int32_t n = std::stoi(text.substr(i, 4));
            if (n >= 1900 && n <= 2099) year = n;
        }
        i = j;
    }
    return year;
}

// A four-digit year in the name is the year (egm2008_25 is 2008); else the
// last number, read as a two-digit year below 100.
std::int32_t year_from_file_name(const std::string& file) {
    const std::int32_t year = last_four_digit_year(file);
    if (year != -1) return year;
    const std::int32_t n = Orv::extract_last_number(file, -1);
    if (n >= 0 && n < 20) return n + 2000;
    if (n >= 20 && n < 100) return n + 1900;
    return n;
}

// Value 1 of the node's PARAMETER child that holds the name among its values.
const const_wkt_object_node* parameter(const const_wkt_object_node& node, const char* name) {
    return node.child("PARAMETER", name);
}

// The text between the last "(" and the last ")" and the text without it,
// trimmed; false when either bracket is missing or they are out of order.
bool split_parenthesis(const std::string& text, std::string& inside, std::string& outside) {
    const std::size_t open = text.rfind('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    inside = text.substr(open + 1, close - open - 1);
    outside = boost::algorithm::trim_copy(text.substr(0, open) + text.substr(close + 1));
    return true;
}

datum_ellipsoid undefined_ellipsoid(const std::string& name) {
    return datum_ellipsoid(name, ellipsoid::from_axes(-1.0, -1.0));
}

}  // namespace

datum_ellipsoid detail::crs_ellipsoid(const const_wkt_object_node* crs) {
    const const_wkt_object_node* s = crs ? crs->find("SPHEROID") : nullptr;
    if (!s) return undefined_ellipsoid(std::string());
    datum_ellipsoid e;
    wkt_reader reader;
    if (reader.read_spheroid(s->to_wkt_object(), e)) return e;
    return undefined_ellipsoid(s->name());
}

std::int32_t wkt_epsg_code(const const_wkt_object_interface& node) {
    const auto* a = node.child("AUTHORITY", "EPSG");
    return a ? a->value_int(1) : 0;
}

bool read_orv_id_text(const std::string& text, uint128& id, bool& is_number) {
    if (text.size() < 9) {
        std::int32_t value = 0;
        if (!read_decimal_int(text, value)) return false;
        id = uint128_from_int(value);
        is_number = true;
        return true;
    }
    if (!is_hex_text(text)) return false;
    id = uint128_from_hex(text);
    is_number = false;
    return true;
}

std::string portable_path_text(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string parent_folder(const std::string& path) {
    if (path.empty()) return std::string();
    return boost::filesystem::path(portable_path_text(path)).parent_path().string();
}

geoid_model_info::geoid_model_info(const std::string& text) { (void)read(text); }

bool geoid_model_info::read(const std::string& text) {
    document = const_wkt_object(text);
    return parse();
}

void geoid_model_info::clear() { *this = geoid_model_info(); }

bool geoid_model_info::locate_nodes(const const_wkt_object_node& transform) {
    vertical_offset_added = false;
    method = horizontal_crs = geographic_crs = source_crs = target_crs = nullptr;
    for (const const_wkt_object_node& c : transform.children()) {
        if (c.keyword_is("CONCAT_MT")) {
            method = c.child("PARAM_MT");
            vertical_offset_added = true;
        } else if (c.keyword_is("PARAM_MT")) {
            method = &c;
        } else if (c.keyword_is("PROJCS") || c.keyword_is("FITTED_CS")) {
            horizontal_crs = &c;
            geographic_crs = source_crs = c.child("GEOGCS");
        } else if (c.keyword_is("GEOGCS")) {
            horizontal_crs = geographic_crs = source_crs = &c;
        } else if (c.keyword_is("VERT_CS")) {
            if (target_crs) source_crs = target_crs;
            target_crs = &c;
        }
    }
    return method && horizontal_crs && geographic_crs && source_crs && target_crs;
}

bool geoid_model_info::parse() {
    const const_wkt_object_node* t = document.find("TRANSFORM");
    if (!t) {
        clear();
        return false;
    }
    transform_name = t->name();
    title = transform_name;
    display_name = title;
    if (!locate_nodes(*t)) {
        clear();
        return false;
    }
    vertical_crs_name = target_crs->name();
    vertical_crs_code = wkt_epsg_code(*target_crs);
    geographic_crs_name = geographic_crs->name();
    geographic_crs_code = wkt_epsg_code(*geographic_crs);
    horizontal_crs_code = wkt_epsg_code(*horizontal_crs);
    title = transform_name + " - " + vertical_crs_name + " - " + vertical_crs_name;
    transform_code = wkt_epsg_code(*t);

    if (const auto* orv = t->child("AUTHORITY", "ORV")) {
        // A hexadecimal id with a stray character fails like an unreadable
        // decimal one: the file is skipped, its list still loads.
        if (!read_orv_id_text(orv->value_string(1), orv_id, orv_id_is_number)) {
            clear();
            return false;
        }
    } else if (const auto* p = t->find("PARAMETER", "orv_id")) {
        orv_id = uint128_from_int(p->value_int(1));
    }

    method_name = method->name();
    method_code = wkt_epsg_code(*method);
    if (const auto* p = parameter(*method, "geoid_model_file")) model_file = p->value_string(1);
    if (const auto* p = parameter(*method, "geoid_model_name")) {
        display_name = p->value_string(1);
        compose_title();
    } else {
        display_name = model_file;
    }
    if (const auto* p = parameter(*method, "file_format")) file_format = p->value_string(1);
    if (const auto* p = parameter(*method, "file_type")) file_type = p->value_string(1);
    if (const auto* p = parameter(*method, "interpolation_method")) interpolation_method = p->value_string(1);
    if (const auto* p = parameter(*method, "file_unit"); p && p->first_child()) wkt_read_unit(*p->first_child(), file_unit);
    if (const auto* u = method->child("UNIT")) wkt_read_unit(*u, model_unit);

    if (const auto* p = parameter(*method, "data_mask")) {
        data_mask = p->value_double(1);
        has_data_mask = true;
        // Masks that say "no data value given" take the grids' own.
        const double whole = std::trunc(data_mask);
        if (whole == 0.0 || whole == 9999.0 || whole == 999999.0) data_mask = grid_mask_value;
    } else {
        has_data_mask = false;
    }
    if (const auto* p = parameter(*method, "transformation_accuracy")) {
        accuracy = p->value_double(1);
        has_accuracy = true;
    } else {
        has_accuracy = false;
    }
    if (const auto* p = parameter(*method, "reference_year"))
        reference_year = p->value_int(1);
    else
        reference_year = year_from_file_name(model_file);
    return true;
}

void geoid_model_info::compose_title() {
    std::string inside;
    std::string model;
    if (split_parenthesis(display_name, inside, model)) {
        area_name = inside;
        title = area_name + " - " + model;
    } else {
        title = display_name;
    }
    std::string transform;
    std::string ignored;
    if (!split_parenthesis(transform_name, ignored, transform)) transform = boost::algorithm::trim_copy(transform_name);
    if (!transform.empty()) title += " - " + transform;
    if (vertical_offset_added) title += " + Vertical Offset";
}

bool geoid_model_info::uses_file(const std::string& file) const { return boost::algorithm::iequals(file, model_file); }

datum_ellipsoid geoid_model_info::model_ellipsoid() const { return detail::crs_ellipsoid(geographic_crs); }

std::string geoid_model_info::export_wkt() const {
    if (transform_code == 0) return std::string(document.text());
    wkt_object tree = document.to_wkt_object();
    wkt_object* t = tree.find("TRANSFORM");
    if (!t) return std::string(document.text());
    t->remove(t->find("AUTHORITY", "ORV"));
    return tree.to_string();
}

grid_model_parameters geoid_model_info::to_grid_model_parameters() const {
    if (orv_id == uint128{}) return grid_model_parameters(true);
    const std::int32_t type = method_name == "Geoid_Height_Model"        ? model_geoid_height
                              : method_name == "Height_Correction_Model" ? model_height_correction
                                                                         : model_geoid;
    grid_model_parameters p = detail::model_parameters(*this, type, model_file);
    if (has_data_mask) p.set_data_mask(data_mask);

    const datum_ellipsoid e = model_ellipsoid();
    if (detail::is_defined(e)) {
        p.set_source_ellipsoid(e);
        if (!geographic_crs_name.empty()) p.set_source_ellipsoid_name(geographic_crs_name);
    } else if (!geographic_crs_name.empty()) {
        p.set_ellipsoid_by_name(geographic_crs_name);
        p.set_source_ellipsoid_name(geographic_crs_name);
    }
    if (!vertical_crs_name.empty()) p.set_target_ellipsoid_name(vertical_crs_name);
    detail::set_named_world_area(p, area_name);
    return p;
}

std::vector<std::filesystem::path> existing_directories(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> found;
    for (const auto& path : paths) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec) && !ec && std::filesystem::is_directory(path, ec) && !ec)
            found.push_back(path);
    }
    return found;
}

void next_file_with_extension(std::filesystem::directory_iterator& it, const std::string& extension) {
    const std::filesystem::path wanted(extension);
    const std::filesystem::directory_iterator end;
    while (it != end) {
        std::error_code ec;
        const auto status = it->status(ec);
        if (!ec && std::filesystem::is_regular_file(status) && it->path().extension().native() == wanted.native()) return;
        it.increment(ec);
        if (ec) it = end;
    }
}

}  // namespace Orv::geo2::wkt
