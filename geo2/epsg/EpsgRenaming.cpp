// AUTHORITY elements for identified EPSG codes, and the dataset's names for
// the CRS nodes that carry them.

#include <array>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktPredicates.h"

namespace Orv::geo2 {
namespace {

using wkt::wkt_object;

// The four CRS kinds renamed, in the order they are handled everywhere.
constexpr std::array<std::string_view, 4> crs_keywords = {"GEOGCS", "PROJCS", "COMPD_CS", "VERT_CS"};

wkt_object* epsg_authority_of(wkt_object& node) { return node.child("AUTHORITY", "EPSG"); }

wkt_object authority_node(epsg_code code) {
    wkt_object node;
    node.set_keyword("AUTHORITY");
    node.add_string("EPSG");
    node.add_string(std::to_string(code));
    return node;
}

}  // namespace

std::string epsg_database::name_of(epsg_code crs) const {
    guard hold(mutex_);
    const auto found = crs_names.find(crs);
    return found != crs_names.end() ? found->second : std::string();
}

bool epsg_database::set_epsg_authority(wkt_object* node, epsg_code code) {
    wkt_object* existing = node != nullptr ? epsg_authority_of(*node) : nullptr;
    if (existing != nullptr && authority_code(node) != 0) return true;
    if (code == 0 || node == nullptr) return false;
    // An EPSG authority without a usable code is replaced where it stands:
    // every reader takes the first AUTHORITY child, so a second one appended
    // after it would never be read.
    if (existing != nullptr) {
        *existing = authority_node(code);
    } else {
        node->add_child(authority_node(code));
    }
    return true;
}

bool epsg_database::set_epsg_authority_everywhere(wkt_object* root, std::string_view keyword, epsg_code code) {
    if (root == nullptr || code == 0) return false;
    wkt_object* first = root->find(keyword);
    if (first == nullptr) return false;
    if (!set_epsg_authority(first, code)) return false;
    // The first node is never below a namesake found here (it would be that
    // namesake), so appending to namesakes leaves it in place.
    const std::string name = first->name();
    for (wkt_object& child : root->children()) {
        wkt_object* namesake = child.find(keyword, name);
        if (namesake != nullptr && namesake != first) set_epsg_authority(namesake, code);
    }
    return true;
}

bool epsg_database::set_epsg_authorities(wkt_object* root, const wkt_epsg_codes& codes) {
    const std::array<epsg_code, 4> crs_codes = {codes.geographic_crs, codes.projected_crs, codes.compound_crs,
                                                codes.vertical_crs};
    for (std::size_t k = 0; k < crs_keywords.size(); ++k) {
        set_epsg_authority_everywhere(root, crs_keywords[k], crs_codes[k]);
    }
    return true;
}

bool epsg_database::rename_to_epsg_name(wkt_object* root, std::string_view keyword, std::string& old_name,
                                        std::string& new_name) const {
    if (root == nullptr) return false;
    wkt_object* node = root->find(keyword);
    if (node == nullptr) return false;
    const epsg_code code = authority_code(node);
    if (code == 0) return false;
    guard hold(mutex_);
    const auto found = crs_names.find(code);
    if (found == crs_names.end()) return false;
    old_name = node->name();
    new_name = found->second;
    return node->set_string(0, new_name);
}

const std::map<std::string, std::string>* epsg_renames::table_for(std::string_view keyword) const {
    for (std::size_t k = 0; k < crs_keywords.size(); ++k)
        if (keyword == crs_keywords[k]) return &by_kind[k];
    return nullptr;
}

std::map<std::string, std::string> epsg_renames::merged() const {
    std::map<std::string, std::string> all;
    for (const auto& table : by_kind)
        for (const auto& [old_name, new_name] : table) all[old_name] = new_name;
    return all;
}

bool epsg_database::collect_epsg_renames(wkt_object* root, epsg_renames& renames) const {
    for (auto& table : renames.by_kind) table.clear();
    for (std::size_t k = 0; k < crs_keywords.size(); ++k) {
        std::string old_name;
        std::string new_name;
        if (rename_to_epsg_name(root, crs_keywords[k], old_name, new_name)) renames.by_kind[k][old_name] = new_name;
    }
    return true;
}

bool epsg_database::add_authorities(wkt_object* root, const std::map<std::string, std::string>& renames) {
    if (root == nullptr) return false;
    rename_node(root, renames);
    for (wkt_object& child : root->children()) add_authorities(&child, renames);
    return true;
}

namespace {

struct kind_tables {
    const epsg_renames& renames;
    std::map<std::string, std::string> merged;
    // A model records its datum by the name of a geographic or vertical CRS
    // (the geographic first), never of a projected or compound one.
    std::map<std::string, std::string> datum_names;
};

void rename_by_kind(wkt_object& node, const kind_tables& tables) {
    const std::map<std::string, std::string>* table = tables.renames.table_for(node.keyword());
    if (table == nullptr) table = node.keyword_is("PARAMETER") ? &tables.datum_names : &tables.merged;
    rename_node(&node, *table);
    for (wkt_object& child : node.children()) rename_by_kind(child, tables);
}

}  // namespace

bool epsg_database::add_authorities(wkt_object* root, const epsg_renames& renames) {
    if (root == nullptr) return false;
    kind_tables tables{renames, renames.merged(), {}};
    tables.datum_names = renames.by_kind[0];
    tables.datum_names.insert(renames.by_kind[3].begin(), renames.by_kind[3].end());
    rename_by_kind(*root, tables);
    return true;
}

bool rename_node(wkt_object* node, const std::map<std::string, std::string>& renames) {
    if (node == nullptr) return false;
    const auto by_name = renames.find(node->name_ref());
    if (by_name != renames.end() && wkt::wkt_is_crs(*node)) return node->set_string(0, by_name->second);
    // A geoid or height model records the datum it refers to by the CRS
    // name, which follows that CRS's renaming.
    if (node->keyword_is("PARAMETER") && node->name_ref() == "model_datum_name") {
        const auto by_value = renames.find(node->value_string(1));
        if (by_value != renames.end()) return node->set_string(1, by_value->second);
    }
    return false;
}

}  // namespace Orv::geo2
