#include "geo2/predefined/LocalHeightModels.h"

#include <memory>
#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/predefined/PredefinedInfo.h"
#include "geo2/wkt/GeoidModelList.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {

namespace {

using wkt::wkt_object;

constexpr std::int32_t kWorldGeographicCrs = 4326;
constexpr std::int32_t kMeanSeaLevelHeight = 5714;

struct local_model {
    std::int32_t id;
    std::string_view title_prefix;
    std::string_view method_template;
};

constexpr local_model kLocalModels[] = {
    {local_geoid_height_model_id, "Local Geoid Height Model - ", vocab::default_model::geoid_height},
    {local_height_level_model_id, "Local Height Level Model - ", vocab::default_model::height_correction},
};

const local_model* local_model_of(std::int32_t id) {
    for (const local_model& m : kLocalModels)
        if (m.id == id) return &m;
    return nullptr;
}

// The template's PARAM_MT with the file as its "geoid_model_file" value; an
// empty node when the template has no such parameter. The file name comes
// from the user: its quotes are doubled so that it stays one value.
wkt_object method_node(const local_model& model, const std::string& file_name, bool& file_set) {
    wkt_object document{std::string(model.method_template)};
    file_set = false;
    if (document.children().empty()) return wkt_object();
    wkt_object method = document.children().front();
    if (wkt_object* file = method.find("PARAMETER", vocab::grid::geoid_model_file))
        file_set = file->set_string(1, wkt::quoted_value_text(file_name));
    return method;
}

}  // namespace

bool is_local_height_model_id(const uint128& id) {
    return id.high == 0 && (id.low == static_cast<std::uint64_t>(local_geoid_height_model_id) ||
                            id.low == static_cast<std::uint64_t>(local_height_level_model_id));
}

std::string local_height_model_wkt(const std::string& file_name, std::int32_t id, epsg_database& database,
                                   std::int32_t horizontal_crs, std::int32_t vertical_crs) {
    const local_model* model = local_model_of(id);
    if (model == nullptr) return std::string();
    bool file_set = false;
    wkt_object transform;
    transform.set_keyword("TRANSFORM");
    transform.add_string(wkt::quoted_value_text(std::string(model->title_prefix) + file_name));
    transform.add_child(method_node(*model, file_name, file_set));
    wkt::add_crs_node(database, transform, horizontal_crs);
    if (id == local_height_level_model_id) transform.add_child(wkt::local_height_level_vert_cs());
    wkt::add_crs_node(database, transform, vertical_crs);
    wkt_object authority;
    authority.set_keyword("AUTHORITY");
    authority.add_string("ORV");
    authority.add_string(std::to_string(id));
    transform.add_child(authority);
    return transform.to_string(false);
}

std::string local_height_model_param_mt(const std::string& file_name, std::int32_t id) {
    const local_model* model = local_model_of(id);
    if (model == nullptr) return std::string();
    bool file_set = false;
    const wkt_object method = method_node(*model, file_name, file_set);
    return file_set ? method.to_string(false) : std::string();
}

geoid_model_ptr geoid_model_registry::parse_model_info_wkt(const uint128& id, const std::string& path,
                                                           const std::function<epsg_database*()>& database) const {
    if (!is_local_height_model_id(id)) return find_by_id(id);
    auto record = std::make_shared<wkt::geoid_model_info>();
    const std::string normalized = Orv::to_forward_slash_path(path, false);
    const std::size_t slash = normalized.find_last_of('/');
    const std::string file_name = slash == std::string::npos ? normalized : normalized.substr(slash + 1);
    const std::string text = local_height_model_wkt(file_name, uint128_to_int(id), *database(), kWorldGeographicCrs,
                                                    kMeanSeaLevelHeight);
    // Filled as far as the text allows; the outcome is not the caller's concern.
    record->read(text);
    return record;
}

}  // namespace Orv::geo2
