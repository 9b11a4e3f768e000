#include "geo2/wkt/WktContent.h"

#include <cstdlib>
#include <fstream>
#include <array>
#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/items/Vocabulary.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

template <std::size_t N>
using name_list = std::array<std::string_view, N>;

constexpr name_list<2> kTimeDependent{"time_dependent_coordinate_frame", "time_dependent_position_vector"};
constexpr name_list<2> kHeightModel{"Geoid_Height_Model", "Height_Correction_Model"};
constexpr name_list<4> kGridShift{"ntv2", "nadcon", "grid_shift", "Horizontal_Offset_Model"};

template <std::size_t N>
bool has_param_mt(const wkt_object& tree, const name_list<N>& names) {
    for (const std::string_view name : names)
        if (tree.find(kw::param_mt, name) != nullptr) return true;
    return false;
}

template <std::size_t N>
bool text_has_any(const std::string& text, const name_list<N>& names) {
    for (const std::string_view name : names)
        if (Orv::string_contains(text, std::string(name), true)) return true;
    return false;
}

bool remove_first_authority(wkt_object& root, std::string_view value) {
    if (root.child_count() == 0) return false;
    wkt_object& first = root.children()[0];
    return first.remove(first.child(kw::authority, value));
}

bool is_container(const wkt_object& root) { return root.keyword().empty() && root.value_count() == 0; }

bool ends_with_metadata(const wkt_object& root) {
    return is_container(root) && root.child_count() > 0 && root.children().back().keyword() == kw::metadata;
}

void collect_geoid_files(const wkt_object& node, std::vector<std::string>& out) {
    if (node.keyword() == kw::parameter && node.value_count() >= 2 && node.name_ref() == "geoid_model_file")
        out.push_back(node.value_string(1));
    for (const wkt_object& child : node.children()) collect_geoid_files(child, out);
}

}  // namespace

bool wkt_has_time_dependent_helmert(const wkt_object& tree) { return has_param_mt(tree, kTimeDependent); }
bool wkt_has_height_model(const wkt_object& tree) { return has_param_mt(tree, kHeightModel); }
bool wkt_has_grid_shift(const wkt_object& tree) { return has_param_mt(tree, kGridShift); }
bool wkt_text_has_time_dependent_helmert(const std::string& text) { return text_has_any(text, kTimeDependent); }
bool wkt_text_has_height_model(const std::string& text) { return text_has_any(text, kHeightModel); }
bool wkt_text_has_grid_shift(const std::string& text) { return text_has_any(text, kGridShift); }

bool wkt_remove_orv_authority(wkt_object& root) { return remove_first_authority(root, "ORV"); }
bool wkt_remove_epsg_authority(wkt_object& root) { return remove_first_authority(root, "EPSG"); }

bool wkt_remove_authorities(wkt_object& node) { return wkt_remove_keyword(node, std::string(kw::authority)); }

bool wkt_remove_keyword(wkt_object& node, const std::string& keyword) {
    if (node.child_count() == 0) return false;
    node.remove_all(keyword);
    return true;
}

bool wkt_remove_name_only(wkt_object& node, const std::string& keyword) {
    if (node.child_count() == 0) return false;
    node.remove_bare(keyword);
    return true;
}

bool wkt_strip_metadata(wkt_object& root) {
    if (!ends_with_metadata(root)) return false;
    root.remove_child(root.child_count() - 1);
    return true;
}

bool wkt_take_metadata(wkt_object& root, wkt_object& out) {
    if (!ends_with_metadata(root)) return false;
    out = root.children().back();
    root.remove_child(root.child_count() - 1);
    return true;
}

bool wkt_set_metadata(wkt_object& root, const wkt_object& metadata) {
    if (!is_container(root) || root.child_count() == 0) return false;
    wkt_strip_metadata(root);
    if (root.child_count() == 0) return false;
    root.add_child(metadata);
    return true;
}

bool wkt_equivalent(const std::string& text_a, const std::string& text_b, bool compare_names) {
    wkt_object a(text_a);
    wkt_object b(text_b);
    for (wkt_object* tree : {&a, &b}) {
        wkt_remove_keyword(*tree, std::string(kw::metadata));
        if (!compare_names) wkt_remove_name_only(*tree, std::string(kw::datum));
    }
    return a.equals(b, compare_names);
}

std::vector<std::string> wkt_geoid_model_files(const std::string& text) {
    std::vector<std::string> files;
    collect_geoid_files(wkt_object(text), files);
    return files;
}

int string_to_int_or_zero(const std::string& text) { return wkt_text_to_int(text); }

bool write_text_file(const std::string& text, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return true;
}

}  // namespace Orv::geo2::wkt
