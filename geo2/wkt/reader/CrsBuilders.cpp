// The reader's entry: the root's CRS, transformation and metadata nodes
// built into a coordinate manager, and the builders of FITTED_CS, COMPD_CS,
// PROJCS, GEOGCS and VERT_CS and of vertical transformations.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/datums/EngineeringDatum.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/TransformManager.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/wkt/WktLexer.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

// The vertical datum's entry that names its height transformation.
constexpr int height_transformation_entry = datums_item::entry_count - 1;

// A node given as text: the parsed root when it has a keyword or values,
// else its first child (the root itself when it has none).
const wkt_object& text_node(const wkt_object& tree) {
    if (!tree.keyword().empty() || tree.value_count() > 0 || tree.children().empty()) return tree;
    return tree.children().front();
}

const wkt_object& unwrap(const wkt_object& node) { return static_cast<const wkt_object&>(unwrap_root(node)); }

// Nodes in the subtree, the node included, whose keyword is exactly this one.
std::size_t exact_keyword_count(const wkt_object& node, std::string_view keyword) {
    std::size_t n = node.keyword() == keyword ? 1 : 0;
    for (const wkt_object& child : node.children()) n += exact_keyword_count(child, keyword);
    return n;
}

bool is_known_root(const wkt_object& node) {
    const std::string& k = node.keyword();
    return k == kw::transform || k == kw::metadata || k == kw::esri_vert_cs ||
           std::find(vocab::crs_catalogue::wkt1_roots.begin(), vocab::crs_catalogue::wkt1_roots.end(), k) !=
               vocab::crs_catalogue::wkt1_roots.end();
}

// An unquoted value that stands for no finite number: NaN and infinity
// (any case, any sign) and numbers beyond the range of a double. A number
// that small reads as 0 and is kept.
bool is_bad_number(const std::string& text) {
    std::string_view t = text;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    const auto is = [t](std::string_view word) {
        return t.size() == word.size() && std::equal(t.begin(), t.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
               });
    };
    if (is("nan") || is("inf") || is("infinity")) return true;
    if (t.empty() || ((t.front() < '0' || t.front() > '9') && t.front() != '.')) return false;
    // Without an exponent only more than 308 digits overflow.
    if (t.size() < 300 && t.find_first_of("eE") == std::string_view::npos) return false;
    double x = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    if (ec != std::errc::result_out_of_range) return false;
    const auto e = t.find_first_of("eE");
    return e == std::string_view::npos || e + 1 >= t.size() || t[e + 1] != '-';
}

const std::string* first_bad_number(const wkt_object& node) {
    for (const wkt_value& v : node.values())
        if (v.kind == wkt_value::unquoted && is_bad_number(v.text)) return &v.text;
    for (const wkt_object& child : node.children())
        if (const std::string* bad = first_bad_number(child)) return bad;
    return nullptr;
}

}  // namespace

bool wkt_reader::read_coordinate_manager(const wkt_object& root, coordinate_manager& manager, bool rebuild) {
    return read_root(root, manager, rebuild);
}

template <class Root>
bool wkt_reader::read_root(Root& root, coordinate_manager& manager, bool rebuild) {
    message.clear();
    if (root.children().empty()) return add_error_message("WKT object is empty.");
    if (!root.keyword().empty()) return add_error_message("Incorrect root WKT object submitted.");
    for (const wkt_object& child : root.children())
        if (!is_known_root(child)) return add_error_message("Unknown WKT keyword \"" + child.keyword() + "\".");
    if (const std::string* bad = first_bad_number(root))
        return add_error_message("Not a finite number: " + *bad + ".");
    if (!skip_metadata) read_metadata(root, settings);

    // Mostly one datum and one link to WGS 84 a definition.
    manager.reserve_more(root.children().size() + 1);
    bool result = true;
    std::string geographic_crs_name;
    vertical_datum transformed_vertical;
    bool vertical_filled = false;
    bool vertical_skipped = false;
    for (std::size_t i = 0; i < root.children().size(); ++i) {
        const wkt_object& child = root.children()[i];
        if (child.keyword() == kw::esri_vert_cs) {
            // ESRI's vertical half of a compound .prj: its horizontal CRS is
            // read on its own, and the message says what is left out.
            add_error_message("The vertical CRS VERTCS[\"" + (child.value_count() > 0 ? child.value_string(0) : "") +
                              "\"] is not read.");
            vertical_skipped = true;
            if constexpr (!std::is_const_v<Root>) root.children()[i] = wkt_object();
            continue;
        }
        if (child.keyword_is(kw::fitted_cs)) {
            if (!read_fitted_cs(child, geographic_crs_name, manager))
                result = add_error_message("Creation of Local Survey CRS failed.");
        } else if (child.keyword_is(kw::compd_cs)) {
            if (!read_compound_cs(child, geographic_crs_name, manager))
                result = add_error_message("Creation of Compound Survey CRS failed.");
        } else if (child.keyword_is(kw::projcs)) {
            if (!read_projected_cs(child, geographic_crs_name, manager))
                result = add_error_message("Creation of Projected Survey CRS failed.");
        } else if (child.keyword_is(kw::geogcs)) {
            unit_of_measure angular_unit(1.0, 0);
            if (!read_geographic_cs(child, geographic_crs_name, angular_unit, manager))
                result = add_error_message("Creation of Geographic Survey CRS failed.");
        } else if (child.keyword_is(kw::transform)) {
            if (find_child_index(kw::vert_cs, child.children(), 0) >= 0) {
                if (read_vertical_transformation(child, transformed_vertical, manager))
                    vertical_filled = true;
                else
                    result = false;
            } else if (!child.children().empty() && child.children().front().value_count() > 0 &&
                       child.children().front().value_string(0) == "engineering") {
                auto grid = std::make_unique<engineering_grid>();
                if (read_engineering_grid(child.children().front(), *grid))
                    manager.set_local_grid(std::move(grid));
                else
                    result = false;
            } else {
                transformation_definition definition;
                if (read_transformation_definition(child, definition, &manager)) {
                    manager.add_transformation_definition(definition);
                    const transformation_definition copy(definition);
                    manager.set_secondary_datum(copy, false);
                } else {
                    result = false;
                }
            }
        }
        // A node read is freed at once: the manager's entries take its place
        // in memory still warm, and the tree is not freed whole at the end.
        if constexpr (!std::is_const_v<Root>) root.children()[i] = wkt_object();
    }

    if (vertical_skipped && manager.datum_count() == 0) result = add_error_message(" No horizontal CRS is read.");
    if (result) {
        if (const geodetic_datum* first = manager.get_datum(0)) {
            const std::string d = first->name();
            if (!manager.has_current_datum()) manager.select_current_datum(manager.find_datum_index(d));
            if (vertical_filled) {
                transformed_vertical.set_reference_datum_name(d);
                transformed_vertical.set_reference_datum_index(manager.current_datum_index());
                manager.add_vertical_datum(transformed_vertical);
            }
            if (manager.name().empty()) manager.set_name(coordinate_manager::component_system, d);
            manager.set_name(coordinate_manager::component_datum, d);
        }
    }
    if (rebuild) manager.rebuild();
    manager.prepare();
    return result;
}

bool wkt_reader::read_coordinate_manager(const std::string& text, coordinate_manager& manager, bool rebuild) {
    wkt_object tree(text);
    if (tree.children().empty()) {
        // The tree refuses deep text whole; say so rather than "empty".
        wkt_lexer lexer{};
        lexer.scan(text, [](const wkt_token&) {});
        if (lexer.max_depth() > wkt_object::kMaxDepth) {
            message.clear();
            return add_error_message("WKT text is nested deeper than " + std::to_string(wkt_object::kMaxDepth) +
                                     " levels.");
        }
    }
    return read_root(tree, manager, rebuild);
}

bool wkt_reader::append_coordinate_manager(const wkt_object& root, transform_manager& list, bool rebuild) {
    if (!root.keyword().empty()) return false;
    coordinate_manager manager;
    const bool result = read_coordinate_manager(root, manager, rebuild);
    if (result) list.add(manager);
    return result;
}

bool wkt_reader::append_coordinate_manager(const std::string& text, transform_manager& list, bool rebuild) {
    return append_coordinate_manager(wkt_object(text), list, rebuild);
}

bool wkt_reader::read_metadata(const wkt_object& root, wkt_settings& out) {
    const wkt_object* node = root.find(kw::metadata);
    if (node == nullptr) return false;
    out.name = node->name();
    if (const wkt_object* area = node->child(kw::area)) read_area_of_use(*area, out.area_of_use);
    const wkt_parameter_list parameters(node->children());
    // Every field is written: one the METADATA leaves out is reset.
    out.comment = parameters.get("comment").value;
    out.timestamp = parameters.get("timestamp").value;
    out.version = Orv::string_to_double(parameters.get("version").value, 0.0);
    out.t = Orv::string_to_double(parameters.get("t").value, 0.0);
    out.source = parameters.get("source").value;
    out.code = Orv::string_to_int(parameters.get("code").value, 0);
    return true;
}

bool wkt_reader::read_metadata(const std::string& text, wkt_settings& out) {
    return read_metadata(wkt_object(text), out);
}

bool wkt_reader::read_fitted_cs(const wkt_object& node, std::string& geographic_crs_name,
                                coordinate_manager& manager) {
    if (!node.keyword_is(kw::fitted_cs)) return false;
    engineering_grid grid;
    read_node_name(node, grid);
    unit_of_measure angular_unit(1.0, 0);

    bool result = true;
    const wkt_object* grid_node = nullptr;
    const wkt_object* datum_node = nullptr;
    for (const wkt_object& child : node.children()) {
        if (child.keyword_is(kw::projcs)) {
            result = read_projected_cs(child, geographic_crs_name, manager) && result;
        } else if (child.keyword_is(kw::compd_cs)) {
            result = read_compound_cs(child, geographic_crs_name, manager) && result;
        } else if (child.keyword_is(kw::geogcs)) {
            result = read_geographic_cs(child, geographic_crs_name, angular_unit, manager) && result;
        } else if (child.keyword_is(kw::vert_cs)) {
            result = add_vertical_cs(child, geographic_crs_name, manager) && result;
        } else if (child.keyword_is(kw::param_mt)) {
            if (child.value_count() > 0 && child.value_string(0) == "engineering") grid_node = &child;
        } else if (child.keyword_is(kw::datum)) {
            datum_node = &child;
        }
    }
    if (grid_node == nullptr || !result) return result;
    if (!read_engineering_grid(*grid_node, grid)) return false;

    engineering_datum datum(node.name());
    datum.set_local_grid(std::make_unique<engineering_grid>(grid));
    if (datum_node != nullptr) {
        datum.datum().set_name(datum_node->name());
        read_node_authority(*datum_node, datum.datum());
    }
    manager.set_engineering_datum(datum);
    return true;
}

bool wkt_reader::read_compound_cs(const wkt_object& node, std::string& geographic_crs_name,
                                  coordinate_manager& manager) {
    if (!node.keyword_is(kw::compd_cs)) return add_error_message("Not of type compound.");
    bool result = true;
    unit_of_measure angular_unit(1.0, 0);
    for (const wkt_object& child : node.children()) {
        if (child.keyword_is(kw::projcs)) {
            if (!read_projected_cs(child, geographic_crs_name, manager))
                result = add_error_message("Projected CRS failure inside a Compound CRS.");
        } else if (child.keyword_is(kw::geogcs)) {
            if (!read_geographic_cs(child, geographic_crs_name, angular_unit, manager))
                result = add_error_message("Geographic CRS failure inside a Compound CRS.");
        } else if (child.keyword_is(kw::vert_cs)) {
            if (!add_vertical_cs(child, geographic_crs_name, manager))
                result = add_error_message("Vertical CRS failure inside a Compound CRS.");
        }
    }
    // The compound's name stands over the one an inner PROJCS gave.
    manager.set_name(coordinate_manager::component_system, node.name());
    read_node_authority(node, manager);
    return result;
}

bool wkt_reader::read_compound_cs(const std::string& text, std::string& geographic_crs_name,
                                  coordinate_manager& manager) {
    const wkt_object tree(text);
    return read_compound_cs(text_node(tree), geographic_crs_name, manager);
}

bool wkt_reader::read_projected_cs(const wkt_object& node, std::string& geographic_crs_name,
                                   coordinate_manager& manager) {
    if (!node.keyword_is(kw::projcs)) return add_error_message("Not of type proj_cs.");
    unit_of_measure angular_unit(1.0, 0);
    const int geogcs = find_child_index(kw::geogcs, node.children(), 0);
    if (geogcs >= 0 && !read_geographic_cs(node.children()[static_cast<std::size_t>(geogcs)], geographic_crs_name,
                                           angular_unit, manager))
        return add_error_message("Geographic CRS failure inside a Projected CRS.");

    const std::int32_t datum_index = manager.find_datum_index(geographic_crs_name);
    if (datum_index < 0) return add_error_message("Not of type proj_cs.");
    manager.select_current_datum(datum_index);
    const datum_ellipsoid ellipsoid = manager.get_datum(datum_index)->ellipsoid();

    std::unique_ptr<map_projection> p = read_map_projection(node.children(), ellipsoid, angular_unit);
    if (!p) return add_error_message("Projection could not be created.");
    manager.linear_unit = unit_of_measure::resolve(p->linear_unit(), 1);
    manager.set_projection(std::move(p));

    std::unique_ptr<shift_grid> shift = make_shift_grid();
    bool present = false;
    if (read_correction_grid_shift(node.children(), *shift, present))
        manager.set_projection_grid_shift(std::move(shift));
    else if (present)
        add_error_message("Correction grid shift was present, but could not be created.");

    manager.set_name(coordinate_manager::component_system, node.name());
    manager.set_name(coordinate_manager::component_projection, node.name());
    if (manager.get_map_projection() != nullptr) read_node_authority(node, manager.get_projection());
    return true;
}

bool wkt_reader::read_projected_cs(const std::string& text, std::string& geographic_crs_name,
                                   coordinate_manager& manager) {
    const wkt_object tree(text);
    return read_projected_cs(text_node(tree), geographic_crs_name, manager);
}

void wkt_reader::note_unused_towgs84(const transformation* to_wgs84, const std::string& crs_name) {
    if (to_wgs84 != nullptr && !to_wgs84->is_null())
        message += "Warning: TOWGS84 of '" + crs_name + "' not used. ";
}

bool wkt_reader::read_geographic_cs(const wkt_object& node, std::string& geographic_crs_name,
                                    unit_of_measure& angular_unit, coordinate_manager& manager) {
    std::unique_ptr<transformation> to_wgs84;
    bool read = false;
    manager.add_datum_in_place([&](geodetic_datum& datum) {
        read = read_geographic_datum(node, datum, angular_unit, to_wgs84);
        if (read) geographic_crs_name = datum.name();
        return read;
    });
    if (!read) return add_error_message("Could not construct Geographic CRS.");
    manager.angular_unit = unit_of_measure::resolve(angular_unit, 2);

    if (to_wgs84) {
        std::string wgs84_name;
        // TOWGS84 leads to WGS 84 itself: an ITRF datum (Mexico ITRF2008)
        // carrying it is the source, not the target.
        if (manager.find_wgs84_datum(false) < 0) {
            const geodetic_datum wgs84(datum_ellipsoid::wgs_84(), datum_meridian());
            manager.add_datum(wgs84);
            wgs84_name = wgs84.name();
        } else if (const geodetic_datum* held = manager.wgs84_datum()) {
            wgs84_name = held->name();
        }
        // WGS 84 by name or code: a shift to itself is not kept.
        if (wgs84_name != geographic_crs_name)
            manager.add_transformation_definition(geographic_crs_name, wgs84_name, std::move(to_wgs84));
        else
            note_unused_towgs84(to_wgs84.get(), geographic_crs_name);
    }
    return true;
}

bool wkt_reader::read_vertical_transformation(const wkt_object& given, vertical_datum& datum,
                                              coordinate_manager& manager) {
    const wkt_object& node = unwrap(given);
    bool refused = false;
    if (!node.keyword_is(kw::transform)) refused = !add_error_message("Vertical transformation not of type transform. ");
    if (node.children().empty()) refused = !add_error_message("No elements in vertical transformation. ");
    if (refused) return false;

    std::string datum_name;
    std::int32_t datum_index = -1;
    if (const wkt_object* projcs = node.find(kw::projcs)) {
        if (manager.get_map_projection() != nullptr) {
            datum_name = manager.datum_name(0);
            datum_index = 0;
        } else {
            if (!read_projected_cs(*projcs, datum_name, manager)) return false;
            datum_index = manager.find_datum_index(datum_name);
        }
    } else if (const wkt_object* geogcs = node.find(kw::geogcs)) {
        datum_name = geogcs->name();
        datum_index = manager.find_datum_index(datum_name);
        if (datum_index == -1) {
            geodetic_datum horizontal;
            unit_of_measure angular_unit(1.0, 0);
            std::unique_ptr<transformation> to_wgs84;
            if (geogcs->children().empty() || !read_geographic_datum(*geogcs, horizontal, angular_unit, to_wgs84))
                return add_error_message("Vertical transformation referred to a non-existent horizontal CRS.");
            datum_index = manager.add_datum(horizontal);
            note_unused_towgs84(to_wgs84.get(), horizontal.name());
        }
    } else if (exact_keyword_count(node, kw::vert_cs) == 1 && manager.get_datum(0) != nullptr) {
        datum_name = manager.datum_name(0);
        datum_index = 0;
    }
    if (datum_index == -1)
        return add_error_message(
            "No geographic CRS found - Vertical to vertical transformations are not currently supported. ");

    bool ok = true;
    authority remembered;
    bool has_authority = false;
    for (const wkt_object& child : node.children()) {
        if (child.keyword_is(kw::param_mt)) {
            ok = read_vertical_model(child, datum_name, datum_index, datum, manager) && ok;
        } else if (child.keyword_is(kw::concat_mt)) {
            if (child.children().empty())
                ok = add_error_message("No models in concat_mt list of vertical transformation.");
            for (const wkt_object& model : child.children())
                ok = read_vertical_model(model, datum_name, datum_index, datum, manager) && ok;
        } else if (child.keyword_is(kw::vert_cs)) {
            ok = read_vertical_cs(child, datum);
        } else if (child.keyword_is(kw::authority)) {
            authority a;
            has_authority = wkt_read_authority_node(child, a) && a.code() >= 0 && !a.name().empty();
            if (has_authority) remembered = a;
        }
        if (!ok) return false;
    }
    authorized_index_item& entry = datum.entry(height_transformation_entry);
    if (has_authority) entry.set_authority(remembered);
    if (!node.name().empty()) entry.set_name(node.name());
    return true;
}

bool wkt_reader::read_vertical_transformation(const std::string& text, vertical_datum& datum,
                                              coordinate_manager& manager) {
    return read_vertical_transformation(wkt_object(text), datum, manager);
}

bool wkt_reader::add_vertical_cs(const wkt_object& node, const std::string& geographic_crs_name,
                                 coordinate_manager& manager) {
    vertical_datum datum;
    if (!read_vertical_cs(node, datum)) return false;
    datum.set_reference_datum_name(geographic_crs_name);
    datum.set_reference_datum_index(manager.find_datum_index(geographic_crs_name));
    manager.add_vertical_datum(datum);
    return true;
}

bool wkt_reader::add_vertical_cs(const std::string& text, const std::string& geographic_crs_name,
                                 coordinate_manager& manager) {
    const wkt_object tree(text);
    return add_vertical_cs(text_node(tree), geographic_crs_name, manager);
}

}  // namespace Orv::geo2::wkt
