/*
 * Keeps a tree of folders holding coordinate system texts in WKT, and completes, normalises and
 * registers incoming texts against it. One list owns the entries, while folders and the id index
 * hold plain pointers into it, so unlinking and freeing must stay in step. Construction loads the
 * directory file; ensure_setup() then reads the user file, adds defaults and may save. A text
 * arriving at add_crs() or normalise_wkt() is looked up in a cache of earlier answers, then among
 * stored entries, and only then becomes a new user-defined entry. Files are written through a
 * temporary file and a rename.
 */
#include "geo2/manager/CrsCatalogue.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {

namespace {

namespace fs = std::filesystem;

// The hooks sit in function-local statics, built on first use, so a setter works even during
// another file's static initialisation. An empty hook means none is set. Nothing locks them, so
// they must be set before other threads use a catalogue.
detail::catalogue_file_hook& open_hook() {
    static detail::catalogue_file_hook hook;
    return hook;
}

detail::catalogue_file_hook& write_hook() {
    static detail::catalogue_file_hook hook;
    return hook;
}

std::function<void()>& create_hook() {
    static std::function<void()> hook;
    return hook;
}

// The version number follows this prefix directly, so header_version() starts reading at the
// prefix's length.
constexpr std::string_view header_prefix = "<Brindlemox Coordinate System File Version - Version ";
// The header the writers give: version 1.0 as "%lf" writes it.
constexpr std::string_view written_header = "<Brindlemox Coordinate System File Version - Version 1.000000>\n";

// These are the sections save_user_file() writes. load_file() splits the two files by the same
// list: at the top level it skips these names in the directory file and accepts nothing but these
// names from the user file.
constexpr std::string_view user_sections[] = {CrsCatalogue::common_name, CrsCatalogue::user_defined_name,
                                              CrsCatalogue::user_vertical_name};

bool is_user_section(const std::string& name) {
    return std::find(std::begin(user_sections), std::end(user_sections), name) != std::end(user_sections);
}

// The version of a header line, 0 when the line is not one. The number is
// read as a plain decimal, as "%lf" would read one (leading white space
// skipped); hex forms, NaN and infinity are not numbers here.
double header_version(const std::string& line) {
    if (line.compare(0, header_prefix.size(), header_prefix) != 0) return 0.0;
    std::size_t i = header_prefix.size();
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r' ||
                               line[i] == '\v' || line[i] == '\f'))
        ++i;
    const std::size_t start = i;
    const auto digit = [&line](std::size_t k) { return k < line.size() && line[k] >= '0' && line[k] <= '9'; };
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    // Digits are counted on both sides of the point together, so "1.", ".5" and "1.5" all count as
    // numbers, while a lone "." or sign gives 0.
    std::size_t digits = 0;
    while (digit(i)) ++i, ++digits;
    if (i < line.size() && line[i] == '.') {
        ++i;
        while (digit(i)) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    // An exponent counts only when a digit follows it. "1e1>" reads as 10, but in "1e>" the number
    // ends before the "e" and reads as 1.
    if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < line.size() && (line[k] == '+' || line[k] == '-')) ++k;
        if (digit(k)) {
            while (digit(k)) ++k;
            i = k;
        }
    }
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over here.
    const char* first = line.data() + start;
    if (*first == '+') ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, line.data() + i, value);
    // The conversion must use up exactly the characters scanned above. A number out of range for a
    // double also gives 0, which load_file() treats like a line that is no header: 0 is below both
    // version limits.
    if (error != std::errc() || end != line.data() + i) return 0.0;
    return value;
}

// The first value of the top node's direct AUTHORITY child named so, as an
// integer; 0 when there is none.
std::int32_t authority_of(const wkt::wkt_object* node, std::string_view authority) {
    if (node == nullptr) return 0;
    for (const wkt::wkt_object& c : node->children())
        if (c.keyword() == "AUTHORITY" && c.value_string(0) == authority) return c.value_int(1);
    return 0;
}

bool holds_any(const wkt::wkt_object* node, std::initializer_list<std::string_view> keywords) {
    for (const std::string_view k : keywords)
        if (node->find(k) != nullptr) return true;
    return false;
}

// Writes the content to a new file beside the path and renames it over the
// path, so that a failure midway leaves the old file whole.
int write_replacing(const std::string& path, const std::string& content) {
    if (path.empty()) return -1;
    static std::atomic<unsigned> serial{0};
    const fs::path target = fs::path(path);
    fs::path temporary = target;
    // The process id keeps two processes apart and the counter two calls within one process, so no
    // two writers share a temporary file. It lies in the target's own folder, which keeps the
    // rename within one file system.
    temporary += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(serial.fetch_add(1));
    std::error_code ec;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return -1;
        const std::size_t half = content.size() / 2;
        out.write(content.data(), static_cast<std::streamsize>(half));
        // The hook is asked when half the content has been handed to the stream. A true answer
        // counts as a failed write: the temporary file goes and the target has not been touched
        // yet.
        if (const auto& hook = write_hook(); hook && hook(path)) {
            out.close();
            fs::remove(temporary, ec);
            return -1;
        }
        out.write(content.data() + half, static_cast<std::streamsize>(content.size() - half));
        // Closing flushes the buffer, so a full disk may show up only here. The stream state must
        // therefore be tested after close() and before the rename.
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return -1;
        }
    }
    // The new file keeps the permissions of the one it replaces.
    if (const fs::file_status old = fs::status(target, ec); !ec && fs::is_regular_file(old))
        fs::permissions(temporary, old.permissions(), ec);
    // Until this call the old file is complete under its name. Failing to copy the permissions
    // above does not stop the replacement, since rename() sets the error code afresh.
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return -1;
    }
    return 0;
}

}  // namespace

namespace detail {
void set_catalogue_open_hook(catalogue_file_hook hook) { open_hook() = std::move(hook); }
void set_catalogue_write_hook(catalogue_file_hook hook) { write_hook() = std::move(hook); }
void set_catalogue_create_hook(std::function<void()> hook) { create_hook() = std::move(hook); }
}  // namespace detail

// ---- folders ------------------------------------------------------------------

CrsFolder::~CrsFolder() {
    // Left to the default, each folder would destroy its children by recursion, and a deep tree
    // could exhaust the stack. Here all descendants move into one flat list, and each folder dies
    // with no children left.
    std::vector<std::unique_ptr<CrsFolder>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<CrsFolder> folder = std::move(pending.back());
        pending.pop_back();
        for (auto& child : folder->children) pending.push_back(std::move(child));
        folder->children.clear();
    }
}

// ---- constants ------------------------------------------------------------------

const std::vector<std::int32_t>& CrsCatalogue::default_epsg_codes() {
    static const std::vector<std::int32_t> codes = [] {
        // The list comes to 129 codes: 4 fixed ones, two for each of the 60 zones, and 5 more.
        // Zone 33, for example, gives 32633 and 32733. ensure_setup() adds these to the common
        // folder and write_bx_file() writes them to the second user file.
        std::vector<std::int32_t> list{4267, 4269, 4326, 4258};
        for (std::int32_t zone = 1; zone <= 60; ++zone) {
            list.push_back(32600 + zone);
            list.push_back(32700 + zone);
        }
        list.insert(list.end(), {5041, 5042, 3395, 3031, 32661});
        return list;
    }();
    return codes;
}

// ensure_setup() puts these into the common vertical folder when loading has left it empty. They
// carry no AUTHORITY node, so add_entry() cannot file them under an EPSG code.
const std::vector<std::string>& CrsCatalogue::builtin_vertical_datums() {
    static const std::vector<std::string> texts{
        R"(VDATUM["BD_Undefined",UNIT["ignored",0]])",
        R"(VDATUM["BD_Unspecified_Meters",UNIT["meter",1.0]])",
        R"(VDATUM["BD_Unspecified_Feet",UNIT["foot",0.3048]])",
        R"(VDATUM["BD_Unspecified_US_Survey_Feet",UNIT["us_survey_foot",0.3048006096012192]])",
        R"(VDATUM["BD_Unspecified_Fathoms",UNIT["fathom",1.8288]])",
    };
    return texts;
}

// ---- instance ------------------------------------------------------------------

CrsCatalogue& CrsCatalogue::instance() {
    static std::once_flag once;
    static std::unique_ptr<CrsCatalogue> held;
    // Concurrent first callers wait here until one of them has built the catalogue. If create()
    // throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] { held = create(); });
    return *held;
}

std::unique_ptr<CrsCatalogue> CrsCatalogue::create() {
    // Under instance() this hook runs inside call_once, so it must not call instance() itself:
    // that call would wait for the one it is part of.
    if (const auto& hook = create_hook(); hook) hook();
    std::string directory = settings::find_file("ogc_names_directory", settings::setup);
    // Without an application-data folder the user files are neither read nor
    // written: a bare name would land in whatever the working directory is.
    const bool has_appdata = !settings::folder(settings::appdata).empty();
    std::string user = has_appdata ? settings::file_path("user_coords.dat", settings::appdata) : std::string();
    std::string bx = has_appdata ? settings::file_path("bx_user_coords.dat", settings::appdata) : std::string();
    return std::make_unique<CrsCatalogue>(epsg_database_instance(), geoid_model_registry_instance(),
                                          std::move(directory), std::move(user), std::move(bx));
}

CrsCatalogue::CrsCatalogue(epsg_database* database, geoid_model_registry* geoid_models, std::string directory_path,
                           std::string user_path, std::string bx_path)
    : database_(database),
      geoid_models_(geoid_models),
      directory_path_(std::move(directory_path)),
      user_path_(std::move(user_path)),
      bx_path_(std::move(bx_path)) {
    // Flavour 0 is the state the rest of the catalogue expects of the shared database object.
    // write_bx_file() switches it to 1 for a while and puts it back.
    if (database_ != nullptr) database_->set_wkt_flavour(0);
    // A failed load does not fail construction. The flag stays false and ensure_directory() tries
    // again on its next call. The user file is not read here but in ensure_setup().
    directory_loaded_ = load_file(1) != -1;
}

CrsCatalogue::~CrsCatalogue() {
    // These calls name no object and run for every catalogue that is destroyed, including one made
    // by clone_empty().
    clear();
    geoid_cache::release();
    grid_loader_registry::release();
}

std::unique_ptr<CrsCatalogue> CrsCatalogue::clone_empty() const {
    auto copy =
        std::make_unique<CrsCatalogue>(database_, geoid_models_, directory_path_, user_path_, bx_path_);
    // The constructor has already loaded the directory, and clear() drops both the tree and the
    // loaded flag. Putting the flag back keeps ensure_directory() from filling the clone again, so
    // it stays empty.
    const bool loaded = copy->directory_loaded_;
    copy->clear();
    copy->directory_loaded_ = loaded;
    return copy;
}

// ---- store ------------------------------------------------------------------

CrsEntry* CrsCatalogue::entry_of(const CrsFolder* folder, std::int32_t index) {
    if (folder == nullptr || index < 0 || index >= folder->entry_count()) return nullptr;
    return folder->entries[static_cast<std::size_t>(index)];
}

// Entries are held through unique_ptr, so the raw pointers given out stay valid while the list
// grows. They end when clear() empties the list or write_bx_file() cuts off its tail.
CrsEntry* CrsCatalogue::own(std::unique_ptr<CrsEntry> entry) {
    owned_.push_back(std::move(entry));
    return owned_.back().get();
}

CrsEntry* CrsCatalogue::entry_by_id(std::int32_t id) const {
    const auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
}

CrsFolder* CrsCatalogue::create_folder(const std::string& name, CrsFolder* parent) {
    auto made = std::make_unique<CrsFolder>(name);
    CrsFolder* folder = made.get();
    // The parent link is a plain pointer; ownership runs downwards only, from tops_ or the
    // parent's children.
    folder->parent = parent;
    if (parent != nullptr)
        parent->children.push_back(std::move(made));
    else
        tops_.push_back(std::move(made));
    // A folder with one of the known names takes the matching slot at whatever depth it is
    // created, and a later folder of the same name takes the slot over. Code elsewhere relies on
    // this side effect, creating a folder and then using its slot without assigning it.
    if (name == common_name)
        common_ = folder;
    else if (name == user_defined_name)
        user_defined_ = folder;
    else if (name == common_vertical_name)
        common_vertical_ = folder;
    else if (name == user_vertical_name)
        user_vertical_ = folder;
    else if (name == vertical_cs_name)
        vertical_cs_ = folder;
    return folder;
}

// Membership is recorded on both sides, the entry's folder list and the folder's entry list, and
// each side is checked for duplicates on its own. Removal must likewise undo both.
void CrsCatalogue::link(CrsEntry* entry, CrsFolder* folder) {
    if (std::find(entry->folders.begin(), entry->folders.end(), folder) == entry->folders.end())
        entry->folders.push_back(folder);
    if (std::find(folder->entries.begin(), folder->entries.end(), entry) == folder->entries.end())
        folder->entries.push_back(entry);
}

// The id is 50000 plus the database's unit code, so a unit code of 9001 gives 59001. Without a
// database it is 50000. Datums sharing a unit get the same id, and add_entry() then indexes only
// the first.
std::int32_t CrsCatalogue::unit_based_id(const wkt::wkt_object* node) {
    const epsg_code unit = database_ != nullptr ? database_->unit_code_of(node) : 0;
    return static_cast<std::int32_t>(50000u + static_cast<std::uint32_t>(unit));
}

std::int32_t CrsCatalogue::generated_id(const std::string& one_line) {
    // An empty text takes no number from the counter. It shares id 1 with the "(None Selected)"
    // entry.
    if (one_line.empty()) return 1;
    wkt::wkt_object again;
    if (!again.parse(one_line)) again.clear();
    std::uint32_t h = 0;
    if (const wkt::wkt_object* vdatum = again.find("VDATUM"); vdatum != nullptr)
        h = static_cast<std::uint32_t>(unit_based_id(vdatum));
    // The counter fills the low part and the unit-based id of a vertical datum is shifted up by 16
    // bits. With 59001 and a counter of 7 the sum is 3866689543, which becomes -428277753 as a
    // signed id, so ids can be negative. Unsigned arithmetic makes the wrap-around well defined.
    // Without a VDATUM the id is just the counter.
    const std::uint32_t id = static_cast<std::uint32_t>(next_id_) + h * 65536u;
    next_id_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(next_id_) + 1u);
    return static_cast<std::int32_t>(id);
}

// Files a text under a folder, either by linking the entry already known for its EPSG code or by
// making a new one. The result is null when the folder is null or the text does not parse into a
// node. Otherwise the caller gets a pointer the catalogue owns.
CrsEntry* CrsCatalogue::add_entry(const std::string& text, CrsFolder* folder, bool persistent, bool replace) {
    if (folder == nullptr) return nullptr;
    wkt::wkt_object tree;
    if (!tree.parse(text) || tree.children().empty()) return nullptr;
    const wkt::wkt_object* top = &tree.children().front();
    const std::int32_t code = authority_of(top, "EPSG");

    // A text without an EPSG code looks up 0 here and finds nothing, because an entry with id 0 is
    // never put in the index.
    if (const auto known = ids_.find(code); known != ids_.end()) {
        CrsEntry* e = known->second;
        if (std::find(e->folders.begin(), e->folders.end(), folder) == e->folders.end()) e->folders.push_back(folder);
        // Without this flag the stored text wins and the new one only adds a folder link. The
        // user-defined section passes true, so its text replaces the one held for the same code.
        if (replace) {
            e->wkt = tree.to_string();
            e->name = top->name();
            e->complete = true;
        }
        if (std::find(folder->entries.begin(), folder->entries.end(), e) == folder->entries.end())
            folder->entries.push_back(e);
        return e;
    }

    auto made = std::make_unique<CrsEntry>();
    made->epsg_code = code;
    made->name = top->name();
    made->persistent = persistent;
    made->vertical = holds_any(top, {"VDATUM", "COMPD_CS", "VERT_CS"});
    std::string one_line = tree.to_string();
    std::int32_t id = 0;
    // The id comes from the first source that applies: the EPSG code, then the unit of a vertical
    // datum, then an ORV authority code, and last the running counter.
    if (code != 0) {
        id = code;
    } else if (top->find("VDATUM") != nullptr) {
        id = unit_based_id(top);
    } else if (const std::int32_t own_code = authority_of(top, "ORV"); own_code != 0) {
        id = own_code;
    } else {
        id = generated_id(one_line);
    }
    if (one_line.empty()) return nullptr;
    made->wkt = std::move(one_line);
    made->id = id;
    // A text without a datum node is taken for a short form. complete_entry() later swaps it for
    // the database's full text, provided it has an EPSG code.
    made->complete = holds_any(top, {"VDATUM", "DATUM", "VERT_DATUM"});
    CrsEntry* e = own(std::move(made));
    // The first holder of an id keeps it. A later entry with the same id still joins its folder
    // but cannot be reached through entry_by_id().
    if (id != 0 && ids_.find(id) == ids_.end()) ids_.emplace(id, e);
    e->folders.push_back(folder);
    folder->entries.push_back(e);
    return e;
}

// Takes the entry out of one folder, or out of every folder when none is given. An entry left in
// no folder loses its persistent mark, but it stays owned and indexed, so pointers to it and
// lookups by id still work.
void CrsCatalogue::unlink_entry(CrsEntry* entry, CrsFolder* folder) {
    if (entry == nullptr) return;
    const auto drop_from = [entry](CrsFolder* f) {
        f->entries.erase(std::remove(f->entries.begin(), f->entries.end(), entry), f->entries.end());
    };
    if (folder != nullptr) {
        const auto at = std::find(entry->folders.begin(), entry->folders.end(), folder);
        if (at == entry->folders.end()) return;
        drop_from(folder);
        entry->folders.erase(at);
        if (entry->folders.empty()) entry->persistent = false;
        return;
    }
    for (CrsFolder* f : entry->folders) drop_from(f);
    entry->folders.clear();
    entry->persistent = false;
}

void CrsCatalogue::forget_folder_in_slots(const CrsFolder* folder) {
    // Losing the root means losing the directory, so ensure_directory() must load it again. In the
    // same way, losing one of the four section folders below makes ensure_setup() run again.
    if (root_ == folder) {
        root_ = nullptr;
        directory_loaded_ = false;
    }
    for (CrsFolder** slot : {&common_, &user_defined_, &common_vertical_, &user_vertical_}) {
        if (*slot == folder) {
            *slot = nullptr;
            setup_done_ = false;
        }
    }
    if (vertical_cs_ == folder) vertical_cs_ = nullptr;
}

void CrsCatalogue::delete_folder(CrsFolder* folder) {
    if (folder == nullptr) return;
    // The walk clears every pointer to the doomed folders, from entries and from slots, while they
    // all still exist. Only the erase at the end destroys them. The entries themselves survive,
    // since owned_ holds them.
    std::vector<CrsFolder*> pending{folder};
    while (!pending.empty()) {
        CrsFolder* f = pending.back();
        pending.pop_back();
        for (CrsEntry* e : f->entries) e->folders.erase(std::remove(e->folders.begin(), e->folders.end(), f), e->folders.end());
        forget_folder_in_slots(f);
        for (const auto& child : f->children) pending.push_back(child.get());
    }
    // The folder has to be looked up in its parent's list, because erasing it there is what
    // destroys it and its whole subtree.
    auto& siblings = folder->parent != nullptr ? folder->parent->children : tops_;
    const auto at = std::find_if(siblings.begin(), siblings.end(),
                                 [folder](const std::unique_ptr<CrsFolder>& f) { return f.get() == folder; });
    if (at != siblings.end()) siblings.erase(at);
}

void CrsCatalogue::clear() {
    // Folders go first, since deleting them writes to their entries' folder lists. The entries can
    // be freed only after that and after the index that points at them. The text cache and the id
    // counter are not reset.
    delete_folder(root_);
    while (!tops_.empty()) delete_folder(tops_.back().get());
    root_ = common_ = user_defined_ = common_vertical_ = user_vertical_ = vertical_cs_ = nullptr;
    ids_.clear();
    owned_.clear();
}

std::string CrsCatalogue::compose_epsg(std::int32_t code, int clean_names, std::string& notes) {
    if (database_ == nullptr || code == 0) return {};
    std::string error;
    std::string text = database_->crs_wkt(code, false, clean_names, error);
    notes = std::move(error);
    return text;
}

// Replaces a short form with the database's text for its EPSG code, then fills in the area of use
// if it is unset. Null is accepted, so results of add_entry() can be passed straight in.
void CrsCatalogue::complete_entry(CrsEntry* entry) {
    if (entry == nullptr) return;
    if (!entry->complete) {
        std::string notes;
        const std::string text = compose_epsg(entry->epsg_code, 0, notes);
        entry->notes = std::move(notes);
        // Without a text the entry keeps its own and stays incomplete.
        if (std::string canonical = text; !canonical.empty()) {
            canonical_wkt(canonical);
            entry->wkt = std::move(canonical);
            entry->complete = true;
        }
    }
    // Four zeros mean that no area has been read yet. This runs for entries that were complete
    // from the start as well, since their text brings no area with it.
    if (entry->west == 0.0 && entry->south == 0.0 && entry->east == 0.0 && entry->north == 0.0 &&
        entry->epsg_code != 0)
        fill_area_of_use(entry, entry->epsg_code);
}

void CrsCatalogue::fill_area_of_use(CrsEntry* entry, std::int32_t code) {
    if (entry == nullptr || code == 0 || database_ == nullptr) return;
    if (entry->west != 0.0 || entry->south != 0.0 || entry->east != 0.0 || entry->north != 0.0) return;
    const epsg_code extent = database_->crs_extent_code(code);
    degree_area area(-180.0, 180.0, -90.0, 90.0);
    // The area is handed over as the whole world and stored only if the read succeeds. On failure
    // the four zeros remain, and the next completion tries again.
    if (!database_->read_extent(extent, area)) return;
    entry->west = static_cast<double>(area.west());
    entry->south = static_cast<double>(area.south());
    entry->east = static_cast<double>(area.east());
    entry->north = static_cast<double>(area.north());
}

CrsEntry* CrsCatalogue::find_in_tree_by_code(CrsFolder* folder, std::int32_t code) {
    if (folder == nullptr) return nullptr;
    // From the root the id index answers first, without a walk. That also reaches entries that
    // have been unlinked from every folder. For other folders the index is no use, as it does not
    // tell where an entry sits.
    if (folder == root_) {
        if (CrsEntry* e = entry_by_id(code); e != nullptr) {
            complete_entry(e);
            return e;
        }
    }
    std::vector<CrsFolder*> pending{folder};
    while (!pending.empty()) {
        CrsFolder* f = pending.back();
        pending.pop_back();
        for (CrsEntry* e : f->entries) {
            if (e->epsg_code == code) {
                complete_entry(e);
                return e;
            }
        }
        // Children are pushed in reverse so that the first child is popped first. The walk thus
        // follows file order, and the earliest entry with the code wins.
        for (auto child = f->children.rbegin(); child != f->children.rend(); ++child) pending.push_back(child->get());
    }
    return nullptr;
}

CrsEntry* CrsCatalogue::find_in_folder_by_name(const std::string& name, CrsFolder* folder, bool recursive) {
    if (name.empty() || folder == nullptr) return nullptr;
    const auto named = [](const CrsFolder* f, const std::string& n) -> CrsEntry* {
        for (CrsEntry* e : f->entries)
            if (e->name == n) return e;
        return nullptr;
    };
    // Each folder is searched with the name its parent's search cleaned.
    std::vector<std::pair<CrsFolder*, std::string>> pending{{folder, name}};
    while (!pending.empty()) {
        auto [f, n] = std::move(pending.back());
        pending.pop_back();
        // The exact name is tried first, so an entry whose stored name was never cleaned can still
        // be found. Only after that is the name cleaned and tried again in the same folder.
        if (CrsEntry* e = named(f, n)) return e;
        clean_epsg_name(n, 0);
        if (CrsEntry* e = named(f, n)) return e;
        if (!recursive) continue;
        for (auto child = f->children.rbegin(); child != f->children.rend(); ++child)
            pending.emplace_back(child->get(), n);
    }
    return nullptr;
}

// Gives the text as it stands, which may still be a short form, because complete_entry() is not
// called here. An unknown id gives an empty string.
std::string CrsCatalogue::wkt_of_id(std::int32_t id) const {
    const CrsEntry* e = entry_by_id(id);
    return e == nullptr ? std::string() : e->wkt;
}

// The entry is made on first request and then found through id 1. It belongs to no folder, so
// write_folder() never meets it and it stays out of the files.
CrsEntry* CrsCatalogue::none_selected_entry() {
    if (CrsEntry* e = entry_by_id(1); e != nullptr) return e;
    auto made = std::make_unique<CrsEntry>();
    made->id = 1;
    made->name = "(None Selected)";
    made->persistent = false;
    made->epsg_code = 1;
    made->complete = true;
    CrsEntry* e = own(std::move(made));
    ids_.emplace(1, e);
    return e;
}

// A call uses up a number even if the caller drops the result, except for an empty text, which
// gives 1.
std::int32_t CrsCatalogue::next_id_for(const std::string& text) {
    wkt::wkt_object tree;
    if (!tree.parse(text)) tree.clear();
    return generated_id(tree.to_string());
}

// Only the text changes. Name, id, EPSG code and the complete mark keep their values, even if the
// new text disagrees with them.
void CrsCatalogue::set_entry_wkt(CrsEntry* entry, const std::string& text) {
    if (entry != nullptr) entry->wkt = text;
}

// ---- directory files ------------------------------------------------------------

bool CrsCatalogue::is_generic_projection_name(const std::string& name) {
    for (const std::string_view n : vocab::crs_catalogue::projection_names)
        if (name == n) return true;
    for (const std::string_view part : vocab::crs_catalogue::projection_name_parts)
        if (name.find(part) != std::string::npos) return true;
    return false;
}

std::string CrsCatalogue::crs_name_of_text(const std::string& text) {
    wkt::wkt_object tree;
    if (!tree.parse(text)) tree.clear();
    // A tree with a keyword or values of its own is the system itself. Otherwise it is a bare
    // holder and the name comes from its first child. An empty tree gives an empty name.
    if (!tree.keyword().empty() || tree.value_count() != 0) return tree.name();
    return tree.children().empty() ? std::string() : tree.children().front().name();
}

bool CrsCatalogue::is_crs_keyword_text(const std::string& text) {
    const std::size_t bracket = text.find('[');
    if (bracket == std::string::npos) return false;
    // The keyword is whatever stands before the first bracket, trimmed of white space and compared
    // with exact case. Only this part is checked, so a match does not prove that the rest parses.
    std::string_view keyword(text.data(), bracket);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!keyword.empty() && space(keyword.front())) keyword.remove_prefix(1);
    while (!keyword.empty() && space(keyword.back())) keyword.remove_suffix(1);
    const auto& roots = vocab::crs_catalogue::wkt1_roots;
    return std::find(roots.begin(), roots.end(), keyword) != roots.end();
}

// A text counts as trivial when it lacks "DATUM" anywhere, does not start with a known root
// keyword, or bears a generic or unnamed-vertical name. The plain search also accepts VDATUM and
// VERT_DATUM. load_file() keeps such texts out of the user-defined folder.
bool CrsCatalogue::is_trivial_crs(const std::string& text) {
    if (text.find("DATUM") == std::string::npos) return true;
    if (!is_crs_keyword_text(text)) return true;
    const std::string name = crs_name_of_text(text);
    if (is_generic_projection_name(name)) return true;
    return name.find("Unnamed Vert CS") != std::string::npos || name.find("Unnamed_Vert_CS") != std::string::npos;
}

CrsEntry* CrsCatalogue::add_epsg_entry(CrsFolder* folder, std::int32_t code) {
    if (folder == nullptr) return nullptr;
    std::string notes;
    std::string text = compose_epsg(code, 1, notes);
    // Nothing composed: no line to write.
    if (text.empty()) return nullptr;
    // This entry gets no id, no name and no link back to its folder, so it suits only the
    // short-lived folder in write_bx_file(). There the caller also removes it from owned_.
    auto made = std::make_unique<CrsEntry>();
    made->wkt = std::move(text);
    made->notes = std::move(notes);
    CrsEntry* e = own(std::move(made));
    folder->entries.push_back(e);
    return e;
}

// Reads the directory file (kind 1) or the user file (kind 2) into the tree; another kind has no
// path and fails as an unopened file does. It returns 0 on success and -1 if the file cannot be
// opened or its version is too high. Both failures come before the tree is touched.
int CrsCatalogue::load_file(int kind) {
    const std::string* path = kind == 1 ? &directory_path_ : kind == 2 ? &user_path_ : nullptr;
    std::ifstream in;
    if (path != nullptr && !path->empty()) {
        std::error_code ec;
        const fs::path file = fs::path(*path);
        const auto& hook = open_hook();
        // Only regular files: a folder or a pipe is no directory file.
        if (fs::is_regular_file(file, ec) && !(hook && hook(*path))) in.open(file, std::ios::binary);
    }
    if (!in.is_open()) {
        message_ = open_failure_message;
        return -1;
    }

    std::string line;
    double version = 0.0;
    // The first line is used up whether or not it is a header. A file without a header therefore
    // counts as version 0, is accepted, and loses whatever that line held.
    if (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        version = header_version(line);
    }
    if ((kind == 1 && version > 2.0) || (kind == 2 && version > 1.0)) return -1;

    if (root_ == nullptr) root_ = create_folder("", nullptr);
    if (common_vertical_ == nullptr) create_folder(common_vertical_name, root_);

    CrsFolder* current = root_;
    CrsFolder* last_closed = nullptr;
    int depth = 0;
    // The depth at which skipping ends; -1 while not skipping.
    int skip_until = -1;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        if (start == line.size()) continue;
        const std::string_view item(line.data() + start, line.size() - start);

        if (item.starts_with("<dir=\"")) {
            const std::string_view rest = item.substr(6);
            const std::string name(rest.substr(0, rest.find('"')));
            if (skip_until < 0) {
                // Skipping remembers the depth outside the unwanted folder. If a user file opens a
                // folder with another name at the top, skip_until becomes 0 and depth 1. A folder
                // inside it raises depth to 2, and two closes bring it back to 0, where reading
                // resumes.
                if (depth == 0 && (kind == 1 ? is_user_section(name) : !is_user_section(name)))
                    skip_until = 0;
                else if (depth >= max_folder_depth)
                    skip_until = depth;
            }
            if (skip_until < 0) {
                // Directly inside a section, a folder that was closed without any content is taken
                // over by the next one. An empty "A" followed by "B" leaves a single folder,
                // renamed to "B". This path does not touch the named slots.
                if (depth == 1 && last_closed != nullptr && last_closed->parent == current &&
                    last_closed->entries.empty() && last_closed->children.empty()) {
                    last_closed->name = name;
                    current = last_closed;
                } else {
                    current = create_folder(name, current);
                }
            }
            // Depth is counted inside skipped folders too, as that is the only way to find the
            // close that ends the skipping.
            ++depth;
            continue;
        }
        if (item.starts_with("</dir>")) {
            // An extra close at the top level changes nothing.
            if (depth == 0) continue;
            // A close moves up one folder only when its opening was really followed. While
            // skipping, current never went down, so it must not go up either.
            if (skip_until < 0) {
                last_closed = current;
                if (current->parent != nullptr) current = current->parent;
            }
            --depth;
            if (depth == skip_until) skip_until = -1;
            continue;
        }
        if (skip_until >= 0) continue;
        const std::string text(item);
        if (current != nullptr && current == user_defined_) {
            // Repeated lines are dropped by comparing texts, since an entry without an EPSG code
            // would otherwise be added once more for each repeat.
            const bool seen = std::any_of(current->entries.begin(), current->entries.end(),
                                          [&text](const CrsEntry* e) { return strings_equal(e->wkt, text, true); });
            if (seen) continue;
            if (is_trivial_crs(text)) {
                message_ = trivial_crs_message;
                continue;
            }
            add_entry(text, current, true, true);
        } else {
            add_entry(text, current, true, false);
        }
    }
    return 0;
}

// Writes the form load_file() reads back: a folder's own entries first, then its subfolders, two
// more spaces per level. A section at indent 0 has its entries and child folders at 2, and the
// children's entries at 4. The explicit stack keeps deep trees from recursing.
void CrsCatalogue::write_folder(std::string& out, const CrsFolder* folder, int indent) {
    struct frame {
        const CrsFolder* folder;
        int indent;
        std::size_t next;
    };
    const auto open = [&out](const CrsFolder* f, int at) {
        out.append(static_cast<std::size_t>(at), ' ').append("<dir=\"").append(f->name).append("\">\n");
        // Only persistent entries reach the file. Folders are written even when nothing in them
        // is.
        for (const CrsEntry* e : f->entries)
            if (e->persistent) out.append(static_cast<std::size_t>(at + 2), ' ').append(e->wkt).append("\n");
    };
    std::vector<frame> stack;
    open(folder, indent);
    stack.push_back({folder, indent, 0});
    while (!stack.empty()) {
        frame& f = stack.back();
        if (f.next < f.folder->children.size()) {
            // The child pointer and its indent are taken out before the push, because push_back
            // may move the stack's storage and leave the reference f dangling. For the same reason
            // the loop restarts right after it.
            const CrsFolder* child = f.folder->children[f.next++].get();
            const int at = f.indent + 2;
            open(child, at);
            stack.push_back({child, at, 0});
            continue;
        }
        out.append(static_cast<std::size_t>(f.indent), ' ').append("</dir>\n");
        stack.pop_back();
    }
}

int CrsCatalogue::save_user_file() {
    std::string out(written_header);
    // Missing sections are left out. Other parts of the tree, such as the directory's own folders,
    // are never written back. With an empty user path the call returns -1 and writes nothing.
    for (const CrsFolder* f : {common_, user_defined_, user_vertical_})
        if (f != nullptr) write_folder(out, f, 0);
    return write_replacing(user_path_, out);
}

// Writes the second user file and returns the number of default systems in it, or -1 on failure.
// The default systems are composed afresh with flavour 1, while user entries are written with the
// text they already hold.
int CrsCatalogue::write_bx_file() {
    if (bx_path_.empty()) return -1;
    if (database_ != nullptr) database_->set_wkt_flavour(1);
    std::string out(written_header);
    // The common systems of the 3-D product's copy: a folder of its own,
    // apart from the tree, whose entries go when it is written.
    const std::size_t owned_before = owned_.size();
    int count = 0;
    {
        CrsFolder common(common_name);
        for (const std::int32_t code : default_epsg_codes())
            if (add_epsg_entry(&common, code) != nullptr) ++count;
        write_folder(out, &common, 0);
    }
    // The temporary folder must be gone before this erase, since it points at these entries.
    // Everything past the remembered size came from add_epsg_entry() in the loop above, so cutting
    // the tail leaves the catalogue's own entries alone.
    owned_.erase(owned_.begin() + static_cast<std::ptrdiff_t>(owned_before), owned_.end());
    if (user_defined_ == nullptr) create_folder(user_defined_name, root_);
    write_folder(out, user_defined_, 0);
    if (user_vertical_ != nullptr) write_folder(out, user_vertical_, 0);
    // The database is shared, so flavour 0 has to return before any other text is composed. The
    // early return for an empty path comes before the switch and needs no reset.
    if (database_ != nullptr) database_->set_wkt_flavour(0);
    return write_replacing(bx_path_, out) == 0 ? count : -1;
}

// ---- set-up ------------------------------------------------------------------

int CrsCatalogue::ensure_directory() {
    // Returns 1 if the directory was loaded before, 0 if this call loaded it and -1 if it failed.
    // A failure is not remembered, so each later call tries again.
    if (database_ != nullptr) database_->set_wkt_flavour(0);
    if (directory_loaded_) return 1;
    const int result = load_file(1);
    if (result != -1) directory_loaded_ = true;
    return result;
}

int CrsCatalogue::ensure_setup() {
    if (setup_done_) return 1;
    // A user file that is there but cannot be read (refused, or its opening
    // failed) is left as it is, so that its definitions are not lost.
    std::error_code ec;
    const bool user_file_exists = !user_path_.empty() && fs::exists(fs::path(user_path_), ec);
    const int result = load_file(2);
    // Set even when the user file could not be read, so a missing file is not tried again on each
    // call. Only the loss of one of the section folders resets it.
    setup_done_ = true;
    int changes = add_common_defaults();
    if (root_ == nullptr) root_ = create_folder("", nullptr);
    // A section the user file lacks is a change to it; the vertical datums
    // below are not, since their folder is never written.
    for (const auto& [slot, name] : {std::pair{&common_, common_name}, std::pair{&user_defined_, user_defined_name},
                                     std::pair{&user_vertical_, user_vertical_name}}) {
        if (*slot != nullptr) continue;
        create_folder(name, root_);
        ++changes;
    }
    if (common_vertical_ == nullptr || common_vertical_->entries.empty())
        for (const std::string& text : builtin_vertical_datums()) add_entry(text, common_vertical_, true, false);
    if (changes > 0 && (result == 0 || !user_file_exists)) save_user_file();
    return result;
}

// Adds the default systems the common folder lacks and removes the old placeholders. The result
// counts both kinds of change, and ensure_setup() saves the user file when it is above 0. Without
// a root nothing is done.
int CrsCatalogue::add_common_defaults() {
    if (root_ == nullptr) return 0;
    if (common_ == nullptr) create_folder(common_name, root_);
    int count = 0;
    for (const std::int32_t code : default_epsg_codes()) count = add_common_code(code, count);
    for (const std::string_view placeholder : legacy_placeholders) {
        // Each pass unlinks the entry from every folder, so the loop ends.
        while (CrsEntry* e = find_in_folder_by_name(std::string(placeholder), common_, true)) {
            unlink_entry(e, nullptr);
            ++count;
        }
    }
    return count;
}

int CrsCatalogue::add_common_code(std::int32_t code, int count) {
    // A code already in the common folder leaves the count as it is, so a second run over an
    // unchanged folder reports no changes. A code the database cannot compose is passed over too.
    if (find_in_tree_by_code(common_, code) != nullptr) return count;
    std::string notes;
    const std::string text = compose_epsg(code, 0, notes);
    if (text.empty() || common_ == nullptr) return count;
    // If the directory already holds this code elsewhere, add_entry() links that same entry into
    // the common folder and makes no copy.
    CrsEntry* e = add_entry(text, common_, true, false);
    complete_entry(e);
    return e != nullptr ? count + 1 : count;
}

CrsEntry* CrsCatalogue::add_common_wkt(const std::string& text) {
    if (common_ == nullptr) return nullptr;
    CrsEntry* e = add_entry(text, common_, true, false);
    complete_entry(e);
    return e;
}

CrsEntry* CrsCatalogue::add_user_wkt(const std::string& text) {
    return user_defined_ == nullptr ? nullptr : add_entry(text, user_defined_, true, false);
}

// ---- normalisation and registration --------------------------------------------

std::string CrsCatalogue::remember(const std::string& input, const std::string& output) {
    wkt_cache_.insert_or_assign(input, output);
    return output;
}

// The known prefix is stripped from the wanted name only, not from the stored names it is compared
// with. The first match in the folder wins.
CrsEntry* CrsCatalogue::user_defined_by_name(const std::string& name) {
    if (user_defined_ == nullptr) return nullptr;
    const std::string wanted = strip_known_prefix(name);
    for (CrsEntry* e : user_defined_->entries)
        if (e->name == wanted) return e;
    return nullptr;
}

CrsEntry* CrsCatalogue::find_geodetic_match(const wkt_epsg_codes& codes, const wkt::wkt_object& tree) {
    // A code stands for the plain EPSG system. A text with its own datum shift, a transform, a
    // fitted system or an engineering transform says more than that, so it must not be matched by
    // code and lose those parts.
    const bool own_shift = tree.find("TOWGS84") != nullptr && !has_known_prefix(crs_name_of_tree(tree));
    if (own_shift || tree.find("TRANSFORM") != nullptr || !codes.identified || tree.find("FITTED_CS") != nullptr ||
        has_engineering_transform(tree))
        return nullptr;
    const epsg_code best = codes.best_code();
    // epsg_code can hold values beyond 32 bits, while the catalogue's ids are 32-bit. A code
    // outside that range is treated as no match, since a plain cast could hit an unrelated entry.
    if (best < INT32_MIN || best > INT32_MAX) return nullptr;
    return find_by_code(static_cast<std::int32_t>(best), root_);
}

// Brings a text into the catalogue's standard form, matches it against stored systems and
// registers it if it is new. The result is the text to use from then on, or empty on failure with
// the reason in message_. flag_prefer_stored returns a matched entry's text, and flag_save also
// writes the user file.
std::string CrsCatalogue::normalise_wkt(const std::string& input, int flags) {
    if (const auto it = wkt_cache_.find(input); it != wkt_cache_.end()) return it->second;
    // A text that is already an answer stays as it is.
    for (const auto& [key, output] : wkt_cache_)
        if (!output.empty() && output == input) return input;

    std::string text = compact_wkt(input);
    if (text.empty()) return remember(input, {});
    if (std::string geographic; geocentric_to_geographic3d(text, geographic)) text = std::move(geographic);

    wkt::wkt_object tree;
    if (!tree.parse(text)) tree.clear();
    if (tree.keyword().empty() && tree.value_count() == 0 && tree.children().empty()) {
        message_ = parse_failure_message;
        return remember(input, {});
    }
    // These rewrites come before identification and matching, so that older spellings and WKT2
    // forms are compared in the same shape as stored entries.
    rename_projection(tree);
    replace_wkt2(tree);
    update_geoid_transforms(tree);
    tree.rename("VERT_CS", "", "Unnamed Vert CS");
    text = tree.to_string();

    wkt_epsg_codes codes;
    const bool identified = database_ != nullptr && database_->identify_codes(tree, codes);
    const auto best_code = [&codes] {
        const epsg_code best = codes.best_code();
        return best >= INT32_MIN && best <= INT32_MAX ? static_cast<std::int32_t>(best) : 0;
    };
    // The catalogue's EPSG entry of the identified code takes a text the
    // database recognises as that code.
    const auto give_epsg_entry = [&](const std::string& wkt) {
        if (!ready(true)) return;
        if (CrsEntry* e = find_in_tree_by_code(root_, best_code()); e != nullptr) {
            e->wkt = wkt;
            e->complete = true;
            complete_entry(e);
        }
    };

    CrsEntry* match = find_geodetic_match(codes, tree);
    bool from_user = false;
    if (match == nullptr && user_defined_ != nullptr) {
        // The loop does not stop at the first equal entry, so the last one in the folder wins.
        // Stored texts that do not parse are passed over.
        for (CrsEntry* e : user_defined_->entries) {
            wkt::wkt_object stored;
            if (!stored.parse(e->wkt)) continue;
            if (stored.equals(tree, true)) {
                match = e;
                from_user = true;
            }
        }
    }

    CrsEntry* added = nullptr;
    if (match != nullptr) {
        const CrsDefinition definition(database_, text);
        if (definition.is_identified()) {
            // Without the flag the caller gets its own normalised text even though a stored one
            // matched. This return does not pass through remember(), so the same input is worked
            // out again next time.
            if ((flags & flag_prefer_stored) != 0) text = match->wkt;
            if (identified && from_user) give_epsg_entry(match->wkt);
            return text;
        }
        // Only a user-defined entry takes the text, and the matched one
        // before any other: by name over the whole catalogue an EPSG entry
        // of the same name, and by name alone a user-defined namesake
        // (names are unique only with the save bit), would be overwritten by
        // a definition that is not theirs.
        added = from_user ? match : user_defined_by_name(definition.name());
        if (added == nullptr) added = find_user_defined_by_wkt(match->wkt);
        if (added == nullptr) {
            message_ = std::string(add_failure_message) + definition.error_text();
            text.clear();
        } else {
            added->wkt = text;
            if ((flags & flag_save) != 0) save_user_file();
        }
    } else {
        // The codes found are written into the tree before the text is made canonical, because the
        // lookup that follows compares whole texts and stored ones may carry their codes.
        apply_codes(codes, tree);
        text = tree.to_string();
        canonical_wkt(text);
        if (const CrsEntry* u = find_user_defined_by_wkt(text); u != nullptr) {
            if (identified) give_epsg_entry(u->wkt);
            return remember(input, u->wkt);
        }
        wkt::wkt_object named;
        if (!named.parse(text)) named.clear();
        // Names are made unique only when the entry is to be saved. The rename is done in a
        // separate tree, so the checks below still see the text under its original name, and the
        // renamed text is taken over only when the entry is added.
        if ((flags & flag_save) != 0) {
            // A text with an EPSG code is filed under that code's entry:
            // the name that entry already has is no clash, and made unique
            // against it the EPSG system itself would be renamed.
            const std::string name = crs_name_of_tree(named);
            const std::int32_t filed_under =
                named.children().empty() ? 0 : authority_of(&named.children().front(), "EPSG");
            const CrsEntry* own = filed_under != 0 ? entry_by_id(filed_under) : nullptr;
            if (own == nullptr || own->name != name) {
                const std::string unique = unique_name(name, true);
                if (unique != name) rename_in_tree(named, name, unique);
            }
        }
        const CrsDefinition definition(database_, text);
        if (!definition.valid()) {
            message_ = std::string(add_failure_message) + definition.error_text();
            text.clear();
        } else if (const CrsEntry* u = find_user_defined_by_wkt(text); u != nullptr) {
            if (identified) give_epsg_entry(u->wkt);
            return remember(input, u->wkt);
        } else {
            text = named.to_string();
            // Without the save flag a new entry is not persistent: it serves lookups in this
            // session but is left out of later saves. Passing true for the last argument lets the
            // text replace one already filed under the same EPSG code.
            added = add_entry(text, user_defined_, (flags & flag_save) != 0, true);
            if ((flags & flag_save) != 0) save_user_file();
        }
    }
    // On the failure path added is null, which complete_entry() accepts. The empty text is then
    // remembered as the answer.
    complete_entry(added);
    return remember(input, text);
}

// Callers get the stored text of a matching entry, so texts that differ only in form end up as one
// common text.
std::string CrsCatalogue::normalise_and_register(const std::string& text, int flags) {
    return normalise_wkt(text, flags | flag_prefer_stored);
}

// Registers a text largely as given, without the rewriting that normalise_wkt() does, and returns
// the text the catalogue holds for it. Only a valid system with a generic projection name takes
// the longer route, since its name cannot tell it apart from others.
std::string CrsCatalogue::add_crs(const std::string& input, bool save) {
    if (const auto it = wkt_cache_.find(input); it != wkt_cache_.end()) return it->second;
    const CrsDefinition definition(database_, input);
    if (definition.valid()) {
        const std::string name = crs_name_of_text(input);
        if (is_generic_projection_name(name)) return normalise_wkt(input, (save ? flag_save : 0) | flag_prefer_stored);
        if (const CrsEntry* e = find_user_defined_by_wkt(input); e != nullptr) return remember(input, e->wkt);
        // An entry found under the same name settles the matter: its text is returned even where
        // the input's differs, and nothing is added. Only an unknown name leads to a new entry,
        // saved to the file on request.
        CrsEntry* e = find_by_name(name);
        if (e == nullptr) {
            e = add_entry(input, user_defined_, save, true);
            if (e == nullptr) return remember(input, {});
            if (save) save_user_file();
        }
        return remember(input, e->wkt);
    }
    // A text that is not a valid definition can still be a short form that names its EPSG code.
    // The catalogue's entry for that code then gives the answer. Otherwise the failure is put in
    // message_ and an empty answer is remembered.
    if (const wkt::wkt_object* crs = definition.crs_node(); crs != nullptr && is_crs_keyword_text(input)) {
        if (const std::int32_t code = authority_of(crs, "EPSG"); code != 0)
            if (const CrsEntry* e = find_by_code(code, root_); e != nullptr) return remember(input, e->wkt);
    }
    message_ = std::string(add_failure_message) + definition.error_text();
    return remember(input, {});
}

}  // namespace Orv::geo2
