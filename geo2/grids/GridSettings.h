#pragma once
// The data-file settings of the geodesy library: the folders of the data
// kinds and of the directory scopes, the search for a data file through
// them, the no-data value of grids, and the name tables of the grid model
// codes. The settings file reader comes later; until then the folders are
// configured by the caller.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orv::geo2 {

// The no-data value of grids; the settings reader may change it.
extern double grid_mask_value;
// The fraction of a node step by which a coordinate may lie outside a grid
// and still be taken onto its edge; copied into every grid loader.
extern double boundary_tolerance_fraction;

// Name tables of the grid model codes. Names compare ignoring case; an
// unknown name gives -1 (0 for model types).
std::int32_t model_type_from_name(const std::string& name);
std::string model_type_to_name(std::int32_t code);
std::int32_t file_format_from_name(const std::string& name);
std::string file_format_to_name(std::int32_t code);
// The file unit code each format implies: 1 degrees, 3 metres, 4 units.
std::int32_t default_file_unit(std::int32_t format);
std::int32_t interpolation_from_name(const std::string& name);
std::string interpolation_to_name(std::int32_t code);
std::int32_t shift_method_from_name(const std::string& name);
std::string shift_method_to_name(std::int32_t code);
std::int32_t file_unit_from_name(const std::string& name);
std::string file_unit_to_name(std::int32_t code);

class settings {
public:
    enum data_kind : std::int32_t { none = 0, geoid = 1, shift = 2, nadcon = 3, setup = 4 };
    enum scope : std::int32_t {
        unspecified = 0,
        project = 1,
        support = 2,
        public_scope = 3,
        settings_scope = 4,
        fallback = 5,
        program = 6,
        appdata = 7
    };

    // The named values (the settings file's elements); an absent key reads
    // as empty text, and a number that cannot be read as the fallback.
    static std::u16string value(const std::string& key);
    static void set_value(const std::string& key, const std::u16string& value);
    static std::int32_t int_value(const std::string& key, std::int32_t fallback);
    static double double_value(const std::string& key, double fallback);

    // Scope 0 and kind 0 are ignored, as a settings file entry would be.
    static void set_scope_folder(std::int32_t scope, const std::string& folder);
    static void set_data_folder(std::int32_t kind, const std::string& folder);
    static std::string scope_folder(std::int32_t scope);
    static std::string data_folder(std::int32_t kind);
    // Forgets every scope and data folder.
    static void clear_folders();

    // Both begin and end with "$": a path variable not resolved.
    static bool is_variable(const std::string& text);

    // The folder that holds the file: the kind's own folder, then each scope
    // folder joined with it, in scope order; empty when none does. Only the
    // file's last name component is looked for, so a name never leads out of
    // the data folders; an empty name, "." or ".." finds nothing.
    static std::string locate(const std::string& file_name, std::int32_t kind);
    // The full path of the file in the folder that locate finds; empty when none.
    static std::string find_file(const std::string& file_name, std::int32_t kind);
    // locate over the data kinds in ascending order: the first folder found.
    static std::string locate_any(const std::string& file_name);
    // Each scope folder joined with the kind's folder, in scope order, kept
    // when it exists; unresolved variables left out. Empty for a kind
    // without a folder.
    static std::vector<std::string> existing_data_folders(std::int32_t kind);

    // a followed by b with one separator between them.
    static std::string join(const std::string& a, const std::string& b);

    // The file's path in the folder of the scope (and of the kind within it,
    // kind 0 none), whether or not the file exists; the bare name when that
    // folder is not configured.
    static std::string file_path(const std::string& file_name, std::int32_t scope, std::int32_t kind = 0);
};

}  // namespace Orv::geo2
