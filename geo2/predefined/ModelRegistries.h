#pragma once
// The registries of the geoid and shift model descriptions: look-ups by id,
// name, EPSG code and file, and the best model for a CRS at a position. The
// geoid registry searches the models of the ".wkt" files first and then
// those of the geoid model list file, which it loads on first need. The
// lists are not owned; each guards itself (model_info_list).

#include <cstdint>
#include <functional>
#include <string>

#include "geo2/items/Uint128.h"
#include "geo2/predefined/ModelInfoList.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "geo2/wkt/GeoidModelList.h"
#include "geo2/wkt/ShiftModelInfo.h"

namespace Orv::geo2 {

class epsg_database;

using geoid_model_list = model_info_list<wkt::geoid_model_info>;
using shift_model_list = model_info_list<wkt::shift_model_info>;
using geoid_model_ptr = geoid_model_list::record_ptr;
using shift_model_ptr = shift_model_list::record_ptr;

// Longitude or latitude of this value: no position given.
inline constexpr double no_position = -999.0;

// True without a position; otherwise the extent the dataset names
// area_name contains the point (an unknown name fails).
bool model_area_contains(epsg_database& database, const std::string& area_name, double longitude, double latitude);

class geoid_model_registry {
public:
    geoid_model_registry(geoid_model_list* wkt_models, geoid_model_list* xml_models)
        : wkt_models_(wkt_models), xml_models_(xml_models) {}

    // The ".wkt" list only; the list file's models load on first need.
    void load() { wkt_models_->load(); }
    void clear() {
        wkt_models_->clear();
        xml_models_->clear();
    }
    // Whether no ".wkt" model was read, whatever the list file holds.
    bool empty() const { return wkt_models_->empty(); }
    geoid_model_list::list_type file_models() const { return wkt_models_->items(); }
    geoid_model_list::list_type all_models() const;

    geoid_model_ptr find_by_id(const uint128& id) const;
    geoid_model_ptr find_by_display_name(const std::string& name) const;
    geoid_model_ptr find_by_transform_code(std::int32_t code) const;
    geoid_model_ptr find_by_model_file(const std::string& file) const;
    // The model of the vertical CRS at the position with the latest
    // reference year; the first of equals.
    geoid_model_ptr best_for_vertical_crs(epsg_database& database, std::int32_t vertical_crs, double longitude,
                                          double latitude) const;
    std::string model_file_of(const uint128& id) const;
    // For the local model ids 900 and 1900 a new record described on the
    // spot from the path's file name and the dataset the accessor gives
    // (called only then); any other id as find_by_id gives it.
    geoid_model_ptr parse_model_info_wkt(const uint128& id, const std::string& path,
                                         const std::function<epsg_database*()>& database) const;

private:
    geoid_model_ptr find_first(const geoid_model_list::predicate_type& match) const;

    geoid_model_list* wkt_models_;
    geoid_model_list* xml_models_;
};

class shift_model_registry {
public:
    explicit shift_model_registry(shift_model_list* models) : models_(models) {}

    // Only load loads the list; the queries never do.
    void load() { models_->load(); }
    void clear() { models_->clear(); }
    bool empty() const { return models_->empty(); }
    shift_model_list::list_type all_models() const { return models_->items(); }

    shift_model_ptr find_by_id(const uint128& id) const;
    shift_model_ptr find_by_display_name(const std::string& name) const;
    shift_model_ptr find_by_transform_code(std::int32_t code) const;
    shift_model_ptr find_by_grid_file(const std::string& file) const;
    // Source and target (a, b) or (b, a).
    shift_model_ptr best_for_crs_pair(epsg_database& database, std::int32_t a, std::int32_t b, double longitude,
                                      double latitude) const;
    // The projected CRS or the second one.
    shift_model_ptr best_for_crs(epsg_database& database, std::int32_t code, double longitude,
                                 double latitude) const;
    std::string grid_file_of(const uint128& id) const;

private:
    shift_model_list* models_;
};

// The list file's models that wkt_models does not hold yet (searched as it
// stands, not loaded), parsed as geoid model descriptions, in file order.
geoid_model_list::list_type load_xml_geoid_models(epsg_database& database, const geoid_model_list& wkt_models);

}  // namespace Orv::geo2
