/*
 * Reads the model elements of an XML catalogue into lists of (id, text) pairs.
 * read_geoid_model_list hands read_model_entry to the document as a callback; each call lets
 * read_geoid_model_properties move the shared reader on to the next model, and the entries
 * collected are then turned back into property objects. The name table decides which attributes
 * and child elements are kept, and the id's range decides whether an element is a model at all.
 */
#include "geo2/grids/GeoidModelProperties.h"

#include <algorithm>
#include <map>

#include "foundation/text/StringUtils.h"
#include "foundation/xml/XmlReader.h"

namespace Orv::geo2 {

namespace {
constexpr std::int32_t kIdProperty = 0;
constexpr std::int32_t kModelKindProperty = 27;

// Built once, at the first call. Properties 0 and 27 have no name here, so no child element's text
// can replace the id or the model kind.
const std::map<std::string, int>& name_table() {
    static const std::map<std::string, int> table{
        {"GeoidName", 1}, {"status", 2},     {"epsg", 4},      {"method", 6},
        {"FileDatum", 7}, {"DatumName", 11}, {"GeoidFile", 14}, {"FileOption", 15},
        {"FileUnit", 16}, {"CalcOption", 18}, {"Mask", 20},     {"StDev", 26},
    };
    return table;
}

// The model kind of an id; null when the id is no model.
const char* model_kind(int id) {
    // Both ranges include their ends; 0, 1, 999, 1000 and 1999 belong to neither and give null.
    if (id >= 2 && id <= 998) return "Geoid_Height_Model";
    if (id >= 1001 && id <= 1998) return "Height_Correction_Model";
    return nullptr;
}
}  // namespace

std::string geoid_model_properties::get(std::int32_t propertyId) const {
    const auto it = std::find_if(pairs_.begin(), pairs_.end(),
                                 [propertyId](const pair_type& p) { return p.first == propertyId; });
    return it == pairs_.end() ? std::string() : it->second;
}

// Looking for the id first keeps at most one pair an id, in the order of first setting.
void geoid_model_properties::set(std::int32_t propertyId, const std::string& text) {
    const auto it = std::find_if(pairs_.begin(), pairs_.end(),
                                 [propertyId](const pair_type& p) { return p.first == propertyId; });
    if (it == pairs_.end()) {
        pairs_.emplace_back(propertyId, text);
    } else {
        it->second = text;
    }
}

int geoid_model_properties::id() const { return Orv::string_to_int(get(kIdProperty), 0); }

int geoid_model_property_id(const std::string& name) {
    const auto& table = name_table();
    const auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
}

bool read_geoid_model_properties(xml::reader& r, geoid_model_properties& properties) {
    // Cleared before the search, so a false return leaves an empty list.
    properties.clear();
    std::string idText;
    const char* kind = nullptr;
    for (;;) {
        if (!xml::read_to_next_element(r, 1)) return false;
        if (!xml::read_attribute(r, "id", idText)) continue;
        // An id text without a number becomes 0, which is no model, so the search goes on.
        kind = model_kind(Orv::string_to_int(idText, 0));
        if (kind) break;
    }
    properties.set(kModelKindProperty, kind);
    properties.set(kIdProperty, idText);
    std::string text;
    // Attributes go in before the child elements, so a child of the same name with text replaces
    // the attribute's value.
    for (const char* name : {"epsg", "method", "status"}) {
        if (xml::read_attribute(r, name, text)) properties.set(geoid_model_property_id(name), text);
    }

    const int modelDepth = r.depth();
    // element_text may stop on a nested child element: that one is taken next, unread.
    bool onChild = false;
    for (;;) {
        if (!onChild && !xml::read_to_next_element(r, modelDepth)) break;
        // The name is taken before element_text, which moves the reader on.
        const std::string name = r.name();
        text = xml::element_text(r, onChild);
        const int id = geoid_model_property_id(name);
        // An empty element does not wipe out an attribute's value, and unknown names (-1) are
        // dropped.
        if (!text.empty() && id >= 0) properties.set(id, text);
    }
    return true;
}

bool read_model_entry(xml::reader& r, xml::model_entry& entry) {
    geoid_model_properties properties;
    const bool found = read_geoid_model_properties(r, properties);
    // Assigned on failure too, when the list is empty, so no earlier entry survives.
    entry = properties.pairs();
    return found;
}

std::vector<geoid_model_properties> read_geoid_model_list(const std::string& fileName) {
    const xml::ModelListDocument document(fileName, &read_model_entry);
    std::vector<geoid_model_properties> list;
    list.reserve(document.models.size());
    for (const auto& entry : document.models) {
        geoid_model_properties properties;
        for (const auto& [id, text] : entry) properties.set(id, text);
        list.push_back(std::move(properties));
    }
    return list;
}

}  // namespace Orv::geo2
