#include "geo2/wkt/GeoidModelList.h"

#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GeoidModelProperties.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::wkt {

namespace {

constexpr std::int32_t kFileDatumProperty = 7;
constexpr int kMeanSeaLevelHeight = 5714;
// Ids from here on are height level models.
constexpr int kFirstLevelModelId = 1000;
constexpr const char* kListFileName = "GEOIDMODELS.xml";

}  // namespace

int datum_family_crs_code(const std::string& datum) {
    static constexpr std::array<std::pair<std::string_view, int>, 8> families{{
        {"NAD83", 4269},
        {"NZGD2000", 4167},
        {"ITRF", 7911},
        {"ITRF2008", 7911},
        {"ITRF2005", 7910},
        {"ITRF2000", 7909},
        {"ETRS89", 4258},
        {"GDA94", 4283},
    }};
    for (const auto& [name, code] : families)
        if (Orv::strings_equal(datum, std::string(name), true)) return code;
    return 4326;
}

const wkt_object& local_height_level_vert_cs() {
    static const wkt_object node = [] {
        const wkt_object document{std::string(vocab::default_model::local_height_level)};
        return document.children().empty() ? wkt_object() : document.children().front();
    }();
    return node;
}

void add_crs_node(epsg_database& database, wkt_object& parent, int code) {
    std::string error;
    parent.add_child(wkt_object(database.crs_wkt(code, false, 0, error)));
}

wkt_object geoid_model_transform_wkt(epsg_database& database, const geoid_model_properties& entry) {
    const grid_model_parameters parameters(entry);
    const std::unique_ptr<geoid> model_geoid = geoid_cache::get(parameters);
    // No geoid kind reads this entry: there is nothing to describe.
    if (!model_geoid) return wkt_object();
    const std::int32_t kind = entry.id() < kFirstLevelModelId ? model_geoid_height : model_height_correction;
    if (!parameters.has_parameter(grid_model_item::p_vertical_unit_factor))
        model_geoid->use_vertical_unit(unit_of_measure::meter());

    wkt_object transform;
    transform.set_keyword(std::string(vocab::wkt::transform));
    transform.add_string(model_geoid->name());

    const geoid_model model(*model_geoid, std::string(), nullptr, kind);
    const wkt_writer writer(1);
    wkt_object method;
    if (writer.write_geoid_model(model, method)) transform.add_child(method);

    add_crs_node(database, transform, datum_family_crs_code(entry.get(kFileDatumProperty)));
    if (kind == model_height_correction) transform.add_child(local_height_level_vert_cs());
    add_crs_node(database, transform, kMeanSeaLevelHeight);
    return transform;
}

std::vector<std::string> geoid_models_wkt(epsg_database& database, const std::string& path,
                                          const geoid_id_predicate& skip) {
    std::vector<std::string> texts;
    if (path.empty()) return texts;
    for (const geoid_model_properties& entry : read_geoid_model_list(path)) {
        if (skip(entry.id())) continue;
        const wkt_object transform = geoid_model_transform_wkt(database, entry);
        if (transform.keyword().empty()) continue;
        texts.push_back(transform.to_string(false));
    }
    return texts;
}

std::vector<std::string> read_geoid_models_file(epsg_database& database, const geoid_id_predicate& skip) {
    return geoid_models_wkt(database, settings::find_file(kListFileName, settings::geoid), skip);
}

}  // namespace Orv::geo2::wkt
