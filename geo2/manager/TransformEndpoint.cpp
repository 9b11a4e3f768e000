/*
 * Prepares one side of a coordinate transformation so that it can meet the other at a common hub
 * datum. Construction copies a CRS definition and reads the datum names and kind flags from its
 * manager. Completion then gathers transformation text from the EPSG database, trying fixed
 * choices before searches and routes through an intermediate datum, and adds a geoid model for a
 * vertical CRS. The text is parsed, appended to the endpoint's own WKT list, and the manager is
 * rebuilt from there. Copying an endpoint goes back to the definition it was made from, so that
 * definition must still exist at that time.
 */
#include "geo2/manager/TransformEndpoint.h"

#include <array>
#include <memory>
#include <utility>

#include "geo2/grids/VerticalModels.h"
#include "geo2/items/Uint128.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2 {

namespace {

// Share of the area an extent must cover to be taken for it.
constexpr double covering_share = 0.75;

// The extent is only compared with the area of use; the transformation is the code handed back.
// Order matters where regions overlap.
struct nad27_choice {
    epsg_code extent;
    epsg_code transformation;
};
// NAD27 to NAD83 grids by the region they cover, the first covering one wins.
constexpr std::array<nad27_choice, 6> nad27_choices{
    {{2374, 1241}, {2373, 1243}, {1332, 1455}, {1333, 1456}, {1331, 1457}, {1061, 1313}}};

struct geoid_choice {
    epsg_code vertical;
    std::int32_t id;
};
// The ids are those that find_by_id takes in complete_to_wgs84. Vertical code 5701 is absent
// because its model depends on the area, which geoid_model_id tests first.
constexpr std::array<geoid_choice, 19> geoid_choices{{{3855, 15},
                                                      {5773, 4},
                                                      {5798, 14},
                                                      {5709, 2},
                                                      {5783, 9},
                                                      {5613, 28},
                                                      {5718, 27},
                                                      {5799, 26},
                                                      {5711, 12},
                                                      {5713, 84},
                                                      {6647, 87},
                                                      {5730, 5},
                                                      {5621, 18},
                                                      {5720, 61},
                                                      {5721, 62},
                                                      {5703, 92},
                                                      {6358, 92},
                                                      {6357, 92},
                                                      {6360, 92}}};

std::string transformation_text(epsg_database& database, epsg_code code) {
    std::string note;
    return database.transformation_wkt(code, 0, 0, note);
}

// Builds the text from two CRS codes, for use where no stored transformation code has been found.
std::string composed_text(epsg_database& database, epsg_code source, epsg_code target) {
    std::string note;
    return database.compose_geogtran_wkt(0, source, target, 0, note);
}

std::string crs_text(epsg_database& database, epsg_code code) {
    std::string note;
    return database.crs_wkt(code, false, 0, note);
}

}  // namespace

TransformEndpoint::TransformEndpoint(epsg_database* database) : CrsDefinition(database) {}

// A null definition leaves the endpoint invalid. A definition without a manager is copied, but the
// names and flags keep their defaults, so is_hub stays true.
TransformEndpoint::TransformEndpoint(epsg_database* database, const CrsDefinition* definition, bool source)
    : CrsDefinition(database), from(definition), is_source(source) {
    if (definition == nullptr) {
        valid_ = false;
        return;
    }
    CrsDefinition::assign(*definition);
    if (manager_ == nullptr) return;
    datum_name = manager_->current_datum_name();
    kind_flags = manager_->crs_kind_flags(true);
    // Geographic kinds, with 2 in the low four bits, are all reduced to one value, so that the
    // is_hub comparison below ignores their other bits: 0x22 becomes 274 (0x112).
    if ((kind_flags & 0x0F) == 2) kind_flags = hub_geographic_kind;
    if (manager_->find_datum_index("WGS_84") >= 0) {
        hub_datum_name = "WGS_84";
    } else if (const geodetic_datum* reference = manager_->wgs84_datum()) {
        hub_datum_name = reference->name();
    } else {
        valid_ = false;
    }
    hub_kind_flags = hub_geographic_kind;
    is_hub = datum_name == hub_datum_name && kind_flags == hub_geographic_kind;
}

TransformEndpoint::TransformEndpoint(const TransformEndpoint& other) : CrsDefinition(other.database_) {
    assign(other);
}

TransformEndpoint& TransformEndpoint::operator=(const TransformEndpoint& other) {
    if (this != &other) assign(other);
    return *this;
}

TransformEndpoint::~TransformEndpoint() = default;

void TransformEndpoint::copy_definition(const CrsDefinition* definition) {
    if (definition != nullptr)
        CrsDefinition::assign(*definition);
    else
        reset();
}

// The pointer in from is shared, not owned, and is read again here. A null one resets the
// definition part.
void TransformEndpoint::assign(const TransformEndpoint& other) {
    if (this == &other) return;
    database_ = other.database_;
    copy_definition(other.from);
    from = other.from;
    datum_name = other.datum_name;
    hub_datum_name = other.hub_datum_name;
    kind_flags = other.kind_flags;
    hub_kind_flags = other.hub_kind_flags;
    is_hub = other.is_hub;
    is_source = other.is_source;
}

epsg_code TransformEndpoint::horizontal_code() const {
    if (codes_ == nullptr || !codes_->horizontal_identified) return 0;
    return codes_->projected_crs != 0 ? codes_->projected_crs : codes_->geographic_crs;
}

std::string TransformEndpoint::hub_datum_name_of(const coordinate_manager* manager) {
    if (manager == nullptr) return std::string();
    if (manager->find_datum_index("WGS_84") >= 0) return "WGS_84";
    if (manager->find_datum_index("BG_WGS_84") >= 0) return "BG_WGS_84";
    const geodetic_datum* reference = manager->wgs84_datum();
    return reference != nullptr ? reference->name() : std::string();
}

epsg_code TransformEndpoint::preferred_transformation(epsg_database& database, epsg_code source, epsg_code target,
                                                      epsg_code area, epsg_code& second) {
    if (!is_wgs84_equivalent_code(target)) return 0;
    epsg_code first = 0;
    epsg_code follow = 0;
    switch (source) {
        case 4267:
            // 1241 is the fallback when no region in the table covers more than 0.75 of the area.
            // The follow code carries on from the intermediate datum to WGS 84.
            follow = 1188;
            first = 1241;
            if (area != 1349) {
                for (const nad27_choice& c : nad27_choices) {
                    if (database.extent_overlap(area, c.extent) > covering_share) {
                        first = c.transformation;
                        break;
                    }
                }
            }
            break;
        case 4139: first = 1461, follow = 1188; break;
        case 4135: first = 1454, follow = 1188; break;
        case 4152: {
            std::string version;
            // The search runs from 4269 towards 4152, so the source is its target here. If it
            // gives 0, the function returns 0 and second is left untouched.
            first = database.find_transformation_min_overlap(4269, 4152, area, 1, version, covering_share);
            follow = 1188;
            break;
        }
        case 4202: first = 1803, follow = 1150; break;
        case 4203: first = 1804, follow = 1150; break;
        case 4277: first = 7709, follow = 1149; break;
        default: break;
    }
    if (first != 0) second = follow;
    return first;
}

std::int32_t TransformEndpoint::geoid_model_id(epsg_database& database, epsg_code vertical, epsg_code target,
                                               epsg_code area) {
    if (!is_wgs84_equivalent_code(target)) return 0;
    // The one choice that depends on the area: the model applies only if extent 2792 covers more
    // than 0.75 of it.
    if (vertical == 5701) return database.extent_overlap(area, 2792) > covering_share ? 30 : 0;
    for (const geoid_choice& c : geoid_choices)
        if (c.vertical == vertical) return c.id;
    return 0;
}

epsg_code TransformEndpoint::find_transformation_in_box(epsg_database& database, const double* box, epsg_code source,
                                                        epsg_code target) {
    if (box == nullptr) return 0;
    // The box must be stored before the search, because no_extent_area makes the search use the
    // stored box.
    database.set_user_extent(box[0], box[1], box[2], box[3]);
    std::string version;
    return database.find_transformation_min_overlap(source, target, no_extent_area, 1, version, covering_share);
}

// Adds high bits derived from the low ones and keeps the low ones. 0x12 becomes 0x0112, which is
// hub_geographic_kind; 0x26 has both groups of bits and becomes 0x1126.
std::uint16_t TransformEndpoint::widen_kind_flags(std::uint8_t flags) {
    std::uint16_t wide = flags;
    if ((flags & 0x24) != 0) wide |= 0x1000;
    if ((flags & 0x02) != 0) wide |= 0x0100;
    return wide;
}

bool TransformEndpoint::complete_to_wgs84(const geoid_model_registry* registry) {
    if (codes_ == nullptr || manager_ == nullptr || database_ == nullptr || wkt_ == nullptr) return false;
    // A list that already holds a TRANSFORM node is not extended; the answer is then whether its
    // manager is prepared.
    if (wkt_->find("TRANSFORM") != nullptr) return manager_->is_prepared();
    epsg_database& database = *database_;
    const epsg_code geographic = codes_->geographic_crs;
    const epsg_code vertical = codes_->vertical_crs;
    // Only a projected CRS brings its own extent; otherwise the searches use the database's stored
    // box.
    const epsg_code area = projected_ ? codes_->extent : no_extent_area;
    std::string text;

    // The first route that yields a code wins: the fixed choice, a direct search, the way through
    // ETRS89 (4258) and then through NAD83 (4269). Each two-step route joins its texts with a
    // comma, source side first.
    if (codes_->best_code() != 0) {
        epsg_code second = 0;
        std::string version;
        if (const epsg_code first = preferred_transformation(database, geographic, 4326, area, second); first != 0) {
            text = transformation_text(database, first);
            if (second != 0) text += "," + transformation_text(database, second);
        } else if (const epsg_code code = database.find_transformation(geographic, 4326, area, 1, version);
                   code != 0) {
            text = transformation_text(database, code);
        } else if (const epsg_code etrs = database.find_transformation(geographic, 4258, area, 0, version);
                   etrs != 0) {
            text = transformation_text(database, etrs) + "," + transformation_text(database, 1149);
        } else if (const epsg_code nad83 = database.find_transformation(geographic, 4269, area, 0, version);
                   nad83 != 0) {
            text = transformation_text(database, nad83);
            // The first step ends at NAD83, so a second is needed in either case; if the search
            // finds none, it is composed from the two CRS codes.
            if (const epsg_code onward = database.find_transformation(4269, 4326, area, 0, version); onward != 0)
                text += "," + transformation_text(database, onward);
            else
                text += "," + composed_text(database, 4269, 4326);
        }
        if (!text.empty()) hub_datum_name = "WGS_84";
    }

    if (vertical != 0) {
        // A geoid model is tied to WGS 84, so the horizontal side must reach it even when no route
        // was found. For 4326 itself the text stays empty.
        if (text.empty() && geographic != 4326) text = composed_text(database, geographic, 4326);
        const std::int32_t id = geoid_model_id(database, vertical, 4326, area);
        if (id != 0 && registry != nullptr) {
            if (const geoid_model_ptr info = registry->find_by_id(uint128_from_int(id))) {
                const grid_model_parameters parameters = info->to_grid_model_parameters();
                const geoid_model model(geoid_cache::get(parameters), "WGS_84", 0, model_geoid);
                // The model is written only if its geoid could be obtained; otherwise the
                // horizontal text is used alone.
                if (model.held_geoid() != nullptr) {
                    const wkt::wkt_writer writer(1);
                    // The text may begin with ",": the reader drops commas.
                    text += ",TRANSFORM[\"2D_to_3D_transformation\"," + writer.geoid_model_wkt(model) + "," +
                            crs_text(database, 4326) + "," + crs_text(database, vertical) + "]";
                }
            }
        }
    }

    // Nothing has been appended up to this point, so returning false leaves the list and the
    // manager as they were.
    if (text.empty()) return false;
    const wkt::wkt_object parsed(text);
    for (const wkt::wkt_object& node : parsed.children()) wkt_->add_child(node);
    // The existing manager does not reflect the nodes just appended, so it is built again, and the
    // result of that build is the answer.
    return build_manager(false);
}

}  // namespace Orv::geo2
