// The coordinate manager's units, datums, vertical datums, transformation
// definitions, projection and epochs; construction and lifecycle are in
// CoordinateManager.cpp.
#include "geo2/manager/CoordinateManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManagerHelpers.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"

namespace Orv::geo2 {

using namespace manager_detail;

namespace {

// 180 / π. Dividing degrees by it gives radians, and multiplying radians by it gives degrees.
constexpr double degrees_per_radian = 57.29577951308232;
// 1200 / 3937 metres, the US survey foot. It is longer than the 0.3048 foot by about two
// millionths, which adds up to roughly a metre at coordinates of 500 km, so the two must not be
// swapped.
constexpr double us_survey_foot_metres = 0.304800609601219;

// Words of a datum name: letters and digits apart, split at blanks, "_" and "-".
StringList name_words(const std::string& name) {
    // A name that is empty or holds only separators yields an empty list, and holds_words accepts
    // that for every text. Callers that must not match everything have to rule out the empty name
    // first.
    StringList words;
    for (auto& w : Orv::split_words(Orv::separate_letters_and_digits(name)))
        if (!w.empty()) words.push_back(std::move(w));
    return words;
}

// An empty list matches any text, so a search by words without words stops at the first entry it
// tests.
bool holds_words(const std::string& text, const StringList& words) {
    return words.empty() || Orv::string_contains_list(text, words, true, true);
}

}  // namespace

// ---- kind words and units ----------------------------------------------------

std::uint16_t coordinate_manager::crs_kind_flags(bool internal_units) const {
    // The high byte carries the units and the low byte the parts present. With a map projection, a
    // local grid and a vertical datum, internal units give 0x1004 | 0x8 | 0x20 = 0x102C; the
    // manager's own units give 0x802C.
    std::uint16_t flags = 0;
    if (projection_.get_map_projection() != nullptr)
        flags = internal_units ? 0x1004 : 0x8004;
    else
        flags = internal_units ? 0x102 : 0x802;
    if (engineering_.local_grid() != nullptr) flags |= 0x8;
    if (!vertical_datums_.empty()) flags |= 0x20;
    return flags;
}

// Fits a requested kind to what the given datum can supply. For kind 0x28 and a datum that is not
// current and has no vertical models, 0x20 is replaced by 0x10 (giving 0x18), then 0x08 is
// replaced by 0x04, so the result is 0x14. The unit bits pass through unchanged.
std::uint16_t coordinate_manager::adjust_kind(std::int32_t datum_index, std::uint16_t kind) const {
    auto k = static_cast<std::uint32_t>(kind);
    if ((k & 0x20) != 0) {
        const vertical_datum* v = find_vertical_datum(datum_index);
        // A vertical datum without models counts as none, so 0x20 survives only where there is a
        // model to use. After this block exactly one of 0x10 and 0x20 is set.
        if (v != nullptr && !v->models().empty())
            k &= ~0x10u;
        else
            k = (k & ~0x20u) | 0x10u;
    } else {
        k |= 0x10u;
    }
    if ((k & 0x08) != 0) {
        // The manager holds one engineering datum and it belongs to the current datum, so 0x08 can
        // stay for that datum alone. In both branches 0x04 ends up set.
        if (datum_index == current_index_ && engineering_.local_grid() != nullptr)
            k |= 0x04u;
        else
            k = (k & ~0x0Cu) | 0x04u;
    }
    return static_cast<std::uint16_t>(k);
}

// Gives the kind that to_internal_units would return, without needing a point. Angular bits win
// over linear ones: 0x2224 becomes 0x124, and 0x2024 becomes 0x1024. A kind without unit bits
// comes back as it is.
std::uint16_t coordinate_manager::internal_unit_kind(std::uint16_t kind) {
    if ((kind & 0x0F00) != 0) return static_cast<std::uint16_t>((kind & 0xFF) | 0x100);
    if ((kind & 0xF000) != 0) return static_cast<std::uint16_t>((kind & 0xFF) | 0x1000);
    return kind;
}

// Metres per unit. The whole nibble is compared, so 0x8000, no linear bit at all and a mix such as
// 0x3000 all take the manager's linear_unit.
double coordinate_manager::linear_unit_factor(std::uint16_t kind) const {
    switch (kind & 0xF000) {
        case 0x1000: return 1.0;
        case 0x2000: return 0.3048;
        case 0x4000: return us_survey_foot_metres;
        default: return linear_unit.factor();
    }
}

// Radians per unit: 0x200 is the degree (π / 180) and 0x400 the gon (π / 200). Any other value,
// including none, takes the manager's angular_unit.
double coordinate_manager::angular_unit_factor(std::uint16_t kind) const {
    switch (kind & 0x0F00) {
        case 0x100: return 1.0;
        case 0x200: return 0.017453292519943295;
        case 0x400: return 0.015707963267948967;
        default: return angular_unit.factor();
    }
}

// The same choice as angular_unit_factor, expressed in degrees: a gon is 0.9 degrees, so 100 gon
// give 90.
double coordinate_manager::degrees_per_angular_unit(std::uint16_t kind) const {
    switch (kind & 0x0F00) {
        case 0x100: return degrees_per_radian;
        case 0x200: return 1.0;
        case 0x400: return 0.9;
        default: return angular_unit.factor() * degrees_per_radian;
    }
}

// Converts the point in place to radians or metres and returns the kind that now describes it. For
// kind 0x2200 and the point (180, 90, 10), x and y become π and π / 2, z becomes 3.048, and the
// result is 0x100. Keep the original kind if the point must go back later, since the returned one
// has lost the source units.
std::uint16_t coordinate_manager::to_internal_units(std::uint16_t kind, vertex<double>& point) const {
    // The 0x8000 bit is tested by itself before the nibble is compared, so it selects the
    // manager's unit even when other linear bits are set beside it.
    const auto linear_factor = [&]() { return (kind & 0x8000) != 0 ? linear_unit.factor() : linear_unit_factor(kind); };
    const bool linear_bits = (kind & 0xF000) != 0;
    // Metres need no scaling. With 0x8000 also set the values are in the manager's unit, so 0x1000
    // alone does not count as internal then.
    const bool linear_internal = linear_bits && (kind & 0x8000) == 0 && (kind & 0x1000) != 0;
    if ((kind & 0x0F00) != 0) {
        if ((kind & 0x200) != 0) {
            point.x /= degrees_per_radian;
            point.y /= degrees_per_radian;
        } else if ((kind & 0x800) != 0) {
            point.x *= angular_unit.factor();
            point.y *= angular_unit.factor();
        } else if ((kind & 0x100) == 0) {
            // Only 0x400 gets here, as the other three angular bits have been ruled out; 200 gon
            // times π / 200 give π.
            point.x *= angular_unit_factor(kind);
            point.y *= angular_unit_factor(kind);
        }
        // For angular kinds the linear bits describe the height alone. Without linear bits z keeps
        // its value, because its unit is not stated.
        if (linear_bits && !linear_internal) point.z *= linear_factor();
        return static_cast<std::uint16_t>((kind & 0xFF) | 0x100);
    }
    // Without angular bits all three coordinates are lengths and share one factor.
    if (linear_bits) {
        if (!linear_internal) {
            const double f = linear_factor();
            point.x *= f;
            point.y *= f;
            point.z *= f;
        }
        return static_cast<std::uint16_t>((kind & 0xFF) | 0x1000);
    }
    return kind;
}

void coordinate_manager::from_internal_units(std::uint16_t kind, vertex<double>& point) const {
    const auto linear_factor = [&]() { return (kind & 0x8000) != 0 ? linear_unit.factor() : linear_unit_factor(kind); };
    const bool linear_bits = (kind & 0xF000) != 0;
    const bool linear_internal = linear_bits && (kind & 0x8000) == 0 && (kind & 0x1000) != 0;
    if ((kind & 0x0F00) != 0) {
        if ((kind & 0x200) != 0) {
            point.x *= degrees_per_radian;
            point.y *= degrees_per_radian;
        } else if ((kind & 0x800) != 0) {
            point.x /= angular_unit.factor();
            point.y /= angular_unit.factor();
        } else if ((kind & 0x100) == 0) {
            point.x /= angular_unit_factor(kind);
            point.y /= angular_unit_factor(kind);
        }
        // z is divided only when linear bits name a unit for it, matching the multiplication on
        // the way in.
        if (linear_bits && !linear_internal) point.z /= linear_factor();
        return;
    }
    if (linear_bits && !linear_internal) {
        const double f = linear_factor();
        point.x /= f;
        point.y /= f;
        point.z /= f;
    }
}

// Fills a gap only: a linear unit already defined stays, and a map unit without a valid authority
// is not adopted, because the unit is looked up by that identity.
void coordinate_manager::adopt_linear_unit() {
    const map_projection* map = projection_.get_map_projection();
    if (defined(linear_unit) || map == nullptr || !valid(map->linear_unit().item_authority())) return;
    linear_unit = unit_of_measure::resolve(map->linear_unit(), 1);
}

// ---- datum registry ------------------------------------------------------------

std::int32_t coordinate_manager::add_datum(const geodetic_datum& datum) { return add_datum(geodetic_datum(datum)); }

// Names are unique ignoring case. A duplicate is refused with -1 and the stored entry stays as it
// is; the argument is moved from only once it has been accepted.
std::int32_t coordinate_manager::add_datum(geodetic_datum&& datum) {
    if (find_datum(datum.name()) != nullptr) return -1;
    datums_.push_back(std::move(datum));
    return index_last_datum();
}

// Completes an entry that has just been appended, so datums_ must not be empty. The append may
// have moved all entries in memory, so datum pointers obtained earlier must be fetched again.
std::int32_t coordinate_manager::index_last_datum() {
    datum_operations_.clear();
    const auto index = static_cast<std::int32_t>(datums_.size() - 1);
    const std::string& name = datums_.back().name();
    // An exact name always points at the newest entry that was indexed under it.
    name_index_[name] = index;
    folded_index_.emplace(Orv::to_lower(name), index);
    return index;
}

// Decides on an entry that was appended before its name was known. It stays if read is true and no
// earlier entry has its name; otherwise it is removed again and -1 is returned. Call it before
// anything indexes the entry, as pop_back leaves the indexes alone.
std::int32_t coordinate_manager::keep_last_datum(bool read) {
    // The duplicate test of add_datum over the entries before the new one.
    const auto index = static_cast<std::int32_t>(datums_.size() - 1);
    const std::string& name = datums_.back().name();
    bool exists = false;
    if (read) {
        const bool current = current_index_ >= 0 && current_index_ < index;
        if (current && Orv::strings_equal(datums_[static_cast<std::size_t>(current_index_)].name(), name, true)) {
            exists = true;
        } else {
            const std::int32_t found = find_datum_index(name);
            // The search may fall back to a scan that reaches the new entry itself, so only a
            // smaller position is a duplicate. With the new entry at 2, a hit at 0 or 1 rejects it
            // and a hit at 2 does not.
            exists = found >= 0 && found < index;
        }
    }
    if (!read || exists) {
        datums_.pop_back();
        return -1;
    }
    return index_last_datum();
}

std::int32_t coordinate_manager::add_datum_as_current(const geodetic_datum& datum) {
    // The result is ignored on purpose: -1 also means that the name is already there, and then the
    // stored entry is selected, with its own definition rather than the one passed in. An unnamed
    // datum is added but cannot be selected this way.
    add_datum(datum);
    if (datum.name().empty()) return -1;
    return select_current_datum(datum_index(datum.name()));
}

std::int32_t coordinate_manager::add_datum_as_secondary(const geodetic_datum& datum) {
    add_datum(datum);
    if (datum.name().empty()) return -1;
    const std::int32_t i = datum_index(datum.name());
    // The current datum cannot be secondary too. Unlike set_secondary_datum, which leaves the
    // earlier choice on refusal, this clears it.
    if (get_datum(i) == nullptr || i == current_index_) {
        secondary_index_ = -1;
        return -1;
    }
    secondary_index_ = i;
    return i;
}

void coordinate_manager::reserve_more(std::size_t count) {
    // Never below doubling: many small reads into one manager stay linear.
    const auto grow = [count](auto& list) {
        // With size 10, capacity 16 and count 10, 20 entries are needed and max(20, 32) = 32 are
        // reserved. Reserving just the 20 would force a reallocation at nearly every small read.
        if (list.size() + count > list.capacity()) list.reserve(std::max(list.size() + count, 2 * list.capacity()));
    };
    grow(datums_);
    grow(links_);
    // The hash indexes follow the capacity of the lists, so they do not rehash before the lists
    // themselves grow.
    name_index_.reserve(datums_.capacity());
    folded_index_.reserve(datums_.capacity());
    link_index_.reserve(links_.capacity());
}

// A code from 0 up is a position, -1 means no datum, and lower codes stand for a datum found
// through datum_name. A position past the end gives null, whereas resolve_datum_index turns it
// into the current datum.
const geodetic_datum* coordinate_manager::get_datum(std::int32_t code) const {
    if (code >= 0) return code < datum_count() ? &datums_[static_cast<std::size_t>(code)] : nullptr;
    if (code == -1) return nullptr;
    return find_datum(datum_name(code));
}

geodetic_datum* coordinate_manager::get_datum(std::int32_t code) {
    return const_cast<geodetic_datum*>(std::as_const(*this).get_datum(code));
}

// A name missing from folded_index_ ends the search at once, so every stored name needs a key
// there.
std::int32_t coordinate_manager::find_datum_index(const std::string& name) const {
    const auto it = folded_index_.find(Orv::to_lower(name));
    if (it == folded_index_.end()) return -1;
    // The hit is compared with the entry's real name, because a key can outlive a change of that
    // name; on a mismatch the scan decides.
    if (const auto* d = get_datum(it->second); d != nullptr && Orv::strings_equal(d->name(), name, true))
        return it->second;
    return find_datum_index_excluding(name, -1);
}

std::int32_t coordinate_manager::find_datum_index_excluding(const std::string& name, std::int32_t excluded) const {
    for (std::size_t i = 0; i < datums_.size(); ++i)
        if (static_cast<std::int32_t>(i) != excluded && Orv::strings_equal(datums_[i].name(), name, true))
            return static_cast<std::int32_t>(i);
    return -1;
}

// The current datum is tried first and so wins if several entries share a name. find_datum_index
// has no such preference, so the two can then lead to different entries.
const geodetic_datum* coordinate_manager::find_datum(const std::string& name) const {
    if (const auto* current = get_datum(current_index_);
        current != nullptr && Orv::strings_equal(current->name(), name, true))
        return current;
    return get_datum(find_datum_index(name));
}

geodetic_datum* coordinate_manager::find_datum(const std::string& name) {
    return const_cast<geodetic_datum*>(std::as_const(*this).find_datum(name));
}

// Finds another holder of a name, for instance to tell whether a datum at a known position has a
// rival. A negative position excludes nothing.
const geodetic_datum* coordinate_manager::find_datum_excluding(const std::string& name, std::int32_t excluded) const {
    if (excluded < 0) return find_datum(name);
    if (const auto* current = get_datum(current_index_);
        current != nullptr && current_index_ != excluded && Orv::strings_equal(current->name(), name, true))
        return current;
    const std::int32_t i = find_datum_index_excluding(name, excluded);
    return i >= 0 ? &datums_[static_cast<std::size_t>(i)] : nullptr;
}

std::int32_t coordinate_manager::find_datum_index_by_words(const StringList& words) const {
    return find_datum_index_by_words_excluding(words, -1);
}

std::int32_t coordinate_manager::find_datum_index_by_words_excluding(const StringList& words,
                                                                     std::int32_t excluded) const {
    for (std::size_t i = 0; i < datums_.size(); ++i) {
        if (static_cast<std::int32_t>(i) == excluded) continue;
        // This search also accepts words found in the ellipsoid name, and the lowest position wins
        // whichever name matched. find_datum_by_words_excluding looks at datum names only and
        // prefers the current datum, so the two are not interchangeable.
        if (holds_words(datums_[i].name(), words) ||
            Orv::string_contains_list(datums_[i].ellipsoid().name(), words, true, true))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

const geodetic_datum* coordinate_manager::find_datum_by_words(const StringList& words) const {
    return find_datum_by_words_excluding(words, -1);
}

const geodetic_datum* coordinate_manager::find_datum_by_words_excluding(const StringList& words,
                                                                        std::int32_t excluded) const {
    if (const auto* current = get_datum(current_index_);
        current != nullptr && current_index_ != excluded && holds_words(current->name(), words))
        return current;
    for (std::size_t i = 0; i < datums_.size(); ++i)
        if (static_cast<std::int32_t>(i) != excluded && holds_words(datums_[i].name(), words)) return &datums_[i];
    return nullptr;
}

// A result above 1 shows that a search by the same words is ambiguous. An empty list counts all
// datums.
std::int32_t coordinate_manager::count_datums_with_words(const StringList& words) const {
    return static_cast<std::int32_t>(std::count_if(datums_.begin(), datums_.end(), [&words](const geodetic_datum& d) {
        return holds_words(d.name(), words);
    }));
}

// Compares definitions, not names, with the current datum preferred among equals.
const geodetic_datum* coordinate_manager::find_datum_with_same_definition(const geodetic_datum& datum) const {
    if (const auto* current = get_datum(current_index_); current != nullptr && current->same_definition(datum))
        return current;
    for (const auto& d : datums_)
        if (d.same_definition(datum)) return &d;
    return nullptr;
}

const geodetic_datum* coordinate_manager::find_matching_datum(const StringList& words,
                                                              const geodetic_datum& datum) const {
    // Mode 4 is tried on all datums before mode 3 is tried on any.
    return find_matching_datum(words, datum, {4, 3});
}

const geodetic_datum* coordinate_manager::find_matching_datum(const StringList& words, const geodetic_datum& datum,
                                                              const std::vector<std::int32_t>& modes) const {
    constexpr double tolerance = 0.001;
    const geodetic_datum* current = get_datum(current_index_);
    // The order of the modes outranks the current datum: a match by an earlier mode on any entry
    // beats a match by a later mode on the current one. Within one mode the current datum goes
    // first, then the list order.
    for (const std::int32_t mode : modes) {
        if (current != nullptr && current->matches(words, datum, mode, tolerance)) return current;
        for (const auto& d : datums_)
            if (d.matches(words, datum, mode, tolerance)) return &d;
    }
    return nullptr;
}

// Tries the exact name, then its words, then settles for the current datum. "WGS84" is split into
// "WGS" and "84" and so can find an entry named "WGS 84". An unknown name therefore gives the
// current index, not -1; use find_datum_index where a miss must be noticed.
std::int32_t coordinate_manager::datum_index(const std::string& name) const {
    if (const auto it = name_index_.find(name); it != name_index_.end()) return it->second;
    if (datums_.empty()) return current_index_;
    const std::int32_t by_words = find_datum_index_by_words(name_words(name));
    return by_words >= 0 ? by_words : current_index_;
}

// With five datums, 3 stays 3, while 7 and -1 give the current index and -3 is looked up by name.
// Only the last case can miss while a datum is current.
std::int32_t coordinate_manager::resolve_datum_index(std::int32_t code) const {
    if (code >= 0 && code < datum_count()) return code;
    if (code >= -1) return current_index_;
    return find_datum_index(datum_name(code));
}

std::string coordinate_manager::datum_name(std::int32_t code) const {
    if (code >= 0) {
        const auto* d = get_datum(code);
        return d != nullptr ? d->name() : std::string("??");
    }
    // These two codes have names of their own; if none is set they go on to the default definition
    // like the other negative codes.
    if (code == -2 || code == -3)
        if (std::string name = reference_datum_name(code); !name.empty()) return name;
    const geodetic_datum standard;
    if (const auto* current = get_datum(current_index_); current != nullptr && current->same_definition(standard))
        return current->name();
    for (const auto& d : datums_)
        if (d.same_definition(standard)) return d.name();
    return "??";
}

// Vertical datums and transformation definitions refer to datums by name, so they must follow a
// rename. Names are compared exactly, including case.
void coordinate_manager::rename_references(const std::string& old_name, const std::string& new_name) {
    for (auto& v : vertical_datums_) v.rename_reference_datum(old_name, new_name);
    vertical_datums_changed();
    for (auto& l : links_) {
        if (l.source_datum().name() == old_name)
            l.set_datum_names(new_name, l.target_datum().name(), true);
        else if (l.target_datum().name() == old_name)
            l.set_datum_names(l.source_datum().name(), new_name, true);
    }
    // link_index_ is keyed by the pair of names, so its keys are out of date once a definition has
    // been renamed.
    reindex_links();
}

std::int32_t coordinate_manager::rename_datum(geodetic_datum* entry, const std::string& new_name) {
    // The entry must be an element of datums_, since its position is computed from its address. A
    // pointer to a copy of a datum is refused.
    if (entry == nullptr || new_name.empty() || datums_.empty() || entry < datums_.data() ||
        entry >= datums_.data() + datums_.size())
        return -1;
    const auto index = static_cast<std::int32_t>(entry - datums_.data());
    // A copy is needed, as the next statement overwrites the name while the references still have
    // to be found by the old one.
    const std::string old_name = entry->name();
    entry->set_name(new_name);
    entry->datum().set_name(new_name);
    const bool listed = name_index_.count(old_name) != 0;
    // Refilled whole: another entry may share the old or the new name.
    refill_name_index();
    // By now the entry already has its new name. This -1 says that the old name was not indexed,
    // and references, current item and built state are then left alone.
    if (!listed) return -1;
    rename_references(old_name, new_name);
    if (index == current_index_) current_item_.set_name(new_name);
    if (built()) rebuild();
    return index;
}

std::int32_t coordinate_manager::rename_datum(const std::string& old_name, const std::string& new_name) {
    return rename_datum(find_datum(old_name), new_name);
}

// Replaces a definition in place, so positions held elsewhere stay valid. Everything derived from
// the old entry is then brought into line: name index, references, current item, projection
// ellipsoid and secondary datum, with the rebuild last so that it sees the final state.
std::int32_t coordinate_manager::set_datum(std::int32_t code, const geodetic_datum& datum) {
    const std::int32_t i = resolve_datum_index(code);
    if (get_datum(i) == nullptr) return -1;
    geodetic_datum& entry = datums_[static_cast<std::size_t>(i)];
    const std::string old_name = entry.name();
    entry = datum;
    const std::string new_name = entry.name();
    // This has to come before the calls to datum_index below, which would otherwise miss the new
    // name or find the old one.
    refill_name_index();
    if (new_name != old_name) rename_references(old_name, new_name);
    if (i == current_index_) {
        // Selecting again copies the new name and authority into current_item_.
        if (!new_name.empty()) select_current_datum(datum_index(new_name));
        if (const map_projection* map = projection_.get_map_projection()) {
            // The map projection is reachable only as const, so a clone receives the new ellipsoid
            // and then replaces it. Without this the projection would go on computing with the old
            // ellipsoid.
            std::unique_ptr<map_projection> clone = geo2::clone_projection(*map);
            clone->set_ellipsoid(entry.ellipsoid());
            projection_.set_map_projection(std::move(clone));
        }
    }
    if (i == secondary_index_ && !new_name.empty()) {
        const std::int32_t j = datum_index(new_name);
        secondary_index_ = get_datum(j) != nullptr && j != current_index_ ? j : -1;
    }
    if (built()) rebuild();
    return i;
}

std::int32_t coordinate_manager::set_datum(const std::string& name, const geodetic_datum& datum) {
    const std::int32_t i = find_datum_index(name);
    return i >= 0 ? set_datum(i, datum) : -1;
}

// ---- current and secondary datum ----------------------------------------------

std::int32_t coordinate_manager::select_current_datum(std::int32_t index) {
    const auto* d = get_datum(index);
    // The test for a negative index is not redundant: get_datum can find a datum for a code such
    // as -2, but that code is no position and must not become current_index_. Any refusal clears
    // the selection.
    if (d == nullptr || index < 0) {
        current_index_ = -1;
        current_item_ = authorized_alias_item();
        return -1;
    }
    current_index_ = index;
    current_item_.set_name(d->name());
    current_item_.set_authority(d->item_authority());
    // The secondary datum is never the current one.
    if (secondary_index_ == index) secondary_index_ = -1;
    return index;
}

// An empty name leaves the selection alone. An unknown one falls back to the current index in
// datum_index and so selects the same datum again.
std::int32_t coordinate_manager::select_current_datum(const std::string& name) {
    return name.empty() ? -1 : select_current_datum(datum_index(name));
}

std::int32_t coordinate_manager::index_of_current_item() const {
    const std::string& name = current_item_.name();
    if (!name.empty()) return datum_index(name);
    // An empty name names only an unnamed entry, never the first by its words.
    const auto it = name_index_.find(name);
    return it != name_index_.end() ? it->second : current_index_;
}

// Resolves the current item on first use and stores the index. peek_current_datum_index finds the
// same value for const callers without storing it.
std::int32_t coordinate_manager::current_datum_index() {
    if (current_index_ == -1) current_index_ = index_of_current_item();
    return current_index_;
}

std::int32_t coordinate_manager::peek_current_datum_index() const {
    return current_index_ == -1 ? index_of_current_item() : current_index_;
}

// Tries the stored index, then the name in current_item_, then the first datum, provided that it
// has a name. Only the last step goes through select_current_datum and so also fills
// current_item_.
bool coordinate_manager::ensure_current_datum() {
    if (current_index_ != -1) return current_index_ >= 0;
    current_index_ = index_of_current_item();
    if (current_index_ != -1) return current_index_ >= 0;
    if (!datums_.empty() && !datums_.front().name().empty())
        select_current_datum(datum_index(datums_.front().name()));
    return has_current_datum();
}

const geodetic_datum* coordinate_manager::current_datum() const {
    if (const auto* d = get_datum(current_index_)) return d;
    // A name may be set before its datum is loaded. This lookup accepts only an equal name
    // ignoring case, without the search by words used by current_datum_index.
    if (current_index_ == -1 && !current_item_.name().empty()) return find_datum(current_item_.name());
    return nullptr;
}

void coordinate_manager::set_current_datum_authority(const geo2::authority& a) {
    current_item_.set_authority(a);
    // The qualified call runs the authorized_item version of the setter, whatever geodetic_datum
    // declares under the same name.
    if (auto* d = get_datum(current_index_)) d->authorized_item::set_authority(a);
}

std::string coordinate_manager::current_ellipsoid_name() const {
    const geodetic_datum* d = current_datum();
    return d != nullptr ? d->ellipsoid().name() : current_item_.name();
}

std::int32_t coordinate_manager::set_secondary_datum(std::int32_t index, bool allow_current) {
    // A refusal keeps the previous secondary datum. With allow_current both may be the same, until
    // select_current_datum is called for that index and clears the secondary one.
    if (get_datum(index) == nullptr || index < 0 || (index == current_index_ && !allow_current)) return -1;
    secondary_index_ = index;
    return index;
}

std::int32_t coordinate_manager::set_secondary_datum(const std::string& name, bool allow_current) {
    return name.empty() ? -1 : set_secondary_datum(datum_index(name), allow_current);
}

// Takes the end of the link that is not current: for a link from A to B with A current, A is
// refused and B becomes secondary. If both ends are refused, the earlier secondary index is
// returned, so the result need not belong to this link.
std::int32_t coordinate_manager::set_secondary_datum(const transformation_definition& link, bool allow_current) {
    const std::string& source = link.source_datum().name();
    const std::int32_t i = source.empty() ? -1 : set_secondary_datum(source, allow_current);
    if (i == -1) set_secondary_datum(link.target_datum().name(), allow_current);
    return secondary_index_;
}

std::int32_t coordinate_manager::datum_adjacency(std::int32_t first, std::int32_t second) {
    // Without this test a missing second datum would look like the predecessor of datum 0, since
    // -1 + 1 is 0. For positions, (3, 4) gives 1, (4, 3) gives -1 and (3, 5) gives 0.
    if (second == -1) return 0;
    if (second == first + 1) return 1;
    if (first == second + 1) return -1;
    return 0;
}

std::int32_t coordinate_manager::datum_adjacency(const std::string& first, const std::string& second) const {
    return datum_adjacency(find_datum_index(first), find_datum_index(second));
}

// ---- vertical datums ---------------------------------------------------------------

vertical_datum* coordinate_manager::current_vertical_datum_entry() {
    return const_cast<vertical_datum*>(find_vertical_datum(current_index_));
}

// Positions are appended in rising order, so each list starts with its earliest entry.
void coordinate_manager::key_vertical_datum(std::size_t position) const {
    const vertical_datum& v = vertical_datums_[position];
    vertical_lookup_.by_index[v.reference_datum_index()].push_back(position);
    vertical_lookup_.by_name[Orv::to_lower(v.reference_datum_name())].push_back(position);
}

void coordinate_manager::update_vertical_lookup() const {
    vertical_lookup& l = vertical_lookup_;
    // Appended entries need no full rebuild: with 3 keyed and 5 present, only positions 3 and 4
    // are added. More keyed than present means that entries were removed, so everything is keyed
    // again. A changed reference name or index does not show in the count and needs
    // vertical_datums_changed.
    if (!l.valid || l.keyed > vertical_datums_.size()) {
        l.by_index.clear();
        l.by_name.clear();
        l.keyed = 0;
        l.valid = true;
    }
    for (; l.keyed < vertical_datums_.size(); ++l.keyed) key_vertical_datum(l.keyed);
}

// The first entry whose reference index is index or whose reference name
// finds it. A name finds index only when it equals that datum's name
// ignoring case, so the candidates are the entries keyed under index and
// under that name; the first of them that matches is the first of all.
const vertical_datum* coordinate_manager::find_vertical_datum(std::int32_t index) const {
    const geodetic_datum* d = get_datum(index);
    if (index < 0 || d == nullptr) return nullptr;
    update_vertical_lookup();
    // The size stands for "none yet". Each check can only lower it, so the order of the two
    // lookups does not affect the result.
    std::size_t first = vertical_datums_.size();
    const auto check = [&](const std::vector<std::size_t>& positions) {
        for (const std::size_t p : positions) {
            if (p >= first || p >= vertical_datums_.size()) continue;
            const vertical_datum& v = vertical_datums_[p];
            // The keys only narrow the search; the entry's present index and name decide. The name
            // is resolved again because the stored index may not agree with it.
            if (v.reference_datum_index() == index || find_datum_index(v.reference_datum_name()) == index) first = p;
        }
    };
    if (const auto it = vertical_lookup_.by_index.find(index); it != vertical_lookup_.by_index.end())
        check(it->second);
    if (const auto it = vertical_lookup_.by_name.find(Orv::to_lower(d->name())); it != vertical_lookup_.by_name.end())
        check(it->second);
    return first < vertical_datums_.size() ? &vertical_datums_[first] : nullptr;
}

const vertical_datum* coordinate_manager::find_vertical_datum_by_datum_name(const std::string& name) const {
    return find_vertical_datum(find_datum_index(name));
}

// ---- transformation definitions ------------------------------------------------------

std::int32_t coordinate_manager::add_transformation_definition(const std::string& source_name,
                                                               const std::string& target_name,
                                                               const geo2::transformation* transformation,
                                                               std::int32_t) {
    if (transformation == nullptr || source_name == target_name) return -1;
    std::unique_ptr<geo2::transformation> copy;
    // The caller keeps its transformation and the manager stores a clone, made only after the
    // cheap refusals.
    transformation->clone(copy);
    return add_transformation_definition(source_name, target_name, std::move(copy));
}

std::int32_t coordinate_manager::add_transformation_definition(const std::string& source_name,
                                                               const std::string& target_name,
                                                               std::unique_ptr<geo2::transformation> transformation) {
    if (!transformation || source_name == target_name) return -1;
    const std::int32_t source = datum_index(source_name);
    const std::int32_t target = datum_index(target_name);
    // datum_index answers an unknown name with the current datum, so this stops the call only if a
    // name is unknown and no datum is current.
    if (source < 0 || target < 0) return -1;
    // A replaced transformation takes its operation with it.
    transformation_operations_.clear();
    // The key holds the names in order, so A to B and B to A are separate definitions. The
    // position is entered before the definition exists, and append_definition must then put it
    // exactly there.
    const auto [key, fresh] = link_index_.try_emplace(std::make_pair(source_name, target_name), links_.size());
    if (!fresh) {
        transformation_definition& stored = links_[key->second];
        stored.set_transformation(std::move(transformation));
        stored.set_datum_indices(source, target);
        definition_indices_changed();
    } else {
        // The transformation keeps its own datum names; its indices follow the definition's.
        transformation_definition link;
        link.set_datum_names(source_name, target_name, false);
        link.set_transformation(std::move(transformation));
        append_definition(key, std::move(link), source, target);
    }
    // This lookup ignores direction and returns the earliest definition of the pair. If A to B is
    // at 0 and B to A has just been stored at 1, the result is 0.
    return find_transformation_definition_index(source, target);
}

std::int32_t coordinate_manager::add_transformation_definition(const transformation_definition& link) {
    return add_transformation_definition(transformation_definition(link));
}

// Unlike the overload above, this one stores a definition even when a datum cannot be resolved;
// its index is then negative and the result is -1 although the definition was added.
std::int32_t coordinate_manager::add_transformation_definition(transformation_definition&& link) {
    // A replaced transformation takes its operation with it.
    transformation_operations_.clear();
    const std::int32_t source = datum_index(link.source_datum().name());
    const std::int32_t target = datum_index(link.target_datum().name());
    // make_pair copies both names into the key, so the key stays intact when link is moved from
    // below.
    const auto [key, fresh] = link_index_.try_emplace(
        std::make_pair(link.source_datum().name(), link.target_datum().name()), links_.size());
    if (!fresh) {
        transformation_definition& stored = links_[key->second];
        // For a known pair of names only the transformation and the indices are replaced; the
        // stored definition keeps its own name and its position.
        stored.set_transformation(link.transformation());
        stored.set_datum_indices(source, target);
        definition_indices_changed();
    } else {
        append_definition(key, std::move(link), source, target);
    }
    return find_transformation_definition_index(source, target);
}

void coordinate_manager::append_definition(link_key_iterator key, transformation_definition&& link,
                                           std::int32_t source, std::int32_t target) {
    link.set_datum_indices(source, target);
    try {
        links_.push_back(std::move(link));
    } catch (...) {
        // If the list cannot grow, the key entered by the caller would point past the end, so it
        // is taken out before the exception goes on.
        link_index_.erase(key);
        throw;
    }
    // The newest definition is the first of its pair only when no earlier
    // one holds the pair.
    if (!pair_index_stale_ && source >= 0 && target >= 0)
        pair_index_.emplace(std::minmax(source, target), static_cast<std::int32_t>(links_.size() - 1));
}

const transformation_definition* coordinate_manager::get_transformation_definition(std::int32_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < links_.size() ? &links_[static_cast<std::size_t>(i)] : nullptr;
}

// Even a call that only reads sends this notice, so readers do better with the const overload,
// which leaves the pair index alone.
transformation_definition* coordinate_manager::get_transformation_definition(std::int32_t i) {
    // The caller may change the definition's indices.
    definition_indices_changed();
    return const_cast<transformation_definition*>(std::as_const(*this).get_transformation_definition(i));
}

// The direction matters and names must match exactly, including case. The pointer refers into
// links_, so adding a definition can invalidate it.
const transformation_definition* coordinate_manager::find_transformation_definition(
    const std::string& source_name, const std::string& target_name) const {
    const auto it = link_index_.find(std::make_pair(source_name, target_name));
    return it != link_index_.end() ? &links_[it->second] : nullptr;
}

const geo2::transformation* coordinate_manager::find_transformation(const std::string& source_name,
                                                                    const std::string& target_name) const {
    const transformation_definition* d = find_transformation_definition(source_name, target_name);
    return d != nullptr ? d->transformation() : nullptr;
}

// Finds a definition between two datums in either direction: (5, 2) and (2, 5) both become the key
// (2, 5). The caller has to compare source and target to learn which way it runs.
std::int32_t coordinate_manager::find_transformation_definition_index(std::int32_t a, std::int32_t b) const {
    if (a < 0 || b < 0) return -1;
    // A scan per call made reading a catalogue of n definitions cost n².
    if (pair_index_stale_) {
        pair_index_.clear();
        for (std::size_t i = 0; i < links_.size(); ++i) {
            const std::int32_t s = links_[i].source_datum().index();
            const std::int32_t t = links_[i].target_datum().index();
            if (s >= 0 && t >= 0) pair_index_.emplace(std::minmax(s, t), static_cast<std::int32_t>(i));
        }
        pair_index_stale_ = false;
    }
    const auto it = pair_index_.find(std::minmax(a, b));
    return it != pair_index_.end() ? it->second : -1;
}

std::int32_t coordinate_manager::find_transformation_definition_by_words(const StringList& words) const {
    for (std::size_t i = 0; i < links_.size(); ++i)
        if (holds_words(links_[i].name(), words)) return static_cast<std::int32_t>(i);
    return -1;
}

void coordinate_manager::set_transformation_definition_name(std::size_t i, const std::string& name) {
    // link_index_ is keyed by datum names, not by this one, so no index has to be refreshed.
    if (i < links_.size()) links_[i].set_name(name);
}

// ---- projection and engineering datum --------------------------------------------------

void coordinate_manager::set_projection(const projection& p) {
    // horizontal_item_ identifies the combination of projection and engineering datum. Once either
    // changes the old identity no longer fits, so every setter and reset in this section clears
    // it.
    horizontal_item_ = authorized_alias_item();
    projection_.reset();
    projection_ = p;
}

// Takes ownership of the map projection.
void coordinate_manager::set_projection(std::unique_ptr<map_projection> p) {
    horizontal_item_ = authorized_alias_item();
    projection_.reset();
    projection_.set_map_projection(std::move(p));
}

void coordinate_manager::set_engineering_datum(const engineering_datum& datum) {
    horizontal_item_ = authorized_alias_item();
    engineering_.clear_local_grid();
    engineering_ = datum;
}

void coordinate_manager::reset_projection() {
    horizontal_item_ = authorized_alias_item();
    projection_.reset();
}

void coordinate_manager::reset_engineering_datum() {
    horizontal_item_ = authorized_alias_item();
    engineering_.clear_local_grid();
}

// The result is null without a map projection; otherwise the caller owns an independent copy.
std::unique_ptr<map_projection> coordinate_manager::clone_projection() const {
    const auto* map = projection_.get_map_projection();
    return map != nullptr ? geo2::clone_projection(*map) : nullptr;
}

// An unknown name resolves to the current datum in datum_index and therefore gets its projection.
// The other lookups by name below behave the same way.
const projection* coordinate_manager::projection_for_datum(const std::string& datum_name) const {
    return projection_for_datum(datum_index(datum_name));
}

const projection* coordinate_manager::projection_for_datum(std::int32_t index) const {
    // Only the current datum has a projection. The lower bound matters when none is selected:
    // index and current_index_ would both be -1 and compare equal.
    return index >= 0 && index == current_index_ ? &projection_ : nullptr;
}

const map_projection* coordinate_manager::map_projection_for_datum(const std::string& datum_name) const {
    return map_projection_for_datum(datum_index(datum_name));
}

const map_projection* coordinate_manager::map_projection_for_datum(std::int32_t index) const {
    // Null has two meanings here: the datum is not the current one, or it is but has no map
    // projection.
    return projection_for_datum(index) != nullptr ? projection_.get_map_projection() : nullptr;
}

const shift_grid* coordinate_manager::projection_grid_shift_for_datum(const std::string& datum_name) const {
    return projection_grid_shift_for_datum(datum_index(datum_name));
}

const shift_grid* coordinate_manager::projection_grid_shift_for_datum(std::int32_t index) const {
    return projection_for_datum(index) != nullptr ? projection_.grid_shift() : nullptr;
}

const engineering_datum* coordinate_manager::engineering_datum_for_datum(const std::string& datum_name) const {
    return engineering_datum_for_datum(datum_index(datum_name));
}

const engineering_datum* coordinate_manager::engineering_datum_for_datum(std::int32_t index) const {
    // Follows the same rule as projection_for_datum: the single engineering datum belongs to the
    // current datum.
    return index >= 0 && index == current_index_ ? &engineering_ : nullptr;
}

const local_grid_base* coordinate_manager::local_grid_for_datum(const std::string& datum_name) const {
    return local_grid_for_datum(datum_index(datum_name));
}

const local_grid_base* coordinate_manager::local_grid_for_datum(std::int32_t index) const {
    return engineering_datum_for_datum(index) != nullptr ? engineering_.local_grid() : nullptr;
}

// ---- epochs ------------------------------------------------------------------

std::int32_t coordinate_manager::set_observation_epoch(double epoch) {
    const std::int32_t changed = set_coordinate_epoch(links_, epoch);
    // The operations were made from the parameters of the old epoch.
    if (changed > 0) rebuild_if_built();
    return changed;
}

double coordinate_manager::observation_epoch(std::size_t index) const { return coordinate_epoch(links_, index); }

}  // namespace Orv::geo2
