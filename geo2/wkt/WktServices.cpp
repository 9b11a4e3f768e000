#include "geo2/wkt/WktServices.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/Uint128.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {
namespace {

namespace kw = Orv::geo2::vocab::wkt;
namespace mt = Orv::geo2::vocab::method;

constexpr std::string_view kEpsg = vocab::authority_name::epsg;

// The code of the node's direct AUTHORITY["EPSG", code] child; 0 without one.
std::int64_t direct_epsg_code(const wkt_object& node) {
    const wkt_object* a = node.child(kw::authority, kEpsg);
    if (a == nullptr || a->value_count() < 2 || a->value_string(0) != kEpsg) return 0;
    return a->value_int(1);
}

// The GEOGCS's own EPSG code, else the one the dataset identifies for it.
std::int64_t geogcs_code(epsg_database& db, const wkt_object& geogcs) {
    if (const std::int64_t code = direct_epsg_code(geogcs); code != 0) return code;
    wkt_epsg_codes codes;
    db.identify_codes(geogcs, codes);
    return codes.geographic_crs;
}

// Depth-first, the node itself first.
template <class Visit>
bool find_first_node(const wkt_object& node, std::string_view keyword, const Visit& visit) {
    if (node.keyword() == keyword && visit(node)) return true;
    for (const wkt_object& c : node.children())
        if (find_first_node(c, keyword, visit)) return true;
    return false;
}

std::string first_name(const wkt_object& tree) {
    return tree.children().empty() ? std::string() : tree.children().front().name();
}

}  // namespace

std::string validate_wkt(const wkt_object& definition) {
    wkt_reader reader;
    try {
        coordinate_manager manager;
        // A text without any CRS reads without complaint, but a manager with
        // no datum never prepares, so it is no usable definition either.
        if (reader.read_coordinate_manager(definition, manager, true) && manager.datum_count() > 0) {
            manager.rebuild();
            // The files are listed when the definitions are linked.
            manager.prepare();
            return manager.referenced_files().problem_text();
        }
    } catch (...) {
        // Every failure is reported in the text.
    }
    try {
        return reader.message.empty() ? std::string("Error occurred creating coordinate manager") : reader.message;
    } catch (...) {
        return std::string();
    }
}

wkt_object compound_crs_wkt(epsg_database& db, std::int64_t horizontal_code, std::int64_t vertical_code) {
    std::string error;
    if (const epsg_code compound = db.compound_crs_of(horizontal_code, vertical_code); compound != 0)
        return wkt_object(db.crs_wkt(compound, false, 0, error));
    const std::string horizontal = db.crs_wkt(horizontal_code, false, 0, error);
    const std::string vertical = db.vertical_crs_wkt(vertical_code, 0, error);
    if (horizontal.empty() || vertical.empty()) return wkt_object();
    const std::string name = first_name(wkt_object(horizontal)) + " + " + first_name(wkt_object(vertical));
    return wkt_object(std::string(kw::compd_cs) + "[\"" + name + "\"," + horizontal + "," + vertical + "]");
}

std::string find_matching_geogcs(epsg_database& db, const std::string& crs_text, const std::string& candidates_text) {
    if (crs_text.empty() || candidates_text.empty()) return std::string();
    const wkt_object crs(crs_text);
    const wkt_object candidates(candidates_text);
    if (crs.children().empty() || crs.children().front().keyword() != kw::geogcs) return std::string();
    const std::int64_t code = geogcs_code(db, crs.children().front());
    if (code == 0) return std::string();
    std::string result;
    find_first_node(candidates, kw::geogcs, [&](const wkt_object& g) {
        if (geogcs_code(db, g) != code) return false;
        result = g.to_string(false);
        return true;
    });
    return result;
}

std::string shift_model_wkt(epsg_database& db, geoid_model_registry& geoids, shift_model_registry& shifts, int code,
                            int new_crs_code, int replaced_crs_code) {
    if (const shift_model_ptr shift = shifts.find_by_transform_code(code)) {
        const std::string text = shift->export_wkt();
        if (new_crs_code == 0 || replaced_crs_code == 0) return text;
        return replace_transform_geogcs(db, text, new_crs_code, replaced_crs_code);
    }
    if (const geoid_model_ptr geoid = geoids.find_by_transform_code(code)) return geoid->export_wkt();
    std::string error;
    return db.transformation_wkt(code, 0, 0, error, replaced_crs_code);
}

std::string height_model_wkt(epsg_database& db, geoid_model_registry& geoids, int code) {
    if (const geoid_model_ptr geoid = geoids.find_by_transform_code(code)) return geoid->export_wkt();
    std::string error;
    return db.height_transformation_wkt(code, 0, true, 0, error);
}

std::string replace_transform_geogcs(epsg_database& db, const std::string& text, int new_crs_code,
                                     int replaced_crs_code) {
    wkt_object tree(text);
    wkt_object* transform = tree.find(kw::transform);
    if (transform == nullptr) return std::string();
    wkt_object replacement;
    for (wkt_object& child : transform->children()) {
        if (child.keyword() != kw::geogcs || direct_epsg_code(child) != replaced_crs_code) continue;
        if (replacement.children().empty()) {
            std::string error;
            replacement = wkt_object(db.crs_wkt(new_crs_code, false, 0, error));
            // A cleared GEOGCS left empty would corrupt the definition.
            if (replacement.children().empty()) return std::string();
        }
        child = replacement.children().front();
    }
    return transform->to_string(false);
}

std::string repair_projection_name(const std::string& text) {
    return repair_projection_name(text, [] { return epsg_database_instance(); });
}

std::string repair_projection_name(const std::string& text, const std::function<epsg_database*()>& database) {
    wkt_object tree(text);
    if (wkt_object* projection = tree.find(kw::projection)) {
        std::string name;
        if (const std::int64_t method = direct_epsg_code(*projection); method != 0)
            if (epsg_database* db = database()) name = db->projection_wkt_name_underscored(method);
        if (name.empty()) {
            name = projection->name();
            std::replace(name.begin(), name.end(), ' ', '_');
        }
        if (!name.empty()) projection->set_string(0, name);
    }
    return tree.to_string(false);
}

bool replace_time_dependent_parameters(wkt_object& root, const wkt_object& replacement) {
    // The first TRANSFORM, in text order, that holds either kind: looking for
    // one kind through the whole text first could pick a later TRANSFORM than
    // the one whose values the replacement carries.
    std::string_view name;
    const wkt_object* found = nullptr;
    find_first_node(root, kw::transform, [&](const wkt_object& t) {
        for (const std::string_view n : {mt::time_dependent_coordinate_frame, mt::time_dependent_position_vector})
            if (t.find(kw::param_mt, n) != nullptr) {
                name = n;
                found = &t;
                return true;
            }
        return false;
    });
    if (found == nullptr) return false;
    auto* transform = const_cast<wkt_object*>(found);

    wkt_object authority;
    if (const wkt_object* held = transform->child(kw::authority, kEpsg)) {
        authority = *held;
        if (!transform->remove(held)) return false;
    }
    if (!transform->remove(transform->find(kw::param_mt, name))) return false;
    transform->add_child(replacement);
    if (!authority.keyword().empty()) transform->add_child(authority);
    return true;
}

bool freeze_time_dependent_helmert(std::string& text, const double& epoch) {
    coordinate_manager manager;
    wkt_reader reader;
    reader.read_coordinate_manager(text, manager, true);
    manager.set_observation_epoch(epoch);
    for (const transformation_definition& definition : manager.transformation_definitions()) {
        const auto* matrix = dynamic_cast<const transformation_matrix_epoch*>(definition.transformation());
        // A time-specific definition has no time-dependent parameters to
        // replace; its values belong to no time-dependent TRANSFORM.
        if (matrix == nullptr || matrix->epoch_mode() == 3) continue;
        // The parameters in use are those at the epoch now: written as a
        // plain seven-parameter Helmert they are the frozen transformation.
        wkt_writer writer(1);
        wkt_object frozen;
        if (!writer.write_seven_parameter_helmert(matrix, frozen)) return false;
        wkt_object tree(text);
        if (!replace_time_dependent_parameters(tree, frozen)) return false;
        text = tree.to_string(false);
        return true;
    }
    return false;
}

bool freeze_and_rewrite(std::string& text, const double& epoch) {
    std::string frozen = text;
    if (!freeze_time_dependent_helmert(frozen, epoch)) return false;
    coordinate_manager manager;
    wkt_reader reader;
    if (!reader.read_coordinate_manager(frozen, manager, true)) return false;
    wkt_writer writer(0);
    const std::string written = writer.manager_wkt(manager, true);
    // A manager the writer cannot write leaves the text as it was.
    if (written.empty()) return false;
    text = repair_projection_name(written);
    return true;
}

int assign_geoid_model_ids(coordinate_manager& manager, geoid_model_registry& geoids) {
    const int count = static_cast<int>(manager.vertical_datums().size());
    for (int i = 0; i < count; ++i) {
        const vertical_datum* datum = manager.find_vertical_datum(i);
        if (datum == nullptr) continue;
        for (const auto& model : datum->models()) {
            auto* g = dynamic_cast<geoid_model*>(model.get());
            if (g == nullptr || g->held_geoid() == nullptr) continue;
            std::unique_ptr<geoid> copy = g->held_geoid()->clone();
            const std::string file = copy->parameters().file_name();
            if (copy->parameters().orv_id() != 0 || file.empty()) continue;
            const geoid_model_ptr entry = geoids.find_by_model_file(file);
            if (!entry) continue;
            copy->parameters().set_orv_id(uint128_to_int(entry->orv_id));
            g->set_geoid(std::move(copy));
        }
    }
    return count;
}

bool load_transformation_exclusion_list(std::set<int>& codes) {
    codes.clear();
    std::ifstream in(settings::file_path(transformation_exclusion_list_file, settings::public_scope, 0));
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // A file written with CR LF line ends reads as it would in text mode.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        // Beyond the int range, as for any field that is no number, the code is 0.
        codes.insert(wkt_text_to_int(std::string_view(line).substr(0, line.find(','))));
    }
    return true;
}

}  // namespace Orv::geo2::wkt
