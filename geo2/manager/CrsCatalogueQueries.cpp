// The read side of the CRS catalogue: entries by name, code, identifier and
// definition, presentation helpers and the ranked word search.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/NamedItems.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/manager/CrsTransform.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {

namespace {

// A trailing top-level METADATA node left out of a parsed document.
void drop_trailing_metadata(wkt::wkt_object& tree) {
    // Only the last child is tested, so a METADATA node further forward stays in the tree and
    // takes part in a comparison.
    if (!tree.children().empty() && tree.children().back().keyword() == "METADATA")
        tree.remove_child(tree.children().size() - 1);
}

// A text that does not parse yields a cleared tree, so callers never work on a half-read one.
wkt::wkt_object parsed(const std::string& text) {
    wkt::wkt_object tree;
    if (!tree.parse(text)) tree.clear();
    return tree;
}

}  // namespace

bool CrsCatalogue::has_known_prefix(std::string_view name) {
    // Four characters is the least that leaves a name after stripping: "BG_X" becomes "X", while a
    // bare "BG_" stays whole. The fixed length of 3 here and in strip_known_prefix relies on each
    // known prefix having three characters; a longer one in the table would never match. Case
    // counts.
    if (name.size() < 4) return false;
    const std::string_view head = name.substr(0, 3);
    return std::find(std::begin(known_prefixes), std::end(known_prefixes), head) != std::end(known_prefixes);
}

std::string CrsCatalogue::strip_known_prefix(const std::string& name) {
    return has_known_prefix(name) ? name.substr(3) : name;
}

// The set-up runs only until setup_done_ is set. The result of the directory load is not looked
// at, so a query goes on with whatever the catalogue holds when the file could not be read.
bool CrsCatalogue::ready(bool directory) {
    if (!setup_done_ && ensure_setup() != 0) return false;
    if (directory) ensure_directory();
    return true;
}

// ---- name and code queries ---------------------------------------------------

CrsEntry* CrsCatalogue::find_by_name(const std::string& name) {
    const std::string wanted = strip_known_prefix(name);
    if (!ready(true)) return nullptr;
    // An exact, case-sensitive match over the registered entries in ascending identifier order, so
    // the lowest identifier wins when several share a name. An entry missing from ids_ is not seen
    // here.
    for (const auto& [id, e] : ids_) {
        if (e->name == wanted) {
            complete_entry(e);
            return e;
        }
    }
    if (database_ == nullptr) return nullptr;
    // With no entry of that name, the dataset may still know it. The code it gives is looked up as
    // a catalogue identifier, not compared with epsg_code, and its range is checked first because
    // the cast to 32 bits could otherwise yield another system's number.
    const epsg_code code = database_->find_crs_code_by_name(wanted);
    if (code == 0 || code < INT32_MIN || code > INT32_MAX) return nullptr;
    CrsEntry* e = entry_by_id(static_cast<std::int32_t>(code));
    complete_entry(e);
    return e;
}

CrsEntry* CrsCatalogue::find_by_code(std::int32_t code, CrsFolder* folder) {
    if (!ready(true)) return nullptr;
    return find_in_tree_by_code(folder != nullptr ? folder : root_, code);
}

// Gives at most one result and empties the vector even on failure. It does not call ready, so it
// sees only what earlier calls have put into the catalogue.
bool CrsCatalogue::find_by_id(std::int32_t id, std::vector<CrsEntry*>& results) {
    results.clear();
    if (root_ == nullptr) return false;
    CrsEntry* e = entry_by_id(id);
    if (e == nullptr) return false;
    complete_entry(e);
    results.push_back(e);
    return true;
}

// The reference points into the entry itself, or to the static empty string. Copy the text before
// anything that may rewrite or free the entry, such as set_entry_wkt or clear.
const std::string& CrsCatalogue::wkt_of_authority(const authority& crs_authority) {
    static const std::string empty;
    if (!ready(true)) return empty;
    const CrsEntry* e = find_in_tree_by_code(root_, crs_authority.code());
    return e != nullptr ? e->wkt : empty;
}

std::string CrsCatalogue::wkt_by_code(std::int32_t code) {
    if (!ready(true)) return {};
    const CrsEntry* e = find_in_tree_by_code(root_, code);
    return e != nullptr ? e->wkt : std::string();
}

std::string CrsCatalogue::wkt_by_name(const std::string& name) {
    const CrsEntry* e = find_by_name(name);
    return e != nullptr ? e->wkt : std::string();
}

std::string CrsCatalogue::epsg_or_catalogue_wkt(std::int32_t code) {
    std::string notes;
    std::string text = compose_epsg(code, 0, notes);
    // The catalogue, and with it the set-up that wkt_by_code asks for, is turned to only when
    // composing gives no text. The composer's notes are dropped.
    return text.empty() ? wkt_by_code(code) : text;
}

std::string CrsCatalogue::unit_wkt(std::int32_t code) {
    if (database_ == nullptr) return {};
    std::string messages;
    return database_->unit_wkt(code, messages);
}

std::string CrsCatalogue::epsg_version_text() {
    std::string text;
    if (database_ != nullptr) database_->version(text);
    return text;
}

bool CrsCatalogue::is_geographic_entry(const CrsEntry* entry) const {
    if (entry == nullptr) return false;
    // A name starting with "BG" settles the matter before the database is asked, even without an
    // underscore. Without a database the name alone decides.
    return entry->name.starts_with("BG") || (database_ != nullptr && database_->is_geographic_crs(entry->epsg_code));
}

bool CrsCatalogue::is_projected_entry(const CrsEntry* entry) const {
    if (entry == nullptr) return false;
    return entry->name.starts_with("BP") || (database_ != nullptr && database_->is_projected_crs(entry->epsg_code));
}

// ---- definition queries ---------------------------------------------------------

CrsEntry* CrsCatalogue::find_user_defined_by_wkt(const std::string& text) {
    // Only the user-defined folder is searched, so the directory load is not requested.
    if (!ready(false) || text.empty() || user_defined_ == nullptr) return nullptr;
    wkt::wkt_object tree = parsed(text);
    drop_trailing_metadata(tree);
    for (CrsEntry* e : user_defined_->entries) {
        // Each stored text is parsed again on every call, so the cost grows with the folder.
        // METADATA is dropped on both sides, so its presence in just one of the texts does not
        // prevent a match. The first match in folder order is returned.
        wkt::wkt_object stored = parsed(e->wkt);
        drop_trailing_metadata(stored);
        if (tree.equals(stored, false)) return e;
    }
    return nullptr;
}

CrsEntry* CrsCatalogue::find_user_defined_by_text(const std::string& text) {
    if (!ready(false) || user_defined_ == nullptr) return nullptr;
    // Only the query is put into canonical form. Stored texts are compared as they are, so an
    // entry kept in another layout does not match. The object stays in scope for the loop because
    // one_line is a view.
    const wkt::const_wkt_object canonical(text);
    const std::string_view one_line = canonical.text();
    if (one_line.empty()) return nullptr;
    for (CrsEntry* e : user_defined_->entries)
        if (e->wkt == one_line) return e;
    return nullptr;
}

std::int32_t CrsCatalogue::add_user_defined(const std::string& text) {
    if (text.empty()) return 1;
    // Looking first keeps a repeated definition from being added twice. If the set-up fails the
    // lookup is skipped, but the definition is still added when the folder exists.
    if (ready(false))
        if (const CrsEntry* e = find_user_defined_by_text(text); e != nullptr) return e->id;
    if (user_defined_ == nullptr) return 1;
    const CrsEntry* e = add_entry(text, user_defined_, true, false);
    if (e == nullptr) return 1;
    // The identifier is returned whatever the save reports; the new entry is in memory by then.
    save_user_file();
    return e->id;
}

// ---- presentation helpers ---------------------------------------------------------

std::string CrsCatalogue::utm_zone_name(const std::string& base, int zone, int hemisphere) {
    // Hemisphere 1 is north and every other value south. The zone is neither checked nor padded:
    // base "WGS_84", zone 33 and hemisphere 1 give "WGS_84_UTM_zone_33N".
    return base + "_UTM_zone_" + std::to_string(zone) + (hemisphere == 1 ? "N" : "S");
}

std::string CrsCatalogue::utm_wkt(const std::string& base, int zone, int hemisphere) {
    return wkt_by_name(utm_zone_name(base, zone, hemisphere));
}

std::string CrsCatalogue::unique_name(const std::string& name, bool check) {
    // find_by_name strips a known prefix, so "BG_Site" counts as taken when "Site" exists.
    // Numbering starts at 2: with "Site" and "Site 2" taken, the answer is "Site 3".
    if (!check || find_by_name(name) == nullptr) return name;
    // Every candidate found is a distinct entry or dataset name, so the
    // numbers run out before the names do.
    for (unsigned n = 2;; ++n) {
        std::string candidate = name + " " + std::to_string(n);
        if (find_by_name(candidate) == nullptr) return candidate;
    }
}

std::string CrsCatalogue::folder_path(const std::vector<CrsFolder*>& folders, char separator) {
    if (folders.empty()) return {};
    std::vector<const CrsFolder*> chain;
    // Only the first folder is used. The chain is gathered from it upwards and then read
    // backwards, so the outermost name comes first. Below ten levels deep it is the outermost
    // folders that are lost.
    for (const CrsFolder* f = folders.front(); f != nullptr && chain.size() < 10; f = f->parent) chain.push_back(f);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Skipping a nameless folder also avoids a stray separator.
        if ((*it)->name.empty()) continue;
        if (!path.empty()) path += separator;
        path += (*it)->name;
    }
    return path;
}

std::string CrsCatalogue::crs_name_of_tree(const wkt::wkt_object& tree) {
    // A parsed document is a node without keyword or values, and its name is then that of its
    // first child. Any other tree is taken as the CRS node itself.
    if (!tree.keyword().empty() || tree.value_count() != 0) return tree.name();
    return tree.children().empty() ? std::string() : tree.children().front().name();
}

std::string CrsCatalogue::units_wkt_of_text(const std::string& text) {
    const wkt::wkt_object tree = parsed(text);
    // PROJCS has to be tried first: it nests a GEOGCS with an angular UNIT, while the projected
    // system's own UNIT is linear.
    const wkt::wkt_object* crs = tree.find("PROJCS");
    if (crs == nullptr) crs = tree.find("GEOGCS");
    if (crs == nullptr) return {};
    const wkt::wkt_object* unit = crs->child("UNIT");
    return unit != nullptr ? unit->to_string() : std::string();
}

std::string CrsCatalogue::datum_name_of_text(const std::string& text) {
    const wkt::wkt_object tree = parsed(text);
    const wkt::wkt_object* datum = tree.find("DATUM");
    return datum != nullptr ? datum->name() : std::string();
}

bool CrsCatalogue::has_engineering_transform(const wkt::wkt_object& tree) {
    if (tree.find("FITTED_CS") != nullptr) return true;
    for (const wkt::wkt_object& top : tree.children()) {
        std::vector<wkt::wkt_object> transforms;
        // The top node is added by hand so that a TRANSFORM at the top level is tested too. A node
        // listed twice would do no harm, since one hit ends the search.
        if (top.keyword() == "TRANSFORM") transforms.push_back(top);
        top.collect("TRANSFORM", transforms);
        for (const wkt::wkt_object& t : transforms)
            for (const wkt::wkt_object& c : t.children())
                if (c.keyword() == "PARAM_MT" && c.name() == "engineering") return true;
    }
    return false;
}

bool CrsCatalogue::can_transform(const std::string& wkt_a, const std::string& wkt_b, bool by_code) {
    const CrsDefinition a(database_, wkt_a);
    const CrsDefinition b(database_, wkt_b);
    const CrsTransform t(database_, geoid_models_, &a, &b, 0);
    // Two equivalent systems give false even though the transform between them is valid.
    return t.valid() && !t.is_equivalent(by_code);
}

double CrsCatalogue::vertical_scale_between(const std::string& wkt_a, const std::string& wkt_b) {
    const CrsDefinition a(database_, wkt_a);
    const CrsDefinition b(database_, wkt_b);
    const CrsTransform t(database_, geoid_models_, &a, &b, 0);
    // An invalid transform gives 1.0, which a caller cannot tell from a real scale of one.
    return t.valid() ? t.vertical_scale() : 1.0;
}

// ---- word search ----------------------------------------------------------------

int CrsCatalogue::search(const std::string& query, std::vector<CrsEntry*>& results) {
    results.clear();
    // Only a prefix at the head of the whole query goes: "BP_UTM 33" is searched as "UTM 33". Like
    // find_by_id, the search does not trigger the set-up or a load.
    const std::string words = strip_known_prefix(query);
    int count = 0;
    if (root_ != nullptr && !words.empty()) count = search_folder(root_, words, results);
    std::stable_sort(results.begin(), results.end(),
                     [](const CrsEntry* a, const CrsEntry* b) { return a->score > b->score; });
    return count;
}

// Appends to results without clearing or sorting them; search does both. An entry linked into
// several folders of the subtree is reported and counted once for each.
int CrsCatalogue::search_folder(CrsFolder* folder, const std::string& query, std::vector<CrsEntry*>& results) {
    if (folder == nullptr) return 0;
    const auto lowered = [](std::string text) {
        // The cast matters: std::tolower is undefined for negative values, which bytes of UTF-8
        // names can be where char is signed.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Runs of blanks separate once; a leading or trailing blank still gives
    // an empty word, which every name contains.
    std::vector<std::string> words;
    {
        const std::string q = lowered(query);
        std::size_t start = 0;
        while (true) {
            const std::size_t blank = q.find(' ', start);
            // For "utm  33" the blank is found at 3, the word "utm" is stored, start moves past
            // both blanks to 5, and "33" ends the loop.
            words.push_back(q.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
            if (blank == std::string::npos) break;
            start = q.find_first_not_of(' ', blank);
            if (start == std::string::npos) {
                words.emplace_back();
                break;
            }
        }
    }
    int count = 0;
    // Depth first, a folder's entries before its sub-folders.
    std::vector<CrsFolder*> pending{folder};
    while (!pending.empty()) {
        CrsFolder* f = pending.back();
        pending.pop_back();
        for (CrsEntry* e : f->entries) {
            const std::int32_t score = word_score(words, lowered(e->name));
            if (score == 0) continue;
            complete_entry(e);
            // The score is stored in the shared entry, so it holds only until the next search
            // finds that entry again. Results must be sorted before then.
            e->score = score;
            results.push_back(e);
            ++count;
        }
        // The stack gives back the last folder pushed, so children go on in reverse to be visited
        // in their listed order.
        for (auto child = f->children.rbegin(); child != f->children.rend(); ++child) pending.push_back(child->get());
    }
    return count;
}

std::int32_t CrsCatalogue::word_score(const std::vector<std::string>& words, const std::string& name) {
    std::int64_t hits = 0;
    std::string rest = name;
    for (const std::string& word : words) {
        // Hits are tested on the full name but erased from rest, so a word overlapping one already
        // removed still counts. A word repeated in the query counts each time.
        if (name.find(word) == std::string::npos) continue;
        ++hits;
        if (const std::size_t at = rest.find(word); at != std::string::npos) rest.erase(at, word.size());
    }
    if (hits == 0) return 0;
    // For the words "utm" and "33" and the name "wgs 84 / utm zone 33n", 16 of 21 bytes remain,
    // giving 300 - 16 = 284; "utm" alone gives 200 - 18 = 182. Among equal hits the name with less
    // left over ranks higher. Very long names can score below zero.
    const std::int64_t score = 100 * (hits + 1) - static_cast<std::int64_t>(rest.size());
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(score, INT32_MIN, INT32_MAX));
}

}  // namespace Orv::geo2
