/*
 * Keeps one coordinate system as a WKT tree together with what is derived from it: EPSG codes,
 * unit factors, prime meridian, flags and a coordinate manager. The first child of the tree is the
 * system itself, and later children are transformations or an engineering node. Every load goes
 * through read_wkt, which starts from a full reset, repairs and prunes the tree, identifies the
 * codes and derives the remaining values in that order, ending with the manager that decides
 * validity. The queries further down only read this state, while the few editing methods work on
 * the tree directly. The dataset pointer is borrowed, and without a dataset a text that is not
 * empty cannot become valid.
 */
#include "geo2/manager/CrsDefinition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/wkt/WktContent.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2 {

using wkt::wkt_object;

namespace {

// This short list and the table below are searched together. Codes 4269, 4258 and 4617 stand in
// both, while 4326 is only here.
constexpr std::array<epsg_code, 10> wgs84_equivalents{4326, 4269, 4258, 6318, 4759, 6783, 6322, 6325, 4140, 4617};
// The size must equal the number of entries: a larger one would fill the rest with zeros, and code
// 0, which elsewhere means no code, would then count as equivalent.
constexpr std::array<epsg_code, 72> wgs84_equivalent_table{
    4130, 4176, 4764, 4172, 4190, 4694, 5340, 4667, 4283, 4762, 5264, 5354, 5246, 4617, 4558, 4640, 5489, 6135,
    5360, 4686, 4046, 5365, 4761, 5393, 4180, 4258, 5593, 4173, 4151, 4171, 4624, 4747, 4659, 5324, 4755, 3889,
    4670, 6706, 4758, 4612, 4737, 4166, 4674, 4661, 4669, 4702, 4470, 4483, 6365, 4023, 4749, 4167, 4269, 5371,
    5546, 5373, 4763, 5013, 4627, 4075, 4765, 4148, 4170, 4081, 4463, 4619, 3824, 5252, 5381, 4189, 4055, 4163};

// Factors this small are no unit at all: read as 1.
constexpr double negligible_unit_factor = 1.5696105811844188e-11;
// 180 divided by pi; the dataset gives meridian longitudes in radians and this class keeps
// degrees.
constexpr double degrees_per_radian = 57.29577951308232;
// Places the vertical unit code above the low 16 bits of an id. CRS 32633 with vertical unit 9001
// gives 32633 + 65536 * 9001 = 589922169, and without a vertical unit the id equals the CRS code.
constexpr std::int64_t vertical_unit_multiplier = 65536;

// A node without keyword, values and children is what counts as a failed or empty parse in this
// file.
bool has_content(const wkt_object& node) {
    return !node.keyword().empty() || node.value_count() > 0 || node.child_count() > 0;
}

// A TOWGS84 value read as every number of file text is, with the errors
// std::stod names; blanks and tabs may follow it.
double towgs84_value(const std::string& text) {
    std::string_view v(text);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    double value = 0.0;
    bool out_of_range = false;
    // The whole text must be used up: "1.5" followed by a blank passes because trailing blanks
    // were cut, while "1.5x" stops early and throws. The range error is tested first so that it is
    // not reported as bad syntax.
    const char* end = Orv::read_decimal(v.data(), v.data() + v.size(), value, true, &out_of_range);
    if (out_of_range) throw std::out_of_range("stod argument out of range");
    if (end == nullptr || end != v.data() + v.size()) throw std::invalid_argument("invalid stod argument");
    return value;
}

const wkt_object* first_unit_in(const wkt_object* node) { return node == nullptr ? nullptr : node->find("UNIT"); }

}  // namespace

bool is_wgs84_equivalent_code(epsg_code code) {
    return std::find(wgs84_equivalents.begin(), wgs84_equivalents.end(), code) != wgs84_equivalents.end() ||
           std::find(wgs84_equivalent_table.begin(), wgs84_equivalent_table.end(), code) !=
               wgs84_equivalent_table.end();
}

CrsDefinition::CrsDefinition(epsg_database* database) : database_(database) {}

// A constructor cannot return the result of the load, so a text that fails leaves an invalid
// object with its error text set.
CrsDefinition::CrsDefinition(epsg_database* database, const std::string& text) : database_(database) {
    set_from_wkt(text);
}

// The copy uses the same dataset but has its own tree, codes, metadata and manager, so later edits
// do not reach the original.
CrsDefinition::CrsDefinition(const CrsDefinition& other) : database_(other.database_) { assign(other); }

// Unlike the copy constructor this leaves database_ alone: the target keeps working with the
// dataset it was created with.
CrsDefinition& CrsDefinition::operator=(const CrsDefinition& other) {
    if (this != &other) assign(other);
    return *this;
}

CrsDefinition::~CrsDefinition() = default;

// A new member has to be added here and in reset, or copies lose it. The reset comes first so that
// a part the source lacks ends up null instead of keeping the old one, and this is why assigning
// an object to itself must return early. The error text is not carried over.
void CrsDefinition::assign(const CrsDefinition& other) {
    if (this == &other) return;
    reset();
    id_ = other.id_;
    crs_code_ = other.crs_code_;
    valid_ = other.valid_;
    if (other.codes_) codes_ = std::make_unique<wkt_epsg_codes>(*other.codes_);
    if (other.wkt_) wkt_ = std::make_unique<wkt_object>(*other.wkt_);
    if (other.metadata_) metadata_ = std::make_unique<wkt_object>(*other.metadata_);
    if (other.manager_) manager_ = std::make_unique<coordinate_manager>(*other.manager_);
    horizontal_unit_factor_ = other.horizontal_unit_factor_;
    vertical_unit_factor_ = other.vertical_unit_factor_;
    prime_meridian_ = other.prime_meridian_;
    engineering_ = other.engineering_;
    compound_ = other.compound_;
    projected_ = other.projected_;
    vertical_datum_coded_ = other.vertical_datum_coded_;
    has_transformations_ = other.has_transformations_;
}

void CrsDefinition::release_parts() {
    codes_.reset();
    wkt_.reset();
    metadata_.reset();
    manager_.reset();
}

// Unit factors go back to 1 and not 0, so lengths multiplied by them stay unchanged while nothing
// is loaded.
void CrsDefinition::reset() {
    release_parts();
    id_ = 0;
    crs_code_ = 0;
    horizontal_unit_factor_ = 1.0;
    vertical_unit_factor_ = 1.0;
    prime_meridian_ = 0.0;
    valid_ = engineering_ = compound_ = projected_ = vertical_datum_coded_ = has_transformations_ = false;
    error_text_.clear();
}

// No exception leaves this method. After one, validity and id are cleared, but a tree parsed
// before the failure may still be there, so callers must go by the result and not by the presence
// of a tree.
bool CrsDefinition::set_from_wkt(const std::string& text) {
    try {
        return read_wkt(text);
    } catch (const std::exception& e) {
        // A dataset failure in the middle: the definition is unusable, not the caller.
        error_text_ = e.what();
    } catch (...) {
        error_text_.clear();
    }
    valid_ = false;
    id_ = 0;
    return false;
}

bool CrsDefinition::read_wkt(const std::string& text) {
    reset();
    // Empty text is a valid definition of its own: id 1, projected, both units 9001, the EPSG
    // metre, and an empty tree. It returns before any manager is built, so a valid definition may
    // have none.
    if (text.empty()) {
        id_ = 1;
        codes_ = std::make_unique<wkt_epsg_codes>();
        codes_->geographic_crs = 1;
        codes_->projected_crs = 1;
        codes_->horizontal_unit = 9001;
        codes_->vertical_unit = 9001;
        codes_->horizontal_identified = true;
        codes_->identified = true;
        wkt_ = std::make_unique<wkt_object>();
        valid_ = true;
        projected_ = true;
        return true;
    }
    codes_ = std::make_unique<wkt_epsg_codes>();
    wkt_ = std::make_unique<wkt_object>();
    wkt_object parsed(text);
    wkt_object split;
    // METADATA is split off first, so that the content test, the identification and the
    // comparisons by tree deal with the definition alone.
    const bool has_metadata = wkt::wkt_take_metadata(parsed, split);
    if (!has_content(parsed)) {
        error_text_ = "The WKT string is not valid.";
        return false;
    }
    *wkt_ = std::move(parsed);
    if (has_metadata) metadata_ = std::make_unique<wkt_object>(std::move(split));
    // The tree and metadata are already stored here, so they can be read even though the
    // definition is reported as invalid.
    if (database_ == nullptr) {
        error_text_ = "No EPSG dataset.";
        return false;
    }

    // The code found through VDATUM is needed three times below: it keeps the text from being
    // swapped for plain WGS 84, it goes into the id, and it selects the vertical factor. Zero
    // means none.
    epsg_code vertical_unit_code = 0;
    if (const wkt_object* vdatum = wkt_->find("VDATUM")) {
        vertical_unit_code = database_->unit_code_of(vdatum);
        vertical_datum_coded_ = vertical_unit_code != 0;
    }

    // An empty name may mean an empty value or no value at all. Only an existing value can be set,
    // so the second case has to add one.
    if (wkt_object* geographic = wkt_->find("GEOGCS"); geographic != nullptr && geographic->name().empty()) {
        if (geographic->value_count() == 0)
            geographic->add_string("Unknown Geographic");
        else
            geographic->set_string(0, "Unknown Geographic");
    }

    // The placeholders of the 3-D product. A projected one is World Mercator
    // only when its own text defines no usable projection: a stored UTM body
    // under that name would otherwise be read hundreds of kilometres off.
    const std::string crs_name = name();
    if (crs_name == "BP_Assumed_UTM") {
        const wkt_object* projected = wkt_->find("PROJCS");
        // The trial build comes last because it reads the whole definition; a missing PROJCS or
        // PROJECTION settles the matter without it. If the dataset has no text for 3395, the tree
        // stays as it was.
        if (projected == nullptr || projected->find("PROJECTION") == nullptr || !builds_complete_manager())
            replace_by_epsg_text(3395, true);
    } else if (crs_name == "BG_Assumed_Geographic") {
        replace_by_epsg_text(4326, true);
    }

    // Must follow the placeholder step, which may have put in a new tree, and precede the
    // identification, which should see the pruned one.
    prune_crs_wkt(*wkt_);

    // identify_codes has to stay the left operand: it fills codes_ even for a system with a maker
    // code, and the unit lookups below use those codes.
    if (database_->identify_codes(*wkt_, *codes_) && maker_code() == 0) {
        compound_ = codes_->compound_crs != 0;
        // A projected system also has a geographic code for its base, so the projected code is
        // tested first.
        if (codes_->projected_crs != 0)
            projected_ = true;
        else if (codes_->geographic_crs != 0)
            projected_ = false;
        const epsg_code best = codes_->best_code();
        // A system identified as plain WGS 84 takes the dataset's wording. The whole tree is
        // exchanged, later children included, so this is not done when a vertical unit was read
        // from VDATUM.
        if (best == 4326 && vertical_unit_code == 0) replace_by_epsg_text(4326, false);
        crs_code_ = best;
        id_ = best + vertical_unit_multiplier * vertical_unit_code;
    } else {
        // Without usable codes the flags come from the keywords present. The id stays 0, and only
        // crs_code_ receives the maker's code, or 0 if there is none.
        if (const wkt_object* crs = crs_node()) {
            if (crs->find("COMPD_CS") != nullptr) compound_ = true;
            if (crs->find("PROJCS") != nullptr) projected_ = true;
        }
        crs_code_ = maker_code();
    }

    prime_meridian_ = prime_meridian_degrees();
    unit_of_measure horizontal = horizontal_unit();
    horizontal_unit_factor_ = horizontal.factor();
    if (vertical_datum_coded_ && vertical_unit_code != 0) {
        // The dataset's unit overwrites the horizontal one; its factor stays
        // when the dataset has no unit of that code.
        database_->get_unit(vertical_unit_code, horizontal);
        vertical_unit_factor_ = horizontal.factor();
    } else {
        vertical_unit_factor_ = vertical_unit().factor();
    }

    has_transformations_ = !transformations_text().empty();
    engineering_ = engineering_node() != nullptr;
    // An engineering node changes the coordinates beyond what the EPSG code describes, so the id
    // must not claim that they match the code.
    if (engineering_ && codes_->best_code() != 0) id_ = 0;

    // Comes last because it reads the final tree. A failure clears the id as well, so a nonzero id
    // implies a valid definition.
    valid_ = build_manager(true);
    if (!valid_) id_ = 0;
    return valid_;
}

// Needs a dataset; read_wkt calls it only after testing for one. Nothing is replaced unless the
// new text has content, so an unknown code leaves the old tree in place.
bool CrsDefinition::replace_by_epsg_text(epsg_code code, bool towgs84) {
    std::string note;
    const std::string text = database_->crs_wkt(code, towgs84, 0, note);
    wkt_object parsed(text);
    if (!has_content(parsed)) return false;
    *wkt_ = std::move(parsed);
    return true;
}

bool CrsDefinition::set_from_epsg_code(epsg_code code) {
    if (database_ == nullptr) return set_from_wkt(std::string());
    std::string note;
    std::string text;
    try {
        // Lookup failures are caught here because set_from_wkt guards only its own work. Both
        // failure paths reset first, so no earlier definition survives a failed load.
        text = database_->crs_wkt(code, false, 0, note);
    } catch (const std::exception& e) {
        reset();
        error_text_ = e.what();
        return false;
    }
    if (text.empty()) {
        // Empty text is the empty CRS, which the transform manager takes as
        // WGS 84: an unknown code must fail instead.
        reset();
        error_text_ = note.empty() ? "Unknown EPSG code " + std::to_string(code) + "." : note;
        return false;
    }
    return set_from_wkt(text);
}

// Tries the tree on a manager of its own and throws the result away, leaving manager_ and the
// error text untouched. An exception simply counts as not complete.
bool CrsDefinition::builds_complete_manager() const {
    try {
        coordinate_manager trial;
        wkt::wkt_reader reader;
        return reader.read_coordinate_manager(*wkt_, trial, true) && trial.is_prepared();
    } catch (...) {
        return false;
    }
}

// Builds into a fresh manager and takes it over only once it is prepared, so manager_ never holds
// a half-read one. On failure drop_on_failure decides about the old manager: read_wkt drops it,
// while replace_transformations keeps it.
bool CrsDefinition::build_manager(bool drop_on_failure) {
    bool result = false;
    if (wkt_ != nullptr) {
        try {
            auto fresh = std::make_unique<coordinate_manager>();
            wkt::wkt_reader reader;
            if (!reader.read_coordinate_manager(*wkt_, *fresh, true)) {
                error_text_ = "Initialization Error: " + reader.message;
            } else {
                result = fresh->is_prepared();
                if (result) manager_ = std::move(fresh);
            }
        } catch (...) {
            result = false;
        }
    }
    if (!result && drop_on_failure) manager_.reset();
    return result;
}

// Tries three sources in order: the given code, the code the dataset finds for the WKT node, and
// the node's own name and factor. An empty name marks a unit as not found yet. If all three fail,
// the result is nameless with factor 1, which vertical_unit uses as its signal to fall back.
unit_of_measure CrsDefinition::resolve_unit(epsg_code code, const wkt_object* unit_node) const {
    unit_of_measure unit(1.0, 0);
    const auto take = [this, &unit](epsg_code c) {
        unit_of_measure found(1.0, 0);
        if (database_ == nullptr || !database_->get_unit(c, found)) return;
        unit.set_name(found.name());
        unit.set_alias(found.alias());
        unit.set_authority(found.item_authority());
        unit.set_factor(found.factor());
        // A dataset unit without a type must not overwrite the one already there.
        if (found.type() != 0) unit.set_type(found.type());
    };
    if (code != 0) take(code);
    if (unit.name().empty() && unit_node != nullptr) {
        if (database_ != nullptr) {
            if (const epsg_code c = database_->unit_code_of(unit_node); c != 0) take(c);
        }
        if (unit.name().empty()) {
            const std::string name = unit_node->name();
            double factor = unit_node->value_double(1);
            // UNIT["foot",0.3048] gives factor 0.3048, and a factor of 1e-12 is read as 1. A
            // factor of exactly 0 or a missing name rejects the node altogether.
            if (!name.empty() && factor != 0.0) {
                if (std::fabs(factor) <= negligible_unit_factor) factor = 1.0;
                unit = unit_of_measure(factor, 0);
                unit.set_name(name);
            }
        }
    }
    // The EPSG spelling is changed to the one used here, so units from the dataset and from text
    // compare equal by name.
    if (unit.name() == "metre") unit.set_name("meter");
    return unit;
}

unit_of_measure CrsDefinition::horizontal_unit() const {
    if (wkt_ == nullptr || codes_ == nullptr) return unit_of_measure(1.0, 0);
    const wkt_object* node = nullptr;
    if (codes_->horizontal_unit == 0) {
        if (projected_) {
            // Takes the UNIT directly below PROJCS, since a search through the whole node could
            // meet the angular unit of the nested GEOGCS first.
            if (const wkt_object* p = wkt_->find("PROJCS")) node = p->child("UNIT");
        } else {
            node = first_unit_in(wkt_->find("GEOGCS"));
        }
    }
    return resolve_unit(codes_->horizontal_unit, node);
}

unit_of_measure CrsDefinition::vertical_unit() const {
    if (wkt_ == nullptr || codes_ == nullptr) return unit_of_measure(1.0, 0);
    const wkt_object* node = nullptr;
    if (codes_->vertical_unit == 0) {
        const wkt_object* vertical = wkt_->find("VERT_CS");
        node = first_unit_in(vertical != nullptr ? vertical : wkt_->find("VERT_DATUM"));
    }
    unit_of_measure unit = resolve_unit(codes_->vertical_unit, node);
    // Heights of a projected system without a vertical unit are taken to be in the unit of its
    // coordinates, so a grid in feet gives 0.3048. A geographic system has angles there, which
    // cannot measure heights, and keeps factor 1.
    if (unit.name().empty() && projected_) return horizontal_unit();
    return unit;
}

double CrsDefinition::prime_meridian_degrees() const {
    if (wkt_ == nullptr) return 0.0;
    const wkt_object* geographic = wkt_->find("GEOGCS");
    const wkt_object* meridian = geographic != nullptr ? geographic->find("PRIMEM") : nullptr;
    if (meridian == nullptr) return 0.0;
    datum_meridian found;
    // The dataset's value is preferred and converted from radians: 0.0407923 becomes about 2.3372
    // degrees. The number in the text is only used when the dataset does not know the meridian,
    // and is returned as it stands.
    if (database_ != nullptr &&
        database_->get_prime_meridian(epsg_database::authority_code(meridian), meridian->name(), found))
        return found.longitude() * degrees_per_radian;
    return meridian->value_double(1);
}

const wkt_object* CrsDefinition::crs_node() const { return wkt_ != nullptr ? wkt_->child_at(0) : nullptr; }

std::string CrsDefinition::name() const {
    const wkt_object* crs = crs_node();
    return crs != nullptr ? crs->name() : std::string();
}

// An EPSG authority on the system outranks the maker's: with both present the result is 0. Zero
// also stands for no system and no code, and read_wkt relies on that to choose its branch.
std::int32_t CrsDefinition::maker_code() const {
    const wkt_object* crs = crs_node();
    if (crs == nullptr || crs->child("AUTHORITY", "EPSG") != nullptr) return 0;
    const wkt_object* maker = crs->child("AUTHORITY", "BEPSG");
    return maker != nullptr ? maker->value_int(1) : 0;
}

// Changes only the name of the authority and keeps its code, so that maker_code can find it
// afterwards.
void CrsDefinition::set_maker_authority() {
    if (wkt_ == nullptr || wkt_->child_count() == 0) return;
    if (wkt_object* authority = wkt_->children().front().child("AUTHORITY")) authority->set_string(0, "BEPSG");
}

void CrsDefinition::prune_crs_wkt(wkt_object& list) {
    auto& children = list.children();
    if (children.empty()) return;
    const std::string prefix = children.front().name().substr(0, 3);
    if (prefix == "BG_" || prefix == "BP_" || prefix == "BC_") {
        // Only a TOWGS84 of the CRS itself; the first one of the whole list decides.
        const wkt_object* towgs84 = list.find("TOWGS84");
        if (towgs84 != nullptr) children.front().remove(towgs84);
    }
    // Compares the first and last system inside a TRANSFORM. GEOGCS "ETRS89" followed by "WGS 84"
    // is kept; "WGS 84" twice, or one system alone, is dropped because it leads to no other
    // system. A TRANSFORM that names no system at all is kept, since nothing can be said about its
    // ends.
    const auto leads_nowhere = [](const wkt_object& node) {
        if (node.keyword() != "TRANSFORM") return false;
        const wkt_object* first = nullptr;
        const wkt_object* last = nullptr;
        std::size_t count = 0;
        for (const wkt_object& c : node.children()) {
            const std::string& k = c.keyword();
            if (k != "GEOGCS" && k != "VERT_CS" && k != "PROJCS" && k != "COMPD_CS") continue;
            if (first == nullptr) first = &c;
            last = &c;
            ++count;
        }
        if (count == 0) return false;
        return count == 1 || first->name() == last->name();
    };
    // Each later child looked at once, in the order it had.
    children.erase(std::remove_if(children.begin() + 1, children.end(), leads_nowhere), children.end());
}

bool CrsDefinition::is_polar() const {
    const wkt_object* projection = find_node("PROJECTION");
    if (projection == nullptr) return false;
    const std::string n = projection->name();
    // Two spellings are tested because the search respects case: "Polar_Stereographic" and
    // "north_polar" match, a name all in capitals does not.
    return n.find("polar") != std::string::npos || n.find("Polar") != std::string::npos;
}

bool CrsDefinition::is_southern() const {
    const wkt_object* projected = find_node("PROJCS");
    if (projected == nullptr) return false;
    const wkt_object* parameter = projected->child("PARAMETER", "latitude_of_origin");
    // The standard parallel is consulted only when latitude_of_origin is absent, not when it is 0.
    // A value of -71 in the parameter chosen makes the system southern.
    if (parameter == nullptr) parameter = projected->child("PARAMETER", "standard_parallel_1");
    return parameter != nullptr && parameter->value_double(1) < 0.0;
}

// Two definitions without a tree are not the same: a missing tree on either side gives false.
bool CrsDefinition::same_wkt(const CrsDefinition* other) const {
    return other != nullptr && wkt_ != nullptr && other->wkt_ != nullptr && wkt_->equals(*other->wkt_, false);
}

bool CrsDefinition::same_horizontal(const CrsDefinition* other) const {
    if (other == nullptr || wkt_ == nullptr || other->wkt_ == nullptr) return false;
    // Each side looks for the kind of node its own flag names, so a projected and a geographic
    // system are compared as different nodes even if they share the same base.
    const wkt_object* a = find_node(projected_ ? "PROJCS" : "GEOGCS");
    const wkt_object* b = other->find_node(other->projected_ ? "PROJCS" : "GEOGCS");
    if (a == nullptr || b == nullptr) return a == b;
    return a->equals(*b, false);
}

bool CrsDefinition::same_vertical(const CrsDefinition* other) const {
    if (other == nullptr || wkt_ == nullptr || other->wkt_ == nullptr) return false;
    const wkt_object* a = find_node("VERT_CS");
    const wkt_object* b = other->find_node("VERT_CS");
    // If neither side has a vertical system they agree, as both pointers are null; if just one has
    // it, they differ.
    if (a == nullptr || b == nullptr) return a == b;
    return a->equals(*b, false);
}

const wkt_object* CrsDefinition::find_node(const std::string& keyword) const {
    return wkt_ != nullptr ? wkt_->find(keyword) : nullptr;
}

// Only direct children are looked at, so a PARAM_MT inside a TRANSFORM does not make the
// definition an engineering one.
const wkt_object* CrsDefinition::engineering_node() const {
    if (wkt_ == nullptr) return nullptr;
    for (const wkt_object& c : wkt_->children())
        if (c.keyword() == "PARAM_MT" && c.name() == "engineering") return &c;
    return nullptr;
}

// A TRANSFORM beside the system takes precedence over a TOWGS84 inside it. With several, the last
// one is returned and single becomes false; a TOWGS84 next to one TRANSFORM does not affect
// single. A system equivalent to WGS 84 gives null with single true. The pointer leads into the
// tree and ends with the next edit or load.
const wkt_object* CrsDefinition::datum_transformation_node(bool& single) const {
    single = true;
    if (wkt_ == nullptr || is_wgs84_equivalent()) return nullptr;
    const wkt_object* towgs84 = nullptr;
    const wkt_object* taken = nullptr;
    const auto& children = wkt_->children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i == 0) {
            towgs84 = children[0].find("TOWGS84");
        } else if (children[i].keyword() == "TRANSFORM") {
            if (taken != nullptr) single = false;
            taken = &children[i];
        }
    }
    return taken != nullptr ? taken : towgs84;
}

bool CrsDefinition::is_wgs84_equivalent() const {
    return is_identified() && is_wgs84_equivalent_code(codes_->best_code());
}

std::string CrsDefinition::wkt_text() const { return wkt_ != nullptr ? wkt_->to_string(false) : std::string(); }

// Joins the TRANSFORM children with commas, in tree order. An empty result means there are none,
// which is how read_wkt sets its flag.
std::string CrsDefinition::transformations_text() const {
    std::string text;
    if (wkt_ == nullptr) return text;
    for (const wkt_object& c : wkt_->children()) {
        if (c.keyword() != "TRANSFORM") continue;
        if (!text.empty()) text += ",";
        text += c.to_string(false);
    }
    return text;
}

// Leaves out the projection but keeps the transformations, which are appended as siblings of the
// GEOGCS just as in the full list.
std::string CrsDefinition::geographic_wkt() const {
    const wkt_object* geographic = find_node("GEOGCS");
    if (geographic == nullptr) return std::string();
    std::string text = geographic->to_string(false);
    if (const std::string transformations = transformations_text(); !transformations.empty())
        text += "," + transformations;
    return text;
}

std::size_t CrsDefinition::grid_file_count() const {
    return manager_ != nullptr ? manager_->referenced_files().size() : 0;
}

void CrsDefinition::set_metadata(const wkt_object& node) {
    // A node without content clears the stored metadata, so metadata_ is either null or holds
    // something.
    metadata_ = has_content(node) ? std::make_unique<wkt_object>(node) : nullptr;
}

bool CrsDefinition::replace_transformations(const std::string& text) {
    if (wkt_ == nullptr) return false;
    auto& children = wkt_->children();
    // Removes everything after the system itself, an engineering node included, and the next line
    // removes a TOWGS84 too, so that no old datum shift remains beside the new one.
    if (children.size() > 1) children.erase(children.begin() + 1, children.end());
    wkt_->remove(wkt_->find("TOWGS84"));
    if (text.empty()) {
        has_transformations_ = false;
        // The manager follows the list, so that neither keeps a datum
        // transformation the other has dropped.
        build_manager(false);
        return true;
    }
    wkt_->add_child(wkt_object(text));
    has_transformations_ = true;
    // The new text is already in the tree at this point, so false speaks of the manager and does
    // not mean that the edit was undone.
    return build_manager(false);
}

// Turns the seven TOWGS84 values into a TRANSFORM from the system's GEOGCS to WGS 84 by the
// position_vector method. A system without TOWGS84 counts as done and returns true.
bool CrsDefinition::towgs84_to_transform() {
    if (wkt_ == nullptr || wkt_->child_count() == 0) return false;
    wkt_object& crs = wkt_->children().front();
    const wkt_object* towgs84 = crs.find("TOWGS84");
    if (towgs84 == nullptr) return true;

    // The order is that of the values in TOWGS84: three shifts, three rotations and the scale. The
    // index links name and value, so the entries must not be rearranged.
    static constexpr std::array<const char*, 7> names{"dx", "dy", "dz", "ex", "ey", "ez", "ppm"};
    wkt_object method;
    method.set_keyword("PARAM_MT");
    method.add_string("position_vector");
    bool all_zero = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string value = towgs84->value_string(i);
        // Every value is checked before the tree is changed, so a malformed one throws to the
        // caller while the definition is still whole. The parsed number only serves the zero test;
        // the parameter is given the original text.
        if (towgs84_value(value) != 0.0) all_zero = false;
        wkt_object parameter;
        parameter.set_keyword("PARAMETER");
        parameter.add_string(names[i]);
        parameter.add_number(value);
        method.add_child(parameter);
    }
    // Seven zeros describe no shift, so the TOWGS84 is removed and no TRANSFORM is written.
    if (all_zero) {
        crs.remove(towgs84);
        return true;
    }

    wkt_object* geographic = wkt_->find("GEOGCS");
    if (geographic == nullptr) return false;
    std::string note;
    const wkt_object wgs84(database_ != nullptr ? database_->crs_wkt(4326, false, 0, note) : std::string());
    const wkt_object* wgs84_geographic = wgs84.find("GEOGCS");
    // Both geographic systems must be at hand before the first edit, so that a failure leaves the
    // TOWGS84 where it was.
    if (wgs84_geographic == nullptr) return false;

    // Removed before the GEOGCS is copied into the TRANSFORM, or the copy would carry the same
    // shift a second time.
    geographic->remove(geographic->find("TOWGS84"));
    wkt_object transform;
    transform.set_keyword("TRANSFORM");
    transform.add_string(geographic->name() + "_to_WGS84");
    transform.add_child(*geographic);
    transform.add_child(*wgs84_geographic);
    transform.add_child(method);
    // Must be the last use of the tree here: adding a child may move the others in memory and
    // leave geographic and crs dangling.
    wkt_->add_child(transform);
    return true;
}

bool CrsDefinition::fill_authorities(const std::string& name_text) {
    if (wkt_ == nullptr || name_text.empty()) return false;
    // Renames the system by mapping its present name to the new one. The map goes by name and not
    // by position, so what gets renamed depends on the name the first child has at the moment of
    // the call.
    epsg_database::add_authorities(wkt_.get(), {{name(), name_text}});
    return true;
}

// Always returns an object, also for a text that could not be read, so callers have to ask it for
// validity instead of testing for null.
std::unique_ptr<CrsDefinition> make_crs_definition(epsg_database* database, const std::string& text) {
    return std::make_unique<CrsDefinition>(database, text);
}

}  // namespace Orv::geo2
