/*
 * Gives the parts of a coordinate manager readable names, preferring the EPSG dataset and falling
 * back to cleaned-up written names. name_coordinate_manager drives the work in a fixed order:
 * datums, map projection, projected CRS, datum links, vertical and local parts, then the whole
 * system, because later names are put together from earlier ones. All steps share the manager and
 * change it in place; the database is only asked for names, codes and ellipsoids. The WKT tree
 * functions use the same cleaning rule but need neither manager nor database.
 */
#include "geo2/manager/ComponentNaming.h"

#include <array>
#include <string_view>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2 {

using wkt::wkt_object;

namespace {

// A negative code or an empty name means no authority; code 0 with a name counts as set.
bool is_set(const authority& a) { return a.code() >= 0 && !a.name().empty(); }
bool is_epsg(const authority& a) { return is_set(a) && a.name() == "EPSG"; }

authority epsg_authority(epsg_code code) { return authority("EPSG", static_cast<std::int32_t>(code)); }

}  // namespace

// "BD_WGS_84" loses its prefix and becomes "WGS 84". A name that is nothing but a prefix, such as
// "BG_", comes back empty.
std::string clean_crs_name(const std::string& name) {
    if (name.empty()) return name;
    static constexpr std::array<std::string_view, 6> prefixes{"BG_", "BP_", "BV_", "BC_", "BD_", "B3_"};
    std::string cleaned = name;
    for (const std::string_view p : prefixes) {
        if (cleaned.starts_with(p)) {
            cleaned.erase(0, p.size());
            // At most one prefix goes, whatever the order of the array: "BG_BP_X" ends as "BP X",
            // not "X".
            break;
        }
    }
    for (char& c : cleaned)
        if (c == '_') c = ' ';
    return cleaned;
}

void clean_wkt_node_names(wkt_object& node) {
    // Parameter names are keys that readers look up, not names to show.
    if (!node.name().empty() && !node.keyword_is("PARAMETER") && !node.keyword_is("PARAM_MT"))
        node.set_string(0, clean_crs_name(node.name()));
    // The exemption covers only the parameter node itself; its children are still visited.
    for (wkt_object& child : node.children()) clean_wkt_node_names(child);
}

std::string clean_wkt_names(const std::string& text) {
    wkt_object tree(text);
    clean_wkt_node_names(tree);
    return tree.to_string(false);
}

std::unique_ptr<coordinate_manager> coordinate_manager_from_wkt(epsg_database& database, const std::string& text,
                                                                const authority& crs_authority) {
    auto manager = std::make_unique<coordinate_manager>();
    wkt::wkt_reader reader;
    reader.read_coordinate_manager(text, *manager, false);
    name_coordinate_manager(database, *manager, crs_authority);
    return manager;
}

void name_coordinate_manager(epsg_database& database, coordinate_manager& manager, const authority& crs_authority) {
    using cm = coordinate_manager;
    // The caller's authority only fills a gap and never replaces one the manager already has. It
    // must be in place before name_crs, which looks the system's name up by it.
    if (is_set(crs_authority) && !is_set(manager.get_authority(cm::component_system, true)))
        manager.set_authority(cm::component_system, crs_authority);
    // Taken before name_datums can rename the datum: name_projected_crs has to find the datum's
    // name as it was written inside the projected name.
    const std::string datum_name = clean_crs_name(manager.get_name(cm::component_datum, true));
    name_datums(database, manager);
    name_projection_conversion(database, manager);
    name_projected_crs(database, manager, datum_name);
    const auto& links = manager.transformation_definitions();
    for (std::size_t i = 0; i < links.size(); ++i)
        manager.set_transformation_definition_name(
            i, links[i].source_datum().name() + " to " + links[i].target_datum().name());
    if (manager.current_vertical_datum() != nullptr)
        manager.set_name(cm::component_vertical, clean_crs_name(manager.get_name(cm::component_vertical, true)));
    if (manager.get_local_grid() != nullptr)
        manager.set_name(cm::component_engineering,
                         clean_crs_name(manager.get_name(cm::component_engineering, true)));
    // Last, since without an EPSG name the system's name is joined from the component names
    // settled above.
    name_crs(database, manager);
}

// Each entry carries two names, its own, taken from the geographic CRS, and that of the datum
// inside it. Both are set from EPSG when a code is known or can be identified, otherwise both are
// cleaned.
void name_datums(epsg_database& database, coordinate_manager& manager) {
    for (std::int32_t i = 0; i < manager.datum_count(); ++i) {
        // A copy, so that the old name is still at hand as the key for set_datum once the new one
        // has been given.
        const geodetic_datum entry = *manager.get_datum(i);
        authority a = entry.item_authority();
        if (!is_set(a)) {
            // With no authority on the entry, it is written out as a WKT tree and the database
            // tries to identify the code from that. If either step fails, the authority stays
            // unset and the names are merely cleaned.
            wkt::wkt_writer writer(0);
            wkt_object tree;
            wkt_epsg_codes codes;
            if (writer.write_geographic_crs(entry, nullptr, tree, true) && database.identify_codes(tree, codes))
                a = epsg_authority(codes.geographic_crs);
        }
        geodetic_datum named = entry;
        if (is_epsg(a)) {
            const std::string crs_name = database.name_of(a.code());
            // An EPSG code the dataset has no name for leaves the entry wholly untouched, prefixes
            // and underscores included.
            if (crs_name.empty()) continue;
            named.set_name(crs_name);
            if (const epsg_code datum_code = database.datum_code_of_crs(a.code()); datum_code != 0) {
                named.datum().set_name(
                    database.select_unique_text("datum_code", datum_code, "datum_name", "epsg_datum"));
                named.datum().set_authority(epsg_authority(datum_code));
                if (const epsg_code e = database.ellipsoid_code_of_datum(datum_code); e != 0) {
                    datum_ellipsoid ellipsoid;
                    // The ellipsoid is replaced only if the dataset delivers one; otherwise the
                    // entry keeps its own.
                    if (database.get_ellipsoid(e, std::string(), ellipsoid)) named.set_ellipsoid(ellipsoid);
                }
            }
        } else {
            named.set_name(clean_crs_name(entry.name()));
            named.datum().set_name(clean_crs_name(entry.datum().name()));
        }
        manager.set_datum(entry.name(), named);
    }
}

// A method authority decides when there is one, even if the projected CRS has an authority too.
// The CRS code is used only when the method has none. With neither, or when the chosen look-up
// returns false, the written name is cleaned.
void name_projection_conversion(epsg_database& database, coordinate_manager& manager) {
    const map_projection* map = manager.get_map_projection();
    if (map == nullptr) return;
    const authority p = manager.get_authority(coordinate_manager::component_projection, false);
    const authority m = map->method_authority();
    if (is_set(p) && !is_set(m)) {
        if (set_projection_from_crs_code(database, manager, p.code())) return;
    } else if (is_set(m)) {
        if (name_projection_from_code(database, manager, m.code())) return;
    }
    clean_projection_name(manager);
}

void name_projected_crs(epsg_database& database, coordinate_manager& manager, const std::string& datum_name) {
    using cm = coordinate_manager;
    const map_projection* map = manager.get_map_projection();
    if (map == nullptr) return;
    if (const authority a = manager.get_authority(cm::component_projection, true); is_epsg(a)) {
        if (const std::string n = database.name_of(a.code()); !n.empty()) {
            manager.set_name(cm::component_projection, n);
            return;
        }
    }
    std::string r = clean_crs_name(manager.get_name(cm::component_projection, true));
    // A named map projection gives "datum / method", with the datum name as name_datums left it.
    // An unnamed one keeps the cleaned projected name, less the first occurrence of the written
    // datum name.
    if (!map->name().empty()) {
        r = manager.get_name(cm::component_datum, true) + " / " + map->method_name();
    } else if (!datum_name.empty()) {
        if (const auto at = r.find(datum_name); at != std::string::npos) r.erase(at, datum_name.size());
    }
    manager.set_name(cm::component_projection, r);
}

void name_crs(epsg_database& database, coordinate_manager& manager) {
    using cm = coordinate_manager;
    if (const authority a = manager.get_authority(cm::component_system, true); is_epsg(a)) {
        if (const std::string n = database.name_of(a.code()); !n.empty()) {
            manager.set_name(cm::component_system, n);
            return;
        }
    }
    // The base is the projected name if there is a map projection, else the datum's. Vertical and
    // local parts follow, so base "A", vertical "V" and local grid "L" give "A + V + L".
    std::string n = manager.get_name(manager.get_map_projection() != nullptr ? cm::component_projection
                                                                            : cm::component_datum,
                                      true);
    if (manager.current_vertical_datum() != nullptr) n += " + " + manager.get_name(cm::component_vertical, true);
    if (manager.get_local_grid() != nullptr) n += " + " + manager.get_name(cm::component_engineering, true);
    manager.set_name(cm::component_system, n);
}

void rename_projection(coordinate_manager& manager, const std::string& name,
                       std::optional<authority> method_authority) {
    // The edits go to a clone that then takes the old projection's place, so a map projection
    // pointer fetched before this call should be fetched again after it.
    std::unique_ptr<map_projection> copy = manager.clone_projection();
    if (copy == nullptr) return;
    if (method_authority) copy->set_method_authority(*method_authority);
    // A look-up that found no name leaves the one there is.
    if (!name.empty()) copy->set_name(name);
    // Only the map projection changes: the projection's own name, authority
    // and grid shift stay.
    manager.get_projection().set_map_projection(std::move(copy));
}

// True means a conversion was found, not that a name was: with an empty name the authority is
// still set, the old name stays, and the caller skips the cleaning.
bool set_projection_from_crs_code(epsg_database& database, coordinate_manager& manager, std::int64_t crs_code) {
    const epsg_code c = database.projection_conversion_of_crs(crs_code);
    if (c == 0) return false;
    rename_projection(manager, database.projection_wkt_name(c), epsg_authority(c));
    return true;
}

bool name_projection_from_code(epsg_database& database, coordinate_manager& manager, std::int64_t code) {
    const map_projection* map = manager.get_map_projection();
    if (map == nullptr) return false;
    const std::string n = database.projection_wkt_name(code);
    // The comparison is with the method's name, not the map projection's own. False sends the
    // caller on to clean_projection_name.
    if (n.empty() || n == map->method_name()) return false;
    rename_projection(manager, n);
    return true;
}

void clean_projection_name(coordinate_manager& manager) {
    const map_projection* map = manager.get_map_projection();
    if (map == nullptr) return;
    // The projection is replaced only if cleaning changes something. A name that cleans to nothing
    // stays as written, because rename_projection ignores an empty name.
    if (const std::string cleaned = clean_crs_name(map->name()); cleaned != map->name())
        rename_projection(manager, cleaned);
}

}  // namespace Orv::geo2
