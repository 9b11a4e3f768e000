#pragma once
// The geodesy library's settings: the geodetic settings file with its named
// values, the folders of the directory scopes and of the data kinds with the
// search for a data file through them, the process-wide grid tuning values,
// and the name tables of the grid model codes.
//
// All of it is plain process-wide state without a lock: set-up, reloads and
// the tests that change it run on one thread at a time.
//
// Paths, folders and variable values are UTF-8 text with "/" as separator
// (a "\" read from a settings file or given by a caller counts as one); the
// named values are wide text, their keys UTF-8.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geo2/items/UnitOfMeasure.h"

namespace Orv::geo2 {

// ---- grid tuning values -------------------------------------------------
// Each starts with its built-in default; read_grid_settings refreshes them.
extern double grid_mask_value;              // "grid_mask_value": no-data value of grids
extern double grid_max_value_m;             // "grid_max_value_m": largest absolute grid value
extern double grid_default_accuracy_m;      // "grid_default_accuracy_m"
extern double boundary_tolerance_fraction;  // "boundary_tolerance_fraction", or "default_outside_factor"
extern double tin_link_distance_m;          // "tin_link_distance_m"
extern double tin_link_angle_deg;           // "tin_link_angle_deg"
extern std::string geoid_layer_name;        // "geoid_layer_name": CAD layer of a TIN height model
extern std::string area_layer_name;         // "area_layer_name": CAD layer of its area

// The tuning values that their users read from the settings when they are
// built (the loaders), each key with its built-in default.
struct grid_int_setting {
    const char* key;
    std::int32_t fallback;
    // The setting's value now; loads the settings file first when needed.
    std::int32_t read() const;
};
inline constexpr grid_int_setting loader_quiet_fail_setting{"loader_quiet_fail", 1};
inline constexpr grid_int_setting grid_min_loaded_buffer_setting{"grid_min_loaded_buffer", 2};
inline constexpr grid_int_setting geoid_max_size_mb_setting{"geoid_max_size_mb", 10};
inline constexpr grid_int_setting grid_dynamic_cell_edge_setting{"grid_dynamic_cell_edge", 16};

// Refreshes the eight values above from the settings, each keeping its
// current value when its key is absent or does not read as a number; an
// empty layer name keeps the current name. An error of loading the settings
// file passes through.
void read_grid_settings();

// ---- name tables of the grid model codes ----------------------------------
// Names compare ignoring case; an unknown name gives -1 (0 for model types),
// an unknown code the empty name ("default" for model types).
std::int32_t model_type_from_name(const std::string& name);
std::string model_type_to_name(std::int32_t code);
std::int32_t file_format_from_name(const std::string& name);
std::string file_format_to_name(std::int32_t code);
// The file unit code each format implies: 1 degrees, 3 metres, 4 units; -1
// for -1.
std::int32_t default_file_unit(std::int32_t format);
// The TIN model formats "pro" and "kgf".
bool is_tin_file_format(std::int32_t format);
std::int32_t interpolation_from_name(const std::string& name);
std::string interpolation_to_name(std::int32_t code);
// Also takes the interpolation names: "bilinear" and "spline" 0, "tin" 1.
std::int32_t shift_method_from_name(const std::string& name);
std::string shift_method_to_name(std::int32_t code);
// The file unit names, "meters", then the names of the units they stand for.
std::int32_t file_unit_from_name(const std::string& name);
std::string file_unit_to_name(std::int32_t code);
// radian, degree, arcsecond, meter, survey unit; an unnamed unit of factor
// 1 and type 0 for any other code.
unit_of_measure file_unit_to_measure(std::int32_t code);
// The first file unit whose unit equals the given one within the factor
// tolerance; -1 when none does.
std::int32_t file_unit_from_measure(const unit_of_measure& unit);
// The unit when it is a length (or length rate), else the metre.
unit_of_measure linear_unit_or_meter(const unit_of_measure& unit);
// A model file read as a TIN rather than a grid: ".kgfvom" or ".pro" in any case.
bool is_tin_model_file(const std::string& name);

// ---- the geodetic settings file and the data folders ------------------------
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
    // (scope or data kind, folder) in ascending id order.
    using folder_list = std::vector<std::pair<std::int32_t, std::string>>;

    // Sets the path of the settings file ("settings.xml" in the current
    // directory until then); when it names an existing file, resets the state
    // for the next load. Otherwise throws geo_error, the path kept.
    static bool init(const std::string& path);
    static bool init(const std::string& folder, const std::string& file_name);
    // Reads the settings file unless it is read already; false when there is
    // none or its root lacks "version" or "date". A malformed document's error
    // passes through, with the state reset.
    static bool load();
    // Forgets the values and the scope folders; the data folders and the
    // variables stay.
    static void reset();

    // Named values; every read loads the settings file first when needed.
    static std::u16string value(const std::string& key);
    // The stored text when it is not empty, else the fallback.
    static std::u16string value_or(const std::string& key, const std::u16string& fallback);
    static std::string value_utf8(const std::string& key);
    static std::string string_value(const std::string& key, const std::string& fallback);
    // The decimal number at the start of the stored text, else the fallback.
    static std::int32_t int_value(const std::string& key, std::int32_t fallback);
    static double double_value(const std::string& key, double fallback);
    // Lasts until the next init or load.
    static void set_value(const std::string& key, const std::u16string& value);

    // A path variable: its name begins and ends with "$" (others are
    // ignored); the folders that name it are resolved again.
    static void set_variable(const std::string& name, const std::string& folder);
    // Forgets every path variable (a fresh set-up).
    static void clear_variables();

    // Scope 0 and kind 0 are ignored; the folder is stored normalised and not
    // resolved.
    static void set_scope_folder(std::int32_t scope, const std::string& folder);
    static void set_data_folder(std::int32_t kind, const std::string& folder);
    // Empty for id 0 and for an id without a folder.
    static std::string scope_folder(std::int32_t scope);
    static std::string data_folder(std::int32_t kind);
    // Replaces the whole table: bare variable references kept as they are,
    // other folders normalised, id 0 kept too; then resolved.
    static void replace_scope_folders(const folder_list& folders);
    static void replace_data_folders(const folder_list& folders);
    // The tables without the folders whose variable is not defined.
    static folder_list scope_folders();
    static folder_list data_folders();
    static void drop_unresolved_scope_folders();
    static void drop_unresolved_data_folders();
    // Forgets every scope and data folder.
    static void clear_folders();

    // The folder of the kind within the scope's (kind 0: the scope's own);
    // empty when either is not configured.
    static std::string folder(std::int32_t scope, std::int32_t kind = 0);
    // The file's path in that folder, whether or not the file exists; the
    // bare name when the folder is empty.
    static std::string file_path(const std::string& file_name, std::int32_t scope, std::int32_t kind = 0);
    // Each scope folder joined with the kind's folder, in scope order, kept
    // when it exists. Empty for a kind without a folder.
    static std::vector<std::string> existing_data_folders(std::int32_t kind);

    // The folder that holds the file: the kind's own folder (relative to the
    // current directory, which an empty one is), then each scope folder
    // joined with it, in scope order; empty when none does. Only the file's
    // last name component is looked for, so a name never leads out of the
    // data folders; an empty name, "." or ".." finds nothing. Folders whose
    // variable is not defined are no folders.
    static std::string locate(const std::string& file_name, std::int32_t kind);
    // The file's path in the folder that locate finds (the bare name in the
    // current directory); empty when none.
    static std::string find_file(const std::string& file_name, std::int32_t kind);
    // locate over the data kinds 1 to 4: the first folder found.
    static std::string locate_any(const std::string& file_name);

    // The element names of the settings file; empty for an id outside the
    // tables, 0 for an unknown name (exact comparison).
    static std::string scope_name(std::int32_t scope);
    static std::string data_kind_name(std::int32_t kind);
    static std::int32_t scope_from_name(const std::string& name);
    static std::int32_t data_kind_from_name(const std::string& name);
    // A bare variable reference: not empty, beginning and ending with "$".
    static bool is_variable(const std::string& text);
    // Every defined variable in the text replaced by its folder, in ascending
    // name order; an inserted folder is not searched again.
    static std::string resolve_variables(const std::string& text);

    // a followed by b with one "/" between them, unless a is empty or ends
    // in "/", "\" or ":" or b begins with a separator; a when b is empty.
    static std::string join(const std::string& a, const std::string& b);
};

}  // namespace Orv::geo2
