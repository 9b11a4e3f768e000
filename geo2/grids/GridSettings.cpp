/*
 * Keeps the process-wide geodetic settings: values read from an XML file, folders by scope and by
 * data kind, and variables that stand for folders. Value lookups load the file on first need,
 * while folder and file searches use only what is already in the shared state, so load() must come
 * before them if the file's folders are wanted. Variables may be set before or after the folders
 * that use them. The grid tuning globals are separate copies that change only when
 * read_grid_settings runs. The remaining functions translate names of formats, units, methods and
 * model types to codes and back.
 */
#include "geo2/grids/GridSettings.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <system_error>

#include "foundation/files/FileHelpers.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Utf.h"
#include "foundation/xml/XmlDom.h"
#include "geo2/grids/GeoError.h"
#include "geo2/items/Vocabulary.h"

namespace Orv::geo2 {

// These starting values also act as the fallbacks in read_grid_settings, so a key that is absent
// leaves its global unchanged.
double grid_mask_value = -999.0;
double grid_max_value_m = 1000000.0;
double grid_default_accuracy_m = 0.0;
double boundary_tolerance_fraction = 0.01;
double tin_link_distance_m = 1010.0;
double tin_link_angle_deg = 160.0;
std::string geoid_layer_name = "GEOIDPOINTS";
std::string area_layer_name = "GEOIDAREA";

namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) { return Orv::strings_equal(a, b, true); }

template <std::size_t N>
std::int32_t code_of(const std::array<const char*, N>& names, const std::string& name) {
    // The code is the position in the table and the first match wins, ignoring case.
    for (std::size_t i = 0; i < N; ++i)
        if (same_ignoring_case(names[i], name)) return static_cast<std::int32_t>(i);
    return -1;
}

template <std::size_t N>
std::string name_of(const std::array<const char*, N>& names, std::int32_t code) {
    // The sign is tested before the cast, as -1 would otherwise become a huge index. A code
    // outside the table gives an empty name.
    return code >= 0 && static_cast<std::size_t>(code) < N ? names[static_cast<std::size_t>(code)] : "";
}

// The order is part of the meaning: default_file_unit and is_tin_file_format test codes 10, 11, 19
// and 20, which are "eednnd", "eenndd", "pro" and "kgf" here. Add new names at the end.
constexpr std::array<const char*, 21> kFormats{"lldlld", "lllldd",  "ife",      "ngs",    "nga",    "nrcan",
                                               "ntv2",   "dsbb",    "nadcon",   "gtx",    "eednnd", "eenndd",
                                               "llhdata", "ausgeoid", "lldign", "dsaa",   "enhdata", "ostn02",
                                               "osgm02", "pro",     "kgf"};
// shift_method_from_name relies on "tin" having code 2.
constexpr std::array<const char*, 3> kInterpolations{"bilinear", "spline", "tin"};
constexpr std::array<const char*, 2> kShiftMethods{"grid_shift", "tin_shift"};
// Must stay in step with the cases of file_unit_to_measure; the length of this table also bounds
// the loops that try every unit code.
constexpr std::array<const char*, 5> kFileUnits{"radians", "degrees", "seconds", "metres", "units"};

struct model_type_name {
    std::int32_t code;
    const char* name;
};
// The codes have gaps, so they are stored beside the names and searched for instead of being used
// as positions.
constexpr std::array<model_type_name, 5> kModelTypes{{{1, "Geoid Model"},
                                                      {2, "Fixed Height Offset"},
                                                      {3, "Grid Shift Model"},
                                                      {11, "Geoid Height Model"},
                                                      {12, "Height Correction Model"}}};

// The position is the scope id. Id 0 doubles as the answer for an unknown name, and
// set_scope_folder ignores it.
constexpr std::array<const char*, 8> kScopes{"unspecified", "project", "support", "public",
                                             "settings",    "fallback", "program", "appdata"};
constexpr std::array<const char*, 5> kDataKinds{"none", "geoid", "shift", "nadcon", "setup"};
constexpr const char* kPathsList = "paths";
constexpr const char* kDirectoriesList = "directories";

// The one state of the process.
struct settings_state {
    // Folder maps are ordered by id, which fixes the order in which scopes are searched. Variables
    // are keyed by their full name, including both dollar signs.
    std::string path = Orv::to_utf8(std::u16string(vocab::geo_settings::file));
    bool loaded = false;
    std::map<std::string, std::u16string> values;
    std::map<std::int32_t, std::string> scope_folders;
    std::map<std::int32_t, std::string> data_folders;
    std::map<std::string, std::string> variables;
};

settings_state& state() {
    // Built at the first call, so code that runs during static initialisation elsewhere can
    // already use the settings.
    static settings_state s;
    return s;
}

// A NUL would end the name the system sees, so such a path names nothing.
bool exists(const std::string& path) {
    // With the error code, a failing query counts as "not there" instead of throwing. Folders
    // count as existing too, which existing_data_folders relies on.
    std::error_code ec;
    return !path.empty() && path.find('\0') == std::string::npos &&
           std::filesystem::exists(std::filesystem::path(path), ec);
}

std::string normalised_folder(const std::string& folder) { return Orv::to_forward_slash_path(folder, true); }

// The last component of a name that may carry a directory part, written
// with either separator; empty when that leaves no plain file name.
std::string plain_file_name(const std::string& name) {
    std::string last = ExtractFileName(name);
    if (last == "." || last == "..") return std::string();
    return last;
}

// The text a number is read from: a setting is file text, so only decimal
// forms count (no hexadecimal, infinity or NaN); characters beyond ASCII are
// never part of a number and stop it.
std::string number_text(const std::u16string& wide) {
    std::string out;
    out.reserve(wide.size());
    // Each unit outside 1 to 127 becomes a control character instead of being dropped. Dropping it
    // would join the digits around it, so that "1", a no-break space and "5" would read as 15.
    for (const char16_t u : wide) out.push_back(u > 0 && u < 0x80 ? static_cast<char>(u) : '\x01');
    return out;
}

void resolve(std::map<std::int32_t, std::string>& folders) {
    // The replacement is stored in place, so a folder once resolved no longer remembers its
    // variable and does not follow a later change of it. Names not yet defined stay in the text
    // for a later call.
    for (auto& [id, folder] : folders) folder = settings::resolve_variables(folder);
}

void replace_folders(std::map<std::int32_t, std::string>& folders, const settings::folder_list& list) {
    folders.clear();
    // A text that is wholly a variable is stored untouched, so that is_variable still recognises
    // it until it is resolved. When an id occurs twice, the later entry wins.
    for (const auto& [id, text] : list) folders[id] = settings::is_variable(text) ? text : normalised_folder(text);
    resolve(folders);
}

settings::folder_list resolved_folders(const std::map<std::int32_t, std::string>& folders) {
    settings::folder_list out;
    for (const auto& [id, folder] : folders)
        if (!settings::is_variable(folder)) out.emplace_back(id, folder);
    return out;
}

void drop_unresolved(std::map<std::int32_t, std::string>& folders) {
    std::erase_if(folders, [](const auto& entry) { return settings::is_variable(entry.second); });
}

std::string stored_folder(const std::map<std::int32_t, std::string>& folders, std::int32_t id) {
    const auto it = folders.find(id);
    // Id 0 gives an empty folder even if the map has an entry for it, which can happen when a list
    // in the file uses an unknown name.
    return id == 0 || it == folders.end() ? std::string() : it->second;
}

// Calls visit(name, node) for each child element of v, in document order;
// comments, instructions and text are passed over.
template <class Visit>
void for_each_child_element(const xml::dom& d, xml::dom::vertex v, Visit visit) {
    for (auto [it, end] = boost::out_edges(v, d.graph); it != end; ++it) {
        const xml::dom::vertex child = boost::target(*it, d.graph);
        // The pointer form of get returns null for a node of another kind, which is how text and
        // comments are skipped.
        if (const auto* e = boost::get<xml::dom::element_node>(&d.graph[child])) visit(e->name, child);
    }
}

// The (id, folder) pairs of a list element's children, named by the table.
template <class FromName>
settings::folder_list folder_list_of(const xml::dom& d, xml::dom::vertex list, FromName from_name) {
    settings::folder_list out;
    for_each_child_element(d, list, [&](const std::string& name, xml::dom::vertex child) {
        // A name the table does not know still yields a pair, with whatever id from_name gives it;
        // the two lookups used here give 0.
        out.emplace_back(from_name(name), d.element_text(child));
    });
    return out;
}

void read_document(settings_state& s, const xml::dom& d) {
    // An empty document has no root vertex to walk from.
    if (boost::num_vertices(d.graph) == 0) return;
    for_each_child_element(d, xml::dom::root(), [&](const std::string& name, xml::dom::vertex child) {
        const std::string text = d.element_text(child);
        // Text decides what an element is: with text it is a single value, without text it may be
        // one of the two folder lists. A value given twice keeps the later text.
        if (!text.empty()) {
            s.values[name] = Orv::utf8_to_wide(text);
            return;
        }
        // A list: the first element of the name serves every time.
        const auto [found, list] = d.find_child(xml::dom::root(), name);
        if (!found) return;
        // The list replaces the whole folder map, including folders set by code before the load.
        // The replacement goes through state(), which is the same object as s.
        if (name == kPathsList)
            settings::replace_scope_folders(folder_list_of(d, list, settings::scope_from_name));
        else if (name == kDirectoriesList)
            settings::replace_data_folders(folder_list_of(d, list, settings::data_kind_from_name));
    });
}

// The root "geo_settings" with its "version" and "date", read ahead of the
// whole document. A parse error on the way passes out: a file cut short
// before its root is complete is malformed, not a file of no settings.
bool has_settings_root(const std::string& path) {
    // Uses a stream of its own, as reading ahead consumes it; load() opens the file again for the
    // full parse.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    xml::reader r(in);
    const std::string root(vocab::geo_settings::root);
    bool found = false;
    while (!found && r.read()) found = r.node_type() == xml::node_kind::element && r.name() == root;
    std::string version, date;
    // Both attributes have to be readable, but their values are not looked at.
    return found && xml::read_attribute(r, std::string(vocab::geo_settings::version), version) &&
           xml::read_attribute(r, std::string(vocab::geo_settings::date), date);
}

}  // namespace

// ---- grid tuning values -------------------------------------------------

std::int32_t grid_int_setting::read() const { return settings::int_value(key, fallback); }

void read_grid_settings() {
    // Passing the current value as fallback makes repeated calls harmless: a key that is absent or
    // not a number changes nothing.
    grid_mask_value = settings::double_value("grid_mask_value", grid_mask_value);
    grid_max_value_m = settings::double_value("grid_max_value_m", grid_max_value_m);
    grid_default_accuracy_m = settings::double_value("grid_default_accuracy_m", grid_default_accuracy_m);
    // The older key serves as the default of the newer, which wins when both are given.
    const double outside = settings::double_value("default_outside_factor", boundary_tolerance_fraction);
    // With only default_outside_factor given as 0.05 the result is 0.05; with
    // boundary_tolerance_fraction given as 0.02 as well, it is 0.02.
    boundary_tolerance_fraction = settings::double_value("boundary_tolerance_fraction", outside);
    tin_link_distance_m = settings::double_value("tin_link_distance_m", tin_link_distance_m);
    tin_link_angle_deg = settings::double_value("tin_link_angle_deg", tin_link_angle_deg);
    geoid_layer_name = settings::string_value("geoid_layer_name", geoid_layer_name);
    area_layer_name = settings::string_value("area_layer_name", area_layer_name);
}

// ---- name tables ------------------------------------------------------------

std::int32_t model_type_from_name(const std::string& name) {
    for (const auto& t : kModelTypes)
        if (same_ignoring_case(t.name, name)) return t.code;
    // An unknown name gives 0, and code 0 has no table entry, so it is written as "default", which
    // reads back as 0.
    return 0;
}

std::string model_type_to_name(std::int32_t code) {
    for (const auto& t : kModelTypes)
        if (t.code == code) return t.name;
    return "default";
}

std::int32_t file_format_from_name(const std::string& name) { return code_of(kFormats, name); }
std::string file_format_to_name(std::int32_t code) { return name_of(kFormats, code); }

std::int32_t default_file_unit(std::int32_t format) {
    // An unknown format has no unit. Otherwise the codes are those of kFileUnits: metres for
    // formats 10 and 11, units for the two TIN formats and degrees for the rest.
    if (format == -1) return -1;
    if (format == 10 || format == 11) return 3;
    if (is_tin_file_format(format)) return 4;
    return 1;
}

bool is_tin_file_format(std::int32_t format) { return format == 19 || format == 20; }

std::int32_t interpolation_from_name(const std::string& name) { return code_of(kInterpolations, name); }
std::string interpolation_to_name(std::int32_t code) { return name_of(kInterpolations, code); }

std::int32_t shift_method_from_name(const std::string& name) {
    const std::int32_t code = code_of(kShiftMethods, name);
    if (code >= 0) return code;
    // Names of interpolations are accepted as well: "tin" has code 2 and gives 1, "tin_shift";
    // "bilinear" and "spline" give 0, "grid_shift"; anything else gives -1.
    const std::int32_t interpolation = interpolation_from_name(name);
    return interpolation < 0 ? -1 : interpolation == 2 ? 1 : 0;
}
std::string shift_method_to_name(std::int32_t code) { return name_of(kShiftMethods, code); }

std::int32_t file_unit_from_name(const std::string& name) {
    static constexpr std::array<const char*, 6> kNames{"radians", "degrees", "seconds", "meters", "metres", "units"};
    // Runs parallel to kNames, so both spellings of the metre lead to code 3. An entry added to
    // one array needs its partner in the other.
    static constexpr std::array<std::int32_t, 6> kCodes{0, 1, 2, 3, 3, 4};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (same_ignoring_case(kNames[i], name)) return kCodes[i];
    // Names that are not in the short list are compared with the names the units themselves carry.
    for (std::int32_t code = 0; code < static_cast<std::int32_t>(kFileUnits.size()); ++code)
        if (same_ignoring_case(file_unit_to_measure(code).name(), name)) return code;
    return -1;
}
std::string file_unit_to_name(std::int32_t code) { return name_of(kFileUnits, code); }

unit_of_measure file_unit_to_measure(std::int32_t code) {
    switch (code) {
        case 0: return unit_of_measure::radian();
        case 1: return unit_of_measure::degree();
        case 2: return unit_of_measure::arcsecond();
        case 3: return unit_of_measure::meter();
        case 4: return make_survey_unit();
        default: return unit_of_measure(1.0, 0);
    }
}

std::int32_t file_unit_from_measure(const unit_of_measure& unit) {
    // Codes are tried from 0 upwards and the first unit equal within the tolerance wins; -1 means
    // that none fits.
    for (std::int32_t code = 0; code < static_cast<std::int32_t>(kFileUnits.size()); ++code)
        if (file_unit_to_measure(code).equals(unit, factor_tolerance)) return code;
    return -1;
}

unit_of_measure linear_unit_or_meter(const unit_of_measure& unit) {
    // Only the last digit of the type counts, so types 1, 11 and 21 are kept while type 2 is
    // replaced by the metre.
    return unit.type() % 10 == 1 ? unit : unit_of_measure::meter();
}

bool is_tin_model_file(const std::string& name) {
    return !name.empty() && (Orv::string_ends_with(name, ".kgfvom", true) || Orv::string_ends_with(name, ".pro", true));
}

// ---- the settings file ------------------------------------------------------

bool settings::init(const std::string& path) {
    settings_state& s = state();
    s.path = path;
    if (!exists(path)) throw geo_error("settings::init - Cannot find geodetic settings file: '" + path + "'");
    // Only forgets what was read before. The file itself is opened by the next load() or value
    // lookup, so a malformed file shows up there and not here.
    reset();
    return true;
}

bool settings::init(const std::string& folder, const std::string& file_name) {
    return init(join(folder, file_name));
}

bool settings::load() {
    settings_state& s = state();
    // Makes repeated calls cheap, which matters because each value lookup comes through here.
    // After a failure the flag stays false and the next lookup tries again.
    if (s.loaded) return true;
    if (!exists(s.path)) return false;
    // Cleared before parsing, so that values of an earlier file cannot mix with the new ones. A
    // missing file returns above this line and leaves the state alone.
    reset();
    if (!has_settings_root(s.path)) return false;
    std::ifstream in(s.path, std::ios::binary);
    if (!in) return false;
    xml::reader r(in);
    const xml::dom document(r);
    read_document(s, document);
    // Set last: if the parser throws, the settings do not count as loaded.
    s.loaded = true;
    return true;
}

// Variables survive, so folder lists read afterwards are resolved with them.
void settings::reset() {
    settings_state& s = state();
    s.loaded = false;
    s.values.clear();
    s.scope_folders.clear();
}

std::u16string settings::value(const std::string& key) {
    // The result is ignored on purpose: without a usable file the lookup goes on with whatever the
    // map holds. A parse error still passes out to the caller.
    load();
    const auto& values = state().values;
    const auto it = values.find(key);
    return it == values.end() ? std::u16string() : it->second;
}

std::u16string settings::value_or(const std::string& key, const std::u16string& fallback) {
    std::u16string v = value(key);
    // An absent key and an empty value look the same here, and both give the fallback.
    return v.empty() ? fallback : v;
}

std::string settings::value_utf8(const std::string& key) { return Orv::wide_to_utf8(value(key)); }

std::string settings::string_value(const std::string& key, const std::string& fallback) {
    const std::u16string v = value(key);
    return v.empty() ? fallback : Orv::wide_to_utf8(v);
}

std::int32_t settings::int_value(const std::string& key, std::int32_t fallback) {
    const std::string text = number_text(value(key));
    std::int64_t v = 0;
    if (!Orv::read_decimal_integer(text.data(), text.data() + text.size(), v)) return fallback;
    // Parsed in 64 bits so that the range can be tested before narrowing: 3000000000 exceeds
    // 2147483647 and gives the fallback instead of a wrapped number.
    return v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()
               ? fallback
               : static_cast<std::int32_t>(v);
}

double settings::double_value(const std::string& key, double fallback) {
    const std::string text = number_text(value(key));
    double v = 0.0;
    return Orv::read_decimal(text.data(), text.data() + text.size(), v) ? v : fallback;
}

// Does not load the file first. A later load() that finds the file clears the map, so call load()
// before setting values that must last.
void settings::set_value(const std::string& key, const std::u16string& value) { state().values[key] = value; }

// ---- variables and folders ------------------------------------------------------

void settings::set_variable(const std::string& name, const std::string& folder) {
    // Besides enforcing the form of names, this keeps the empty name out of the map. An empty name
    // would match everywhere in resolve_variables and its loop would not end.
    if (!is_variable(name)) return;
    std::string value = folder;
    if (!value.empty()) {
        std::replace(value.begin(), value.end(), '\\', '/');
        // Gives a folder its closing slash whether or not it had one: "C:\data" and "C:\data\"
        // both become "C:/data/". An empty folder stays empty, so its variable resolves to
        // nothing.
        if (value.back() == '/') value.pop_back();
        value += '/';
    }
    settings_state& s = state();
    s.variables[name] = value;
    // Folders stored earlier may be waiting for this variable, so both maps are gone through
    // again.
    resolve(s.scope_folders);
    resolve(s.data_folders);
}

// Folders already resolved keep their text; only later replacements are affected.
void settings::clear_variables() { state().variables.clear(); }

std::string settings::resolve_variables(const std::string& text) {
    std::string out = text;
    // Variables are applied in order of name. Within one call, a folder inserted for $a$ may
    // itself hold $b$ and is resolved further, but $a$ inside the folder of $b$ stays.
    for (const auto& [name, value] : state().variables) {
        // Searching on after the inserted folder ends even when it holds the name.
        std::size_t at = out.find(name);
        while (at != std::string::npos) {
            out.replace(at, name.size(), value);
            at = out.find(name, at + value.size());
        }
    }
    return out;
}

bool settings::is_variable(const std::string& text) {
    // Only a text that starts and ends with the sign counts; "$a$/grids" does not, although
    // resolve_variables still replaces the name inside it.
    return !text.empty() && text.front() == '$' && text.back() == '$';
}

void settings::set_scope_folder(std::int32_t scope, const std::string& folder) {
    // Id 0 stands for no scope and is ignored.
    if (scope != 0) state().scope_folders[scope] = normalised_folder(folder);
}

void settings::set_data_folder(std::int32_t kind, const std::string& folder) {
    if (kind != 0) state().data_folders[kind] = normalised_folder(folder);
}

std::string settings::scope_folder(std::int32_t scope) { return stored_folder(state().scope_folders, scope); }
std::string settings::data_folder(std::int32_t kind) { return stored_folder(state().data_folders, kind); }

void settings::replace_scope_folders(const folder_list& folders) { replace_folders(state().scope_folders, folders); }
void settings::replace_data_folders(const folder_list& folders) { replace_folders(state().data_folders, folders); }

settings::folder_list settings::scope_folders() { return resolved_folders(state().scope_folders); }
settings::folder_list settings::data_folders() { return resolved_folders(state().data_folders); }

void settings::drop_unresolved_scope_folders() { drop_unresolved(state().scope_folders); }
void settings::drop_unresolved_data_folders() { drop_unresolved(state().data_folders); }

void settings::clear_folders() {
    state().scope_folders.clear();
    state().data_folders.clear();
}

std::string settings::folder(std::int32_t scope, std::int32_t kind) {
    const settings_state& s = state();
    if (!s.scope_folders.contains(scope)) return std::string();
    // Kind 0 asks for the scope folder itself and needs no data folder; any other kind has to be
    // registered.
    if (kind != 0 && !s.data_folders.contains(kind)) return std::string();
    const std::string base = scope_folder(scope);
    const std::string sub = data_folder(kind);
    // An unresolved variable is not a usable path, so the answer is empty, as for an unknown
    // scope.
    if (base.empty() || is_variable(base) || is_variable(sub)) return std::string();
    return join(base, sub);
}

std::string settings::file_path(const std::string& file_name, std::int32_t scope, std::int32_t kind) {
    // When the folder is unknown, join returns the bare file name, which is then relative to the
    // working directory.
    return join(folder(scope, kind), file_name);
}

std::vector<std::string> settings::existing_data_folders(std::int32_t kind) {
    std::vector<std::string> out;
    const settings_state& s = state();
    if (!s.data_folders.contains(kind)) return out;
    const std::string sub = data_folder(kind);
    if (is_variable(sub)) return out;
    // Candidates come out in ascending order of scope id, and only those present on disk are
    // returned.
    for (const auto& [scope, base] : s.scope_folders) {
        if (base.empty() || is_variable(base)) continue;
        std::string candidate = join(base, sub);
        if (exists(candidate)) out.push_back(std::move(candidate));
    }
    return out;
}

std::string settings::locate(const std::string& file_name, std::int32_t kind) {
    // Any directory part is dropped, so the search stays within the configured folders.
    const std::string name = plain_file_name(file_name);
    if (name.empty()) return std::string();
    const std::string sub = data_folder(kind);
    if (is_variable(sub)) return std::string();
    const auto holds = [&name](const std::string& folder) { return exists(join(folder, name)); };
    const std::string own = normalised_folder(sub);
    // The data folder on its own comes first, which serves an absolute one; after that it is tried
    // below each scope folder by ascending id. The result is the folder, not the path of the file.
    if (holds(own)) return own;
    for (const auto& [scope, base] : state().scope_folders) {
        if (is_variable(base)) continue;
        const std::string candidate = normalised_folder(join(base, sub));
        if (holds(candidate)) return candidate;
    }
    return std::string();
}

std::string settings::find_file(const std::string& file_name, std::int32_t kind) {
    const std::string name = plain_file_name(file_name);
    if (name.empty()) return std::string();
    const std::string path = join(locate(name, kind), name);
    // Needed even after locate: when that finds nothing, the path is the bare name, so this tests
    // the working directory.
    return exists(path) ? path : std::string();
}

std::string settings::locate_any(const std::string& file_name) {
    // The order decides when several kinds hold a file of the same name: the first folder found is
    // returned.
    for (const std::int32_t kind : {geoid, shift, nadcon, setup}) {
        std::string folder = locate(file_name, kind);
        if (!folder.empty()) return folder;
    }
    return std::string();
}

std::string settings::scope_name(std::int32_t scope) { return name_of(kScopes, scope); }
std::string settings::data_kind_name(std::int32_t kind) { return name_of(kDataKinds, kind); }

std::int32_t settings::scope_from_name(const std::string& name) {
    for (std::size_t i = 0; i < kScopes.size(); ++i)
        if (name == kScopes[i]) return static_cast<std::int32_t>(i);
    return 0;
}

std::int32_t settings::data_kind_from_name(const std::string& name) {
    for (std::size_t i = 0; i < kDataKinds.size(); ++i)
        if (name == kDataKinds[i]) return static_cast<std::int32_t>(i);
    return 0;
}

std::string settings::join(const std::string& a, const std::string& b) {
    if (b.empty()) return a;
    if (a.empty()) return b;
    const char last = a.back();
    // A colon counts as an end, so "C:" and "x" give "C:x" without a slash. "a" and "b" give
    // "a/b", while separators on both sides are kept, so "a/" and "/b" give "a//b".
    const bool a_ends = last == '/' || last == '\\' || last == ':';
    const bool b_starts = b.front() == '/' || b.front() == '\\';
    return a_ends || b_starts ? a + b : a + "/" + b;
}

}  // namespace Orv::geo2
