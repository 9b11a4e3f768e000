/*
 * Turns single WKT nodes into prime meridians, areas, units, names and authorities, and sorts
 * parameter node names into kinds by text matching. The readers check the keyword or values first,
 * build the result in a local object and assign it last, so a failed read leaves the caller's
 * object as it was. The wkt_reader members also append a message on failure, while the free
 * functions only return false. Angles in areas pass through degrees before they are stored in
 * radians.
 */
#include "geo2/wkt/reader/WktReader.h"

#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/wkt/ConstWktObject.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

// 180 divided by pi; dividing degrees by it gives radians.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The view returned points into the caller's text and must not outlive it. The range from '\t' to
// '\r' also covers line feed, vertical tab and form feed. Blank text gives an empty view, as
// substr accepts an index equal to the size.
std::string_view skip_leading_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    return text.substr(i);
}

// The first AUTHORITY among the direct children of a node of either tree.
bool read_child_authority(const const_wkt_object_interface& node, authority& out) {
    // The two tree classes each have their own children(), so the cast decides which instance of
    // the template runs.
    if (const auto* tree = dynamic_cast<const wkt_object*>(&node)) return wkt_read_authority(tree->children(), out);
    if (const auto* tree = dynamic_cast<const const_wkt_object_node*>(&node))
        return wkt_read_authority(tree->children(), out);
    return false;
}

// Compares whole names, so a key found inside a longer name is no match.
bool any_filtered_match(const std::string& name, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (text_equals_filtered(name, key, true, true, true)) return true;
    return false;
}

}  // namespace

bool wkt_reader::read_prime_meridian(const const_wkt_object_interface& given, datum_meridian& meridian,
                                     const unit_of_measure& angular_unit) {
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::primem)) return add_error_message("Not of type meridian.");
    if (node.value_count() < 2) return add_error_message("Not enough parameters in meridian.");

    authority a;
    const bool has_authority = read_child_authority(node, a);
    // PRIMEM is written in degrees whatever the CRS's angular unit.
    const double longitude =
        Orv::string_to_double(node.value_string(1), 0.0) * unit_of_measure::degree().factor();
    // This replaces the whole meridian, so the unit and authority must be set after it or they
    // would be lost.
    meridian = datum_meridian(node.value_string(0), longitude);
    meridian.set_unit(angular_unit);
    if (has_authority) meridian.set_authority(a);
    return true;
}

bool wkt_reader::find_authorized_definition(std::string_view keyword, const std::string& authority_name,
                                            std::int32_t authority_code, const std::vector<std::string>& texts,
                                            wkt_object& out) {
    for (const std::string& text : texts) {
        const wkt_object tree(text);
        // A root is only a wrapper, so its first child is the one compared.
        const wkt_object& node = tree.is_root() ? tree.children().front() : tree;
        if (!node.keyword_is(keyword)) continue;
        for (const wkt_object& c : node.children()) {
            // An AUTHORITY that does not fit is passed over and the next one tried, unlike
            // wkt_read_authority, which stops at the first.
            if (!c.keyword_is(kw::authority) || c.value_count() != 2) continue;
            if (c.value_string(0) == authority_name && c.value_int(1) == authority_code) {
                // Has to be a copy: the node belongs to the tree, which is destroyed at the end of
                // this pass.
                out = node;
                return true;
            }
        }
    }
    return add_error_message("Not enough parameters in authorized definition.");
}

bool read_node_name(const const_wkt_object_interface& node, named_item& item) {
    if (node.value_count() == 0) return false;
    item.set_name(node.value_string(0));
    return true;
}

bool read_node_authority(const const_wkt_object_interface& node, authorized_item& item) {
    const const_wkt_object_interface* child = node.child(kw::authority);
    authority a;
    if (child == nullptr || !wkt_read_authority_node(*child, a)) return false;
    item.set_authority(a);
    return true;
}

bool read_area_of_use(const const_wkt_object_interface& given, degree_area& area) {
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::area)) return false;
    const const_wkt_object_interface* box = node.child(kw::bbox);
    if (box == nullptr) return false;

    degree_area read(node.value_string(0), box->value_double(0), box->value_double(1), box->value_double(2),
                     box->value_double(3));
    // The alias is carried over from the old area because the assignment below would otherwise
    // drop it.
    read.set_alias(area.alias());
    authority a;
    if (const const_wkt_object_interface* found = node.find(kw::authority)) wkt_read_authority_node(*found, a);
    read.set_authority(a);
    area = std::move(read);
    return true;
}

namespace detail {

bool read_unit_into(const const_wkt_object_interface& node, unit_item& item) {
    unit_of_measure u(1.0, 0);
    if (!wkt_read_unit(node, u)) return false;
    item.set_unit(u);
    return true;
}

bool read_area_into(const const_wkt_object_interface& node, area_item& item) {
    // These bounds are only a starting value: a successful read replaces them all, and a failed
    // one returns before they reach the item.
    degree_area read(-180.0, 180.0, -90.0, 90.0);
    if (!read_area_of_use(node, read)) return false;
    // Converts each bound on its own, for example 180 degrees to about 3.14159 and -90 to about
    // -1.5708.
    radian_area a(read.name(), read.west().value() / kDegreesPerRadian, read.east().value() / kDegreesPerRadian,
                  read.south().value() / kDegreesPerRadian, read.north().value() / kDegreesPerRadian);
    a.set_alias(read.alias());
    a.set_authority(read.item_authority());
    item.set_area(a);
    return true;
}

}  // namespace detail

// Only the text is trimmed, not the key: "  grid_shift_a" begins with "grid_shift", but
// "Grid_shift" does not.
bool text_begins_with(const std::string& text, const std::string& key) {
    return skip_leading_space(text).starts_with(key);
}

// The flags change order in the call below, where case comes first. All three are bool, so a
// mix-up would still compile.
bool text_equals_filtered(const std::string& text, const std::string& key, bool ignore_spaces,
                          bool ignore_punctuation, bool ignore_case) {
    return Orv::strings_equal_filtered(std::string(skip_leading_space(text)), key, ignore_case, ignore_spaces,
                                       ignore_punctuation);
}

// Finds the word anywhere in the name, so "Transverse_Mercator" matches through "mercator". New
// words must be written in lower case because the name is lowered first.
bool is_projection_name(const std::string& name) {
    const std::string lower = Orv::to_lower(name);
    for (const char* word :
         {"mercator", "lambert", "stereographic", "new zealand", "cassini", "tangent", "british national grid"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

bool is_vertical_offset_model_name(const std::string& name) {
    return any_filtered_match(name, {"Fixed_Height_Offset", "Vertical_Offset"});
}

bool is_geoid_model_name(const std::string& name) {
    return any_filtered_match(name, {"Geoid_Height_Model", "Height_Correction_Model"});
}

// The two tests differ in strictness: the first takes the whole name under all filters, the second
// any ending after "grid_shift" but only in that exact case.
bool is_horizontal_offset_model_name(const std::string& name) {
    return any_filtered_match(name, {"Horizontal_Offset_Model"}) || text_begins_with(name, "grid_shift");
}

std::unique_ptr<shift_grid> make_shift_grid() { return std::make_unique<shift_grid>(); }

}  // namespace Orv::geo2::wkt
