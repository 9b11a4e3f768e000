#include "geo2/predefined/PredefinedInfo.h"

#include <vector>

#include <boost/algorithm/string/trim.hpp>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/Uint128.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/WktContent.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktSettings.h"

namespace Orv::geo2::wkt {

namespace {

constexpr std::size_t kFieldCount = 8;

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '|' || c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The registries' identifier of a definition's model: the id in the low 32
// bits, nothing sign-extended.
uint128 model_id(std::int32_t id) { return uint128{static_cast<std::uint32_t>(id), 0}; }

// Sets the reader's flavour back however the composition ends.
class flavour_restore {
public:
    explicit flavour_restore(epsg_database& database) : database_(database), flavour_(database.current_wkt_flavour()) {}
    ~flavour_restore() { database_.set_wkt_flavour(flavour_); }
    flavour_restore(const flavour_restore&) = delete;
    flavour_restore& operator=(const flavour_restore&) = delete;

private:
    epsg_database& database_;
    int flavour_;
};

// The other-side GEOGCS and the TRANSFORM rebuilt with its two GEOGCS first,
// each with its leading comma; empty unless the transformation's first node
// holds two GEOGCS (of three or more, the first and the last).
std::string transformation_part(const std::string& transformation_text, int crs_geographic_code) {
    const wkt_object document(transformation_text);
    if (document.children().empty()) return std::string();
    const wkt_object& x = document.children().front();
    if (x.children().empty()) return std::string();
    const wkt_object* first = nullptr;
    const wkt_object* last = nullptr;
    for (const wkt_object& c : x.children()) {
        if (c.keyword() != "GEOGCS") continue;
        if (first == nullptr)
            first = &c;
        else
            last = &c;
    }
    if (first == nullptr || last == nullptr) return std::string();
    wkt_object node;
    node.set_keyword(x.keyword());
    node.add_string(x.name_ref());
    node.add_child(*first);
    node.add_child(*last);
    for (const wkt_object& c : x.children())
        if (c.keyword() != "GEOGCS") node.add_child(c);
    const wkt_object& other_side = epsg_database::authority_code(last) == crs_geographic_code ? *first : *last;
    return "," + other_side.to_string() + "," + node.to_string();
}

}  // namespace

std::string quoted_value_text(const std::string& text) {
    const std::string quoted = epsg_database::quoted(text);
    return quoted.substr(1, quoted.size() - 2);
}

bool predefined_info::parse_line(const std::string& line) {
    const std::vector<std::string> fields = split_fields(line);
    if (fields.size() < kFieldCount) return false;
    code = string_to_int_or_zero(fields[0]);
    crs_code = string_to_int_or_zero(fields[1]);
    aux_code = string_to_int_or_zero(fields[2]);
    transformation_code = string_to_int_or_zero(fields[3]);
    name = boost::algorithm::trim_copy(fields[4]);
    wkt = fields[5];
    shift_model_id = string_to_int_or_zero(fields[6]);
    geoid_model_id = string_to_int_or_zero(fields[7]);
    return true;
}

void predefined_info::clear() { *this = predefined_info(); }

std::string predefined_info::to_wkt(epsg_database& database, const geoid_model_registry& geoid_registry,
                                    const shift_model_registry& shift_registry) const {
    if (code == 0) return std::string();
    // The registry records first, before the reader's lock: the geoid list
    // file's loader runs under its list's lock and calls the reader, so
    // taking a list lock while holding the reader's could deadlock.
    const shift_model_ptr shift =
        transformation_code == 0 && shift_model_id != 0 ? shift_registry.find_by_id(model_id(shift_model_id)) : nullptr;
    const geoid_model_ptr geoid = geoid_model_id != 0 ? geoid_registry.find_by_id(model_id(geoid_model_id)) : nullptr;

    // No other thread composes under flavour 0 or changes it meanwhile.
    const epsg_database::guard hold = database.lock();
    const flavour_restore restore(database);
    database.set_wkt_flavour(0);

    std::string error;
    std::string transformation_text;
    if (transformation_code != 0)
        transformation_text = database.transformation_wkt(transformation_code, 0, 0, error);
    else if (shift)
        transformation_text = shift->export_wkt();

    std::string text = crs_code != 0 ? database.crs_wkt(crs_code, false, 0, error) : wkt;
    int geographic_code = 0;
    const wkt_object crs(text);
    if (const wkt_object* geogcs = crs.find("GEOGCS")) geographic_code = static_cast<int>(epsg_database::authority_code(geogcs));
    text += transformation_part(transformation_text, geographic_code);
    if (geoid) text += "," + geoid->export_wkt();

    wkt_object tree(text);
    tree.underscores_to_blanks();

    wkt_settings metadata;
    metadata.name = quoted_value_text(name);
    metadata.source = "ORV";
    metadata.code = code;
    metadata.version = 2.0;
    return tree.to_string() + "," + wkt_writer(1).metadata_wkt(metadata);
}

}  // namespace Orv::geo2::wkt

namespace Orv::geo2 {

void predefined_catalogue::load() {
    definitions_->load();
    // One snapshot: its size and its records belong together.
    const auto records = definitions_->items();
    for (std::size_t i = 0; i < records.size(); ++i) {
        by_code_[records[i]->code] = i;
        by_name_[records[i]->name] = i;
    }
}

void predefined_catalogue::clear() {
    definitions_->clear();
    by_code_.clear();
    by_name_.clear();
}

predefined_ptr predefined_catalogue::at(std::size_t index) const { return definitions_->at(index); }

// An index left from before the list was emptied behind the catalogue's
// back finds nothing rather than throwing.
predefined_ptr predefined_catalogue::indexed(std::size_t index) const {
    return index < definitions_->size() ? at(index) : nullptr;
}

predefined_ptr predefined_catalogue::find_by_code(std::int32_t code) const {
    const auto found = by_code_.find(code);
    return found != by_code_.end() ? indexed(found->second) : nullptr;
}

predefined_ptr predefined_catalogue::find_by_name(const std::string& name) const {
    const auto found = by_name_.find(name);
    return found != by_name_.end() ? indexed(found->second) : nullptr;
}

std::string predefined_catalogue::wkt_of(const predefined_ptr& record) const {
    return record ? record->to_wkt(*database_, *geoid_registry_, *shift_registry_) : std::string();
}

std::string predefined_catalogue::wkt_by_code(std::int32_t code) const { return wkt_of(find_by_code(code)); }

std::string predefined_catalogue::wkt_by_name(const std::string& name) const { return wkt_of(find_by_name(name)); }

}  // namespace Orv::geo2
