// Single rewriting steps of the WKT that reaches the catalogue from other
// programs and older versions: geocentric systems, other vendors'
// projection names, WKT2 keywords, geoid transforms naming bare files,
// names with the 3-D product's prefixes. Each reports whether it changed
// something; the normalisation chains them.
#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/items/NamedItems.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/manager/ComponentNaming.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/predefined/LocalHeightModels.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktPredicates.h"
#include "geo2/wkt/WktServices.h"
#include "geo2/wkt/WktTextLayout.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2 {

namespace {

// Both members view string literals of the table below, so a rename row owns no memory and can be
// constexpr.
struct projection_rename {
    std::string_view found;
    std::string_view becomes;
};

// Names are compared whole and with case, so the order of rows does not matter as long as no found
// name appears twice. Several foreign names fall together: both natural origin variants become
// Hotine Oblique Mercator, while both center variants become Oblique Mercator, and mixing these
// two groups up would change the method that is read.
constexpr projection_rename projection_renames[] = {
    {"Double_Stereographic", "Oblique Stereographic"},
    {"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", "Hotine Oblique Mercator"},
    {"Rectified_Skew_Orthomorphic_Natural_Origin", "Hotine Oblique Mercator"},
    {"Hotine_Oblique_Mercator_Azimuth_Center", "Oblique Mercator"},
    {"Rectified_Skew_Orthomorphic_Center", "Oblique Mercator"},
    {"Stereographic_North_Pole", "Polar Stereographic"},
    {"Stereographic_South_Pole", "Polar Stereographic"},
    {"BPC_Stereographic_North_Pole", "Polar Stereographic"},
    {"Gauss_Kruger", "Transverse Mercator"},
};

// Handed word for word to the dataset as the axis system wanted, so a change of wording or
// punctuation changes what is asked for.
constexpr const char* geographic_axis_set =
    "Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north, east. UoM: degree";

// A text that fails to parse gives an empty tree, not a half-filled one. Callers need no error
// path of their own: their searches find nothing and they leave through the same exit as for a
// text without the wanted node.
wkt::wkt_object parsed_text(const std::string& text) {
    wkt::wkt_object tree;
    if (!tree.parse(text)) tree.clear();
    return tree;
}

// The node the edits of a whole definition address: the tree itself when it
// is a node, else the first child of a parsed document.
wkt::wkt_object* crs_top(wkt::wkt_object& tree) {
    // The result is never null: a tree with neither content nor children comes back as itself.
    // Callers that add something, such as set_orv_code, therefore have to test for that empty
    // node.
    if (!tree.keyword().empty() || tree.value_count() != 0 || tree.children().empty()) return &tree;
    return &tree.children().front();
}

// The cast only serves to share the search with the overload above, which changes nothing, and the
// result becomes const again on return.
const wkt::wkt_object* crs_top(const wkt::wkt_object& tree) {
    return crs_top(const_cast<wkt::wkt_object&>(tree));  // NOLINT: read only
}

// Looks at immediate children only, so the authority of a nested DATUM, SPHEROID or UNIT is not
// mistaken for that of the node. The pointer leads into the child vector and holds only until that
// vector changes; anonymise_wkt also computes an index from it.
wkt::wkt_object* direct_authority(wkt::wkt_object& node, std::string_view name) {
    for (wkt::wkt_object& c : node.children())
        if (c.keyword() == "AUTHORITY" && c.value_string(0) == name) return &c;
    return nullptr;
}

// A value replaced by text of the same kind it had: a quoted text stays
// quoted, a number stays a number.
void set_value_like(wkt::wkt_object& node, std::size_t index, const wkt::wkt_object& from) {
    // Either side lacking the value leaves the node as it was.
    if (index >= node.value_count() || index >= from.value_count()) return;
    if (node.value_kind(index) == wkt::wkt_value::quoted)
        node.set_string(index, from.value_string(index));
    else
        node.set_number(index, from.value_double(index));
}

// Name and keyword must both match, so another node that merely mentions the same name does not
// count.
bool holds_parameter(const wkt::wkt_object& node, std::string_view name) {
    return node.find("PARAMETER", name) != nullptr;
}

}  // namespace

std::string CrsCatalogue::compact_wkt(const std::string& text) { return wkt::wkt_compact_text(text); }

std::string CrsCatalogue::format_wkt(const std::string& text) {
    // The formatter's three values: the option word 8193 turns on indented
    // lines (bit 0) broken before keywords only (bit 13), 4 is the width of
    // one level and true indents with blanks. Every other option keeps its
    // default: no blanks around commas, no breaks at brackets, brackets as
    // written, no single-line keywords.
    wkt::wkt_text_layout layout;
    layout.indent = true;
    layout.keyword_lines = true;
    layout.indent_width = 4;
    layout.indent_char = ' ';
    return layout.lay_out(text);
}

// Turns GEOCCS into GEOGCS by changing the keyword in place, which keeps name, datum and prime
// meridian, and then exchanges the cartesian axes and their unit for latitude, longitude and the
// unit of that axis system. When there is no GEOCCS the result is false and out keeps its old
// content.
bool CrsCatalogue::geocentric_to_geographic3d(const std::string& text, std::string& out) {
    wkt::wkt_object tree = parsed_text(text);
    wkt::wkt_object* geocentric = tree.find("GEOCCS");
    if (geocentric == nullptr) return false;
    geocentric->set_keyword("GEOGCS");
    // The first child, the datum, is never looked at.
    auto& children = geocentric->children();
    // Runs from the back so that a removal does not shift the children still to be visited. With
    // DATUM, PRIMEM, UNIT and three AXIS nodes, i goes from 6 down to 2, removes indices 5, 4, 3
    // and 2, and leaves DATUM and PRIMEM.
    for (std::size_t i = children.size(); i > 1; --i) {
        const std::string& k = children[i - 1].keyword();
        if (k == "AXIS" || k == "UNIT") geocentric->remove_child(i - 1);
    }
    if (database_ != nullptr) {
        std::string messages;
        epsg_code unit = 0;
        // The axes must be fetched before the unit, because this call is given the unit code
        // variable that the next line looks up.
        const wkt::wkt_object axes = parsed_text(database_->axes_wkt(geographic_axis_set, unit, messages));
        const wkt::wkt_object unit_node = parsed_text(database_->unit_wkt(unit, messages));
        // At most two axes are taken over, and the unit follows them as the last child.
        for (std::size_t i = 0; i < 2 && i < axes.children().size(); ++i) geocentric->add_child(axes.children()[i]);
        if (!unit_node.children().empty()) geocentric->add_child(unit_node.children().front());
    }
    out = tree.to_string();
    return true;
}

// Changes the name of the first PROJECTION only; the parameters beside it stay as they are. A name
// missing from the table, or one already in its new form, returns false, so a second run over the
// same tree changes nothing.
bool CrsCatalogue::rename_projection(wkt::wkt_object& tree) {
    wkt::wkt_object* projection = tree.find("PROJECTION");
    if (projection == nullptr) return false;
    const std::string name = projection->name();
    for (const projection_rename& r : projection_renames) {
        if (name == r.found) {
            projection->set_string(0, std::string(r.becomes));
            return true;
        }
    }
    return false;
}

// Does not translate WKT2 node by node: it identifies the system by its EPSG ID, or by name when
// it has none, and puts the catalogue's own text in place of the whole tree. An ID that leads to
// no text is not followed by a second try by name.
bool CrsCatalogue::replace_wkt2(wkt::wkt_object& tree) {
    const wkt::wkt_object* top = crs_top(tree);
    const auto& roots = vocab::crs_catalogue::wkt2_roots;
    // Any root keyword outside the WKT2 list leaves the tree alone, which keeps WKT1 definitions
    // out of this step.
    if (std::find(roots.begin(), roots.end(), top->keyword()) == roots.end()) return false;
    std::string text;
    if (const wkt::wkt_object* id = top->child("ID", "EPSG"); id != nullptr) {
        std::int32_t code = id->value_int(1);
        if (database_ != nullptr) {
            const std::string kind = database_->crs_kind(code);
            // Geocentric and 3D geographic systems are replaced by the system they are based on.
            // Base codes are wider than the catalogue's 32-bit codes, so one outside that range
            // becomes 0 instead of being cut to some other, valid looking code.
            if (kind == "geocentric" || kind == "geographic 3D") {
                const epsg_code base = database_->base_crs_code(code, kind);
                code = base >= INT32_MIN && base <= INT32_MAX ? static_cast<std::int32_t>(base) : 0;
            }
        }
        text = wkt_by_code(code);
    } else {
        text = wkt_by_name(top->name());
    }
    // The tree is overwritten only once a text has been found, so false means it is untouched.
    if (text.empty()) return false;
    tree = parsed_text(text);
    return true;
}

// Walks the top level nodes and handles TRANSFORM nodes with a vertical system. Where there is a
// CONCAT_MT, each of its steps with a geoid_model_file is updated; otherwise the first PARAM_MT
// is. Nodes are replaced in place, so the child vectors keep their size and the loops stay valid.
bool CrsCatalogue::update_geoid_transforms(wkt::wkt_object& tree) {
    bool changed = false;
    for (wkt::wkt_object& top : tree.children()) {
        if (top.keyword() != "TRANSFORM" || top.find("VERT_CS") == nullptr) continue;
        if (wkt::wkt_object* concat = top.find("CONCAT_MT"); concat != nullptr) {
            for (wkt::wkt_object& step : concat->children())
                if (holds_parameter(step, "geoid_model_file")) changed |= update_geoid_transform(step);
        } else if (wkt::wkt_object* model = top.find("PARAM_MT");
                   model != nullptr && holds_parameter(*model, "geoid_model_file")) {
            changed |= update_geoid_transform(*model);
        }
    }
    return changed;
}

// Replaces one transform step that names only a model file by a full description. A TIN file is
// described by local_height_model_param_mt, any other file by the registry entry that uses it. If
// the registry or the entry is missing, the step stays as it was.
bool CrsCatalogue::update_geoid_transform(wkt::wkt_object& node) {
    // A step that states its file_format is already in the full form; this test also keeps a
    // repeated run from replacing it again.
    if (holds_parameter(node, "file_format")) return false;
    const wkt::wkt_object* parameter = node.find("PARAMETER", "geoid_model_file");
    if (parameter == nullptr) return false;
    // Copied out of the node because the node itself is overwritten further down.
    const std::string file = parameter->value_string(1);
    if (file.empty()) return false;
    if (is_tin_model_file(file)) {
        const wkt::wkt_object tin = parsed_text(local_height_model_param_mt(file, 900));
        if (!tin.children().empty()) node = wkt::wkt_object(tin.children().front());
        // The node has changed, but a TIN model is no grid the registry
        // describes: the step reports no change.
        return false;
    }
    if (geoid_models_ == nullptr) return false;
    const geoid_model_ptr model = geoid_models_->find_by_model_file(file);
    if (!model) return false;
    const wkt::wkt_object description = parsed_text(model->export_wkt());
    // The exported text may hold more than the transform, so just the Geoid_Height_Model node is
    // copied out of it before the temporary tree ends.
    const wkt::wkt_object* replacement = description.find("PARAM_MT", "Geoid_Height_Model");
    if (replacement == nullptr) return false;
    node = wkt::wkt_object(*replacement);
    return true;
}

// Strips what identifies the system as a whole: the names of the compound, projected and
// geographic nodes and their own EPSG authorities. Codes further down, such as those of datum or
// unit, and authorities other than EPSG remain. If the parsed tree is no geodetic system and has
// no children, out is not written.
void CrsCatalogue::anonymise_wkt(const std::string& text, std::string& out) {
    wkt::wkt_object tree = parsed_text(text);
    wkt::wkt_object* crs = &tree;
    if (!wkt::wkt_is_geodetic_crs(tree)) {
        if (tree.children().empty()) return;
        crs = &tree.children().front();
    }
    // One pass per keyword, because a compound system can hold a PROJCS that in turn holds a
    // GEOGCS, and each of them carries a name and code of its own.
    for (const std::string_view keyword : {"COMPD_CS", "PROJCS", "GEOGCS"}) {
        wkt::wkt_object* node = crs->find(keyword);
        if (node == nullptr) continue;
        node->set_string(0, "unnamed");
        if (const wkt::wkt_object* a = direct_authority(*node, "EPSG"); a != nullptr) {
            // The authority's index is its distance from the start of the child vector, which
            // works because direct_authority returns a pointer into that same vector.
            const auto at = static_cast<std::size_t>(a - node->children().data());
            node->remove_child(at);
        }
    }
    tree.rename("VERT_CS", "", "Unnamed_Vert_CS");
    out = tree.to_string();
}

// The head is everything up to and including the first underscore, or the whole name if there is
// none. With prefix D_ and name WGS_1984 the head is WGS_; unless that is a listed prefix, the
// result is D_WGS_1984. A listed head is cut off before the new prefix goes on, so prefixes do not
// pile up.
std::string CrsCatalogue::replace_name_prefix(const std::string& prefix, const std::string& name) {
    const std::size_t underscore = name.find('_');
    const std::string_view head =
        underscore == std::string::npos ? std::string_view(name) : std::string_view(name).substr(0, underscore + 1);
    const bool replaceable = std::find(std::begin(replaceable_prefixes), std::end(replaceable_prefixes), head) !=
                             std::end(replaceable_prefixes);
    return prefix + (replaceable ? name.substr(head.size()) : name);
}

// Only the first GEOGCS and the first DATUM get their prefixes, and empty names stay empty.
// Without a GEOGCS the result is an empty string, not the input text, so callers have to test for
// it.
std::string CrsCatalogue::to_esri_names(const std::string& text) {
    wkt::wkt_object tree = parsed_text(text);
    wkt::wkt_object* geographic = tree.find("GEOGCS");
    if (geographic == nullptr) return {};
    if (const std::string name = geographic->name(); !name.empty())
        geographic->set_string(0, replace_name_prefix("GCS_", name));
    if (wkt::wkt_object* datum = tree.find("DATUM"); datum != nullptr)
        if (const std::string name = datum->name(); !name.empty()) datum->set_string(0, replace_name_prefix("D_", name));
    return tree.to_string();
}

// Gives the system the first UNIT found in source. A PROJCS is preferred to the GEOGCS inside it,
// so that for a projected system the unit of its coordinates changes and not the angular one. If a
// node needed for this is missing, text stays exactly as it was, without even being laid out anew.
void CrsCatalogue::replace_units(std::string& text, const std::string& source) {
    wkt::wkt_object tree = parsed_text(text);
    wkt::wkt_object* crs = tree.find("PROJCS");
    if (crs == nullptr) crs = tree.find("GEOGCS");
    if (crs == nullptr) return;
    const wkt::wkt_object from = parsed_text(source);
    wkt::wkt_object* unit = crs->child("UNIT");
    const wkt::wkt_object* wanted = from.find("UNIT");
    if (unit == nullptr || wanted == nullptr) return;
    unit->set_string(0, wanted->name());
    unit->set_number(1, wanted->value_double(1));
    const wkt::wkt_object* wanted_authority = wanted->find("AUTHORITY");
    wkt::wkt_object* own_authority = unit->find("AUTHORITY");
    // The authority has to follow the unit, or a foot could keep the code of the metre. It is
    // removed when the source has none, gets the new code when both have one, and is copied when
    // only the source has one.
    if (wanted_authority == nullptr) {
        if (own_authority != nullptr) unit->remove(own_authority);
    } else if (own_authority != nullptr) {
        set_value_like(*own_authority, 1, *wanted_authority);
    } else {
        unit->add_child(*wanted_authority);
    }
    text = tree.to_string();
}

// Returns 0 when the system has no ORV authority. That cannot be confused with a stored code,
// since set_orv_code refuses 0.
std::int32_t CrsCatalogue::orv_code_of(const wkt::wkt_object& tree) {
    const wkt::wkt_object* top = crs_top(tree);
    for (const wkt::wkt_object& c : top->children())
        if (c.keyword() == "AUTHORITY" && c.value_string(0) == "ORV") return c.value_int(1);
    return 0;
}

// Returns true only if it wrote the code. An existing ORV authority is left alone unless replace
// is set, and the stored code keeps its kind, quoted or number; a new authority is written with a
// quoted code.
bool CrsCatalogue::set_orv_code(wkt::wkt_object& tree, std::int32_t code, bool replace) {
    if (code == 0) return false;
    wkt::wkt_object* top = crs_top(tree);
    if (top->keyword().empty() && top->value_count() == 0) return false;  // no tree
    const std::string decimal = std::to_string(code);
    if (wkt::wkt_object* existing = direct_authority(*top, "ORV"); existing != nullptr) {
        if (!replace) return false;
        if (existing->value_count() < 2)
            existing->add_string(decimal);
        else if (existing->value_kind(1) == wkt::wkt_value::quoted)
            existing->set_string(1, decimal);
        else
            existing->set_number(1, static_cast<double>(code));
        return true;
    }
    wkt::wkt_object node;
    node.set_keyword("AUTHORITY");
    node.add_string("ORV");
    node.add_string(decimal);
    top->add_child(node);
    return true;
}

// Reads the text into a coordinate manager and writes it out again, which brings differing
// spellings to one form. On failure text is unchanged, so callers may ignore the result, as
// canonical_with_codes does.
bool CrsCatalogue::canonical_wkt(std::string& text) {
    coordinate_manager manager;
    wkt::wkt_reader reader;
    if (!reader.read_coordinate_manager(text, manager, false)) return false;
    // Naming and geoid ids change the manager, so both must come before the writer runs. Each is
    // skipped when its source is not set.
    if (database_ != nullptr) name_coordinate_manager(*database_, manager, authority());
    if (geoid_models_ != nullptr) wkt::assign_geoid_model_ids(manager, *geoid_models_);
    // The reader keeps no flag beside its settings, so the writer always
    // writes the extended form; the definition's own METADATA (names, area
    // of use, remarks and the time it was stamped) goes through unchanged.
    wkt::wkt_writer writer(1);
    writer.settings = reader.settings;
    const std::string written = writer.manager_wkt(manager, false);
    if (written.empty()) return false;
    text = written;
    return true;
}

// Authorities are written first, as the renames are collected from the tree that already carries
// them. Without a dataset there is nothing to do, which counts as success.
bool CrsCatalogue::apply_codes(const wkt_epsg_codes& codes, wkt::wkt_object& tree) {
    if (database_ == nullptr) return true;
    epsg_database::set_epsg_authorities(&tree, codes);
    epsg_renames renames;
    database_->collect_epsg_renames(&tree, renames);
    epsg_database::add_authorities(&tree, renames);
    return true;
}

// Uses the same call that applies the dataset's renames, with a map of just one pair.
void CrsCatalogue::rename_in_tree(wkt::wkt_object& tree, const std::string& old_name, const std::string& new_name) {
    epsg_database::add_authorities(&tree, std::map<std::string, std::string>{{old_name, new_name}});
}

void CrsCatalogue::rename_crs_text(std::string& text, const std::string& old_name, const std::string& new_name) {
    wkt::wkt_object tree = parsed_text(text);
    rename_in_tree(tree, old_name, new_name);
    text = tree.to_string();
}

// Runs the whole chain: identify the codes, write them with their names into the tree, then bring
// the text to canonical form. If that last step fails, the text with the codes is returned.
std::string CrsCatalogue::canonical_with_codes(const std::string& text) {
    wkt::wkt_object tree = parsed_text(text);
    wkt_epsg_codes codes;
    if (database_ != nullptr) database_->identify_codes(tree, codes);
    apply_codes(codes, tree);
    std::string result = tree.to_string();
    canonical_wkt(result);
    return result;
}

}  // namespace Orv::geo2
