#include "geo2/predefined/ModelRegistries.h"

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/AreaOfUse.h"

namespace Orv::geo2 {

namespace {

// The first candidate, replaced only by a later one that ranks strictly
// higher. Ranks compare as signed numbers, so an unknown year (-1) ranks
// below every real one.
template <typename Ptr, typename Rank>
Ptr best_of(const std::vector<Ptr>& candidates, Rank rank) {
    Ptr best;
    for (const Ptr& c : candidates)
        if (!best || rank(*c) > rank(*best)) best = c;
    return best;
}

}  // namespace

bool model_area_contains(epsg_database& database, const std::string& area_name, double longitude, double latitude) {
    if (longitude == no_position || latitude == no_position) return true;
    degree_area area(unit::degrees(-180.0), unit::degrees(180.0), unit::degrees(-90.0), unit::degrees(90.0));
    return database.area_contains(area_name, area, longitude, latitude);
}

geoid_model_ptr geoid_model_registry::find_first(const geoid_model_list::predicate_type& match) const {
    if (geoid_model_ptr found = wkt_models_->find_first(match)) return found;
    xml_models_->load();
    return xml_models_->find_first(match);
}

geoid_model_list::list_type geoid_model_registry::all_models() const {
    geoid_model_list::list_type all = wkt_models_->items();
    xml_models_->load();
    const geoid_model_list::list_type listed = xml_models_->items();
    all.insert(all.end(), listed.begin(), listed.end());
    return all;
}

geoid_model_ptr geoid_model_registry::find_by_id(const uint128& id) const {
    return find_first([&id](const wkt::geoid_model_info& m) { return m.orv_id == id; });
}

geoid_model_ptr geoid_model_registry::find_by_display_name(const std::string& name) const {
    return find_first([&name](const wkt::geoid_model_info& m) { return m.display_name == name; });
}

geoid_model_ptr geoid_model_registry::find_by_transform_code(std::int32_t code) const {
    return find_first([code](const wkt::geoid_model_info& m) { return m.transform_code == code; });
}

geoid_model_ptr geoid_model_registry::find_by_model_file(const std::string& file) const {
    return find_first([&file](const wkt::geoid_model_info& m) { return m.uses_file(file); });
}

geoid_model_ptr geoid_model_registry::best_for_vertical_crs(epsg_database& database, std::int32_t vertical_crs,
                                                            double longitude, double latitude) const {
    const auto match = [&](const wkt::geoid_model_info& m) {
        return m.vertical_crs_code == vertical_crs && model_area_contains(database, m.area_name, longitude, latitude);
    };
    geoid_model_list::list_type candidates = wkt_models_->filter(match);
    xml_models_->load();
    const geoid_model_list::list_type listed = xml_models_->filter(match);
    candidates.insert(candidates.end(), listed.begin(), listed.end());
    return best_of(candidates, [](const wkt::geoid_model_info& m) { return m.reference_year; });
}

std::string geoid_model_registry::model_file_of(const uint128& id) const {
    const geoid_model_ptr found = find_by_id(id);
    return found ? found->model_file : std::string();
}

shift_model_ptr shift_model_registry::find_by_id(const uint128& id) const {
    return models_->find_first([&id](const wkt::shift_model_info& m) { return m.orv_id == id; });
}

shift_model_ptr shift_model_registry::find_by_display_name(const std::string& name) const {
    return models_->find_first([&name](const wkt::shift_model_info& m) { return m.display_name == name; });
}

shift_model_ptr shift_model_registry::find_by_transform_code(std::int32_t code) const {
    return models_->find_first([code](const wkt::shift_model_info& m) { return m.transform_code == code; });
}

shift_model_ptr shift_model_registry::find_by_grid_file(const std::string& file) const {
    return models_->find_first([&file](const wkt::shift_model_info& m) { return m.uses_grid_file(file); });
}

shift_model_ptr shift_model_registry::best_for_crs_pair(epsg_database& database, std::int32_t a, std::int32_t b,
                                                        double longitude, double latitude) const {
    const auto candidates = models_->filter([&](const wkt::shift_model_info& m) {
        const bool codes = (m.source_crs_code == a && m.target_crs_code == b) ||
                           (m.source_crs_code == b && m.target_crs_code == a);
        return codes && model_area_contains(database, m.area_name, longitude, latitude);
    });
    return best_of(candidates, [](const wkt::shift_model_info& m) { return m.reserved_int; });
}

shift_model_ptr shift_model_registry::best_for_crs(epsg_database& database, std::int32_t code, double longitude,
                                                   double latitude) const {
    const auto candidates = models_->filter([&](const wkt::shift_model_info& m) {
        const bool codes = m.projected_crs_code == code || m.second_projected_crs_code == code;
        return codes && model_area_contains(database, m.area_name, longitude, latitude);
    });
    return best_of(candidates, [](const wkt::shift_model_info& m) { return m.reserved_int; });
}

std::string shift_model_registry::grid_file_of(const uint128& id) const {
    const shift_model_ptr found = find_by_id(id);
    return found ? found->grid_file : std::string();
}

geoid_model_list::list_type load_xml_geoid_models(epsg_database& database, const geoid_model_list& wkt_models) {
    // Runs under the list file list's exclusive lock; the search takes the
    // ".wkt" list shared, the one nesting of the registry locks.
    const auto held = [&wkt_models](int id) {
        const uint128 key = uint128_from_int(id);
        return wkt_models.find_first([&key](const wkt::geoid_model_info& m) { return m.orv_id == key; }) != nullptr;
    };
    geoid_model_list::list_type models;
    for (const std::string& text : wkt::read_geoid_models_file(database, held)) {
        auto record = std::make_shared<wkt::geoid_model_info>();
        if (record->read(text)) models.push_back(std::move(record));
    }
    return models;
}

}  // namespace Orv::geo2
