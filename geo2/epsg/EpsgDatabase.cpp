// The EPSG reader's construction, its load of the dataset caches, the
// dataset version, the rebuild from scripts and the name clean-up rule.

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <locale>
#include <sstream>
#include <vector>

#include "geo2/items/AngleText.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2 {
namespace {

// Reads the EPSG dataset from an SQLite file into maps in memory when the object is built. load
// opens the file read-only and runs one loader per subject; the loaders pass their query and a row
// callback to each_row. Units come first, because ellipsoid axes are scaled with them. The maps
// from name to code are keyed by the name as clean_epsg_name leaves it in lower case, so a lookup
// has to clean its name the same way. rebuild closes the dataset and replaces the file as a whole.
constexpr int sqlite_row = SQLITE_ROW;
using epsg_detail::column_code;
using epsg_detail::statement_scope;

bool is_name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+';
}

void lower_case(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void upper_case(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Parts of up to three characters become upper case, longer ones get a capital: "utm_zone_30n"
// gives "UTM_Zone_30N".
void title_case(std::string& text) {
    lower_case(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('_', start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.size() > 3) {
            part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
        } else {
            upper_case(part);
        }
        out += part;
        if (end == std::string::npos) break;
        out += '_';
        start = end + 1;
    }
    text.swap(out);
}

}  // namespace

// Each run of other characters becomes one underscore, and trailing ones go: "WGS 84 (G730)" gives
// "WGS_84_G730". An empty name returns false and gets no prefix, while one made only of
// punctuation returns true and becomes the bare prefix.
bool clean_epsg_name(const std::string& prefix, std::string& name, int case_mode) {
    if (name.empty()) return false;
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const char c = is_name_char(static_cast<unsigned char>(ch)) ? ch : '_';
        if (c == '_' && !out.empty() && out.back() == '_') continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    switch (case_mode) {
        case 1: upper_case(out); break;
        case 2: lower_case(out); break;
        case 4: title_case(out); break;
        default: break;
    }
    // Added after the case change, so the prefix keeps its own case.
    name = prefix + out;
    return true;
}

bool clean_epsg_name(std::string& name, int case_mode) { return clean_epsg_name(std::string(), name, case_mode); }

std::string cleaned_epsg_name(const std::string& prefix, std::string name, int case_mode) {
    clean_epsg_name(prefix, name, case_mode);
    return name;
}

std::string cleaned_epsg_name(std::string name, int case_mode) {
    clean_epsg_name(std::string(), name, case_mode);
    return name;
}

std::string column_name_string(sqlite3_stmt* statement, int column, int clean_flag, int case_mode,
                               const std::string& prefix) {
    std::string text = column_string(statement, column);
    if (clean_flag == 1) clean_epsg_name(prefix, text, case_mode);
    return text;
}

// The caches are filled at once. If the file does not open, the object still exists with those
// maps empty, and a later load() tries again.
epsg_database::epsg_database(const std::string& path) : dataset_path(path) {
    fill_alias_tables();
    writer = std::make_unique<wkt::wkt_writer>(0);
    writer->set_precision_level(2);
    // The method-code sets are constants (EpsgDatabase.h): nothing to complete.
    load();
}

// Statements go before the connection they belong to; sqlite3_close_v2 would otherwise put off the
// real close until the last one is finalized.
epsg_database::~epsg_database() {
    finalize_cached_statements();
    if (db != nullptr) sqlite3_close_v2(db);
}

void epsg_database::load() {
    guard hold(mutex_);
    if (loaded) return;
    if (db == nullptr) {
        if (dataset_path.empty()) return;
        const int result = sqlite3_open_v2(dataset_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (result != SQLITE_OK) {
            set_error(result, nullptr, std::string());
            // SQLite usually returns a handle even when opening fails, and it has to be closed.
            // Clearing db then lets the next load() try the file again.
            if (db != nullptr) sqlite3_close_v2(db);
            db = nullptr;
            return;
        }
    }
    // Has to run before the ellipsoids, which look up their length factor in units.
    load_units();
    load_ellipsoids_and_meridians();
    load_name_codes(name_source::vertical_datums, vertical_datum_codes);
    load_name_codes(name_source::geodetic_datums, geodetic_datum_codes);
    load_crs_names();
    load_longitude_rotations();
    load_conversions();
    load_parameter_names();
    loaded = true;
}

// Returns false only when the statement does not prepare; a query without rows is a success. The
// callback borrows the statement, which is finalized when this returns, so it has to copy what it
// keeps.
bool epsg_database::each_row(const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* statement = prepare(sql);
    if (statement == nullptr) return false;
    statement_scope scope{statement};
    while (sqlite3_step(statement) == sqlite_row) row(statement);
    return true;
}

void epsg_database::load_units() {
    // is_rate is 1 for a unit whose target unit has " per " in its name.
    each_row(
        "SELECT uom_code,unit_of_meas_name,unit_of_meas_type,factor_b,factor_c,"
        "target_uom_code IN (SELECT uom_code FROM epsg_unitofmeasure WHERE unit_of_meas_name LIKE '% per %') "
        "AS is_rate FROM epsg_unitofmeasure;",
        [&](sqlite3_stmt* statement) {
            const epsg_code code = column_code(statement, 0);
            if (code == 0) return;
            const std::string name = column_string(statement, 1);
            const std::string kind = column_string(statement, 2);
            std::int32_t type = 0;
            // The first letter of the type decides, and an empty or unlisted type stays 0.
            switch (kind.empty() ? '\0' : kind[0]) {
                case 'a': type = 2; break;
                case 'l': type = 1; break;
                case 's': type = 3; break;
                case 't': type = 4; break;
                default: break;
            }
            // Rates are kept apart from plain units: an l unit goes from 1 to 11.
            if (type != 0 && sqlite3_column_int(statement, 5) != 0) type += 10;
            const double factor_b = sqlite3_column_double(statement, 3);
            const double factor_c = sqlite3_column_double(statement, 4);
            unit_of_measure unit(1.0, type);
            // Set directly: the constructor would reset small factors to 1.
            unit.set_factor(std::fabs(factor_c) > factor_tolerance ? factor_b / factor_c : 1.0);
            unit.set_name(name);
            unit.set_authority(authority("EPSG", static_cast<std::int32_t>(code)));
            auto [at, inserted] = units.try_emplace(code, unit);
            if (!inserted) at->second = unit;
            const std::string key = cleaned_epsg_name(name, 2);
            if (!key.empty()) unit_codes[key] = code;
        });
}

void epsg_database::load_ellipsoids_and_meridians() {
    // Columns are taken by position from SELECT *, so the code depends on the table's column
    // order: name 1, semi-major axis 2, unit 3, inverse flattening 4, semi-minor axis 5.
    each_row("SELECT * FROM epsg_ellipsoid;", [&](sqlite3_stmt* statement) {
        const epsg_code code = column_code(statement, 0);
        if (code == 0) return;
        const std::string name = column_string(statement, 1);
        const auto unit = units.find(column_code(statement, 3));
        if (unit == units.end()) return;
        const double factor = unit->second.factor();
        const double a = sqlite3_column_double(statement, 2) * factor;
        const double b = sqlite3_column_double(statement, 5) * factor;
        const double inverse_flattening = sqlite3_column_double(statement, 4);
        // A NULL inverse flattening reads as 0.0; the shape then comes from the two axes.
        datum_ellipsoid e = inverse_flattening != 0.0 ? datum_ellipsoid(name, a, inverse_flattening)
                                                      : datum_ellipsoid(name, ellipsoid::from_axes(a, b));
        e.set_authority(authority("EPSG", static_cast<std::int32_t>(code)));
        ellipsoids.insert_or_assign(code, e);
        const std::string key = cleaned_epsg_name(name, 2);
        ellipsoid_codes[key] = code;
    });
    each_row("SELECT prime_meridian_code,prime_meridian_name,greenwich_longitude,uom_code FROM epsg_primemeridian;",
             [&](sqlite3_stmt* statement) {
                 const epsg_code code = column_code(statement, 0);
                 if (code == 0) return;
                 double longitude = sqlite3_column_double(statement, 2);
                 const epsg_code unit = column_code(statement, 3);
                 if (unit == 9105) {
                     // 100 of these units make 90 degrees.
                     longitude *= 0.9;
                 } else if (unit == 9110) {
                     // The digits of this number stand for degrees, minutes and seconds, so a
                     // double a hair below the written value could lose a minute or second. The
                     // relative nudge of 5e-16 lifts it over that edge.
                     longitude = sexagesimal_dms_to_degrees(longitude + 5e-16 * longitude);
                 }
                 const std::string name = cleaned_epsg_name(column_string(statement, 1), 0);
                 // Stored in radians: a longitude of 90 degrees becomes about 1.5708.
                 datum_meridian meridian(name, longitude / 57.29577951308232);
                 meridian.set_authority(authority("EPSG", static_cast<std::int32_t>(code)));
                 prime_meridians.insert_or_assign(code, meridian);
                 prime_meridian_codes[cleaned_epsg_name(name, 2)] = code;
             });
}

void epsg_database::load_name_codes(name_source source, epsg_name_map& target) {
    const char* sql = source == name_source::vertical_datums
                          ? "SELECT datum_code,datum_name FROM epsg_datum WHERE datum_type='vertical';"
                          : "SELECT datum_code,datum_name FROM epsg_datum WHERE datum_type IN ('geodetic','ensemble');";
    each_row(sql, [&](sqlite3_stmt* statement) {
        const std::string key = cleaned_epsg_name(column_string(statement, 1), 2);
        if (!key.empty()) target[key] = column_code(statement, 0);
    });
}

void epsg_database::load_crs_names() {
    // Pairs each key with the address of its map, because the same name may occur in several maps,
    // and a current projected CRS must not block a vertical one.
    std::set<std::pair<const epsg_name_map*, std::string>> held_by_current;
    const bool prepared =
        each_row("SELECT coord_ref_sys_code,coord_ref_sys_name,coord_ref_sys_kind,deprecated FROM "
                 "epsg_coordinatereferencesystem;",
                 [&](sqlite3_stmt* statement) {
                     const epsg_code code = column_code(statement, 0);
                     const std::string name = column_string(statement, 1);
                     crs_names[code] = name;
                     std::string key = cleaned_epsg_name(name, 2);
                     if (key.empty()) return;
                     const std::string kind = column_string(statement, 2);
                     // A deprecated CRS keeps the name of its successor
                     // only when no current CRS holds it, so that a name
                     // never identifies a superseded record.
                     const bool deprecated = column_code(statement, 3) != 0;
                     const auto name_to = [&](epsg_name_map& names) {
                         const auto held = std::make_pair(&names, key);
                         // Makes the outcome between current and deprecated rows independent of
                         // their order: a current row overwrites a deprecated one, and a
                         // deprecated one that comes after it is turned away.
                         if (deprecated && held_by_current.count(held) != 0) return;
                         names[key] = code;
                         if (!deprecated) held_by_current.insert(held);
                     };
                     if (kind == "geographic 2D") {
                         name_to(geographic_crs_codes);
                         geographic_crs_set.insert(code);
                     } else if (kind == "geographic 3D") {
                         // The 3D CRS joins the set but not the name map, so it cannot take the
                         // key of a 2D CRS of the same name.
                         geographic_crs_set.insert(code);
                     } else if (kind == "geocentric") {
                         // "wgs_84_geocentric" becomes "wgs_84"; 11 is the length of the suffix.
                         // name_to holds key by reference, so the cut has to come first.
                         const std::size_t at = key.find("_geocentric");
                         if (at != std::string::npos) key.erase(at, 11);
                         name_to(geocentric_crs_codes);
                         geocentric_crs_set.insert(code);
                     } else if (kind == "projected") {
                         name_to(projected_crs_codes);
                         projected_crs_set.insert(code);
                     } else if (kind == "vertical") {
                         name_to(vertical_crs_codes);
                         vertical_crs_set.insert(code);
                     } else if (kind == "compound") {
                         name_to(compound_crs_codes);
                         compound_crs_set.insert(code);
                     }
                 });
    // Code 0 answers with an empty name unless a row of code 0 named it.
    if (prepared) crs_names.try_emplace(0, std::string());
}

void epsg_database::load_longitude_rotations() {
    each_row("SELECT source_crs_code,target_crs_code FROM epsg_coordoperation WHERE coord_op_method_code=9601;",
             [&](sqlite3_stmt* statement) {
                 const epsg_code source = column_code(statement, 0);
                 const epsg_code target = column_code(statement, 1);
                 if (target == 0) return;
                 // The two maps run in opposite directions: datum_wkt goes from the rotated CRS to
                 // its target through this one. A repeated source or target keeps the last row.
                 greenwich_crs_of[source] = target;
                 rotated_crs_of[target] = source;
             });
}

void epsg_database::load_conversions() {
    // The join gives one row per usage, so a conversion can come up several times with the same
    // method; one without a usage row is not recorded.
    each_row(
        "SELECT coord_op_code,extent_code,coord_op_method_code FROM epsg_coordoperation JOIN epsg_usage ON "
        "object_code = coord_op_code AND object_table_name = 'epsg_coordoperation' WHERE "
        "coord_op_type='conversion';",
        [&](sqlite3_stmt* statement) {
            const epsg_code code = column_code(statement, 0);
            if (code != 0) conversion_methods[code] = column_code(statement, 2);
        });
    each_row("SELECT coord_op_method_code,coord_op_method_name FROM epsg_coordoperationmethod;",
             [&](sqlite3_stmt* statement) {
                 const epsg_code code = column_code(statement, 0);
                 if (code == 0) return;
                 const std::string name = column_string(statement, 1);
                 method_names[code] = name;
                 method_codes[cleaned_epsg_name(name, 2)] = code;
             });
}

void epsg_database::load_parameter_names() {
    each_row("SELECT parameter_code,parameter_name FROM epsg_coordoperationparam", [&](sqlite3_stmt* statement) {
        const epsg_code code = column_code(statement, 0);
        if (code == 0) return;
        const std::string name = column_string(statement, 1);
        parameter_names[code] = name;
        // Mode 4 gives the WKT spelling: "False easting" becomes "False_Easting".
        parameter_wkt_names[code] = cleaned_epsg_name(name, 4);
    });
}

// Without an open dataset or a prepared statement the result is 0.0 and text keeps what the caller
// put there.
double epsg_database::version(std::string& text) {
    guard hold(mutex_);
    if (db == nullptr) return 0.0;
    sqlite3_stmt* statement = prepare(
        "SELECT version_date,version_number FROM epsg_versionhistory WHERE "
        "version_history_code=(SELECT MAX(version_history_code) FROM epsg_versionhistory);");
    if (statement == nullptr) return 0.0;
    statement_scope scope{statement};
    double result = 0.0;
    while (sqlite3_step(statement) == sqlite_row) {
        const std::string date = column_string(statement, 0);
        const std::string number = column_string(statement, 1);
        // The leading number of the text, as atof reads it, in the classic locale.
        std::istringstream in(number);
        // The classic locale reads "10.094" with a dot as the decimal point, whatever the
        // program's global locale is.
        in.imbue(std::locale::classic());
        double value = 0.0;
        result = (in >> value) ? value : 0.0;
        text = "EPSG Geodetic Database v" + number + ", Release Date: " + date;
    }
    return result;
}

// Closes the dataset first and does not load it again, so the caller has to do that. The target is
// replaced only when the scripts have run and the connection has closed without error.
bool epsg_database::rebuild(const std::string& first_script, const std::string& second_script) {
    namespace fs = std::filesystem;
    guard hold(mutex_);
    close();
    std::error_code ec;
    const fs::path target(dataset_path);
    // symlink_status looks at the link itself, so a link is refused like a directory; a path where
    // nothing exists yet is accepted.
    const fs::file_status status = fs::symlink_status(target, ec);
    if (dataset_path.empty() || (fs::exists(status) && !fs::is_regular_file(status))) {
        set_error(1000, nullptr, dataset_path);
        return false;
    }
    // Built beside the target and renamed over it only when whole, so a
    // failing script never costs the dataset that was there.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Using the target's folder keeps both names on one file system, which rename needs.
    std::string temp = (folder / (target.filename().string() + ".rebuild-XXXXXX")).string();
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        set_error(1000, nullptr, dataset_path);
        return false;
    }
    ::close(fd);
    temp = name.data();

    bool ok = false;
    sqlite3* connection = nullptr;
    const int opened = sqlite3_open_v2(temp.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        set_error(opened, nullptr, std::string());
    } else {
        ok = apply_sql_script(connection, first_script) == 0;
        if (ok && !second_script.empty()) ok = apply_sql_script(connection, second_script) == 0;
    }
    // sqlite3_close refuses while statements are still open; sqlite3_close_v2 then takes over the
    // handle, and the build counts as failed. A failed open can leave a handle to close here too.
    if (connection != nullptr && sqlite3_close(connection) != SQLITE_OK) {
        sqlite3_close_v2(connection);
        ok = false;
    }
    // mkstemp creates the file for its owner alone, so the mode is opened up for other readers
    // before the rename.
    if (ok) {
        ::chmod(temp.c_str(), 0644);
        fs::rename(temp, target, ec);
        if (ec) {
            set_error(1000, nullptr, dataset_path);
            ok = false;
        }
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}

}  // namespace Orv::geo2
