#pragma once
// Predefined definitions: ready-made coordinate system setups picked by code
// or name, one line each of "predefined_info.wkt". A definition names a CRS
// (an EPSG code or WKT text), optionally a datum transformation (an EPSG
// code or a shift model) and optionally a geoid model, and composes them
// into one WKT text ending with a METADATA node. The catalogue indexes the
// lazily loaded list by code and by name.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "geo2/predefined/ModelInfoList.h"

namespace Orv::geo2 {
class epsg_database;
class geoid_model_registry;
class shift_model_registry;
}  // namespace Orv::geo2

namespace Orv::geo2::wkt {

// The text as a quoted WKT value holds it: every double quote doubled, the
// form in which the trees keep a quote.
std::string quoted_value_text(const std::string& text);

class predefined_info {
public:
    std::int32_t code = 0;  // 0: nothing is composed
    std::string name;
    std::int32_t crs_code = 0;  // 0: the CRS is the wkt text
    std::int32_t aux_code = 0;
    std::int32_t transformation_code = 0;
    std::int32_t shift_model_id = 0;
    std::int32_t geoid_model_id = 0;
    std::string wkt;

    // Eight fields split at every "|" and tab (code, CRS code, aux code,
    // transformation code, name, WKT, shift model id, geoid model id); more
    // are ignored. False, the record unchanged, with fewer.
    bool parse_line(const std::string& line);
    void clear();
    // The CRS, the other-side GEOGCS and TRANSFORM of the transformation,
    // the geoid model, then METADATA; empty for code 0. Holds the reader's
    // lock and composes under its flavour 0, which it restores.
    std::string to_wkt(epsg_database& database, const geoid_model_registry& geoid_registry,
                       const shift_model_registry& shift_registry) const;
};

}  // namespace Orv::geo2::wkt

namespace Orv::geo2 {

using predefined_list = model_info_list<wkt::predefined_info>;
using predefined_ptr = predefined_list::record_ptr;

// The definitions by code and by name. The indexes are not guarded: load and
// clear run only while nobody looks definitions up (set-up and reload).
class predefined_catalogue {
public:
    predefined_catalogue(epsg_database* database, geoid_model_registry* geoid_registry,
                         shift_model_registry* shift_registry, predefined_list* definitions)
        : database_(database), geoid_registry_(geoid_registry), shift_registry_(shift_registry),
          definitions_(definitions) {}

    // Loads the list when needed and maps every record's code and name to
    // its index, a later record replacing an earlier one. The indexes are
    // not cleared first.
    void load();
    void clear();
    bool empty() const { return definitions_->empty(); }
    std::size_t size() const { return definitions_->size(); }
    predefined_list::list_type entries() const { return definitions_->items(); }
    // Throws std::out_of_range at or past the end.
    predefined_ptr at(std::size_t index) const;

    // The look-ups use the indexes only: nothing before load.
    predefined_ptr find_by_code(std::int32_t code) const;
    predefined_ptr find_by_name(const std::string& name) const;
    std::string wkt_by_code(std::int32_t code) const;
    std::string wkt_by_name(const std::string& name) const;

private:
    predefined_ptr indexed(std::size_t index) const;
    std::string wkt_of(const predefined_ptr& record) const;

    epsg_database* database_;
    geoid_model_registry* geoid_registry_;
    shift_model_registry* shift_registry_;
    predefined_list* definitions_;
    std::map<std::int32_t, std::size_t> by_code_;
    std::map<std::string, std::size_t> by_name_;
};

}  // namespace Orv::geo2
