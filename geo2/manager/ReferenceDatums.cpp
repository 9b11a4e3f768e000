// Which datum of a coordinate manager serves as WGS 84, which datum is
// linked to it and how, and the WGS 84 and GRS 80 datums the manager adds
// itself. The manager's own link is an identity, so it joins only datums
// whose ellipsoid has the reference ellipsoid's axes.

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "foundation/time/OrvTime.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationMatrix.h"

namespace Orv::geo2 {

namespace {

// Axes equal within this many metres make the same ellipsoid.
constexpr double same_axes = 0.001;
// The rounding step of a double near 1.0. Two distances tie only when they are practically
// identical, which is far stricter than same_axes.
constexpr double tie = 2.220446049250313e-16;

// Empty pieces are dropped because wgs84_name calls front() and back() on the words, and both need
// at least one character.
StringList words_of(const std::string& name) {
    StringList words;
    for (auto& w : Orv::split_words(Orv::separate_letters_and_digits(name)))
        if (!w.empty()) words.push_back(std::move(w));
    return words;
}

bool has_word(const StringList& words, std::initializer_list<const char*> any) {
    for (const std::string& w : words)
        for (const char* a : any)
            if (Orv::strings_equal(w, a, true)) return true;
    return false;
}

// The number alone is not enough, since another authority may use the same code for something
// else.
bool epsg(const geo2::authority& a, std::int32_t code) {
    return a.code() == code && Orv::strings_equal(a.name(), "EPSG", true);
}

// "WGS 84", "WGS84", "D_WGS_1984", "GCS_WGS_1984", "World Geodetic System
// 1984 ensemble", "WGS 84 (G1762)": the words of WGS 84 and nothing of its
// own; not "WGS_1984_shifted" (another datum on the WGS 84 ellipsoid) nor
// "Test TOWGS84 ...".
bool wgs84_name(const std::string& name) {
    // "D_WGS_1984" gives D, WGS, 1984; the leading D goes, and WGS 1984 matches the second pattern
    // at the end.
    StringList words = words_of(name);
    const auto is = [](const std::string& w, const char* word) { return Orv::strings_equal(w, word, true); };
    if (!words.empty() && (is(words.front(), "D") || is(words.front(), "GCS"))) words.erase(words.begin());
    // Only words at the end are removed. "WGS 84 (G1762)" loses "1762)" and then "(G". A plain
    // word in the middle of a longer bracket stops the loop, and the name is then not taken for
    // WGS 84.
    while (!words.empty() && (is(words.back(), "ensemble") || words.back().front() == '(' || words.back().back() == ')'))
        words.pop_back();
    // The sizes are compared first, so the iterator cannot run past the words, and a name with an
    // extra word such as "shifted" fails.
    const auto are = [&](std::initializer_list<const char*> expected) {
        if (words.size() != expected.size()) return false;
        auto w = words.begin();
        for (const char* e : expected)
            if (!is(*w++, e)) return false;
        return true;
    };
    return are({"WGS", "84"}) || are({"WGS", "1984"}) || are({"World", "Geodetic", "System", "1984"});
}

// Both axes must agree. GRS 80 and WGS 84 share a = 6378137 and differ in b by about 0.0001 m, so
// they pass as one ellipsoid; Clarke 1866, with a about 69 m longer, does not.
bool same_ellipsoid(const datum_ellipsoid& a, const datum_ellipsoid& b) {
    return std::fabs(a.a() - b.a()) < same_axes && std::fabs(a.b() - b.b()) < same_axes;
}

}  // namespace

// A datum is WGS 84 by its name or its EPSG code, never by its ellipsoid: a
// datum of its own on the WGS 84 ellipsoid (VN-2000, NGN) carries a shift
// that the link to WGS 84 must keep.
std::int32_t coordinate_manager::wgs84_word_index() const {
    // The four tests are alternatives and list order decides: the first datum to pass one of them
    // wins, even if a later one matches by code.
    for (std::size_t i = 0; i < datums_.size(); ++i) {
        const geodetic_datum& d = datums_[i];
        if (epsg(d.item_authority(), 4326) || epsg(d.datum().item_authority(), 6326) || wgs84_name(d.name()) ||
            wgs84_name(d.datum().name()))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// One word ITRF anywhere in the name is enough, so the realisation year plays no part; the first
// such datum wins.
std::int32_t coordinate_manager::itrf_word_index() const {
    for (std::size_t i = 0; i < datums_.size(); ++i)
        if (has_word(words_of(datums_[i].name()), {"ITRF"})) return static_cast<std::int32_t>(i);
    return -1;
}

// Records a link without replacing a settled one. With no mode yet, a found datum sets mode and
// index together; if the same mode is already stored, only a missing index is filled. An open mode
// 33 ignores i and searches for a GRS 80 or ITRF datum instead. Mode 12 with index 3, for example,
// stays as it is when 22 is reported.
void coordinate_manager::note_wgs84_found(std::int32_t i, std::int32_t mode) {
    if (link_mode_ == -1 && i >= 0) {
        link_mode_ = mode;
        link_datum_index_ = i;
    } else if (link_mode_ == mode && link_datum_index_ < 0) {
        link_datum_index_ = i;
    } else if (link_mode_ == 33 && link_datum_index_ < 0) {
        link_datum_index_ = find_grs80_datum(true);
    }
}

// Unlike find_wgs84_datum_index, this search keeps its result and reports the link: mode 12 for a
// datum that is WGS 84 by name or code, 22 for an ITRF datum standing in for it. A failed search
// leaves -1, so the next call searches again.
std::int32_t coordinate_manager::find_wgs84_datum(bool allow_itrf) {
    if (wgs84_index_ != -1) return wgs84_index_;
    wgs84_index_ = wgs84_word_index();
    note_wgs84_found(wgs84_index_, 12);
    if (wgs84_index_ == -1 && allow_itrf) {
        wgs84_index_ = itrf_word_index();
        note_wgs84_found(wgs84_index_, 22);
    }
    return wgs84_index_;
}

// Stores nothing, so a caller can ask for the datum without settling the link mode.
std::int32_t coordinate_manager::find_wgs84_datum_index(bool allow_itrf) const {
    if (wgs84_index_ >= 0) return wgs84_index_;
    const std::int32_t i = wgs84_word_index();
    return i >= 0 || !allow_itrf ? i : itrf_word_index();
}

const geodetic_datum* coordinate_manager::wgs84_datum() const {
    return get_datum(wgs84_index_ >= 0 ? wgs84_index_ : find_wgs84_datum_index(true));
}

// Takes a datum already present before adding one, then fills a link that is still open from a GRS
// 80 datum, and last lets link_wgs84_to_nearest add an identity. False means that WGS 84 was
// neither found nor added.
bool coordinate_manager::resolve_wgs84(bool allow_itrf) {
    if (find_wgs84_datum(allow_itrf) == -1) {
        bool added = false;
        bool joined = false;
        const std::int32_t c = add_reference_datum(geodetic_datum::wgs_84(), true, added, joined);
        // Nothing added (no nearest datum could be chosen): no datum of the
        // manager is taken for WGS 84.
        if (added) {
            wgs84_index_ = c;
            if (joined) note_wgs84_found(c, 11);
        }
    }
    if (link_datum_index_ < 0) {
        // ITRF is accepted here just when the WGS 84 search above was not allowed to use it.
        const std::int32_t g = find_grs80_datum(!allow_itrf);
        if (link_mode_ == -1 && g >= 0) {
            link_mode_ = 33;
            link_datum_index_ = g;
        } else if (link_mode_ == 33) {
            link_datum_index_ = g;
        }
    }
    link_wgs84_to_nearest();
    return wgs84_index_ >= 0;
}

// The index moves at once, but a settled link keeps its mode and datum, because note_wgs84_found
// does not replace them.
std::int32_t coordinate_manager::set_wgs84_datum(const std::string& name) {
    const std::int32_t i = datum_index(name);
    wgs84_index_ = i;
    note_wgs84_found(i, 12);
    return i;
}

// Fills what is still open; mode -1 clears the link so that another can be set. The index argument
// matters for mode 33 and for completing a stored 33. Other modes link to wgs84_index_ and are not
// newly stored until that is set. With 33 and index 4 stored, a call with 12 changes nothing.
void coordinate_manager::set_wgs84_link(std::int32_t mode, std::int32_t index) {
    if (mode == -1) {
        link_mode_ = -1;
        link_datum_index_ = -1;
    } else if (mode == 33) {
        if (link_mode_ == -1 && index >= 0) {
            link_mode_ = 33;
            link_datum_index_ = index;
        } else if (link_mode_ == 33 && link_datum_index_ < 0) {
            link_datum_index_ = index;
        }
    } else if (link_mode_ == -1 && wgs84_index_ >= 0) {
        link_mode_ = mode;
        link_datum_index_ = wgs84_index_;
    } else if (mode == link_mode_ && link_datum_index_ < 0) {
        link_datum_index_ = wgs84_index_;
    } else if (link_mode_ == 33 && link_datum_index_ < 0) {
        link_datum_index_ = index >= 0 ? index : find_grs80_datum(true);
    }
}

// Overwrites the stored link whatever its state. Mode 33 with index -1 leaves an open link, which
// note_wgs84_found can complete later.
void coordinate_manager::set_wgs84_link_direct(std::int32_t mode, std::int32_t index) {
    link_mode_ = mode;
    if (mode == -1)
        link_datum_index_ = -1;
    else if (mode == 33)
        link_datum_index_ = index;
    else
        link_datum_index_ = wgs84_index_;
}

// Not a plain getter: resolving may add a datum and an identity definition to the manager.
std::int32_t coordinate_manager::wgs84_link_mode() {
    if (wgs84_index_ < 0) resolve_wgs84(true);
    return link_mode_;
}

bool coordinate_manager::has_wgs84_link(bool allow_itrf) {
    if (link_mode_ == -1) resolve_wgs84(allow_itrf);
    return link_mode_ > 10;
}

// The searches and additions in this code store 11, 12, 22 and 33; 21 and 23 can enter through the
// link setters, which take the mode from the caller. For a given flag, exactly one of 21 and 23
// counts as transformed.
bool coordinate_manager::link_is_transformed(bool flag) const {
    return link_mode_ == 11 || link_mode_ == 33 || (link_mode_ == 21 && flag) || (link_mode_ == 23 && !flag);
}

bool coordinate_manager::link_is_same_datum(bool flag) const { return link_mode_ == 12 || (link_mode_ == 22 && flag); }

bool coordinate_manager::link_is_grs80(bool flag) const { return link_mode_ == 33 || (link_mode_ == 23 && !flag); }

std::string coordinate_manager::wgs84_datum_name() const { return datum_name(wgs84_index_); }

std::string coordinate_manager::link_datum_name(bool which) const {
    return datum_name(which ? link_datum_index_ : wgs84_index_);
}

std::int32_t coordinate_manager::find_grs80_datum(bool allow_itrf) const {
    const std::int32_t i = find_datum_index_by_words({"GRS", "80"});
    return i >= 0 || !allow_itrf ? i : find_datum_index_by_words({"ITRF"});
}

bool coordinate_manager::ensure_grs80_datum(bool allow_itrf) {
    return find_grs80_datum(allow_itrf) >= 0 || add_grs80_datum() >= 0;
}

std::int32_t coordinate_manager::add_wgs84_datum() {
    bool added = false;
    bool joined = false;
    return add_reference_datum(geodetic_datum::wgs_84(), true, added, joined);
}

std::int32_t coordinate_manager::add_grs80_datum() {
    bool added = false;
    bool joined = false;
    return add_reference_datum(geodetic_datum(datum_ellipsoid::grs_1980(), datum_meridian()), false, added, joined);
}

// Adds the datum and joins it by an identity to the existing datum with the nearest ellipsoid. The
// result is the new index, or current_index_ when no partner can be chosen or add_datum gives -1,
// so only added tells the two apart. Added without joined means that the ellipsoids differ or that
// a definition to the partner already exists.
std::int32_t coordinate_manager::add_reference_datum(geodetic_datum datum, bool wgs84, bool& added, bool& joined) {
    added = false;
    joined = false;
    std::vector<std::int32_t> candidates;
    // The partner is sought before the datum is added; afterwards the new datum would compete as
    // its own nearest. Year and then path are tried only while the step before gave -1.
    std::int32_t a = nearest_ellipsoid_datums(datum.ellipsoid(), candidates, -1);
    if (a == -1) a = choose_by_year(::CurrentUtcYear(), candidates);
    if (a == -1) a = choose_by_path(current_index_, candidates);
    if (a == -1) return current_index_;
    // The name must be one that wgs84_name accepts, so that later searches find this datum:
    // "ensemble" is dropped and World Geodetic System 1984 remains.
    if (wgs84) datum.set_name("World Geodetic System 1984 ensemble");
    datum.set_status(status_made_link);
    const std::int32_t n = add_datum(datum);
    if (n == -1) return current_index_;
    added = true;
    // Bound only after add_datum, because growing a container can invalidate references into it.
    const geodetic_datum& nearest = datums_[static_cast<std::size_t>(a)];
    // An identity to a datum on another ellipsoid would put the reference
    // datum metres to hundreds of metres off.
    if (!same_ellipsoid(datums_[static_cast<std::size_t>(n)].ellipsoid(), nearest.ellipsoid())) return n;
    const std::string& name = datums_[static_cast<std::size_t>(n)].name();
    if (find_transformation_definition(name, nearest.name()) == nullptr) {
        add_null_definition(name, nearest.name());
        joined = true;
        if (wgs84) {
            link_mode_ = 11;
            link_datum_index_ = wgs84_index_;
        }
    }
    if (wgs84) {
        link_mode_ = 33;
        link_datum_index_ = a;
    }
    return n;
}

// The made-link status is set on the identity and again on the definition, which carries its own.
void coordinate_manager::add_null_definition(const std::string& source, const std::string& target) {
    null_transformation identity(0x1011);
    identity.set_status(status_made_link);
    const std::int32_t k = add_transformation_definition(source, target, &identity, 1);
    if (transformation_definition* d = get_transformation_definition(k)) d->set_status(status_made_link);
}

// When unconditional, the stored index is used as it is. Otherwise a datum must be WGS 84 by name
// or code, no link may name WGS 84 yet, and there must be at least three datums; only then is
// wgs84_index_ updated.
void coordinate_manager::link_wgs84_to_nearest(bool unconditional) {
    std::int32_t w = wgs84_index_;
    if (!unconditional) {
        w = wgs84_word_index();
        if (w == -1) return;
        for (const transformation_definition& l : links_)
            if (Orv::string_contains_list(l.name(), {"WGS", "84"}, true, true)) return;
        if (datums_.size() <= 2) return;
        wgs84_index_ = w;
    }
    if (w < 0 || get_datum(w) == nullptr) return;
    std::vector<std::int32_t> candidates;
    // The datum itself is excluded, or it could come out as its own nearest. Equally near datums
    // give -1 and no link: unlike add_reference_datum, nothing breaks the tie here.
    const std::int32_t d = nearest_ellipsoid_datums(datum_ellipsoid::wgs_84(), candidates, w);
    if (d == -1 || !same_ellipsoid(datums_[static_cast<std::size_t>(d)].ellipsoid(), datum_ellipsoid::wgs_84()))
        return;
    const std::string& from = datums_[static_cast<std::size_t>(w)].name();
    const std::string& to = datums_[static_cast<std::size_t>(d)].name();
    if (find_transformation_definition(from, to) == nullptr) add_null_definition(from, to);
}

// Returns an index only for a single nearest datum. After -1, candidates holds the tied ones for
// choose_by_year and choose_by_path, or nothing if there was no datum to compare. Three datums
// exactly on e all have distances 0: the first replaces the list, the others are appended, and the
// result is -1.
std::int32_t coordinate_manager::nearest_ellipsoid_datums(const datum_ellipsoid& e, std::vector<std::int32_t>& candidates,
                                                          std::int32_t excluded) const {
    candidates.clear();
    double best_a = std::numeric_limits<double>::max();
    double best_b = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < datums_.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (excluded >= 0 && index == excluded) continue;
        const double da = std::fabs(datums_[i].ellipsoid().a() - e.a());
        const double db = std::fabs(datums_[i].ellipsoid().b() - e.b());
        // Both axes must come nearer to replace the best. After distances of 10 and 10, a datum
        // with 5 and 12 is passed over.
        if (da < best_a && db < best_b) {
            candidates.assign(1, index);
            best_a = da;
            best_b = db;
        } else if (std::fabs(da - best_a) <= tie && std::fabs(db - best_b) <= tie) {
            candidates.push_back(index);
        }
    }
    return candidates.size() == 1 ? candidates.front() : -1;
}

// Picks the datum whose name ends in the year closest to the given one; for 2024, a name with 1984
// (40 away) beats one with 27, read as 1927 (97 away). One candidate without a number gives -1 for
// the whole list, as the years cannot then be compared.
std::int32_t coordinate_manager::choose_by_year(std::int32_t year, const std::vector<std::int32_t>& candidates) const {
    if (candidates.size() == 1) return candidates.front();
    std::int32_t best = -1;
    std::int64_t best_difference = std::numeric_limits<std::int64_t>::max();
    bool shared = false;
    for (const std::int32_t c : candidates) {
        const geodetic_datum* d = get_datum(c);
        if (d == nullptr) return -1;
        std::int64_t number = Orv::extract_last_number(d->name(), -1);
        if (number < 0) return -1;
        // Two-digit years turn at 20: 19 becomes 2019 and 20 becomes 1920. Numbers from 100 up are
        // taken as they stand.
        if (number < 20)
            number += 2000;
        else if (number < 100)
            number += 1900;
        const std::int64_t difference = std::llabs(number - year);
        // A strictly closer year clears an earlier tie. Differences of 40, 40, 20 select the third
        // candidate, while 40, 20, 20 end in -1.
        if (difference < best_difference) {
            best = c;
            best_difference = difference;
            shared = false;
        } else if (difference == best_difference) {
            shared = true;
        }
    }
    return shared ? -1 : best;
}

// Picks the candidate with the shortest path to the datum, and the datum itself if it is among
// them. Candidates without a path are skipped and the earlier one wins a tie, but a lone candidate
// is returned without looking for a path.
std::int32_t coordinate_manager::choose_by_path(std::int32_t datum, const std::vector<std::int32_t>& candidates) const {
    if (candidates.size() == 1) return candidates.front();
    std::int32_t best = -1;
    std::size_t best_count = 0;
    for (const std::int32_t c : candidates) {
        if (c == datum) return c;
        const datum_transformation* path = find_datum_path(c, datum);
        if (path == nullptr) continue;
        if (best == -1 || path->size() < best_count) {
            best = c;
            best_count = path->size();
        }
    }
    return best;
}

// Gives the one matrix between the current datum and WGS 84, or its ITRF substitute. Null means
// that no single matrix can stand for the path; a default matrix means that none is needed.
std::unique_ptr<geo2::transformation> coordinate_manager::wgs84_matrix() {
    const std::int32_t current = current_datum_index();
    if (get_datum(current) == nullptr) return nullptr;
    const std::int32_t r = find_wgs84_datum_index(true);
    const geodetic_datum* reference = get_datum(r);
    if (reference == nullptr) return nullptr;
    if (r == current) return std::make_unique<transformation_matrix>();
    const datum_transformation* path = find_datum_path(current, datum_index(reference->name()));
    if (path == nullptr) return nullptr;
    std::vector<std::string> names;
    // Type 1 operations supply the datum names that the definitions are looked up by. Types 0 and
    // 4 are passed over, and another type ends the search, as a matrix could not express it.
    for (const operation* op : path->operations()) {
        if (op == nullptr) continue;
        if (op->type() == 1)
            names.push_back(op->crs_name());
        else if (op->type() != 0 && op->type() != 4)
            return nullptr;
    }
    const transformation_matrix* found = nullptr;
    bool reversed = false;
    for (std::size_t i = 1; i < names.size(); ++i) {
        bool backwards = false;
        // A definition may be stored against the direction of travel. On a path from A to B,
        // finding only B to A sets backwards, and the copy is inverted at the end.
        const transformation_definition* d = find_transformation_definition(names[i - 1], names[i]);
        if (d == nullptr) {
            d = find_transformation_definition(names[i], names[i - 1]);
            backwards = true;
        }
        const auto* m = d != nullptr ? dynamic_cast<const transformation_matrix*>(d->transformation()) : nullptr;
        if (m == nullptr || m->is_null()) continue;
        // A chain of Helmerts is no single matrix.
        if (found != nullptr) return nullptr;
        found = m;
        reversed = backwards;
    }
    if (found == nullptr) return std::make_unique<transformation_matrix>();
    // The inversion works on a copy, so the definition held by the manager keeps its parameters.
    std::unique_ptr<geo2::transformation> copy;
    found->clone(copy);
    if (reversed) static_cast<transformation_matrix&>(*copy).invert_parameters();
    return copy;
}

// An explicitly selected datum comes first; the WGS 84 datum stands in only under link modes 11,
// 21 and 33, and may itself be -1.
std::int32_t coordinate_manager::secondary_datum_index(bool allow_link) const {
    if (secondary_index_ >= 0) return secondary_index_;
    if (allow_link && (link_mode_ == 11 || link_mode_ == 21 || link_mode_ == 33)) return wgs84_index_;
    return -1;
}

bool coordinate_manager::has_secondary_datum(bool allow_link) const { return secondary_datum_index(allow_link) != -1; }

const geodetic_datum* coordinate_manager::secondary_datum(bool allow_link) const {
    const std::int32_t i = secondary_datum_index(allow_link);
    return i >= 0 ? get_datum(i) : nullptr;
}

std::string coordinate_manager::secondary_datum_name(bool allow_link) const {
    const std::int32_t i = secondary_datum_index(allow_link);
    return i == -1 ? std::string("??") : datum_name(i);
}

// Under modes 12 and 22 the WGS 84 datum becomes secondary only if it exists and is not the
// current one, so that the two never coincide. In the modes the other branches do not cover, an
// earlier selection is cleared.
std::int32_t coordinate_manager::select_secondary_datum(bool allow_link) {
    if (link_mode_ == 12 || link_mode_ == 22) {
        secondary_index_ =
            wgs84_index_ >= 0 && get_datum(wgs84_index_) != nullptr && wgs84_index_ != current_index_ ? wgs84_index_ : -1;
    } else if (allow_link && (link_mode_ == 11 || link_mode_ == 21 || link_mode_ == 33)) {
        set_secondary_datum(wgs84_index_, false);
    } else {
        secondary_index_ = -1;
    }
    return secondary_index_;
}

// Code -2 asks for WGS 84 and other codes for GRS 80. The comparison datum supplies the ellipsoid
// to match beside the name words; no match gives an empty string.
std::string coordinate_manager::reference_datum_name(std::int32_t code) const {
    const bool wgs84 = code == -2;
    const geodetic_datum comparison(wgs84 ? datum_ellipsoid::wgs_84() : datum_ellipsoid::grs_1980(), datum_meridian());
    const geodetic_datum* d =
        find_matching_datum(wgs84 ? StringList{"WGS", "84"} : StringList{"GRS", "80"}, comparison);
    return d != nullptr ? d->name() : std::string();
}

}  // namespace Orv::geo2
