#pragma once
// The reader of the EPSG geodetic dataset, an SQLite 3 file opened read-only.
// Construction loads every name and defining value that the look-ups need
// into ordered caches keyed by code or by a cleaned name; later queries run
// on the open connection.
//
// The reader is shared by the whole library (one process-wide instance) and
// changes itself while it reads (caches filled on first use, map reads that
// insert defaults), so every operation takes one recursive mutex; `lock`
// lets a caller hold it across several calls.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geo2/items/AreaOfUse.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/items/Vocabulary.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Orv::geo2 {

namespace wkt {
class wkt_writer;
class wkt_object;
}

using epsg_code = std::int64_t;
using epsg_name_map = std::map<std::string, epsg_code>;
using epsg_code_set = std::set<epsg_code>;

// The transformation method codes the reader searches by; built once as
// constants, so that no reader writes shared sets.
inline constexpr const auto& grid_file_methods = vocab::method_codes::grid;
inline constexpr const auto& geographic_transformation_methods = vocab::method_codes::geographic_2d;
inline constexpr const auto& geocentric_transformation_methods = vocab::method_codes::geocentric;
inline constexpr const auto& towgs84_methods = vocab::method_codes::helmert;
inline constexpr const auto& supported_transformation_methods = vocab::method_codes::supported;
inline constexpr const auto& supported_transformation_methods_with_grids = vocab::method_codes::all;

// The name of an SQLite result code; 1000 is the reader's own code for a
// file that cannot be opened.
std::string sqlite_result_name(int code);
// A NULL column reads as the empty string.
std::string column_string(sqlite3_stmt* statement, int column);
// "%g" in the classic locale.
std::string format_g(double value);
bool text_contains(const std::string& text, const std::string& part);
// Every run of two or more c becomes one c.
void collapse_char_runs(std::string& text, char c);

// The one rule that turns dataset and WKT names into cache keys and composed
// names. Case mode 1 upper, 2 lower, 4 title case (parts of 1 to 3 letters in
// capitals), any other keeps the case. False, name untouched, only for an
// empty name.
bool clean_epsg_name(const std::string& prefix, std::string& name, int case_mode);
bool clean_epsg_name(std::string& name, int case_mode);
std::string cleaned_epsg_name(const std::string& prefix, std::string name, int case_mode);
std::string cleaned_epsg_name(std::string name, int case_mode);
// The column's text, put through clean_epsg_name only when clean_flag is 1.
std::string column_name_string(sqlite3_stmt* statement, int column, int clean_flag, int case_mode,
                               const std::string& prefix);

// A column, table or condition text of a generic query: only a literal of
// the code can make one, so no caller's text ever reaches the SQL.
class sql_token {
public:
    template <std::size_t N>
    consteval sql_token(const char (&text)[N]) : text_(text) {}  // NOLINT: literals only
    const char* c_str() const { return text_; }
    bool empty() const { return *text_ == '\0'; }

private:
    const char* text_;
};

// Projection parameters by WKT name; "UNIT" holds a unit code.
using projection_parameter_map = std::map<std::string, double>;
// Transformation parameter values by EPSG parameter code.
using parameter_value_map = std::map<epsg_code, double>;

// The WKT name of an EPSG projection parameter; empty for one it does not know.
std::string wkt_parameter_name_of_code(epsg_code code);
// The WKT keyword of a transformation method; empty for one it does not know.
std::string transformation_method_keyword_of_code(epsg_code code);
// "xy_plane_rotation" becomes "rectified_grid_angle".
void rename_xy_plane_rotation(std::string& name);
// AUTHORITY["EPSG","<code>"].
std::string epsg_authority_text(epsg_code code);

// The EPSG codes found for a WKT CRS; 0 where none was found.
struct wkt_epsg_codes {
    epsg_code geographic_crs = 0;
    epsg_code projected_crs = 0;
    epsg_code compound_crs = 0;
    epsg_code vertical_crs = 0;
    // Only when the CRS had to be found through its datum.
    epsg_code geodetic_datum = 0;
    epsg_code projection_method = 0;
    epsg_code horizontal_unit = 0;
    epsg_code vertical_datum = 0;
    epsg_code vertical_unit = 0;
    epsg_code extent = 0;
    epsg_code geocentric_crs = 0;
    bool vertical_identified = false;
    bool horizontal_identified = false;
    bool identified = false;
    bool fitted = false;

    // The code that stands for the whole CRS: compound, else projected, else
    // geographic; 0 unless identified.
    epsg_code best_code() const {
        if (!identified) return 0;
        return compound_crs != 0 ? compound_crs : projected_crs != 0 ? projected_crs : geographic_crs;
    }
};

// The renames of the dataset names, old name -> new name, one table per CRS
// kind in the order "GEOGCS", "PROJCS", "COMPD_CS", "VERT_CS": a projected
// CRS and its base may share an old name, and the copies of each then take
// their own kind's new name.
struct epsg_renames {
    std::array<std::map<std::string, std::string>, 4> by_kind;

    // The table of the node's kind; null for a node of none of the four.
    const std::map<std::string, std::string>* table_for(std::string_view keyword) const;
    // Every kind's entries, a later kind's replacing an earlier one's: for
    // the nodes of no kind of their own (other CRSs, a model's datum name).
    std::map<std::string, std::string> merged() const;
    bool operator==(const epsg_renames&) const = default;
};

// (from, to) links that a CRS relation walk passed.
using epsg_code_pairs = std::vector<std::pair<epsg_code, epsg_code>>;

class epsg_database {
public:
    using guard = std::unique_lock<std::recursive_mutex>;

    explicit epsg_database(const std::string& path);
    ~epsg_database();
    epsg_database(const epsg_database&) = delete;
    epsg_database& operator=(const epsg_database&) = delete;

    // Holds the reader's lock until the guard goes.
    guard lock() const { return guard(mutex_); }

    // Opens the dataset when no connection is held and fills the caches;
    // nothing when loaded or without a path. A failed open may be retried.
    void load();
    bool is_open() const;
    sqlite3* handle() const;
    // The dataset file as given.
    const std::string& dataset_file() const { return dataset_path; }

    // The newest version number, and its description in text; 0.0 and text
    // unchanged without a connection or rows.
    double version(std::string& text);
    // Builds the dataset anew from the scripts (second may be empty) in a
    // temporary file beside it; the file at the path is replaced only when
    // every script succeeded. The reader holds no connection afterwards.
    bool rebuild(const std::string& first_script, const std::string& second_script);

    bool open();
    void close();
    // Takes ownership of an SQLite-allocated message (released here).
    void set_error(int code, char* message, const std::string& context);
    // Runs the script in one transaction on the given connection: 0 on
    // success, 1 when the file cannot be read, else the SQLite result code;
    // a failing script is rolled back whole.
    int apply_sql_script(sqlite3* connection, const std::string& path);

    std::string last_error_text() const;

    // Dataset queries. The row statements are positioned on their first row
    // and belong to the caller, who finalizes them; null when no row.
    sqlite3_stmt* select_crs_row(epsg_code crs);
    // Name, ellipsoid, prime meridian (an ensemble's first member's when its
    // own are NULL) and scope of a datum.
    sqlite3_stmt* select_datum_row(epsg_code datum);
    std::string coordinate_system_name(epsg_code cs);
    std::string crs_name(epsg_code crs);
    // The one value of the result column where the key column holds the
    // code; 0 for none or several (among several CRSs, the one another is
    // based on). Result "extent_code" is read through the usage records.
    epsg_code select_unique_code(sql_token key, epsg_code code, sql_token result, sql_token table,
                                 sql_token condition = "");
    std::string select_unique_text(sql_token key, epsg_code code, sql_token result, sql_token table,
                                   sql_token condition = "");
    epsg_code compound_crs_of(epsg_code horizontal, epsg_code vertical);
    // The vertical CRS of the datum in the coordinate system of the unit and
    // direction ("UP" or "DOWN", any case); 0 unless exactly one.
    epsg_code vertical_crs_of_datum(epsg_code datum, const std::string& direction, epsg_code unit);
    enum class name_map {
        geographic_crs, geocentric_crs, projected_crs, compound_crs, vertical_crs,
        units, ellipsoids, prime_meridians, methods, vertical_datums, geodetic_datums
    };
    // Name prefixes of the WKT flavours and "D_"/"GCS_" dropped, then cleaned.
    epsg_code code_by_name(name_map map, const std::string& name);
    // (projected CRS, conversion) pairs on the base whose method is listed,
    // once per listing.
    std::vector<std::pair<epsg_code, epsg_code>> projected_crs_candidates(epsg_code base,
                                                                          const std::vector<epsg_code>& methods);
    projection_parameter_map conversion_parameters(epsg_code conversion);
    static void normalize_projection_parameters(const std::vector<epsg_code>& methods,
                                                projection_parameter_map& parameters);
    std::string parameter_name(epsg_code parameter) const;
    std::string parameter_wkt_name(epsg_code parameter) const;
    std::string parameter_keyword(const std::string& name) const;
    std::string parameter_keyword_of_code(epsg_code parameter) const;
    static epsg_code_set supported_methods_with_grids();
    // Between double quotes, a quote inside doubled as the WKT trees keep it.
    static std::string quoted(const std::string& text);
    static std::string quoted_text(const std::string& text);

    // Extents and areas, in degrees; a box across 180 holds east + 360.
    void load_extents();
    bool read_extent(epsg_code extent, degree_area& area);
    bool area_by_name(const std::string& name, degree_area& area);
    bool area_contains(const std::string& name, degree_area& area, double longitude, double latitude);
    // The share of A's box that B's box covers.
    double extent_overlap(epsg_code a, epsg_code b);
    void set_user_extent(double west, double east, double south, double north);
    epsg_code crs_extent_code(epsg_code crs);

    // Transformation search: selector 2 Helmert methods for TOWGS84, 1 every
    // method with grids, else the supported ones without grids.
    epsg_code find_transformation_min_overlap(epsg_code source, epsg_code target, epsg_code area, int selector,
                                              std::string& version, double min_overlap);
    epsg_code find_transformation(epsg_code source, epsg_code target, epsg_code area, int selector,
                                  std::string& version);
    // Values outside the dataset's range for the method and missing values;
    // empty when none. Label mode 1 names parameters by their WKT names.
    std::string check_parameters(epsg_code method, const parameter_value_map& values, int label_mode);
    static bool is_not_grid_method(epsg_code method);

    // Look-ups by code and name.
    epsg_code find_crs_code_by_names(const std::string& zone, epsg_code base, const std::string& system,
                                     const std::string& unit);
    epsg_code find_crs_code_by_name(const std::string& name);
    std::string crs_kind(epsg_code crs);
    bool is_geographic_crs(epsg_code crs) const;
    bool is_projected_crs(epsg_code crs) const;
    epsg_code vertical_crs_code(epsg_code datum, epsg_code unit, bool upward);
    bool get_unit(epsg_code code, unit_of_measure& unit) const;
    bool get_prime_meridian(epsg_code code, const std::string& name, datum_meridian& meridian) const;
    bool get_ellipsoid(epsg_code code, const std::string& name, datum_ellipsoid& ellipsoid) const;
    epsg_code prime_meridian_code(const std::string& name) const;
    epsg_code ellipsoid_code(const std::string& name) const;
    std::vector<epsg_code> projection_method_codes(const std::string& name) const;
    static epsg_code authority_code(const wkt::wkt_object* node);
    epsg_code unit_code_of(const wkt::wkt_object* node);
    static epsg_code unit_code_by_name(const std::string& name);
    epsg_code unit_code_by_factor(double factor, const wkt::wkt_object* node) const;
    static std::string first_axis_direction(const wkt::wkt_object* node);
    epsg_code geographic_crs_of_datum(epsg_code datum);
    epsg_code ellipsoid_code_of_datum(epsg_code datum);
    epsg_code datum_code_of_crs(epsg_code crs);

    // Name tables and WKT flavours. A datum name from WKT rewritten towards
    // the dataset's spelling, and the four CRS names the dataset spells
    // otherwise; both in place.
    void normalize_datum_name(std::string& name) const;
    static void apply_crs_name_alias(std::string& name);
    // The projection name of a method: "Transverse_Mercator" and
    // "Transverse Mercator"; empty when none.
    std::string projection_wkt_name_underscored(epsg_code method) const;
    std::string projection_wkt_name(epsg_code method) const;
    // 0 the dataset's names, 1 the reader's own prefixes, 2 "GCS_"/"D_" with
    // title case; any other value is stored and changes nothing else.
    void set_wkt_flavour(int flavour);
    int current_wkt_flavour() const { return wkt_flavour; }

    // CRS WKT version 1. Empty when the CRS cannot be composed; problems are
    // appended to error. Names are cleaned only when clean_names is 1.
    std::string crs_wkt(epsg_code code, bool towgs84, int clean_names, std::string& error);
    std::string vertical_crs_wkt(epsg_code code, int clean_names, std::string& error);
    std::string vertical_datum_wkt(epsg_code datum, int clean_names, std::string& error);
    std::string unit_wkt(epsg_code unit, std::string& error) const;
    // The AXIS elements of a coordinate-system name, each with its comma;
    // axis_unit gets the code of its "UoM:" part, 0 when none.
    std::string axes_wkt(const std::string& cs_name, epsg_code& axis_unit, std::string& error);
    // PARAMETER elements in key order, each with its comma, then the UNIT of
    // the "UNIT" entry when with_unit.
    std::string parameters_wkt(epsg_code method, const projection_parameter_map& parameters, std::string& error,
                               bool with_unit) const;
    // TOWGS84[...] of the best Helmert transformation to WGS 84, in metres,
    // arc-seconds and parts per million, position-vector convention.
    std::string towgs84_wkt(epsg_code crs, epsg_code area, std::string& error);

    // Transformation WKT version 1. Style 0 writes TRANSFORM with PARAM_MT,
    // 1 GEOGTRAN with METHOD; a negative code asks for the reverse. Where the
    // source or target is substitute_crs, its longitude-rotated twin stands
    // in. Empty, with "No transform found. " in error, when none is composed.
    std::string transformation_wkt(epsg_code code, int style, int clean_names, std::string& error,
                                   epsg_code substitute_crs = 0);
    // The methods of geocentric_transformation_methods, always in their
    // stored direction; transformation_wkt hands them over.
    std::string geocentric_transformation_wkt(epsg_code code, int style, int clean_names, std::string& error);
    // A geocentric translation with zero shifts from source to target, for
    // pairs the dataset has no transformation for; empty for equal codes.
    std::string compose_geogtran_wkt(int style, epsg_code source, epsg_code target, int clean_names,
                                     std::string& error);
    // Geoid models and fixed vertical offsets: the PARAM_MT or METHOD first,
    // then the CRSs. With source_2d a geographic 3D source is replaced by its
    // geographic 2D counterpart. Only vertical offsets can be reversed.
    std::string height_transformation_wkt(epsg_code code, int style, bool source_2d, int clean_names,
                                          std::string& error);

    // Height system names from WKT to EPSG codes: well-known systems by
    // keyword, then the name caches; 0 when not identified.
    epsg_code vertical_crs_code_from_name(const std::string& name);
    epsg_code vertical_datum_code_from_name(const std::string& name);

    // Walks between the CRSs of one datum, by the kind the caller gives
    // ("geocentric", "geographic 3D", "geographic 2D", "projected",
    // "compound"); 0 when a step finds nothing. The walks append the link
    // from the geographic 2D CRS they passed to the CRS they return.
    epsg_code geocentric_crs_of(epsg_code code, const std::string& kind, epsg_code_pairs& pairs);
    epsg_code geographic_3d_crs_of(epsg_code code, const std::string& kind, epsg_code_pairs& pairs);
    epsg_code geographic_2d_crs_of(epsg_code code, const std::string& kind);
    // The base CRS of a geocentric or geographic 3D CRS; the code itself for
    // the other kinds, 0 for an empty kind.
    epsg_code base_crs_code(epsg_code code, const std::string& kind);
    epsg_code projection_conversion_of_crs(epsg_code projected);

    // The EPSG codes of a WKT 1 CRS, by its AUTHORITY nodes, its names and,
    // for a projected CRS, its projection parameters; the record is cleared
    // first. True when the whole CRS is identified.
    bool identify_codes(const wkt::wkt_object& tree, wkt_epsg_codes& codes);
    bool identify_codes_in_text(const std::string& text, wkt_epsg_codes& codes);
    // PROJCS[<the parameters and UNIT>] parsed into the node, for comparing
    // parameter sets as trees; false for a null node.
    bool projection_parameters_tree(const projection_parameter_map& parameters, wkt::wkt_object* node) const;

    // WKT renaming: AUTHORITY elements for identified codes, and the
    // dataset's names for the CRS nodes that carry them. The CRS catalogue
    // calls set_epsg_authorities, collect_epsg_renames into an empty table,
    // then add_authorities with that table.
    // The stored, uncleaned name of a CRS code; empty when none.
    std::string name_of(epsg_code crs) const;
    // An EPSG authority with a code other than 0 is kept; one with code 0 is
    // given the code (in place, so readers of the first AUTHORITY see it).
    static bool set_epsg_authority(wkt::wkt_object* node, epsg_code code);
    // The first node of the keyword, and its namesakes below the root's
    // children.
    static bool set_epsg_authority_everywhere(wkt::wkt_object* root, std::string_view keyword, epsg_code code);
    static bool set_epsg_authorities(wkt::wkt_object* root, const wkt_epsg_codes& codes);
    bool rename_to_epsg_name(wkt::wkt_object* root, std::string_view keyword, std::string& old_name,
                             std::string& new_name) const;
    // Empties the tables, then enters each kind's rename in that kind's table.
    bool collect_epsg_renames(wkt::wkt_object* root, epsg_renames& renames) const;
    // The table applied to the root and every node below it.
    static bool add_authorities(wkt::wkt_object* root, const std::map<std::string, std::string>& renames);
    // Each kind's table applied to the nodes of that kind, the merged table
    // to every other node.
    static bool add_authorities(wkt::wkt_object* root, const epsg_renames& renames);

    // The coordinate-system directory file: the dataset's CRSs by kind and
    // area. False without a connection, and when the file cannot be opened,
    // written or closed (FILE_ERROR recorded).
    bool write_directory_file(const std::string& path);

private:
    friend class epsg_cache_access;

    void fill_alias_tables();
    void load_units();
    void load_ellipsoids_and_meridians();
    // Fixed code and name columns, table and condition of the loaders only.
    enum class name_source { vertical_datums, geodetic_datums };
    void load_name_codes(name_source source, epsg_name_map& target);
    void load_crs_names();
    void load_longitude_rotations();
    void load_conversions();
    void load_parameter_names();
    // Prepared, or null with the failure recorded.
    sqlite3_stmt* prepare(const char* sql);
    // Runs the statement over every row; false when it did not prepare.
    bool each_row(const char* sql, const std::function<void(sqlite3_stmt*)>& row);
    const epsg_name_map& name_map_of(name_map map) const;
    // Column 0 of the query's last row, empty for none.
    std::string last_row_text(const std::string& sql);
    epsg_code code_by_name(const epsg_name_map& map, const std::string& name) const;
    // The query of load_extents with the given tail; each row to the record.
    bool read_extent_rows(const std::string& tail, const std::string* bound_name, degree_area& area);

    // The CRS columns the composers read, selected by name; the extent code
    // comes from the usage records.
    struct crs_row {
        std::string name;
        epsg_code extent = 0;
        std::string kind;
        epsg_code cs = 0;
        epsg_code datum = 0;
        epsg_code base = 0;
        epsg_code conversion = 0;
        epsg_code horizontal = 0;
        epsg_code vertical = 0;
    };
    bool read_crs_row(epsg_code code, crs_row& row);
    std::string geographic_crs_wkt(epsg_code code, epsg_code area, bool towgs84, int clean_names, const crs_row& row,
                                   std::string& error, bool three_d);
    std::string projected_crs_wkt(epsg_code code, bool towgs84, int clean_names, const crs_row& row,
                                  std::string& error);
    std::string compound_crs_wkt(epsg_code code, bool towgs84, int clean_names, const crs_row& row,
                                 std::string& error);
    std::string datum_wkt(epsg_code datum, epsg_code crs, epsg_code area, bool towgs84, int clean_names,
                          sqlite3_stmt* datum_row, std::string& error);
    std::string clean_name(std::string name, int clean_names, const std::string& prefix) const;
    // The value in the target unit when both units are cached; as stored
    // for target 0 or an unknown unit.
    double parameter_in_unit(double value, epsg_code unit, epsg_code target) const;

    // The usage records the composers look up by object, read once per
    // connection: the usage table has no index by object, so a query per CRS
    // or datum would scan it (or have SQLite index it anew) every time.
    struct usage_cache {
        bool crs_extents_loaded = false;
        bool datum_scopes_loaded = false;
        // CRS code -> number of its usage rows with a known extent, and the
        // extent code of the last one.
        std::map<epsg_code, std::pair<int, epsg_code>> crs_extents;
        // Datum code -> scope text of its first usage row with a scope row.
        std::map<epsg_code, std::optional<std::string>> datum_scopes;
    };
    bool load_crs_extents();
    bool load_datum_scopes();
    // The per-code queries the composers run for every CRS, prepared once per
    // connection; reset and unbound after each use by cached_statement_use.
    // Null with the failure recorded.
    sqlite3_stmt* cached_statement(const char* sql);
    void finalize_cached_statements();
    std::map<std::string, sqlite3_stmt*> statement_cache;

    mutable std::recursive_mutex mutex_;

    std::string dataset_path;
    std::map<epsg_code, degree_area> extents;
    std::map<epsg_code, unit_of_measure> units;
    std::map<epsg_code, datum_ellipsoid> ellipsoids;
    std::map<epsg_code, datum_meridian> prime_meridians;
    epsg_code_set unsupported_methods;
    std::map<epsg_code, epsg_code> conversion_methods;
    std::map<epsg_code, epsg_code> greenwich_crs_of;
    std::map<epsg_code, epsg_code> rotated_crs_of;
    std::map<epsg_code, std::string> method_names;
    std::map<epsg_code, std::string> crs_names;
    epsg_name_map prime_meridian_codes;
    epsg_name_map ellipsoid_codes;
    epsg_name_map method_codes;
    epsg_name_map vertical_datum_codes;
    epsg_name_map geodetic_datum_codes;
    // Keyed by the mode-2 cleaned name like every other name map, since its
    // readers clean the name they look up.
    epsg_name_map unit_codes;
    epsg_name_map geographic_crs_codes;
    epsg_name_map geocentric_crs_codes;
    epsg_name_map projected_crs_codes;
    epsg_name_map compound_crs_codes;
    epsg_name_map vertical_crs_codes;
    epsg_code_set geographic_crs_set;
    epsg_code_set geocentric_crs_set;
    epsg_code_set projected_crs_set;
    epsg_code_set compound_crs_set;
    epsg_code_set vertical_crs_set;
    std::map<std::string, std::string> datum_aliases;
    std::map<std::string, std::string> prefixed_datum_aliases;
    std::map<epsg_code, std::string> parameter_wkt_names;
    std::map<epsg_code, std::string> parameter_names;
    std::map<std::string, std::string> parameter_keywords;
    std::string geographic_name_prefix;
    std::string projected_name_prefix;
    std::string vertical_name_prefix;
    std::string compound_name_prefix;
    std::string datum_name_prefix;
    int wkt_flavour = 0;
    int name_case = 0;
    sqlite3* db = nullptr;
    std::string last_error;
    bool extents_loaded = false;
    std::unique_ptr<wkt::wkt_writer> writer;
    bool loaded = false;
    usage_cache usages;
};

// A CRS node named in the table, or a "model_datum_name" PARAMETER whose
// value is, takes the new name; false otherwise.
bool rename_node(wkt::wkt_object* node, const std::map<std::string, std::string>& renames);

}  // namespace Orv::geo2
