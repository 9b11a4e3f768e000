#pragma once
// The fixed list of tidal levels that depths and heights refer to, and the
// WKT1 text of a vertical CRS for one of them: the EPSG dataset's own CRS
// when it holds one, else a VERT_CS composed from the level (with the
// library's own "ORV" datum for levels the dataset does not know).

#include <cstdint>
#include <string>
#include <vector>

namespace Orv::geo2 {
class epsg_database;
}

namespace Orv::geo2::wkt {

struct tidal_datum {
    // An EPSG vertical datum code (1024 and above), else the entry's
    // position in the table plus 2.
    std::int64_t code = 0;
    std::string name;
    std::string abbreviation;
    bool epsg = false;
};

class tidal_datum_table {
public:
    // The database is not owned and must outlive the table; null composes
    // without a dataset.
    explicit tidal_datum_table(epsg_database* database);

    std::size_t size() const { return entries.size(); }
    // Null when out of range.
    const tidal_datum* at(std::size_t index) const;
    // Null for a negative code or one not in the table.
    const tidal_datum* find_by_code(int code) const;
    // By name or abbreviation, exact and case-sensitive.
    const tidal_datum* find_by_text(const std::string& text) const;
    // 0 all, 1 codes of 1024 and above, 2 the EPSG entries; other values none.
    std::vector<std::string> names(int selection) const;
    std::vector<std::string> abbreviations(int selection) const;

    // Empty when the level is not in the table.
    std::string vertical_crs_wkt(const std::string& level, std::int64_t unit, bool up, int clean,
                                 const std::string& location, int first_year, int year_count) const;
    std::string vertical_crs_name(const std::string& level, std::int64_t unit, bool up, int clean,
                                  const std::string& location, int first_year, int year_count) const;

private:
    bool selected(const tidal_datum& entry, int selection) const;

    epsg_database* database;
    std::vector<tidal_datum> entries;
};

}  // namespace Orv::geo2::wkt
