#include "geo2/wkt/TidalDatumTable.h"

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/UnitOfMeasure.h"

namespace Orv::geo2::wkt {
namespace {

struct level {
    std::int64_t epsg_code;  // 0: the library's own level
    const char* name;
    const char* abbreviation;
};

// In the table's fixed order; positions number the library's own codes.
constexpr level levels[] = {
    {0, "Approximate Lowest Astronomical Tide", "ALAT"},
    {0, "Approximate Mean Low Water Springs", "AMLS"},
    {0, "Approximate Mean Low Water Tide", "AMLT"},
    {0, "Approximate Mean Low Water", "AMLW"},
    {0, "Approximate Mean Sea Level", "AMSL"},
    {0, "Equinoctial Spring Low Water", "ESLW"},
    {1082, "Highest Astronomical Tide", "HAT"},
    {1084, "Higher High Water Large Tide", "HHLT"},
    {0, "Highest Normal High Water", "HNHR"},
    {0, "Higher High Water", "HRHW"},
    {0, "Highest High Water", "HTHW"},
    {1094, "High Water", "HW"},
    {0, "High Water Springs", "HWS"},
    {0, "Indian Spring High Water", "ISHW"},
    {1085, "Indian Spring Low Water", "ISLW"},
    {1080, "Lowest Astronomical Tide", "LAT"},
    {1083, "Lower Low Water Large Tide", "LLLT"},
    {0, "Lowest Low Water Springs", "LLWS"},
    {0, "Lower Low Water", "LRLW"},
    {0, "Lowest Low Water", "LTLW"},
    {1093, "Low Water", "LW"},
    {0, "Low Water Springs", "LWS"},
    {1090, "Mean Higher High Water", "MHHW"},
    {0, "Mean Higher Water", "MHRW"},
    {1092, "Mean High Water", "MHW"},
    {0, "Mean High Water Neaps", "MHWN"},
    {1088, "Mean High Water Springs", "MHWS"},
    {1086, "Mean Lower Low Water Springs", "MLLS"},
    {1089, "Mean Lower Low Water", "MLLW"},
    {1091, "Mean Low Water", "MLW"},
    {0, "Mean Low Water Neaps", "MLWN"},
    {1087, "Mean Low Water Springs", "MLWS"},
    {5100, "Mean Sea", "MSL"},
    {0, "Mean Tide Level", "MTL"},
    {0, "Nearly Lowest Low Water", "NLLW"},
    {0, "Neap Tide", "NT"},
    {0, "Spring Tide", "ST"},
    {5113, "Instantaneous Water Level", "UNCORRECTED"},
};
static_assert(std::size(levels) == 38);

constexpr std::int64_t first_epsg_code = 1024;

}  // namespace

tidal_datum_table::tidal_datum_table(epsg_database* database) : database(database) {
    entries.reserve(std::size(levels));
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        const level& l = levels[i];
        const bool epsg = l.epsg_code != 0;
        entries.push_back({epsg ? l.epsg_code : static_cast<std::int64_t>(i) + 2, l.name, l.abbreviation, epsg});
    }
}

const tidal_datum* tidal_datum_table::at(std::size_t index) const {
    return index < entries.size() ? &entries[index] : nullptr;
}

const tidal_datum* tidal_datum_table::find_by_code(int code) const {
    if (code < 0) return nullptr;
    for (const tidal_datum& entry : entries) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

const tidal_datum* tidal_datum_table::find_by_text(const std::string& text) const {
    for (const tidal_datum& entry : entries) {
        if (entry.name == text || entry.abbreviation == text) return &entry;
    }
    return nullptr;
}

bool tidal_datum_table::selected(const tidal_datum& entry, int selection) const {
    switch (selection) {
        case 0: return true;
        case 1: return entry.code >= first_epsg_code;
        case 2: return entry.epsg;
        default: return false;
    }
}

std::vector<std::string> tidal_datum_table::names(int selection) const {
    std::vector<std::string> out;
    for (const tidal_datum& entry : entries) {
        if (selected(entry, selection)) out.push_back(entry.name);
    }
    return out;
}

std::vector<std::string> tidal_datum_table::abbreviations(int selection) const {
    std::vector<std::string> out;
    for (const tidal_datum& entry : entries) {
        if (selected(entry, selection)) out.push_back(entry.abbreviation);
    }
    return out;
}

std::string tidal_datum_table::vertical_crs_name(const std::string& level, std::int64_t unit, bool up, int clean,
                                                 const std::string& location, int first_year,
                                                 int year_count) const {
    std::string name = level + (up ? " height" : " depth");
    if (!location.empty()) name += " at " + location;
    if (first_year != 0) {
        // In 64 bits: a year count from outside may be anything.
        const std::int64_t last = std::int64_t{first_year} + year_count - 1;
        name += std::to_string(first_year) + "-" + std::to_string(last);
    }
    if (unit == 9002) {
        name += " (ft)";
    } else if (unit == 9003) {
        name += " (ftUS)";
    } else if (unit != 9001 && database != nullptr) {
        unit_of_measure held(1.0, 0);
        if (database->get_unit(unit, held)) name += " (" + held.name() + ")";
    }
    if (clean != 0) clean_epsg_name(std::string(), name, 0);
    return name;
}

std::string tidal_datum_table::vertical_crs_wkt(const std::string& level, std::int64_t unit, bool up, int clean,
                                                const std::string& location, int first_year,
                                                int year_count) const {
    const tidal_datum* entry = find_by_text(level);
    if (entry == nullptr) return std::string();
    // The composers' messages are not this table's to report.
    std::string error;
    if (database != nullptr) {
        const epsg_code crs = database->vertical_crs_code(entry->code, unit, up);
        if (crs != 0) return database->vertical_crs_wkt(crs, clean, error);
    }
    std::string datum;
    if (entry->code < first_epsg_code) {
        datum = "VERT_DATUM[\"" + entry->name + "\",2006,AUTHORITY[\"ORV\",\"" + std::to_string(entry->code) + "\"]]";
    } else if (database != nullptr) {
        datum = database->vertical_datum_wkt(entry->code, clean, error);
    }
    const std::string unit_text = database != nullptr ? database->unit_wkt(unit, error) : std::string();
    std::string text =
        "VERT_CS[" +
        epsg_database::quoted(vertical_crs_name(entry->name, unit, up, clean, location, first_year, year_count));
    // A part the dataset cannot give is left out rather than written as an
    // empty value, which no reader takes for a node.
    const std::string* const parts[] = {&datum, &unit_text};
    for (const std::string* part : parts) {
        if (!part->empty()) text += "," + *part;
    }
    return text + (up ? ",AXIS[\"height\",UP]]" : ",AXIS[\"depth\",DOWN]]");
}

}  // namespace Orv::geo2::wkt
