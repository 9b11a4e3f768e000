#pragma once
// Read-only look-ups in PROJ's database (Debian proj-data), the oracle of
// the catalogue tests.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace OrvTest {

// proj.db in the folders PROJ itself would search, if any.
std::optional<std::filesystem::path> find_proj_db();

struct database_unit {
    std::int32_t kind = 0;  // in the unit type numbering
    double factor = 0.0;
};

struct database_ellipsoid {
    std::string name;
    double a = 0.0;
    std::optional<double> inverse_flattening;  // or else the semi-minor axis
    std::optional<double> b;
};

struct database_meridian {
    std::string name;
    double longitude = 0.0;     // in its unit
    std::int32_t unit_code = 0;  // EPSG unit code
};

struct database_datum {
    std::string name;
    std::int32_t ellipsoid_code = 0;
    std::int32_t meridian_code = 0;
};

struct database_geodetic_crs {
    std::string name;
    std::int32_t datum_code = 0;
};

// A prime meridian's value in its unit as degrees, converted here on its
// own: 9110 packs DDD.MMSSsss, 9105 is grad, 9102 degree.
double database_degrees(double value, int unit_code);

class ProjDatabase {
public:
    explicit ProjDatabase(const std::filesystem::path& path);
    bool is_open() const { return db_ != nullptr; }

    // EPSG codes.
    std::optional<database_unit> unit(std::int32_t code) const;
    std::optional<database_ellipsoid> ellipsoid(std::int32_t code) const;
    std::optional<database_meridian> prime_meridian(std::int32_t code) const;
    std::optional<database_datum> geodetic_datum(std::int32_t code) const;
    std::optional<database_geodetic_crs> geodetic_crs(std::int32_t code) const;

private:
    using statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;
    // Prepared and bound to the code, stepped to its row; empty when none.
    statement row(const char* sql, std::int32_t code) const;

    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db_{nullptr, &sqlite3_close};
};

}  // namespace OrvTest
