// EPSG extents as degree areas: the cache filled on first use, look-ups by
// code and by a loose name, the point test, the overlap measure and the
// user-defined area.

#include <sqlite3.h>

#include <array>
#include <string_view>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"

namespace Orv::geo2 {
namespace {

using epsg_detail::column_code;
using epsg_detail::statement_scope;

// The column order is relied on by index: row_area reads 1 as the name, 2 and 3 as south and
// north, 4 and 5 as west and east. The text has no terminator, so each user adds a tail or a
// semicolon.
constexpr const char* extent_query =
    "SELECT extent_code,extent_name,bbox_south_bound_lat,bbox_north_bound_lat,bbox_west_bound_lon,"
    "bbox_east_bound_lon FROM epsg_extent";

// Key of the area kept by set_user_extent. It shares the extents map with the dataset's codes, so
// it has to stay clear of them.
constexpr epsg_code user_extent_code = 100000;

struct fixed_area {
    std::string_view name;
    epsg_code extent;
};

// Tried in order by area_by_name before the loose match, and compared whole. Two names may share a
// code: "CONUS" and "USA" both give 2374.
constexpr std::array<fixed_area, 14> fixed_areas{{
    {"CONUS", 2374},
    {"USA", 2374},
    {"Corsica", 1327},
    {"South Korea", 1135},
    {"Nederland", 1172},
    {"Noordzee", 2330},
    {"Eastern USA", 2948},
    {"Central USA", 2949},
    {"Western USA", 2950},
    {"Northern Ireland", 2530},
    {"Earth", 1262},
    {"PR/VI", 1335},
    {"Republic of Ireland", 3744},
    {"Great Britain", 2792},
}};

// Removed, first occurrence each, in this order, when a loose name is matched.
constexpr std::array<std::string_view, 3> area_name_prefixes{"USA - ", "UK - ", "Canada - "};

// West <= east always: a box across 180 keeps its east beyond it.
degree_area make_area(const std::string& name, double west, double east, double south, double north,
                      epsg_code code) {
    // A box from 170 to -170 becomes 170 to 190, so that its width is east minus west, 20 degrees.
    if (west > east) east += 360.0;
    degree_area area(name, west, east, south, north);
    area.set_authority(authority("EPSG", static_cast<std::int32_t>(code)));
    return area;
}

degree_area row_area(sqlite3_stmt* statement, epsg_code code) {
    return make_area(column_string(statement, 1), sqlite3_column_double(statement, 4),
                     sqlite3_column_double(statement, 5), sqlite3_column_double(statement, 2),
                     sqlite3_column_double(statement, 3), code);
}

// The box takes its corners as west, south, east, north, unlike degree_area, which takes both
// longitudes first. The east may be above 180, which extent_overlap allows for.
bounding_box box_of(const degree_area& area) {
    return {static_cast<double>(area.west()), static_cast<double>(area.south()), static_cast<double>(area.east()),
            static_cast<double>(area.north())};
}

// The cached name comes by value because it is cut down here; the name asked for is compared as it
// stands. "USA - Texas" in the cache thus answers to both "USA - Texas" and "Texas".
bool matches_loose_name(std::string cached, const std::string& name) {
    if (cached == name) return true;
    for (const std::string_view prefix : area_name_prefixes) {
        const std::size_t at = cached.find(prefix);
        if (at != std::string::npos) cached.erase(at, prefix.size());
    }
    return cached == name;
}

}  // namespace

// Callers such as extent_overlap already hold the guard when they come here, so mutex_ must let
// the same thread lock it again. Once the flag is set, further calls return at once.
void epsg_database::load_extents() {
    guard hold(mutex_);
    if (db == nullptr || extents_loaded) return;
    each_row((std::string(extent_query) + ";").c_str(), [&](sqlite3_stmt* statement) {
        const epsg_code code = column_code(statement, 0);
        // Code 0 means no extent throughout this class, so such a row is not cached.
        if (code != 0) extents.insert_or_assign(code, row_area(statement, code));
    });
    extents_loaded = true;
}

// The tail completes extent_query. With a bound_name it must contain one placeholder, which
// receives the name; with null it must contain none. When the result is false, area is left as the
// caller passed it.
bool epsg_database::read_extent_rows(const std::string& tail, const std::string* bound_name, degree_area& area) {
    sqlite3_stmt* statement = prepare((std::string(extent_query) + tail).c_str());
    if (statement == nullptr) return false;
    statement_scope scope{statement};
    if (bound_name != nullptr) {
        const int bound = sqlite3_bind_text(statement, 1, bound_name->data(), static_cast<int>(bound_name->size()),
                                            SQLITE_TRANSIENT);
        if (bound != SQLITE_OK) {
            set_error(bound, nullptr, std::string());
            return false;
        }
    }
    bool found = false;
    // The loop does not stop at the first hit: if several rows carry the same name, the last one
    // with a nonzero code is returned.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code code = column_code(statement, 0);
        if (code == 0) continue;
        area = row_area(statement, code);
        found = true;
    }
    return found;
}

// Uses the cache when it has been filled but does not fill it; a code not found there is still
// looked up in the database.
bool epsg_database::read_extent(epsg_code extent, degree_area& area) {
    guard hold(mutex_);
    if (db == nullptr) return false;
    if (extents_loaded) {
        const auto cached = extents.find(extent);
        if (cached != extents.end()) {
            area = cached->second;
            return true;
        }
    }
    if (extent == 0) return false;
    return read_extent_rows(" WHERE extent_code=" + std::to_string(extent) + ";", nullptr, area);
}

// How loosely a name matches depends on the cache. Once load_extents has run, the fixed names and
// the prefix-stripped names count; before that, or when neither matches, the name must equal
// extent_name exactly.
bool epsg_database::area_by_name(const std::string& name, degree_area& area) {
    guard hold(mutex_);
    if (db == nullptr) return false;
    if (extents_loaded) {
        for (const fixed_area& fixed : fixed_areas) {
            if (fixed.name != name) continue;
            const auto [at, inserted] = extents.try_emplace(fixed.extent, degree_area(-180.0, 180.0, -90.0, 90.0));
            area = at->second;
            return true;
        }
        for (const auto& [code, cached] : extents) {
            if (matches_loose_name(cached.name(), name)) {
                area = cached;
                return true;
            }
        }
    }
    // The name is bound, never spliced into the query.
    return read_extent_rows(" WHERE extent_name=?;", &name, area);
}

// The longitude is tried as given and then one full turn away. In an area from 170 to 190, -175
// fails at first but passes as 185. The area found is handed back even when the point lies outside
// it.
bool epsg_database::area_contains(const std::string& name, degree_area& area, double longitude, double latitude) {
    guard hold(mutex_);
    if (!area_by_name(name, area)) return false;
    if (area.contains(longitude, latitude)) return true;
    if (longitude < 0.0) return area.contains(longitude + 360.0, latitude);
    if (longitude > 180.0) return area.contains(longitude - 360.0, latitude);
    return false;
}

// The share of a's box that b covers, so swapping the arguments changes the result. With a 10 by
// 10 degrees and b covering its eastern half, the result is 50 / 100 = 0.5. A code of 0 sets no
// limit and gives 1.0, while an unknown code gives 0.0.
double epsg_database::extent_overlap(epsg_code a, epsg_code b) {
    guard hold(mutex_);
    load_extents();
    if (a == 0 || b == 0) return 1.0;
    const auto found_a = extents.find(a);
    const auto found_b = extents.find(b);
    if (found_a == extents.end() || found_b == extents.end()) return 0.0;
    bounding_box box_a = box_of(found_a->second);
    bounding_box box_b = box_of(found_b->second);
    if (!box_a.intersects(box_b)) {
        // Boxes beyond 180 are moved back a turn only when the first test fails. For 170 to 190
        // against -180 to -170, the first box becomes -190 to -170 and the two now meet.
        if (box_a.max_x > 180.0) box_a -= vertex<double>{360.0, 0.0};
        if (box_b.max_x > 180.0) box_b -= vertex<double>{360.0, 0.0};
        if (!box_a.intersects(box_b)) return 0.0;
    }
    const bounding_box common = box_a.intersection(box_b);
    const double area_a = box_a.area();
    // Also keeps the division below from dividing by zero when a box is a point or a line.
    if (area_a == 0.0 || box_b.area() == 0.0) return 0.0;
    return common.area() / area_a;
}

// There is one user area at a time: a second call replaces the first. West may be greater than
// east, as make_area unrolls the box.
void epsg_database::set_user_extent(double west, double east, double south, double north) {
    guard hold(mutex_);
    extents.insert_or_assign(user_extent_code, make_area("USER-DEFINED", west, east, south, north, user_extent_code));
}

epsg_code epsg_database::crs_extent_code(epsg_code crs) {
    guard hold(mutex_);
    // The rows of the one-CRS query of select_unique_code, counted per CRS.
    if (crs == 0 || !load_crs_extents()) return 0;
    const auto found = usages.crs_extents.find(crs);
    // The pair holds the row count and the last extent read. A CRS with two usage rows has a count
    // of 2 and gives 0, since neither extent can be preferred.
    return found != usages.crs_extents.end() && found->second.first == 1 ? found->second.second : 0;
}

// Takes no lock itself, so the caller must hold the guard, as crs_extent_code does. The map is
// built aside and moved in after a complete read; a failed read leaves the flag unset and the next
// call tries again.
bool epsg_database::load_crs_extents() {
    if (usages.crs_extents_loaded) return true;
    std::map<epsg_code, std::pair<int, epsg_code>> extents_of;
    const bool read = each_row(
        "SELECT A.coord_ref_sys_code,C.extent_code FROM epsg_coordinatereferencesystem A JOIN epsg_usage C on "
        "C.object_code = A.coord_ref_sys_code JOIN epsg_extent B on B.extent_code = C.extent_code WHERE "
        "C.object_table_name = 'epsg_coordinatereferencesystem';",
        [&](sqlite3_stmt* statement) {
            auto& entry = extents_of[column_code(statement, 0)];
            // A new entry starts as a count of 0 and a code of 0, so the first row makes it 1.
            ++entry.first;
            entry.second = column_code(statement, 1);
        });
    if (!read) return false;
    usages.crs_extents = std::move(extents_of);
    usages.crs_extents_loaded = true;
    return true;
}

}  // namespace Orv::geo2
