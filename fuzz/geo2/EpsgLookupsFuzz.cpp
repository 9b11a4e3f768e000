// The EPSG reader's extents, areas, transformation search, parameter check
// and look-ups over datasets filled from the input, and the node look-ups
// over WKT text from the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/geo2/EpsgFuzzDataset.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/WktObject.h"

namespace {

namespace geo2 = Orv::geo2;

void check(bool condition, const char* what) { OrvFuzz::check(condition, "fuzz_epsg_lookups", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The dataset takes the front of the input, up to 23 rows. The codes, numbers and texts below
    // come from what remains and turn to zero or empty once it runs out.
    geo2::epsg_database reader(OrvFuzz::write_small_dataset("fuzz_epsg_lookups", data, size));
    check(reader.is_open(), "the dataset did not open");

    const geo2::epsg_code a = OrvFuzz::take_code(data, size);
    const geo2::epsg_code b = OrvFuzz::take_code(data, size);
    const geo2::epsg_code c = OrvFuzz::take_code(data, size);
    // The raw bytes are copied into the double, so NaN and infinities reach the extent and overlap
    // calls too.
    const double x = OrvFuzz::take<double>(data, size);
    const double y = OrvFuzz::take<double>(data, size);
    const std::string name = OrvFuzz::take_text(data, size);
    const std::string word = OrvFuzz::take_text(data, size);

    geo2::degree_area area;
    reader.read_extent(a, area);
    reader.area_by_name(name, area);
    reader.area_contains(name, area, x, y);
    reader.extent_overlap(a, b);
    // Must come before the "USER-DEFINED" query on the next line, which asks about the extent set
    // here.
    reader.set_user_extent(x, y, -10.0, 10.0);
    reader.area_contains("USER-DEFINED", area, x, y);
    reader.crs_extent_code(a);

    std::string version = "unchanged";
    bool found = false;
    // The |= does not short-circuit, so all three selectors are searched even after a hit. The
    // same version string goes through each search, and one hit is enough to allow a change.
    for (int selector = 0; selector < 3; ++selector) found |= reader.find_transformation(a, b, c, selector, version) != 0;
    check(found || version == "unchanged", "a search without result changed the version");
    // Runs after the check because it is handed the same version string, and a change made here
    // would be blamed on the searches above.
    reader.find_transformation_min_overlap(a, 0, c, 0, version, x);
    // The lowest bit of c gives 0 or 1 for negative codes as well: -3 & 1 is 1.
    reader.check_parameters(a, {{b, x}, {c, y}}, static_cast<int>(c & 1));

    reader.find_crs_code_by_names(word, a, name, word);
    reader.find_crs_code_by_name(name);
    reader.crs_kind(a);
    reader.vertical_crs_code(a, b, (c & 1) != 0);
    reader.vertical_crs_of_datum(a, word, b);
    geo2::unit_of_measure unit;
    reader.get_unit(a, unit);
    geo2::datum_ellipsoid ellipsoid;
    reader.get_ellipsoid(0, name, ellipsoid);
    reader.get_ellipsoid(a, name, ellipsoid);
    geo2::datum_meridian meridian;
    reader.get_prime_meridian(0, name, meridian);
    reader.prime_meridian_code(name);
    reader.projection_method_codes(name);
    reader.geographic_crs_of_datum(a);
    reader.ellipsoid_code_of_datum(a);
    reader.datum_code_of_crs(a);
    reader.projected_crs_candidates(a, {b, c});
    geo2::projection_parameter_map parameters = reader.conversion_parameters(a);
    geo2::epsg_database::normalize_projection_parameters({b, c}, parameters);
    reader.compound_crs_of(a, b);
    // The bound is the geodetic_datums enumerator, so the loop relies on the values running from 0
    // without gaps up to it. A map added after it would not be reached unless the bound changes.
    for (int map = 0; map <= static_cast<int>(geo2::epsg_database::name_map::geodetic_datums); ++map) {
        reader.code_by_name(static_cast<geo2::epsg_database::name_map>(map), name);
    }

    // The rest of the input is a WKT text for the node look-ups.
    const geo2::wkt::wkt_object tree(std::string(reinterpret_cast<const char*>(data), size));
    // The node points into tree and is never null: text that yields no children leaves the root
    // itself to be asked.
    const geo2::wkt::wkt_object* node = tree.children().empty() ? &tree : &tree.children().front();
    geo2::epsg_database::authority_code(node);
    reader.unit_code_of(node);
    reader.unit_code_by_factor(x, node);
    geo2::epsg_database::first_axis_direction(node);
    const std::string quoted = geo2::epsg_database::quoted(name);
    // Two bytes are for the enclosing quotes, so a 5-byte name needs at least 7 and an empty one
    // 2. A longer result passes.
    check(quoted.size() >= name.size() + 2, "quoted lost bytes");
    return 0;
}
