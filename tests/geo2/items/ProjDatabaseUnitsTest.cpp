// The predefined units against the unit table of PROJ's database (Debian
// proj-data). Only the kind and the factor are compared: the catalogue's names
// differ from the database's by design ("meter", "unknown" for 1033).

#include "geo2/items/UnitOfMeasure.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;

// The folders PROJ itself would search: its environment, the package's
// data folder, and what projinfo reports where proj-bin is installed.
std::vector<std::filesystem::path> proj_search_paths() {
    std::vector<std::filesystem::path> paths;
    for (const char* variable : {"PROJ_DATA", "PROJ_LIB"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') paths.emplace_back(value);
    }
    paths.emplace_back("/usr/share/proj");
    if (FILE* pipe = popen("projinfo --searchpaths 2>/dev/null", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            std::string path(line);
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
            if (!path.empty()) paths.emplace_back(path);
        }
        pclose(pipe);
    }
    return paths;
}

std::optional<std::filesystem::path> find_proj_db() {
    for (const auto& folder : proj_search_paths()) {
        std::error_code ec;
        const auto db = folder / "proj.db";
        if (std::filesystem::is_regular_file(db, ec)) return db;
    }
    return std::nullopt;
}

struct database_unit {
    std::int32_t kind = 0;  // in the unit type numbering
    double factor = 0.0;
};

std::int32_t kind_of(const std::string& type) {
    if (type == "length") return 1;
    if (type == "angle") return 2;
    if (type == "scale") return 3;
    if (type == "time") return 4;
    return 0;
}

class ProjDatabase {
public:
    explicit ProjDatabase(const std::filesystem::path& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) db_.reset(db);
        else sqlite3_close(db);
    }
    bool is_open() const { return db_ != nullptr; }

    std::optional<database_unit> unit(std::int32_t code) const {
        sqlite3_stmt* raw = nullptr;
        const char* sql = "SELECT type, conv_factor FROM unit_of_measure WHERE auth_name = 'EPSG' AND code = ?";
        if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) return std::nullopt;
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
        sqlite3_bind_int(raw, 1, code);
        if (sqlite3_step(raw) != SQLITE_ROW) return std::nullopt;
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        return database_unit{kind_of(type != nullptr ? type : ""), sqlite3_column_double(raw, 1)};
    }

private:
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db_{nullptr, &sqlite3_close};
};

TEST(PredefinedUnits, AgreeWithProjDatabase) {
    const auto path = find_proj_db();
    if (!path) return OrvTest::SkipOrFailUnderCi("no proj.db (Debian package proj-data)");
    const ProjDatabase db(*path);
    ASSERT_TRUE(db.is_open()) << *path;

    using factory = unit_of_measure (*)();
    const factory factories[] = {
        &unit_of_measure::meter,       &unit_of_measure::millimeter,     &unit_of_measure::foot,
        &unit_of_measure::us_survey_foot, &unit_of_measure::nautical_mile, &unit_of_measure::unknown,
        &unit_of_measure::fathom,      &unit_of_measure::yard,           &unit_of_measure::link,
        &unit_of_measure::radian,      &unit_of_measure::microradian,    &unit_of_measure::degree,
        &unit_of_measure::arcminute,   &unit_of_measure::arcsecond,      &unit_of_measure::milliarcsecond,
        &unit_of_measure::grad,        &unit_of_measure::unity,          &unit_of_measure::part_per_million,
        &unit_of_measure::part_per_billion, &unit_of_measure::second,    &unit_of_measure::year,
    };
    for (factory make : factories) {
        const unit_of_measure u = make();
        SCOPED_TRACE(u.name() + " EPSG " + std::to_string(u.authority_code()));
        ASSERT_EQ(u.authority_name(), "EPSG");
        const auto row = db.unit(u.authority_code());
        ASSERT_TRUE(row.has_value()) << "no such code in " << *path;
        EXPECT_EQ(u.type(), row->kind);
        // The database writes angle factors with 15 significant digits.
        EXPECT_NEAR(u.factor(), row->factor, factor_tolerance);
    }
}

}  // namespace
