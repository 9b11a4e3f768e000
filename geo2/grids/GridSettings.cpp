#include "geo2/grids/GridSettings.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "foundation/text/StringUtils.h"

namespace Orv::geo2 {

double grid_mask_value = -999.0;
double boundary_tolerance_fraction = 0.01;

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

template <std::size_t N>
std::int32_t code_of(const std::array<const char*, N>& names, const std::string& name) {
    for (std::size_t i = 0; i < N; ++i)
        if (same_ignoring_case(names[i], name)) return static_cast<std::int32_t>(i);
    return -1;
}

template <std::size_t N>
std::string name_of(const std::array<const char*, N>& names, std::int32_t code) {
    return code >= 0 && static_cast<std::size_t>(code) < N ? names[static_cast<std::size_t>(code)] : "";
}

constexpr std::array<const char*, 21> kFormats{"lldlld", "lllldd",  "ife",      "ngs",    "nga",    "nrcan",
                                               "ntv2",   "dsbb",    "nadcon",   "gtx",    "eednnd", "eenndd",
                                               "llhdata", "ausgeoid", "lldign", "dsaa",   "enhdata", "ostn02",
                                               "osgm02", "pro",     "kgf"};
constexpr std::array<const char*, 3> kInterpolations{"bilinear", "spline", "tin"};
constexpr std::array<const char*, 2> kShiftMethods{"grid_shift", "tin_shift"};
constexpr std::array<const char*, 5> kFileUnits{"radians", "degrees", "seconds", "metres", "units"};

struct model_type_name {
    std::int32_t code;
    const char* name;
};
constexpr std::array<model_type_name, 5> kModelTypes{{{1, "Geoid Model"},
                                                      {2, "Fixed Height Offset"},
                                                      {3, "Grid Shift Model"},
                                                      {11, "Geoid Height Model"},
                                                      {12, "Height Correction Model"}}};

std::map<std::string, std::u16string>& named_values() {
    static std::map<std::string, std::u16string> values;
    return values;
}

std::map<std::int32_t, std::string>& scope_folders() {
    static std::map<std::int32_t, std::string> folders;
    return folders;
}

std::map<std::int32_t, std::string>& kind_folders() {
    static std::map<std::int32_t, std::string> folders;
    return folders;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

// The last component of a name that may carry a directory part, written
// with either separator; empty when that leaves no plain file name.
std::string plain_file_name(const std::string& name) {
    const auto cut = name.find_last_of("/\\");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last == "." || last == "..") return std::string();
    return last;
}

}  // namespace

std::int32_t model_type_from_name(const std::string& name) {
    for (const auto& t : kModelTypes)
        if (same_ignoring_case(t.name, name)) return t.code;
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
    if (format == -1) return -1;
    if (format == 10 || format == 11) return 3;
    if (format == 19 || format == 20) return 4;
    return 1;
}

std::int32_t interpolation_from_name(const std::string& name) { return code_of(kInterpolations, name); }
std::string interpolation_to_name(std::int32_t code) { return name_of(kInterpolations, code); }

std::int32_t shift_method_from_name(const std::string& name) {
    if (same_ignoring_case(name, "grid_shift") || same_ignoring_case(name, "bilinear") ||
        same_ignoring_case(name, "spline"))
        return 0;
    if (same_ignoring_case(name, "tin_shift") || same_ignoring_case(name, "tin")) return 1;
    return -1;
}
std::string shift_method_to_name(std::int32_t code) { return name_of(kShiftMethods, code); }

std::int32_t file_unit_from_name(const std::string& name) {
    struct entry {
        const char* name;
        std::int32_t code;
    };
    static constexpr std::array<entry, 11> kNames{{{"radians", 0},
                                                   {"degrees", 1},
                                                   {"seconds", 2},
                                                   {"meters", 3},
                                                   {"metres", 3},
                                                   {"units", 4},
                                                   {"radian", 0},
                                                   {"degree", 1},
                                                   {"arc-second", 2},
                                                   {"arcsecond", 2},
                                                   {"meter", 3}}};
    for (const auto& e : kNames)
        if (same_ignoring_case(e.name, name)) return e.code;
    return -1;
}
std::string file_unit_to_name(std::int32_t code) { return name_of(kFileUnits, code); }

std::u16string settings::value(const std::string& key) {
    const auto it = named_values().find(key);
    return it == named_values().end() ? std::u16string() : it->second;
}

void settings::set_value(const std::string& key, const std::u16string& value) { named_values()[key] = value; }

std::int32_t settings::int_value(const std::string& key, std::int32_t fallback) {
    return wstring_to_int(value(key), fallback);
}

double settings::double_value(const std::string& key, double fallback) {
    return wstring_to_double(value(key), fallback);
}

void settings::set_scope_folder(std::int32_t scope, const std::string& folder) {
    if (scope != 0) scope_folders()[scope] = folder;
}

void settings::set_data_folder(std::int32_t kind, const std::string& folder) {
    if (kind != 0) kind_folders()[kind] = folder;
}

std::string settings::scope_folder(std::int32_t scope) {
    const auto it = scope_folders().find(scope);
    return scope == 0 || it == scope_folders().end() ? std::string() : it->second;
}

std::string settings::data_folder(std::int32_t kind) {
    const auto it = kind_folders().find(kind);
    return kind == 0 || it == kind_folders().end() ? std::string() : it->second;
}

void settings::clear_folders() {
    scope_folders().clear();
    kind_folders().clear();
}

bool settings::is_variable(const std::string& text) {
    return text.size() >= 2 && text.front() == '$' && text.back() == '$';
}

std::string settings::join(const std::string& a, const std::string& b) {
    if (b.empty()) return a;
    if (a.empty()) return b;
    const char last = a.back();
    const bool a_ends = last == '/' || last == '\\' || last == ':';
    const bool b_starts = b.front() == '/' || b.front() == '\\';
    return a_ends || b_starts ? a + b : a + "/" + b;
}

std::string settings::locate(const std::string& file_name, std::int32_t kind) {
    const std::string name = plain_file_name(file_name);
    if (name.empty()) return std::string();
    // A kind without a folder has no files.
    const auto own = kind_folders().find(kind);
    if (kind == 0 || own == kind_folders().end()) return std::string();
    const std::string& kind_folder = own->second;
    if (!kind_folder.empty() && exists(join(kind_folder, name))) return kind_folder;
    for (const auto& [scope, folder] : scope_folders()) {
        if (folder.empty() || is_variable(folder)) continue;
        const std::string candidate = join(folder, kind_folder);
        if (exists(join(candidate, name))) return candidate;
    }
    return std::string();
}

std::string settings::find_file(const std::string& file_name, std::int32_t kind) {
    const std::string name = plain_file_name(file_name);
    if (name.empty()) return std::string();
    const std::string folder = locate(name, kind);
    if (folder.empty()) return std::string();
    const std::string path = join(folder, name);
    return exists(path) ? path : std::string();
}

std::string settings::locate_any(const std::string& file_name) {
    for (const std::int32_t kind : {geoid, shift, nadcon, setup}) {
        std::string folder = locate(file_name, kind);
        if (!folder.empty()) return folder;
    }
    return std::string();
}

std::vector<std::string> settings::existing_data_folders(std::int32_t kind) {
    std::vector<std::string> out;
    const auto it = kind_folders().find(kind);
    if (kind == 0 || it == kind_folders().end()) return out;
    for (const auto& [scope, folder] : scope_folders()) {
        if (folder.empty() || is_variable(folder)) continue;
        const std::string candidate = join(folder, it->second);
        if (exists(candidate)) out.push_back(candidate);
    }
    return out;
}

std::string settings::file_path(const std::string& file_name, std::int32_t scope, std::int32_t kind) {
    std::string folder = scope_folder(scope);
    if (!folder.empty() && kind != 0) {
        const auto it = kind_folders().find(kind);
        if (it == kind_folders().end()) folder.clear();
        else folder = join(folder, it->second);
    }
    return join(folder, file_name);
}

}  // namespace Orv::geo2
