#pragma once
// Questions asked of a WKT tree or text (which methods it uses), the edits
// the catalogue and the reader make to a parsed text (authorities, name-only
// nodes, the trailing METADATA), comparison of two texts as definitions, and
// small file and number utilities. "Not found" is false, empty or 0.

#include <string>
#include <vector>

#include "geo2/wkt/WktObject.h"

namespace Orv::geo2::wkt {

// A PARAM_MT of one of the method names anywhere in the tree, itself included.
bool wkt_has_time_dependent_helmert(const wkt_object& tree);
bool wkt_has_height_model(const wkt_object& tree);
bool wkt_has_grid_shift(const wkt_object& tree);
// The same names anywhere in the text, letter case ignored.
bool wkt_text_has_time_dependent_helmert(const std::string& text);
bool wkt_text_has_height_model(const std::string& text);
bool wkt_text_has_grid_shift(const std::string& text);

// The direct AUTHORITY child of the container's first definition holding
// "ORV" (or "EPSG") is removed; false when there is none.
bool wkt_remove_orv_authority(wkt_object& root);
bool wkt_remove_epsg_authority(wkt_object& root);
// Every such node below the node; true when the node has children at all.
bool wkt_remove_authorities(wkt_object& node);
bool wkt_remove_keyword(wkt_object& node, const std::string& keyword);
// Only nodes of the keyword without children and with one quoted value.
bool wkt_remove_name_only(wkt_object& node, const std::string& keyword);

// The METADATA that is a container's last child.
bool wkt_strip_metadata(wkt_object& root);
bool wkt_take_metadata(wkt_object& root, wkt_object& out);
// Replaces a trailing METADATA; false, nothing appended, when no other
// definition is left to carry it.
bool wkt_set_metadata(wkt_object& root, const wkt_object& metadata);

// The two texts as definitions: METADATA left out and, unless names are
// compared, name-only DATUM nodes too.
bool wkt_equivalent(const std::string& text_a, const std::string& text_b, bool compare_names);

// The file of every PARAMETER["geoid_model_file", file], depth first.
std::vector<std::string> wkt_geoid_model_files(const std::string& text);

// The decimal integer the text begins with (blanks skipped, the rest
// ignored); 0 without one or beyond the range of an int.
int string_to_int_or_zero(const std::string& text);

// Replaces the file's content by the text as it is; false when it cannot
// be opened.
bool write_text_file(const std::string& text, const std::string& path);

}  // namespace Orv::geo2::wkt
