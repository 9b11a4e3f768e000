/*
 * Finds PROJ's SQLite database on the machine and reads single EPSG records from it, as a
 * reference to compare catalogues with. The search walks a list of folders and takes the first
 * that holds proj.db; the class then opens that file read-only. The look-ups share one path: row()
 * prepares the query, binds the code and steps to the first hit, and the caller copies the columns
 * out while the statement lives. No hit gives an empty optional. Longitudes come back in the
 * record's own unit, and database_degrees converts them.
 */
#include "tests/geo2/items/ProjDatabase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace OrvTest {

namespace {

// The folders PROJ itself would search: its environment, the package's
// data folder, and what projinfo reports where proj-bin is installed.
std::vector<std::filesystem::path> proj_search_paths() {
    std::vector<std::filesystem::path> paths;
    for (const char* variable : {"PROJ_DATA", "PROJ_LIB"}) {
        // An empty value is skipped like an unset one: as a folder it would make the search look
        // for proj.db in the working directory.
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') paths.emplace_back(value);
    }
    paths.emplace_back("/usr/share/proj");
    // popen runs the command through a shell. Where projinfo is missing, the shell's message goes
    // to /dev/null and the loop reads no lines.
    if (FILE* pipe = popen("projinfo --searchpaths 2>/dev/null", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            // fgets keeps the line end, which has to come off before the text can name a folder.
            std::string path(line);
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
            if (!path.empty()) paths.emplace_back(path);
        }
        pclose(pipe);
    }
    return paths;
}

// Gives the numbers that the units use as their type, so the two can be compared directly; a type
// not listed becomes 0.
std::int32_t kind_of(const std::string& type) {
    if (type == "length") return 1;
    if (type == "angle") return 2;
    if (type == "scale") return 3;
    if (type == "time") return 4;
    return 0;
}

// A NULL column yields a null pointer, which std::string must not be built from. The copy is
// needed because SQLite's buffer goes away with the statement.
std::string text_column(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text != nullptr ? text : "";
}

std::optional<double> optional_double(sqlite3_stmt* s, int column) {
    // sqlite3_column_double turns NULL into 0.0, so the type is asked first to keep a missing
    // value apart from a real zero.
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(s, column);
}

}  // namespace

// Code 9105 is grads, 400 to the circle, hence 0.9. Code 9110 packs degrees, minutes and seconds
// into the digits: 3.411455 is 3 degrees 41' 14.55", or 3.687375. A value in another unit is
// returned unchanged.
double database_degrees(double value, int unit_code) {
    if (unit_code == 9105) return value * 0.9;
    if (unit_code != 9110) return value;
    // The digits are split on the magnitude and the sign is put back at the end; floor on -3.41
    // would give -4 degrees.
    const double x = std::fabs(value);
    const double d = std::floor(x);
    const double mmss = (x - d) * 100.0;
    // Without the small addition 17.4 would go wrong: (17.4 - 17) * 100 comes out just below 40,
    // floor would give 39 minutes, and the rest would count as 100 seconds.
    const double m = std::floor(mmss + 1e-9);
    const double s = (mmss - m) * 100.0;
    return std::copysign(d + m / 60.0 + s / 3600.0, value);
}

std::optional<std::filesystem::path> find_proj_db() {
    for (const auto& folder : proj_search_paths()) {
        std::error_code ec;
        const auto db = folder / "proj.db";
        // The overload with an error code reports a folder that is missing or can't be read as
        // "not a file" instead of throwing, so the search goes on.
        if (std::filesystem::is_regular_file(db, ec)) return db;
    }
    return std::nullopt;
}

ProjDatabase::ProjDatabase(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    // SQLite can hand out a connection even when opening fails, so db_ takes it on success and the
    // other branch closes it; closing a null handle does nothing.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) db_.reset(db);
    else sqlite3_close(db);
}

// Returns the statement standing on its first row, or an empty one when the query can't be
// prepared or finds nothing. The caller must keep it alive while reading columns.
ProjDatabase::statement ProjDatabase::row(const char* sql, std::int32_t code) const {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) return statement(nullptr, &sqlite3_finalize);
    // Ownership is taken before binding and stepping, so the statement is finalized on whichever
    // way out follows.
    statement stmt(raw, &sqlite3_finalize);
    // Parameters are numbered from 1, whereas the columns read by the callers are numbered from 0
    // in the order of the SELECT.
    sqlite3_bind_int(raw, 1, code);
    if (sqlite3_step(raw) != SQLITE_ROW) stmt.reset();
    return stmt;
}

std::optional<database_unit> ProjDatabase::unit(std::int32_t code) const {
    const auto s = row("SELECT type, conv_factor FROM unit_of_measure WHERE auth_name = 'EPSG' AND code = ?", code);
    if (!s) return std::nullopt;
    return database_unit{kind_of(text_column(s.get(), 0)), sqlite3_column_double(s.get(), 1)};
}

std::optional<database_ellipsoid> ProjDatabase::ellipsoid(std::int32_t code) const {
    // Restricted to axes given in metres (9001), so the numbers need no conversion; an ellipsoid
    // in another unit counts as not found. The last two columns are optional because a record may
    // define its shape by either one.
    const auto s = row("SELECT name, semi_major_axis, inv_flattening, semi_minor_axis FROM ellipsoid "
                       "WHERE auth_name = 'EPSG' AND code = ? AND uom_auth_name = 'EPSG' AND uom_code = 9001",
                       code);
    if (!s) return std::nullopt;
    return database_ellipsoid{text_column(s.get(), 0), sqlite3_column_double(s.get(), 1),
                              optional_double(s.get(), 2), optional_double(s.get(), 3)};
}

std::optional<database_meridian> ProjDatabase::prime_meridian(std::int32_t code) const {
    const auto s = row("SELECT name, longitude, uom_code FROM prime_meridian "
                       "WHERE auth_name = 'EPSG' AND code = ? AND uom_auth_name = 'EPSG'",
                       code);
    if (!s) return std::nullopt;
    // The unit code travels with the longitude because the number can't be read without it: the
    // same digits mean different angles in grads and in packed degrees.
    return database_meridian{text_column(s.get(), 0), sqlite3_column_double(s.get(), 1),
                             sqlite3_column_int(s.get(), 2)};
}

std::optional<database_datum> ProjDatabase::geodetic_datum(std::int32_t code) const {
    // The ellipsoid and meridian codes returned here can be passed on to ellipsoid() and
    // prime_meridian().
    const auto s = row("SELECT name, ellipsoid_code, prime_meridian_code FROM geodetic_datum "
                       "WHERE auth_name = 'EPSG' AND code = ? AND ellipsoid_auth_name = 'EPSG'",
                       code);
    if (!s) return std::nullopt;
    return database_datum{text_column(s.get(), 0), sqlite3_column_int(s.get(), 1), sqlite3_column_int(s.get(), 2)};
}

std::optional<database_geodetic_crs> ProjDatabase::geodetic_crs(std::int32_t code) const {
    // The condition on the datum's authority makes the returned code one that geodetic_datum() can
    // look up, since that query is limited to EPSG as well.
    const auto s = row("SELECT name, datum_code FROM geodetic_crs "
                       "WHERE auth_name = 'EPSG' AND code = ? AND datum_auth_name = 'EPSG'",
                       code);
    if (!s) return std::nullopt;
    return database_geodetic_crs{text_column(s.get(), 0), sqlite3_column_int(s.get(), 1)};
}

}  // namespace OrvTest
