// The CRS WKT composers over datasets filled from the input, with and
// without TOWGS84, under each flavour, and the name tables on input text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/geo2/EpsgFuzzDataset.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"

namespace {

namespace geo2 = Orv::geo2;

void check(bool condition, const char* what) { OrvFuzz::check(condition, "fuzz_epsg_crs_wkt", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Filling the dataset moves data and size forward, and each later take continues from there.
    // The order of the takes therefore fixes what the bytes of a stored input mean.
    geo2::epsg_database reader(OrvFuzz::write_small_dataset("fuzz_epsg_crs_wkt", data, size));
    check(reader.is_open(), "the dataset did not open");

    const geo2::epsg_code code = OrvFuzz::take_code(data, size);
    const int clean = OrvFuzz::take<std::uint8_t>(data, size) % 3;
    for (const int flavour : {0, 1, 2, 3}) {
        // The flavour is kept in the reader, not passed to crs_wkt, so it must be set before
        // composing. The last one, 3, is still set during the name calls after the loop.
        reader.set_wkt_flavour(flavour);
        for (const bool towgs84 : {false, true}) {
            // Starts afresh for each of the eight calls, so a lost prefix is pinned to the call
            // that lost it.
            std::string messages = "kept";
            reader.crs_wkt(code, towgs84, clean, messages);
            check(messages.compare(0, 4, "kept") == 0, "the error text was cleared");
        }
    }
    std::string name = OrvFuzz::take_text(data, size);
    reader.normalize_datum_name(name);
    name = OrvFuzz::take_text(data, size);
    geo2::epsg_database::apply_crs_name_alias(name);
    geo2::epsg_code unit = 0;
    std::string error;
    reader.axes_wkt(OrvFuzz::take_text(data, size), unit, error);
    reader.projection_wkt_name(code);
    reader.projection_wkt_name_underscored(code);
    return 0;
}
