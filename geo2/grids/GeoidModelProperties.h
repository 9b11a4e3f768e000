#pragma once
// The properties of one geoid or height level model of a geoid model
// catalogue, as (parameter id, text) pairs, and their reader.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/xml/ModelListDocument.h"

namespace Orv::xml {
class reader;
}

namespace Orv::geo2 {

class geoid_model_properties {
public:
    using pair_type = std::pair<std::int32_t, std::string>;

    // Empty when the id was never set.
    std::string get(std::int32_t propertyId) const;
    // Replaces in place, or appends.
    void set(std::int32_t propertyId, const std::string& text);
    // Property 0 read by the decimal-prefix rules; 0 when it holds no number.
    int id() const;
    void clear() { pairs_.clear(); }
    const std::vector<pair_type>& pairs() const { return pairs_; }

private:
    std::vector<pair_type> pairs_;
};

// The id of a catalogue element or attribute name (exact case); -1 when unknown.
int geoid_model_property_id(const std::string& name);

// Reads the next model element into the list; false when there is none more.
bool read_geoid_model_properties(xml::reader& r, geoid_model_properties& properties);

// The catalogue's entry reader, in the loader's form.
bool read_model_entry(xml::reader& r, xml::model_entry& entry);

// Every model of a catalogue file; empty for an empty name.
std::vector<geoid_model_properties> read_geoid_model_list(const std::string& fileName);

}  // namespace Orv::geo2
